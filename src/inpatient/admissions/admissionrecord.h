#pragma once

#include "core/records/numberedsave.h"
#include "core/records/transactionkey.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace vx::admissions {

// An inpatient admission (InpatientHdr with its diagnosis, surgery and charge
// rows), as the inpatient window writes it and the lists, checks, reports and
// exchange read it.

inline const QString kNumberingTable = QStringLiteral("Inpatient");
inline constexpr int kFeeRows = 17;
// Fee rows by index: code 14 (intensive care) and 15 (room and board) count
// days; code 17 holds the patient's share only.
inline constexpr int kIcuRow = 13;
inline constexpr int kRoomRow = 14;
inline constexpr int kPatientOnlyRow = 16;

// The header's key; number 0 for an admission never saved.
using AdmissionKey = TransactionKey;

// A secondary diagnosis: stored with its place + 1 as its number (the main
// diagnosis is number 0), so a blank row leaves a gap.
struct AdmissionDiagnosis {
    QString code;
    QString description;  // filled by the load
    QString typeCode;
    QString typeDescription;  // filled by the load
};

// A surgery: stored with its place as its number.
struct AdmissionSurgery {
    QString code;
    QString description;  // filled by the load
    QDate date;
    QString physicianCode;
    QString physicianName;  // filled by the load
};

// One fee row's four payers, in satang.
struct AdmissionCharge {
    qint64 social = 0;
    qint64 patient = 0;
    qint64 insurance = 0;
    qint64 others = 0;
};

struct AdmissionRecord {
    AdmissionKey key;
    QString hospitalType;
    QString hn;
    QString sex;  // "1", "2", or empty (not written)
    QString name;
    QDate cardStartDate;
    QDate cardExpiryDate;
    QDate birthDate;
    QString an;
    QDate admitDate;
    QDate outDate;
    int numberOfDays = 0;
    QString doctorCode;
    QString wardCode;
    QString statusCode;
    QString typeCode;
    QString transferTo;
    QString mainDiagnosis;
    QString causeCode;
    QList<AdmissionDiagnosis> diagnoses;
    QList<AdmissionSurgery> surgeries;
    QList<AdmissionCharge> charges = QList<AdmissionCharge>(kFeeRows);
    QStringList feeCodes;  // the fee code of each row; an empty one is the row's number
    int icuDays = 0;
    qint64 icuRate = 0;  // satang
    int roomDays = 0;
    qint64 roomRate = 0;
    qint64 totalSocial = 0;
    qint64 totalPatient = 0;
    qint64 totalInsurance = 0;
    qint64 totalOthers = 0;
    qint64 grandTotal = 0;
    // Only filled by the load.
    QString mainHospitalName;
    QString subHospitalName;
    QString doctorName;
    QString wardName;
    QString statusName;
    QString typeName;
    QString mainDescription;
    QString causeDescription;
    bool hasDiagnosisRows = false;
    bool hasSurgeryRows = false;
    bool hasChargeRows = false;
    bool deleted = false;
};

// What became of a save.
using SaveOutcome = NumberedSaveOutcome;

// Saves the admission in one write transaction on DataConnection: the
// privilege "FormTemp" (3 new, 2 change) is asked before the write lock; a new
// admission draws its number inside the transaction; the header is written and
// every detail row replaced, always 17 charge rows. Errors go to
// HandleDataError (a locked row may be retried). On success record.key.number
// holds the admission's number.
SaveOutcome SaveAdmission(AdmissionRecord& record);

// Reads the admission by its key, whatever its Deleted flag, with the names of
// its codes. Returns whether the header was found; the detail rows are read
// whatever the header. Throws DataError.
bool LoadAdmission(const AdmissionKey& key, AdmissionRecord& record);

// Marks the admission deleted under privilegeKey at level 3, asked before the
// write lock. True when committed (or there was no number to mark); false when
// refused or failed (reported).
bool DeleteAdmission(const AdmissionKey& key, const QString& privilegeKey);

// The admissions not deleted, of every hospital, by hospital and then number
// from the highest down: the ten columns of the Edit list.
QString AdmissionListSql();

// A stored admission not deleted that is the same stay: the same card, admit
// and out date in any hospital when both dates are given, else the same
// hospital, card, HN and AN when those are all given. The admission being
// edited is excluded by its whole key. Throws DataError.
struct DuplicateProbe {
    QString idCardNumber;
    QDate admitDate;
    QDate outDate;
    QString subHospitalCode;
    QString hn;
    QString an;
    AdmissionKey editing;
};
std::optional<AdmissionKey> FindDuplicateAdmission(const DuplicateProbe& probe);

}  // namespace vx::admissions
