#pragma once

#include "core/files/reporthandoff.h"

#include <QString>

namespace vx {

// The parameter texts of the report parameter window as Print reads them.
struct QueryReportValues {
    QString month;  // "mm/yyyy"
    QString fromDate, toDate;
    QString hospitalCode;
    QString fromTrNo, toTrNo;
    QString cardNo;
    QString socialPaid, totalPaid;
    bool byDate = true;
};

// The report each print operation of the parameter window asks for, by the
// window's form key; a request without a template name for a key that prints
// nothing ("FormOutpatientSummarizeMonth" or an unknown key).
ReportRequest QueryReportRequest(const QString& formKey, const QueryReportValues& values);

// The open year's data file and the system database file, as locations.
QString YearDataLocation();
QString SystemDataLocation();
// The year as the reports of every edition read it: the agency's year lives on
// its server and is located by its name; elsewhere by its file's full path.
QString EditionYearLocation();

}  // namespace vx
