/*
 * Checks a privilege on a year file that is not the open year. CheckYearFilePrivilege turns the
 * key into its UserPrivilege column and opens the file. It then repeats a login box and asks
 * levelOf for the typed user's level, until that level reaches the required one or the clerk
 * cancels.
 */
#include "years/yearadmin/yearprivilege.h"

#include "core/dispatch/privileges.h"
#include "core/security/passwordhash.h"
#include "core/ui/msgbox.h"
#include "yeardata/yearfile/yearfile.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <optional>

namespace vx {

namespace {

const BilingualText kRefusal{
    QStringLiteral("Sorry. You do not have access priviledge to This Program or This "
                   "Company.Ask authorized user to login or Press Cancel."),
    QStringLiteral("คุณไม่มีสิทธิ์ใช้โปรแกรมในส่วนนี้! ป้อนชื่อผู้ใช้และรหัสผ่านของ ผู้มีสิทธิ์ใช้โปรแกรม")};

// The level of a user who typed the right password; nullopt otherwise.
std::optional<int> levelOf(SqliteFile& file, const QString& column, const QString& typedName,
                           const QString& typedPassword) {
    QSqlQuery user(file.db());
    user.prepare(QStringLiteral("SELECT UserName, Password FROM Users WHERE UPPER(UserName) = ?"));
    // The name matches whatever its case and surrounding spaces; the password is passed to
    // VerifyPassword untrimmed.
    user.addBindValue(typedName.trimmed().toUpper());
    if (!user.exec() || !user.next() || !VerifyPassword(typedPassword, user.value(1).toString()))
        return std::nullopt;
    QSqlQuery levels(file.db());
    levels.prepare(QStringLiteral("SELECT * FROM UserPrivilege WHERE UserName = ?"));
    levels.addBindValue(user.value(0));
    // A user with no UserPrivilege row, or whose row lacks the column, gets level 0. Such a user
    // passes only when requiredLevel is 0 or less.
    if (!levels.exec() || !levels.next()) return 0;
    const QSqlRecord record = levels.record();
    // The column is found by a case-insensitive name match over SELECT *, so a column stored as
    // "formx" still matches a key column named "FormX".
    for (int i = 0; i < record.count(); ++i)
        if (record.fieldName(i).compare(column, Qt::CaseInsensitive) == 0)
            return levels.value(i).toInt();
    return 0;
}

}  // namespace

bool CheckYearFilePrivilege(const QString& yearFile, const QString& key, int requiredLevel) {
    QString column;
    try {
        column = PrivilegeColumnOf(key);
    } catch (const PrivilegeError&) {
        return false;
    }
    // Opened once and kept for every attempt of the loop below; if it cannot be opened the clerk
    // is never asked.
    SqliteFile file(yearFile, true);
    if (!file.open(nullptr)) return false;
    BilingualText prompt = LoginPrompt();
    for (;;) {
        QVariant name;
        QVariant password;
        if (ShowMessage(BoxLogin, prompt.english, prompt.thai, name, password) != kResultOk)
            return false;
        const std::optional<int> level =
            levelOf(file, column, name.toString(), password.toString());
        if (level && *level >= requiredLevel) return true;
        // After the first failed attempt the prompt switches to the refusal text and keeps it for
        // every later attempt.
        prompt = kRefusal;
    }
}

}  // namespace vx
