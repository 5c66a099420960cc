#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace vx {

// The chronic-patient register of the open service year: one ChronicPatient row
// per registration and one ChronicDiagnosis row per disease it names. These
// operations work on DataConnection with bound values; the windows, the
// exchange merge, the packages and the imports all go through them.

inline const QString kRegistrationFormKey = QStringLiteral("FormChronicPatientInformation");

// One disease of the ChronicDisease list as a registration shows it.
struct DiseaseRow {
    QString diseaseCode;
    QString description;
    bool ticked = false;
    QString doctorCode;
    QString doctorName;
    QDate diagnosisDate;
};

struct ChronicRegistration {
    QString mainHospitalCode;
    QString subHospitalCode;
    QString hospitalType;
    QString idCardNumber;
    QString hn;
    QString name;
    QDate cardStartDate;
    QDate cardExpiryDate;
    QDate birthDate;
    QString sex;  // "1" male, "2" female, anything else: not chosen
    bool deleted = false;
    QList<DiseaseRow> diseases;  // only the ticked rows are stored
};

// What keeps a registration from being saved, in the order it is checked.
enum class RegistrationGap {
    None,
    MainHospitalCode,
    SubHospitalCode,
    IdCardNumber,
    HN,
    BirthDate,
    Sex,
    DoctorCode,     // of the disease row gapRow
    DiagnosisDate,  // of the disease row gapRow
    NoDisease,
};
struct RegistrationCheck {
    RegistrationGap gap = RegistrationGap::None;
    int gapRow = -1;
};
RegistrationCheck CheckRegistration(const ChronicRegistration& registration);

// The Gregorian year of 1 January of the open service year.
int ServiceYearGregorian();
// A patient is registered from the service year in which he or she turns 15.
bool BirthDateAccepted(const QDate& birthDate);
// A diagnosis falls in 2001 or later and not after the service year.
bool DiagnosisDateAccepted(const QDate& diagnosisDate);

// Every disease of ChronicDisease in the numeric order of its code, unticked.
QList<DiseaseRow> LoadDiseaseList();

// The registration of a card. A live registration comes before a deleted one
// and, when preferredMainHospital is given, that main hospital's before
// others'. Its disease rows are the whole ChronicDisease list, ticked where the
// registration names the disease. Throws DataError.
std::optional<ChronicRegistration> LoadChronicRegistration(
    const QString& idCardNumber, const QString& preferredMainHospital = QString());

// True when a live registration of the card exists at any hospital.
bool IsRegistered(const QString& idCardNumber);

// Stores the registration in one transaction: its ChronicPatient row is added
// (privilege level 3) or updated (level 2; a deleted row becomes live again),
// and its ChronicDiagnosis rows are replaced by the ticked rows. Data errors go
// to the user's retry question. True only once committed. The registration must
// have passed CheckRegistration.
bool SaveChronicRegistration(const ChronicRegistration& registration,
                             const QString& privilegeKey = QStringLiteral("FormTemp"));

// True when a live chronic service names the card (only the main hospital's
// services and its network hospitals' when mainHospitalCode is given).
bool HasLiveChronicServices(const QString& idCardNumber,
                            const QString& mainHospitalCode = QString());

// Marks the card's registrations deleted and, with withServices, its chronic
// services too, in one transaction under the delete privilege of privilegeKey.
// mainHospitalCode, when given, keeps the deletion to that main hospital's
// registrations and services. Diagnosis and service detail rows stay. True
// once committed; an empty card changes nothing.
bool WithdrawChronicRegistration(const QString& idCardNumber, bool withServices,
                                 const QString& mainHospitalCode = QString(),
                                 const QString& privilegeKey = kRegistrationFormKey);

// The name of an insured person and the values the register copies from Patient.
struct InsuredPerson {
    QString name;
    QDate cardStartDate;
    QDate cardExpiryDate;
    QDate birthDate;
    QString sex;
};
// The Patient row of a card; nothing for an unknown card.
std::optional<InsuredPerson> FindInsuredPerson(const QString& idCardNumber);

// The DoctorName of a physician code; nothing when the code is unknown.
std::optional<QString> PhysicianName(const QString& doctorCode);

// The main hospital a registration made here carries: in the main edition its
// own MAIN row, in the network edition its own row's main hospital. Code and
// full name; nothing when the year has no such row.
std::optional<std::pair<QString, QString>> LoadOwnMainHospital();
// The full name of a hospital code (network or main hospital); empty when unknown.
QString HospitalFullName(const QString& hospitalCode);

}  // namespace vx
