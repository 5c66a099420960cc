#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>

namespace vx {

inline const QString kEditionMain = QStringLiteral("ZRN44HM");
inline const QString kEditionNetwork = QStringLiteral("ZRN44HN");
inline const QString kEditionAgency = QStringLiteral("ZRN44A");

// One message in both languages; index 0 English, index 1 Thai.
struct BilingualText {
    QString english;
    QString thai;
    // The text that LanguageFlag selects.
    QString pick() const;
    const QString& operator[](int index) const { return index == 0 ? english : thai; }
};

// The state every window shares. One instance for the whole process: state().
struct SharedState {
    QString EditionCode;
    int LanguageFlag = 1;  // 1 Thai, 0 English
    QString DatabaseKind;  // "ACCESS" or "MSSQL7"
    QString AppFolder;     // program folder, no trailing separator
    QString DatabaseFolder;
    QString SystemDbFileName;
    QString TemplateDbFileName;
    QString IniFile;
    QString ReportFolder;
    QString PeopleDataFile;
    QString DbUser;
    QString DbPassword;
    QString SqlServerName;
    int SqlServerPort = 5432;
    QString SqlDatabaseName;  // the agency's one database; a schema in it per service year
    QString DatabasePassword;
    QString SupervisorInitialPassword;
    float RoundingUnit = 0.01f;
    QString AmountFormat;
    QString Icd10Filter;
    int CalendarEraFlag = 0;
    bool BuddhistEra = false;  // the era the system shows dates in (Thai time locale)
    QDate Today;               // taken once at start
    QString TodayText;

    QString DataConnectionString;
    QString YearDbName;
    QString YearDataFolder;
    QString CurrentServiceYear;
    int ServiceYearNumber = 0;
    QString CurrentUser;
    bool HospitalIsSet = false;
    QString ThisMainHospitalCode;
    QString ThisSubHospitalCode;
    QString LastFormKey;
    QVariantList CurrentRow;
    QString PopupContext;
    bool ScrollEventsOn = false;
    std::array<QVariant, 6> Slots;  // exchange slots 1 to 5; element 0 unused

    BilingualText MsgIncompleteField;
    BilingualText MsgAskSave;
    BilingualText MsgConfirmDelete;
    BilingualText MsgLocking;
    BilingualText MsgLocked;

    bool isAgency() const { return EditionCode == kEditionAgency; }
    bool isMain() const { return EditionCode == kEditionMain; }
    bool isNetwork() const { return EditionCode == kEditionNetwork; }
};

SharedState& state();

// Exchange slot n (1 to 5).
QVariant& ExchangeSlot(int n);
void ClearExchangeSlots();

void InitMessages();
// Sets every start value. appFolder empty means the executable's folder.
void InitGlobals(const QString& editionCode, const QString& appFolder = QString());
// Reads the installation's settings (database password, server address and login).
void LoadSettings();
// The settings file in the program folder.
QString SettingsFilePath();

// Names of the two shared database connections.
inline const QString kSystemConnection = QStringLiteral("SystemConnection");
inline const QString kDataConnection = QStringLiteral("DataConnection");
QSqlDatabase SystemConnection();
QSqlDatabase DataConnection();

// Years between the Buddhist era and the Gregorian calendar.
inline constexpr int kBuddhistEraShift = 543;

// The short date text (day/month/year) in the system's era.
QString ShortDateText(const QDate& date);

}  // namespace vx
