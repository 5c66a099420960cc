#pragma once

#include "core/files/reporthandoff.h"
#include "reports/layer/reporttemplate.h"

#include <QSqlDatabase>
#include <QString>

#include <memory>

namespace vx {

class OtherDataFile;

// The read-only connection a report runs on, made from the request's data
// locations: the location of the template's first table is opened, every other
// location of a file is attached, so that each table is found where its
// location says. A location with a "." is a file (its name compares without
// case, as the files of the old platform did); in the agency edition a
// location without one is a service year's schema on the server. A template
// that reads a data file of another program has its file (location 0) opened
// by the reader of such files, which checks the tables and columns the template
// names. Closed when the source is destroyed.
class ReportSource {
public:
    // Throws ReportTemplateError with a message the user can read.
    ReportSource(const ReportTemplate& report, const ReportRequest& request);
    ~ReportSource();
    ReportSource(const ReportSource&) = delete;
    ReportSource& operator=(const ReportSource&) = delete;

    QSqlDatabase database() const;
    const QString& connectionName() const { return name_; }

private:
    void openFile(const QString& path);
    void openOtherFile(const QString& path, const QList<TableRequest>& tables);
    void openSchema(const QString& schema);
    void attach(const QString& path, int index);
    QString name_;
    std::unique_ptr<OtherDataFile> otherFile_;
};

// The location of table k: entry k, or the last entry for a table beyond the list,
// made local outside the agency edition (see LocalDataFileOf).
QString LocationOfTable(const QStringList& locations, int table);
// Outside the agency a year has no schema but a data file: a bare year name stands
// for that year's data file in the program folder, and the system database's
// file name without folder for the system database there. Other locations are
// returned unchanged.
QString LocalDataFileOf(const QString& location);
// An existing file whose name matches path without regard to case; path itself
// when there is none.
QString ExistingFileIgnoringCase(const QString& path);

}  // namespace vx
