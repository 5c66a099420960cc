#pragma once

// A service year 2567 for the inpatient tests: the per-visit year (hospitals,
// codes, physicians, insured persons) with wards, a few more diagnoses and the
// inpatient window's privilege.

#include "outpatient/visityear.h"

namespace admissiontest {

using visittest::exec;
using visittest::kCard;
using visittest::kCard2;
using visittest::kMain;
using visittest::kOtherSub;
using visittest::kSub;

class AdmissionYear : public visittest::VisitYear {
public:
    explicit AdmissionYear(const QString& edition = vx::kEditionNetwork) : VisitYear(edition) {
        const auto db = vx::DataConnection();
        exec(db,
             "INSERT INTO Ward (WardCode, Description) VALUES ('W1', 'อายุรกรรมชาย'), "
             "('W2', 'ศัลยกรรม')");
        exec(db,
             "INSERT INTO ICD10 (ICD10Code, Description, IsLocked) VALUES "
             "('A09', 'Diarrhoea', 0), ('T14', 'Injury', 0)");
        setInpatientLevels(3, 3);
    }

    // FormTemp is Form64, the inpatient window Form16.
    void setInpatientLevels(int formTemp, int window) {
        exec(vx::DataConnection(),
             "UPDATE UserPrivilege SET Form64 = ?, Form16 = ? WHERE UserName = 'CLERK'",
             {formTemp, window});
    }
};

}  // namespace admissiontest
