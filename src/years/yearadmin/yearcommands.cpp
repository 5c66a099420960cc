// The File menu's commands on the open service year as a whole: removing its
// entry from the year list and compacting its file.

#include "core/data/dataerror.h"
#include "core/data/sqlexec.h"
#include "core/data/systemdatabase.h"
#include "core/dispatch/privileges.h"
#include "core/state/sharedstate.h"
#include "core/ui/msgbox.h"
#include "core/ui/prompt.h"
#include "core/ui/statusbar.h"
#include "yeardata/yeardb/yeardb.h"
#include "yeardata/yearfile/yearfile.h"
#include "years/yearadmin/compaction.h"
#include "years/yearadmin/yearadmin.h"

#include <QSqlQuery>

#include <optional>

namespace vx {

namespace {

const QString kDeleteGroupKey = QStringLiteral("FormDeleteGroup");
const QString kCompactTitle = QStringLiteral("ZRN");

// Removes the GroupList row of the open year in one system transaction: true
// when a row was removed, false when there was none, nullopt when the system
// database could not be opened (the clerk was told) or the clerk would not
// wait for another workstation's lock. Throws DataError.
std::optional<bool> removeYearRow(const QDate& groupName) {
    std::optional<bool> removed;
    RunOnSystemDatabase([&](const QSqlDatabase& system) {
        BeginWriteTransaction(system);
        try {
            QSqlQuery find = ExecuteSql(
                system, QStringLiteral("SELECT ID FROM GroupList WHERE date(GroupName) = date(?)"),
                {groupName.toString(Qt::ISODate)});
            const bool found = find.next();
            if (found)
                ExecuteSql(system, QStringLiteral("DELETE FROM GroupList WHERE ID = ?"),
                           {find.value(0)});
            find.finish();
            CommitWriteTransaction(system);
            removed = found;
        } catch (const DataError&) {
            RollbackWriteTransaction(system);
            throw;
        }
    });
    return removed;
}

void clearYearState() {
    state().CurrentServiceYear.clear();
    state().CurrentUser.clear();
    for (const char* panel : {"Date", "Group", "User", "Msg"})
        SetStatusPanel(QString::fromLatin1(panel), QString());
}

// The year's connection is closed and no other command will open it again:
// the window shows no year and no user.
void showNoYearOpen() {
    state().CurrentServiceYear.clear();
    state().CurrentUser.clear();
    for (const char* panel : {"Group", "User"})
        SetStatusPanel(QString::fromLatin1(panel), QString());
}

bool allowedToDelete() {
    try {
        return CheckPrivilege(kDeleteGroupKey, LevelAddDelete);
    } catch (const PrivilegeError& error) {
        ShowPrivilegeError(error);
        return false;
    }
}

void compactionNotOffered() {
    PlatformMessageBox(QStringLiteral("ฐานข้อมูลของปีที่ให้บริการอยู่บนเครื่องแม่ข่าย "
                                      "ซึ่งดูแลพื้นที่ของฐานข้อมูลเอง\n"
                                      "โปรแกรมจึงไม่มีการกระชับฐานข้อมูลในรุ่นนี้"),
                       kCompactTitle, QStringLiteral("information"));
}

}  // namespace

void DeleteServiceYear() {
    if (!allowedToDelete()) return;
    if (ShowMessage(
            BoxYesNo,
            QStringLiteral("Are you Sure you want to delete this group? This will cause all "
                           "data in this group to be permanently delete."),
            QStringLiteral("คุณจะลบข้อมูลกลุ่มบริษัทจริงหรือ?")) != kResultYes)
        return;
    if (!yearAdminHooks().closeAllWindows()) return;
    const QDate groupName = GroupNameDate(state().CurrentServiceYear);
    try {
        const std::optional<bool> removed = removeYearRow(groupName);
        if (!removed) return;
        if (*removed)
            ShowMessage(BoxOk, QStringLiteral("Delete Group Completed "),
                        QStringLiteral("ลบข้อมูลเสร็จเรียบร้อยแล้ว"));
    } catch (const DataError& error) {
        ShowMessage(
            BoxOk, QStringLiteral("The service year could not be removed.\n") + error.description(),
            QStringLiteral("ไม่สามารถลบปีที่ให้บริการได้\n") + error.description());
        return;
    }
    yearAdminHooks().disableYearMenus();
    clearYearState();
}

void CompactServiceYear() {
    if (state().YearDataFolder.isEmpty()) {
        PlatformMessageBox(QStringLiteral("กรุณาเปิดฐานข้อมูลที่ต้องการกระชับ"), kCompactTitle,
                           QStringLiteral("information"));
        return;
    }
    if (state().isAgency()) {
        compactionNotOffered();
        return;
    }
    const QString answer =
        PlatformMessageBox(QStringLiteral("ระบบจะทำการปิดฐานข้อมูล เพื่อทำการกระชับฐานข้อมูล\n"
                                          "กรุณาปิดหน้าจอทั้งหมดที่กำลังดำเนินการอยู่ "),
                           kCompactTitle, QStringLiteral("question"),
                           {QStringLiteral("Ok"), QStringLiteral("Cancel")});
    if (answer != QLatin1String("Ok") || !yearAdminHooks().onlyMainWindowOpen()) return;
    const QString folder = state().YearDataFolder + QLatin1Char('/');
    const QString yearFile = folder + kYearDataFile;
    // The same release as any other closing of the year: the connection goes
    // and this workstation's in-use mark with it.
    CloseYearDataConnection();
    if (yearAdminHooks().closeAllWindows()) yearAdminHooks().disableYearMenus();
    if (!CompactDataFile(yearFile, folder + kCompactionCopyFile)) return showNoYearOpen();
    PlatformMessageBox(QStringLiteral("ระบบทำการกระชับฐานข้อมูลเรียบร้อยแล้ว\n"
                                      " ถ้าต้องการบันทึกข้อมูล กรุณาเปิดฐานข้อมูลใหม่"),
                       kCompactTitle, QStringLiteral("information"));
}

}  // namespace vx
