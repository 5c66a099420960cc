#pragma once

#include "core/files/reporthandoff.h"

#include <QList>
#include <QString>

namespace vx {

// One option of the service summaries: its caption, its template and when it
// can be chosen.
struct ServiceSummaryOption {
    QString caption;
    QString templateName;
    bool shown = false;
    enum class Years { Always, UpTo2004, From2005 } years = Years::Always;
};

// The eight options in their order (0 to 7).
const QList<ServiceSummaryOption>& ServiceSummaryOptions();
// Whether option can be chosen in a service year (its Gregorian number).
bool ServiceSummaryOptionEnabled(int option, int serviceYearNumber);
// The report of the chosen option; no template name for an option out of range.
ReportRequest ServiceSummaryRequest(int option);

// One disease of the list the chronic register is filtered by.
struct TickedDisease {
    QString code;
    QString description;
};

// The columns of v_ChronicPatientDiagnosis in the open year. Throws DataError.
QStringList ChronicDiagnosisViewColumns();
// The column among viewColumns that counts a patient's diagnoses of a disease
// code ("Disease3" for "3"); empty when the view has none for it.
QString ChronicDiagnosisColumn(const QString& code, const QStringList& viewColumns);

// The register of the patients who have every ticked disease, each found by
// its code among viewColumns. When a disease has no column to be selected by,
// missingCode receives its code and the request has no template name.
ReportRequest ChronicRegisterRequest(const QList<TickedDisease>& ticked,
                                     const QStringList& viewColumns,
                                     QString* missingCode = nullptr);

// The six data files both modes hand over: the open year five times (its
// schema on the agency's server), then the system database.
QStringList SummaryDataLocations();

}  // namespace vx
