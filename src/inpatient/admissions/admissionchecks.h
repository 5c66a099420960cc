#pragma once

#include "core/state/sharedstate.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vx::admissions {

// The fields of the inpatient screen, numbered as their field ids.
enum AdmissionField : int {
    FieldMainHospital = 0,
    FieldNetworkHospital,
    FieldCard,
    FieldHn,
    FieldBirthDate,
    FieldAn,
    FieldAdmitDate,
    FieldOutDate,
    FieldWard,
    FieldPhysician,
    FieldDistributionStatus,
    FieldDistributionType,
    FieldTransfer,
    FieldMainDiagnosis,
    FieldExtCause,
    FieldDiagnosisCode,
    FieldDiagnosisType,
    FieldSurgeryCode,
    FieldSurgeryDate,
    FieldSurgeon,
    FieldSocialPaid,
    FieldPatientPaid,
    FieldInsurancePaid,
    FieldOtherPaid,
    FieldIcuDays,
    FieldIcuRate,
    FieldRoomDays,
    FieldRoomRate,
};

// What the save check reads of the screen: texts as they stand after their
// leave formats.
struct AdmissionScreen {
    QString mainHospitalCode;
    QString subHospitalCode;
    QString idCardNumber;
    QString hn;
    QString birthDate;
    bool sexChosen = false;
    QString an;
    QString admitDate;
    QString outDate;
    QString physicianCode;
    QString wardCode;
    QString statusCode;
    QString typeCode;
    QString transferTo;
    bool transferOpen = false;  // the transfer box is unlocked (discharge type "4")
    QString mainDiagnosis;
    QString causeCode;
    bool causeRequired = false;
    QString numberOfDays;
    QString icuDays;
    QString roomDays;
    QStringList icuAmounts;   // the four payers of fee row 14
    QStringList roomAmounts;  // the four payers of fee row 15
    QString socialTotal;
    QStringList diagnosisCodes;  // the grid rows, the blank typing row included
    QStringList diagnosisTypes;
    QStringList surgeryCodes;
    QStringList surgeryDates;
    QStringList surgeons;
};

// Why the save was refused: the message, the field to focus, and for a grid
// cell its grid (0 diagnoses, 1 surgeries) and row; for the Social amount the
// fee row.
struct AdmissionRefusal {
    int field = FieldMainHospital;
    BilingualText message;
    int grid = -1;
    int row = -1;
    int feeRow = -1;
};

// The save check, rule by rule in order; nothing when the admission may be saved.
std::optional<AdmissionRefusal> ValidateAdmission(const AdmissionScreen& screen);

// The days of a stay, the first and the last day counted.
int StayDays(const QDate& admit, const QDate& out);

}  // namespace vx::admissions
