/*
 * Keeps at least one account able to administer users. An account can do so when it holds
 * kHighestLevel in every UserPrivilege column mapped from the FormUsers and FormUserPrivilege
 * keys. AdministrationColumns resolves those columns against the real table, and an empty result
 * switches every rule off. Levels travel as hashes keyed by lower-case column name, the form that
 * StoredLevels produces and HoldsAdministration reads. The two refusal functions work out whether
 * this user would stop administering, and refuse only when no other account in Users still can.
 */
#include "admin/users/adminrules.h"

#include "admin/users/privilegeparts.h"
#include "core/data/dataaccess.h"
#include "core/data/recordset.h"
#include "core/dispatch/privileges.h"

namespace vx {

namespace {

const QStringList& administrationKeys() {
    static const QStringList keys{QStringLiteral("FormUsers"), QStringLiteral("FormUserPrivilege")};
    return keys;
}

// Takes every column except UserName, keyed in lower case so that lookups ignore the table's
// spelling. Values go through toInt, so a null level becomes 0.
QHash<QString, int> levelsOfCurrentRow(const Recordset& row) {
    QHash<QString, int> levels;
    for (int i = 0; i < row.fieldCount(); ++i) {
        const QString name = row.fieldName(i);
        if (name.compare(QLatin1String("UserName"), Qt::CaseInsensitive) == 0) continue;
        levels.insert(name.toLower(), GetFieldValue(row, i).toInt());
    }
    return levels;
}

// Another account (with a login in Users) that can administer users.
bool otherAdministratorExists(const QString& userName, const QStringList& adminColumns) {
    // Only privilege rows whose UserName also appears in Users count, so a privilege row without a
    // login does not satisfy the rule.
    Recordset rows;
    OpenRecordset(DataConnection(), rows,
                  QStringLiteral("select * from UserPrivilege where UserName <> ? and UserName in "
                                 "(select UserName from Users)"),
                  {userName.trimmed().toUpper()});
    for (; !rows.eof(); rows.moveNext())
        if (HoldsAdministration(levelsOfCurrentRow(rows), adminColumns)) return true;
    return false;
}

bool hasAccount(const QString& userName) {
    return RecordExists(QStringLiteral("Users"), QStringLiteral("UserName"),
                        userName.trimmed().toUpper());
}

}  // namespace

bool IsSupervisor(const QString& userName) {
    return userName.trimmed().compare(kSupervisorUser, Qt::CaseInsensitive) == 0;
}

QStringList AdministrationColumns() {
    const QStringList real = UserPrivilegeColumns(DataConnection());
    QStringList columns;
    for (const QString& key : administrationKeys()) {
        const QString column = MatchColumn(real, PrivilegeColumnOf(key));
        // If either key has no matching column, the whole list is empty, and callers treat that as
        // no rule applying.
        if (column.isEmpty()) return {};
        columns << column;
    }
    return columns;
}

bool HoldsAdministration(const QHash<QString, int>& levels, const QStringList& adminColumns) {
    // A missing column counts as 0. With full level 3, for example, {formusers: 3,
    // formuserprivilege: 2} fails.
    for (const QString& column : adminColumns)
        if (levels.value(column.toLower(), 0) < kHighestLevel) return false;
    return true;
}

QHash<QString, int> StoredLevels(const QString& userName) {
    Recordset row;
    if (OpenRecordset(DataConnection(), row,
                      QStringLiteral("select * from UserPrivilege where UserName = ?"),
                      {userName.trimmed().toUpper()}) == 0)
        return {};
    return levelsOfCurrentRow(row);
}

BilingualText AccountRemovalRefusal(const QString& userName) {
    // SUPERVISOR is refused before any query. Anyone else is refused only if he has a login, holds
    // administration and no other account does.
    if (IsSupervisor(userName)) return UserTexts::SupervisorNotDeleted;
    const QStringList adminColumns = AdministrationColumns();
    if (adminColumns.isEmpty() || !hasAccount(userName)) return {};
    if (!HoldsAdministration(StoredLevels(userName), adminColumns)) return {};
    if (otherAdministratorExists(userName, adminColumns)) return {};
    return UserTexts::LastAdministrator;
}

BilingualText LevelChangeRefusal(const QString& userName, const QHash<QString, int>& written) {
    const QStringList adminColumns = AdministrationColumns();
    if (adminColumns.isEmpty()) return {};
    const QHash<QString, int> stored = StoredLevels(userName);
    QHash<QString, int> after = stored;
    // The written levels overlay the stored ones, so columns that were not written keep their
    // stored value in the check.
    for (auto it = written.cbegin(); it != written.cend(); ++it)
        after.insert(it.key().toLower(), it.value());
    if (HoldsAdministration(after, adminColumns)) return {};
    // Reached only when the change would drop administration. SUPERVISOR is refused outright;
    // anyone else is refused only when he held it, has a login and is the last holder.
    if (IsSupervisor(userName)) return UserTexts::SupervisorKeepsAdministration;
    if (!HoldsAdministration(stored, adminColumns) || !hasAccount(userName)) return {};
    if (otherAdministratorExists(userName, adminColumns)) return {};
    return UserTexts::LastAdministratorLevels;
}

}  // namespace vx
