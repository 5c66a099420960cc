/*
 * Builds on HospitalYear with the shared state of service year 2567 (2024) and the rows the visit
 * tests refer to. The constructor sets ThisSubHospitalCode to kMain when state().isMain() and to
 * kSub otherwise. It marks the kMain row as ThisHospital when isMain() and the kSub row when
 * isNetwork(). It gives the clerk level 3 throughout and fills ICD10, ICD9CM, Doctor and Patient.
 * A test can call setVisitLevels later to lower those levels.
 */
#pragma once

// A service year 2567 for the per-visit tests, in the chosen edition: a clerk
// with every level, this installation's own hospitals, a network hospital, a
// few codes, physicians and insured persons.

#include "admin/hospitalyear.h"
#include "core/state/sharedstate.h"

namespace visittest {

using hospitaltest::exec;

// kMain and kSub are the hospitals of every visit, and kOtherSub is a second network hospital.
// kCard and kCard2 are the two persons in Patient.
inline const QString kMain = QStringLiteral("110000001");
inline const QString kSub = QStringLiteral("110000002S");
inline const QString kOtherSub = QStringLiteral("110000004S");
inline const QString kCard = QStringLiteral("1234567890123");
inline const QString kCard2 = QStringLiteral("3210987654321");

class VisitYear : public hospitaltest::HospitalYear {
public:
    // The edition goes to HospitalYear before the state below is set; the default is
    // kEditionNetwork.
    explicit VisitYear(const QString& edition = vx::kEditionNetwork) : HospitalYear(edition) {
        vx::state().CurrentServiceYear = QStringLiteral("2567");
        vx::state().ServiceYearNumber = 2024;
        vx::state().ThisSubHospitalCode = vx::state().isMain() ? kMain : kSub;
        vx::state().ThisMainHospitalCode = kMain;
        setVisitLevels(3, 3);
        const auto db = vx::DataConnection();
        exec(db,
             "INSERT INTO MainHospital (MainHospitalCode, FullName, HospitalType) VALUES "
             "(?, 'รพ.หลัก', 'MAIN')",
             {kMain});
        exec(db,
             "INSERT INTO SubHospital (SubHospitalCode, MainHospitalCode, HospitalType, "
             "FullName, ThisHospital) VALUES (?, ?, 'MAIN', 'รพ.หลัก', ?)",
             {kMain, kMain, vx::state().isMain() ? 1 : 0});
        exec(db,
             "INSERT INTO SubHospital (SubHospitalCode, MainHospitalCode, HospitalType, "
             "FullName, ThisHospital) VALUES (?, ?, 'SUB', 'รพ.ลูกข่าย', ?)",
             {kSub, kMain, vx::state().isNetwork() ? 1 : 0});
        exec(db,
             "INSERT INTO SubHospital (SubHospitalCode, MainHospitalCode, HospitalType, "
             "FullName, ThisHospital) VALUES (?, ?, 'SUB', 'รพ.ลูกข่าย ๒', 0)",
             {kOtherSub, kMain});
        // '110000003T' is the 'SUPRA' hospital that sampleVisit's transferTo names.
        exec(db,
             "INSERT INTO SubHospital (SubHospitalCode, MainHospitalCode, HospitalType, "
             "FullName, ThisHospital) VALUES ('110000003T', ?, 'SUPRA', 'รพ.ระดับสูง', 0)",
             {kMain});
        // Each tuple is code, description, IsLocked and IsChronicDisease. Chronic codes get
        // ChronicDiseaseCode 'DM' and the others NULL. Z30.2 is locked beside an open Z302, and
        // K35 is locked.
        for (const auto& [code, name, locked, chronic] :
             QList<std::tuple<QString, QString, int, int>>{{"J00", "หวัด", 0, 0},
                                                           {"S52.5", "Fracture", 0, 0},
                                                           {"Z30.2", "Sterilization", 1, 0},
                                                           {"Z302", "Sterilization", 0, 0},
                                                           {"E11", "Diabetes", 0, 1},
                                                           {"W01", "Fall", 0, 0},
                                                           {"X59", "Exposure", 0, 0},
                                                           {"Y83.0", "Transplant", 0, 0},
                                                           {"Y83.1", "Implant", 0, 0},
                                                           {"V01", "Pedestrian", 0, 0},
                                                           {"K35", "Locked", 1, 0}})
            exec(db,
                 "INSERT INTO ICD10 (ICD10Code, Description, IsLocked, IsChronicDisease, "
                 "ChronicDiseaseCode) VALUES (?, ?, ?, ?, ?)",
                 {code, name, locked, chronic, chronic ? QVariant("DM") : QVariant()});
        // '11.11' is the one locked procedure code.
        exec(db,
             "INSERT INTO ICD9CM (ICD9Code, Description, IsLocked) VALUES ('66.39', "
             "'Tubal ligation', 0), ('99.99', 'Other', 0), ('11.11', 'Locked', 1)");
        exec(db,
             "INSERT INTO Doctor (DoctorCode, DoctorName) VALUES ('D1', 'นพ.หนึ่ง'), "
             "('D2', 'พญ.สอง')");
        // The second person has no last name and no sex, unlike the first.
        exec(db,
             "INSERT INTO Patient (IDCardNumber, PrefixName, Name, LastName, Sex, BirthDate, "
             "MainHospitalCode) VALUES (?, 'นาย', 'สมชาย', 'ใจดี', '1', '1980-05-01', ?), "
             "(?, 'นาง', 'สมหญิง', NULL, NULL, '1990-01-02', ?)",
             {kCard, kMain, kCard2, kMain});
    }

    // FormTemp is Form64, the two window keys Form12 and Form13.
    void setVisitLevels(int formTemp, int windows) {
        // Only the CLERK row changes, so a test can lower the levels after saving its first visit.
        exec(vx::DataConnection(),
             "UPDATE UserPrivilege SET Form64 = ?, Form12 = ?, Form13 = ? WHERE UserName = 'CLERK'",
             {formTemp, windows, windows});
    }
};

}  // namespace visittest
