#pragma once

#include <QDate>
#include <QString>

#include <functional>

namespace vx {

// The report data file of an exchange summary: a copy of the program folder's
// TempRpt.mdb in a work folder of this clerk's alone under Temp ("report-*"),
// held by its descriptor, holding one ImportExportReport row that the summary
// report "ImportExportInformation" shows.

struct ReportData {
    QString path;        // the file through its held folder, for the report and the removal
    bool built = false;  // the file holds the summary row
};

// Removes a report data file with its work folder, through the folder's
// descriptor; nothing for an empty path.
void RemoveReportData(const QString& reportDataPath);

// Whose name the exchange summary shows: the sending network hospital's
// (network export, opening a network file) or the main hospital's (export to
// the agency).
enum class SummaryNames { SubHospital, MainHospital };

// The summary of a transfer database from its saved queries (the per-visit
// figures only when perVisitYear). A failure is shown ("Error Report") and
// leaves a file without the row.
ReportData BuildExchangeReport(const QString& transferDatabase, const QDate& month,
                               SummaryNames names, bool perVisitYear);

// The agency's summary of a received central file, counted from its tables
// (soft-deleted rows included). Throws DataError; its caller reports it.
// handOver hears the report data file's path before the template is copied
// into it, so that a caller whose build fails can still remove it.
ReportData BuildImportSummary(const QString& receivedDatabase, const QDate& month,
                              const std::function<void(const QString&)>& handOver = {});

// Runs the summary report "ImportExportInformation" on a report data file.
void ShowExchangeReport(const QString& reportDataPath);

}  // namespace vx
