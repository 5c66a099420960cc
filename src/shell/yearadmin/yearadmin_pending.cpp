#include "core/ui/msgbox.h"
#include "shell/yearadmin/yearadmin.h"

// Stand-ins until the year administration commands are built.
namespace vx {

namespace {
void notYet() {
    ShowMessage(BoxOk, QStringLiteral("This part of the program is not available yet."),
                QStringLiteral("ส่วนนี้ของโปรแกรมยังไม่พร้อมใช้งาน"));
}
}  // namespace

void DeleteServiceYear() { notYet(); }
void CompactServiceYear() { notYet(); }
void OpenBackupDialog(const QString&) { notYet(); }
void OpenRestoreDialog(const QString&) { notYet(); }

}  // namespace vx
