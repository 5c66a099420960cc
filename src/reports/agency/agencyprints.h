#pragma once

#include "core/files/reporthandoff.h"

namespace vx {

// What the agency report window's Print reads from its fields.
struct AgencyReportValues {
    QString formKey;
    QString month;  // "mm/yyyy" as the month box shows it
    QString hospitalCode;
    QString regionCode;
    bool onTime = true;
    bool chronicPayment = false;      // OptChronic(0)
    bool chronicServiceDate = false;  // OptChronic(1)
};

// The report the mode's Print asks for; an empty template name when the mode
// prints nothing (a month missing where it is read, the chronic check with no
// choice, an unknown key).
ReportRequest AgencyPrintRequest(const AgencyReportValues& values);
// True for the service reports, whose templates read the month view.
bool AgencyReportReadsMonthView(const QString& formKey);

}  // namespace vx
