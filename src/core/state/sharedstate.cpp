/*
 * Holds the single process-wide SharedState and fills it at start. InitGlobals resets every field
 * except the five bilingual messages, sets the edition-dependent database kind and the folder
 * paths, and then calls LoadSettings. LoadSettings needs EditionCode and AppFolder to be set
 * already. InitMessages can run before InitGlobals, because the messages are carried across the
 * reset. ShortDateText and BilingualText::pick read the current state, so they follow whatever era
 * and language it holds.
 */
#include "core/state/sharedstate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace vx {

namespace {

// The first of LC_ALL, LC_TIME and LANG that is set decides the answer. For example, with LC_ALL
// unset and LC_TIME "th_TH.UTF-8", the result is Thai even if LANG is English. When none of them
// is set, the result is false.
bool timeLocaleIsThai() {
    for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
        const QByteArray value = qgetenv(name);
        if (!value.isEmpty()) return value.startsWith("th");
    }
    return false;
}

QString executableFolder() {
    // Before a QCoreApplication exists, the current working folder is used instead.
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

}  // namespace

QString BilingualText::pick() const {
    // Any flag other than 1 selects English.
    return state().LanguageFlag == 1 ? thai : english;
}

SharedState& state() {
    static SharedState instance;
    return instance;
}

QVariant& ExchangeSlot(int n) {
    // Slots has six elements, so the numbers 1 to 5 index it directly.
    if (n >= 1 && n <= 5) return state().Slots[static_cast<size_t>(n)];
    // Never past the array: a wrong number gets the unused element 0, which no reader looks at.
    qWarning("ExchangeSlot: no slot %d", n);
    return state().Slots[0];
}

void ClearExchangeSlots() {
    // Each slot is set to an empty string rather than a null QVariant.
    for (int n = 1; n <= 5; ++n) ExchangeSlot(n) = QString();
}

void InitMessages() {
    SharedState& s = state();
    s.MsgIncompleteField = {QStringLiteral("Incomplete Field.  Please complete before proceeding."),
                            QStringLiteral("ข้อมูลไม่สมบูรณ์  กรุณาป้อนข้อมูลให้ครบถ้วนก่อนดำเนินการต่อ")};
    s.MsgAskSave = {QStringLiteral("Do you wish to SAVE before continuing?"),
                    QStringLiteral("คุณต้องการบันทึกข้อมูลก่อนทำงานต่อหรือไม่?")};
    s.MsgConfirmDelete = {QStringLiteral("Delete this record?"),
                          QStringLiteral("คุณต้องการลบข้อมูลนี้หรือไม่?")};
    s.MsgLocking = {QStringLiteral("Attempping to lock record . Please wait.........."),
                    QStringLiteral("พยายามจองการแก้ไขข้อมูล...กรุณารอสักครู่.....")};
    s.MsgLocked = {QStringLiteral("Record is locked .Trying to save......."),
                   QStringLiteral("จองข้อมูลได้แล้วกำลังทำการบันทึก......")};
}

QString ShortDateText(const QDate& date) {
    if (!date.isValid()) return QString();
    // Example: 2 March 2024 with BuddhistEra set gives "02/03/2567". The year is padded to four
    // digits.
    const int year = date.year() + (state().BuddhistEra ? kBuddhistEraShift : 0);
    return QStringLiteral("%1/%2/%3")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(year, 4, 10, QLatin1Char('0'));
}

QString SettingsFilePath() {
    return state().AppFolder + QStringLiteral("/Vexmir.conf");
}

void LoadSettings() {
    SharedState& s = state();
    // A key that is missing, or a missing file, falls back to the defaults given in each value()
    // call.
    QSettings settings(SettingsFilePath(), QSettings::IniFormat);
    s.DatabasePassword =
        settings.value(QStringLiteral("Database/Password"), QStringLiteral("plumkite")).toString();
    s.SupervisorInitialPassword = settings
                                      .value(QStringLiteral("Database/SupervisorInitialPassword"),
                                             QStringLiteral("SUPERVISOR"))
                                      .toString();
    // These fields are cleared first so that a non-agency edition keeps no server details from an
    // earlier load. SqlServerPort is not cleared and keeps its last value.
    s.SqlServerName.clear();
    s.SqlDatabaseName.clear();
    s.DbUser.clear();
    s.DbPassword.clear();
    if (s.isAgency()) {
        s.SqlServerName = settings.value(QStringLiteral("Server/Name")).toString();
        s.SqlServerPort = settings.value(QStringLiteral("Server/Port"), 5432).toInt();
        s.SqlDatabaseName =
            settings.value(QStringLiteral("Server/Database"), QStringLiteral("vexmir")).toString();
        s.DbUser = settings.value(QStringLiteral("Server/User"), QStringLiteral("sa")).toString();
        s.DbPassword = settings.value(QStringLiteral("Server/Password")).toString();
    }
}

void InitGlobals(const QString& editionCode, const QString& appFolder) {
    SharedState& s = state();
    // A fresh start: nothing of a previous year, user or hand-over survives.
    SharedState fresh;
    fresh.MsgIncompleteField = s.MsgIncompleteField;
    fresh.MsgAskSave = s.MsgAskSave;
    fresh.MsgConfirmDelete = s.MsgConfirmDelete;
    fresh.MsgLocking = s.MsgLocking;
    fresh.MsgLocked = s.MsgLocked;
    // Whole-struct assignment replaces every field, including the user, service year and exchange
    // slots. Only the five messages copied above survive.
    s = fresh;
    s.BuddhistEra = timeLocaleIsThai();
    s.Today = QDate::currentDate();
    s.TodayText = ShortDateText(s.Today);
    s.EditionCode = editionCode;
    s.LanguageFlag = 1;
    s.CalendarEraFlag = 0;
    const bool agency = s.isAgency();
    s.DatabaseKind = agency ? QStringLiteral("MSSQL7") : QStringLiteral("ACCESS");
    s.TemplateDbFileName =
        agency ? QStringLiteral("/ZRN_Data.mdf") : QStringLiteral("/ZRN_Data.MDB");
    // cleanPath removes any trailing separator, so the "/..." suffixes appended below each get a
    // single separator.
    s.AppFolder = QDir::cleanPath(appFolder.isEmpty() ? executableFolder() : appFolder);
    s.IniFile = s.AppFolder + QStringLiteral("/System.ini");
    s.ReportFolder = s.AppFolder + QStringLiteral("/Report");
    s.SystemDbFileName = QStringLiteral("/ZRN_System.MDB");
    s.DatabaseFolder = s.AppFolder;
    s.PeopleDataFile = s.AppFolder + QStringLiteral("/PeopleData/hospdbon.txt");
    // Must come after EditionCode and AppFolder are set: LoadSettings reads isAgency() and the
    // settings path built from AppFolder.
    LoadSettings();
    s.RoundingUnit = 0.01f;
    s.AmountFormat = QStringLiteral("#0.00");
    s.Icd10Filter = QStringLiteral(
        " and ICD10.IsLocked = 0 and ICD10Code not like 'V%' and ICD10Code not like 'W%' and "
        "ICD10Code not like 'X%' and ICD10Code not like 'Y%' ");
    ClearExchangeSlots();
}

QSqlDatabase SystemConnection() {
    // Passing false fetches the named connection without opening it. A name that was never added
    // gives an invalid QSqlDatabase.
    return QSqlDatabase::database(kSystemConnection, false);
}
QSqlDatabase DataConnection() {
    return QSqlDatabase::database(kDataConnection, false);
}

}  // namespace vx
