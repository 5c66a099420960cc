#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vx {

// Chronic services of the open service year: one ChronicPayment header per
// treatment of a registered patient at one hospital on one day and one
// ChronicDetail row per diagnosis. These operations work on DataConnection with
// bound values; the service window, the exchange merge and the imports of
// other software all go through them.

inline const QString kServiceFormKey = QStringLiteral("FormChronicPatient");

struct ChronicService {
    qint32 transactionNumber = 0;  // 0: not stored yet
    QString mainHospitalCode;
    QString subHospitalCode;
    QString hospitalType;
    QString idCardNumber;
    QString hn;  // shown from the register, required, not stored with the service
    QDate serviceDate;
    qint64 medicalFeeSatang = 0;
    qint64 othersFeeSatang = 0;
    // The diagnosis list in order; an empty code keeps its place in the numbering.
    QStringList diagnosisCodes;

    // The total as shown and stored; the two amounts' sum until one is given.
    // A stored total that differs from the sum stays as it was.
    std::optional<qint64> shownTotalSatang;

    qint64 totalSatang() const {
        return shownTotalSatang.value_or(medicalFeeSatang + othersFeeSatang);
    }
};

// What keeps a service from being saved, in the order it is checked.
enum class ServiceGap {
    None,
    MainHospitalCode,
    SubHospitalCode,
    IdCardNumber,
    HN,
    ServiceDate,
    ZeroTotal,
    SecondServiceOnDay,
    NoDiagnosis,
};
// sameDayAllowed skips the one-service-per-day rule (the agency edition, and a
// stored service saved again).
ServiceGap CheckChronicService(const ChronicService& service, bool sameDayAllowed);

// True when a live service of the card on that day exists at any hospital.
bool HasServiceOnDay(const QString& idCardNumber, const QDate& serviceDate);

// The next number of numberingHospital's chronic series that no row of the
// tables holds under mainHospitalCode and subHospitalCode: a number another
// series already used there (a network hospital's own, merged) is drawn and
// passed over, so that no later save meets it again. Inside the caller's
// transaction on DataConnection; tables are the caller's own names.
qint32 NextFreeServiceNumber(const QString& numberingHospital, const QString& mainHospitalCode,
                             const QString& subHospitalCode,
                             const QStringList& tables = {QStringLiteral("ChronicPayment")});

// Stores the service in one transaction: a new service (transactionNumber 0 or
// not found) is added under the privilege level 3 of "FormTemp" and numbered
// from the numbering of numberingHospital (ThisSubHospitalCode when empty),
// with the next number free under its two hospital codes (NextFreeServiceNumber); a
// stored one is updated at level 2 and keeps its number and NewDate. Its
// ChronicDetail rows are replaced, numbered by their place in the list from 1.
// True only once committed; transactionNumber then holds the service's number.
bool SaveChronicService(ChronicService& service, const QString& numberingHospital = QString());

// The stored header and diagnosis codes (detail rows in number order, gaps
// closed); nothing when there is no such header. Throws DataError.
std::optional<ChronicService> LoadChronicService(qint32 transactionNumber,
                                                 const QString& mainHospitalCode,
                                                 const QString& subHospitalCode);

// Marks one service deleted under the delete privilege of privilegeKey; its
// detail rows stay. True once committed.
bool WithdrawChronicService(qint32 transactionNumber, const QString& mainHospitalCode,
                            const QString& subHospitalCode,
                            const QString& privilegeKey = kServiceFormKey);

// The earliest diagnosis date of the card's registrations at any hospital;
// invalid when it has none.
QDate FirstRegistrationDate(const QString& idCardNumber);

// Why a service date is refused when its box is left; empty when it is accepted
// or empty. A date outside the service year is refused before the date of the
// first registration is looked at.
QString ServiceDateRefusal(const QDate& serviceDate, const QString& idCardNumber);
inline const QString kServiceDateOutsideYear = QStringLiteral("วันที่จะต้องอยู่ในปีการใช้บริการ");
inline const QString kServiceDateBeforeRegistration =
    QStringLiteral("วันที่เข้ารับการรักษาต้องอยู่หลังวันลงทะเบียนผู้ป่วยเรื้อรัง");

// The patient as the register shows it, live rows first.
struct RegisteredPatient {
    QString name;
    QString hn;
    QString sex;
    QDate birthDate;
    QDate cardStartDate;
    QDate cardExpiryDate;
};
std::optional<RegisteredPatient> FindRegisteredPatient(const QString& idCardNumber);

// The card's registered diseases (code, description) at any hospital.
QList<QStringList> RegisteredDiseases(const QString& idCardNumber);

// The ICD10 description of a code (with the system's ICD10 filter when asked).
std::optional<QString> Icd10Description(const QString& code, bool filtered);

}  // namespace vx
