#pragma once

#include "core/state/sharedstate.h"
#include "yeardata/schema/schema.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace vx {

// The built-in user that always keeps the right to administer users.
using schema::kSupervisorUser;

// True for the name SUPERVISOR, however it is typed.
bool IsSupervisor(const QString& userName);

// A user can administer users when he holds full level (3) in the columns of the
// user accounts and of the privilege levels. Those columns as the table spells
// them; empty when FormProperties or UserPrivilege lacks either, in which case
// no level rule applies. Reads SystemConnection and DataConnection; throws
// DataError or PrivilegeError.
QStringList AdministrationColumns();
// levels: by column name in lower case, as PrivilegeLevels::byColumn gives them.
bool HoldsAdministration(const QHash<QString, int>& levels, const QStringList& adminColumns);

// A user's stored levels by column name in lower case; empty when he has no row.
QHash<QString, int> StoredLevels(const QString& userName);

// Why the account of userName may not be deleted: SUPERVISOR never, nor the
// last user who can administer users. Empty texts when it may. Throws.
BilingualText AccountRemovalRefusal(const QString& userName);
// Why userName may not be given the levels written (by column, lower case; the
// columns not written keep their stored level): SUPERVISOR keeps administration,
// and the last user who can administer users keeps it. Empty texts when he may.
BilingualText LevelChangeRefusal(const QString& userName, const QHash<QString, int>& written);

namespace UserTexts {
inline const BilingualText PasswordMismatch{QStringLiteral("PassWord Incorrect Retype ,Type Again"),
                                            QStringLiteral("คุณใส่รหัสผ่านไม่ถูกต้อง กรุณาใส่รหัสใหม่")};
inline const BilingualText EmptyPassword{
    QStringLiteral("Please type a password. An empty password is not allowed."),
    QStringLiteral("กรุณาป้อนรหัสผ่าน ไม่อนุญาตให้ใช้รหัสผ่านว่าง")};
inline const BilingualText SupervisorNotDeleted{
    QStringLiteral("The user SUPERVISOR cannot be deleted."),
    QStringLiteral("ไม่สามารถลบผู้ใช้ SUPERVISOR ได้")};
inline const BilingualText SupervisorNotCleared{
    QStringLiteral("The levels of the user SUPERVISOR cannot be cleared."),
    QStringLiteral("ไม่สามารถล้างสิทธิของผู้ใช้ SUPERVISOR ได้")};
inline const BilingualText SupervisorKeepsAdministration{
    QStringLiteral("The user SUPERVISOR must keep full access to Users and Users Priviledge."),
    QStringLiteral("ผู้ใช้ SUPERVISOR ต้องมีสิทธิเต็มในส่วนผู้ใช้และกำหนดสิทธิผู้ใช้เสมอ")};
inline const BilingualText LastAdministrator{
    QStringLiteral("This is the last user who can administer users. It cannot be removed."),
    QStringLiteral("ไม่สามารถลบได้ เนื่องจากเป็นผู้ใช้คนสุดท้ายที่มีสิทธิจัดการผู้ใช้")};
inline const BilingualText LastAdministratorLevels{
    QStringLiteral("No user would be left who can administer users. The levels are not saved."),
    QStringLiteral("ไม่สามารถบันทึกได้ เนื่องจากจะไม่เหลือผู้ใช้ที่มีสิทธิจัดการผู้ใช้")};
}  // namespace UserTexts

}  // namespace vx
