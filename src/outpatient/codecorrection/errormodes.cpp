/*
 * Holds the fixed facts of each of the four code-correction modes and the SQL condition that makes
 * a reference code acceptable in each. FactsOfKey finds a mode by its form key in a static list
 * built on first use. ReferenceCondition gives the condition applied to the reference file's
 * table.
 */
#include "outpatient/codecorrection/errormodes.h"

#include "core/state/sharedstate.h"

#include <QList>

namespace vx::codecorrection {

namespace {

// Fields follow ModeFacts' declaration order. The cause-code mode corrects CauseCode on the
// diagnosis detail rows and has no relation. The network-code mode has only its reference table
// and key, so hasRelation is false for both.
const QList<ModeFacts>& allModes() {
    static const QList<ModeFacts> modes{
        {ErrorMode::Icd10, QStringLiteral("FormEditICD10"),
         QStringLiteral("OutpatientDiagnosisDtl2"), QStringLiteral("DiagnosisCode"),
         QStringLiteral("DiagnosisNumber"), QStringLiteral("ICD10"), QStringLiteral("ICD10Code"),
         QStringLiteral("ICD10OutPatientDiagnosisDtl2"), QStringLiteral("OutPatientDiagnosisDtl2"),
         QStringLiteral("DiagnosisCode"), QStringLiteral("ICD10"), QStringLiteral("ICD10Code")},
        {ErrorMode::Icd9cm, QStringLiteral("FormEditICD9CM"),
         QStringLiteral("OutpatientSurgeryDtl2"), QStringLiteral("ICD9Code"),
         QStringLiteral("SurgeryNumber"), QStringLiteral("ICD9CM"), QStringLiteral("ICD9Code"),
         QStringLiteral("ICD9CMOutPatientSurgeryDtl2"), QStringLiteral("OutPatientSurgeryDtl2"),
         QStringLiteral("ICD9Code"), QStringLiteral("ICD9CM"), QStringLiteral("ICD9Code")},
        {ErrorMode::CauseCode, QStringLiteral("FormEditCauseCode"),
         QStringLiteral("OutpatientDiagnosisDtl2"), QStringLiteral("CauseCode"),
         QStringLiteral("DiagnosisNumber"), QStringLiteral("ICD10"), QStringLiteral("ICD10Code"),
         QString(), QString(), QString(), QString(), QString()},
        {ErrorMode::NetworkCode, QStringLiteral("FormEditSubCodeInvalid"), QString(), QString(),
         QString(), QStringLiteral("HealthOffice"), QStringLiteral("HospitalCode9Digit"), QString(),
         QString(), QString(), QString(), QString()},
    };
    return modes;
}

}  // namespace

const ModeFacts& FactsOfKey(const QString& key) {
    for (const ModeFacts& facts : allModes())
        if (facts.key == key) return facts;
    return allModes().first();
}

QString ReferenceCondition(ErrorMode mode) {
    switch (mode) {
        case ErrorMode::Icd10:
            // ICD-10 leaves out codes starting with V or Y, which the cause-code mode takes.
            // state().Icd10Filter is appended as it stands, so a non-empty filter must begin with
            // its own joining word such as AND.
            return QStringLiteral("ICD10Code not like 'V%' AND ICD10Code not like 'Y%'") +
                   state().Icd10Filter;
        case ErrorMode::Icd9cm:
            return QStringLiteral("IsLocked = 0");
        case ErrorMode::CauseCode:
            // Cause codes are the unlocked codes starting with V, W, X or Y.
            return QStringLiteral(
                "(ICD10Code like 'V%' OR ICD10Code like 'W%' OR ICD10Code like 'X%' OR "
                "ICD10Code like 'Y%') AND IsLocked = 0");
        case ErrorMode::NetworkCode:
            break;
    }
    // The network-code mode compares hospital codes rather than codes, so it gets an empty
    // condition.
    return {};
}

}  // namespace vx::codecorrection
