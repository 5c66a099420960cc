#include "core/dispatch/privileges.h"

#include "core/data/dataaccess.h"
#include "core/data/dataerror.h"
#include "core/data/recordlocks.h"
#include "core/data/systemdatabase.h"
#include "core/security/passwordhash.h"
#include "core/ui/msgbox.h"
#include "core/ui/statusbar.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <optional>

namespace vx {

namespace {

constexpr int kErrItemNotFound = 3265;

const BilingualText kRefusalPrompt{
    QStringLiteral("Sorry. You do not have access priviledge to This Program or This "
                   "Company.Ask authorized user to login or Press Cancel."),
    QStringLiteral("คุณไม่มีสิทธิ์ใช้โปรแกรมในส่วนนี้! ป้อนชื่อผู้ใช้และรหัสผ่านของ ผู้มีสิทธิ์ใช้โปรแกรม")};

const BilingualText kWrongLoginPrompt{QStringLiteral("Incorrect UserName or Password,Try again."),
                                      QStringLiteral("ชื่อหรือรหัสผ่านไม่ถูกต้อง,กรุณาป้อนอีกครั้ง")};

PrivilegeError privilegeError(const DataError& error) {
    return PrivilegeError(
        error.number(), error.description().isEmpty() ? error.messageText() : error.description());
}

// The user would not wait for another workstation's lock: the login, or the
// check, ends as Cancel ends it.
struct LockDeclined {};

// Users and UserPrivilege are read at every login and before every window
// while other workstations save: a lock that outlasts the wait asks the user
// as a save does, and Yes runs the statement again.
void execAskingAtLocks(QSqlQuery& query, const QSqlDatabase& db) {
    bool ran = false;
    try {
        ran = RunWithLockRetry([&] {
            if (!query.exec()) throw DataErrorFromSql(db, query.lastError());
        });
    } catch (const DataError& error) {
        throw privilegeError(error);
    }
    if (!ran) throw LockDeclined{};
}

// The current user's level in column; nullopt when the user has no row or
// nobody is logged in (a row without a name grants nothing).
std::optional<int> currentUserLevel(const QString& column) {
    const QString user = state().CurrentUser.trimmed();
    if (user.isEmpty()) return std::nullopt;
    const QSqlDatabase db = DataConnection();
    QSqlQuery query(db);
    // User names compare without regard to case, as at the login.
    query.prepare(QStringLiteral("SELECT * FROM UserPrivilege WHERE UPPER(UserName) = ?"));
    query.addBindValue(user.toUpper());
    execAskingAtLocks(query, db);
    if (!query.next()) return std::nullopt;
    // The column name comes from FormProperties: it is looked up among the
    // row's real columns, never placed into the statement.
    const QSqlRecord record = query.record();
    int index = -1;
    for (int i = 0; i < record.count(); ++i)
        if (record.fieldName(i).compare(column, Qt::CaseInsensitive) == 0) index = i;
    if (index < 0)
        throw PrivilegeError(kErrItemNotFound,
                             QStringLiteral("Item cannot be found in the collection corresponding "
                                            "to the requested name or ordinal."));
    return query.value(index).toInt();
}

bool levelReaches(const QString& column, int requiredLevel) {
    const std::optional<int> level = currentUserLevel(column);
    return level && *level >= requiredLevel;
}

// Checks the typed password against the stored value and replaces an old
// plain value by its hash on a match.
bool passwordMatches(const QString& userName, const QString& storedPassword, const QString& typed) {
    if (!VerifyPassword(typed, storedPassword)) return false;
    if (IsPasswordHash(storedPassword)) return true;
    const QString hashed = HashPassword(typed);
    if (hashed.isEmpty()) return true;  // no hash could be made: keep the old value for now
    const QSqlDatabase db = DataConnection();
    QSqlQuery update(db);
    update.prepare(QStringLiteral("UPDATE Users SET Password = ? WHERE UserName = ?"));
    update.addBindValue(hashed);
    update.addBindValue(userName);
    execAskingAtLocks(update, db);
    return true;
}

// The Users row of the name, found without regard to case, and its password.
bool credentialsMatch(const QString& typedName, const QString& typedPassword) {
    const QSqlDatabase db = DataConnection();
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT UserName, Password FROM Users WHERE UPPER(UserName) = ?"));
    query.addBindValue(typedName.toUpper());
    execAskingAtLocks(query, db);
    return query.next() &&
           passwordMatches(query.value(0).toString(), query.value(1).toString(), typedPassword);
}

// The column of key in FormProperties of the system database; nullopt when
// the database could not be opened (the clerk was told why) or the clerk would
// not wait for another workstation's lock.
std::optional<QString> readPrivilegeColumn(const QString& key) {
    QString column = QStringLiteral("ProgrammerErr");
    bool read = false;
    try {
        read = RunOnSystemDatabase([&](const QSqlDatabase& db) {
            QSqlQuery query(db);
            query.prepare(QStringLiteral("SELECT FldName FROM FormProperties WHERE Name = ?"));
            query.addBindValue(key);
            if (!query.exec()) throw DataErrorFromSql(db, query.lastError());
            if (query.next()) column = query.value(0).toString();
        });
    } catch (const DataError& error) {
        throw privilegeError(error);
    }
    if (!read) return std::nullopt;
    return column;
}

}  // namespace

void ShowPrivilegeError(const PrivilegeError& error, const QString& caption) {
    const QString text = QString::number(error.number) + QLatin1Char(' ') + error.text;
    ShowMessage(BoxOk, text, text, caption);
}

BilingualText LoginPrompt() {
    return {QStringLiteral("Enter your username and password."),
            QStringLiteral("กรุณาป้อนชื่อผู้ใช้และรหัสผ่าน")};
}

QString PrivilegeColumnOf(const QString& key) {
    const std::optional<QString> column = readPrivilegeColumn(key);
    if (!column)
        throw PrivilegeError(DataErrorNumber::Abandoned,
                             DataError::standardMessage(DataErrorNumber::Abandoned));
    return *column;
}

bool CheckPrivilege(const QString& key, int requiredLevel) {
    // An unreachable year database has been reported and the program is ending.
    if (!TestDataConnection()) return false;
    const std::optional<QString> column = readPrivilegeColumn(key);
    if (!column) return false;
    try {
        while (!levelReaches(*column, requiredLevel)) {
            if (!Login(kRefusalPrompt)) return false;
        }
    } catch (const LockDeclined&) {
        return false;
    }
    return true;
}

bool Login(const BilingualText& firstPrompt) {
    BilingualText prompt = firstPrompt;
    for (;;) {
        QVariant name;
        QVariant password;
        if (ShowMessage(BoxLogin, prompt.english, prompt.thai, name, password) != kResultOk)
            return false;
        // Names are kept trimmed; a blank name is nobody's, whatever the table holds.
        const QString typedName = name.toString().trimmed();
        bool matched = false;
        try {
            matched = !typedName.isEmpty() && credentialsMatch(typedName, password.toString());
        } catch (const LockDeclined&) {
            return false;
        }
        if (matched) {
            state().CurrentUser = typedName.toUpper();
            SetStatusPanel(QStringLiteral("User"), state().CurrentUser);
            return true;
        }
        prompt = kWrongLoginPrompt;
    }
}

}  // namespace vx
