/*
 * Reads the mount table to find which mount shows the program folder, and warns when that mount is
 * a CIFS or NFS share whose options keep file locks on this machine. unescapeMountField undoes the
 * table's octal escapes in a mount point, contains tests whether a folder lies at or under a
 * point, and mountHolding keeps the longest such point. LocalOnlyLockOption resolves the folder's
 * links first and then scans that mount's options; WarnWhenLocksStayLocal shows a message naming
 * the option it found.
 */
#include "core/files/sharedlocks.h"

#include "core/ui/msgbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace vx {

using namespace Qt::Literals::StringLiterals;

namespace {

struct MountEntry {
    QString point;
    QString type;
    QStringList options;
};

// The mount table escapes blanks, tabs, newlines and backslashes as octal.
QString unescapeMountField(const QByteArray& field) {
    QByteArray text;
    for (qsizetype i = 0; i < field.size(); ++i) {
        bool isOctal = false;
        // Four bytes are needed from the backslash: "\040" becomes one blank and i skips the three
        // digits. A backslash without three octal digits after it is kept as it is.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const int code = field.mid(i + 1, 3).toInt(&isOctal, 8);
            if (isOctal) {
                text.append(static_cast<char>(code));
                i += 3;
                continue;
            }
        }
        text.append(field[i]);
    }
    return QString::fromUtf8(text);
}

bool contains(const QString& folder, const QString& point) {
    // "/" holds every folder, since "/" plus '/' gives "//", which no cleaned path starts with.
    if (point == "/"_L1) return true;
    return folder == point || folder.startsWith(point + u'/');
}

// The last mount whose point holds the folder is the one that shows there.
MountEntry mountHolding(const QString& folder, const QString& mountTable) {
    MountEntry found;
    QFile table(mountTable);
    // An unreadable table gives an empty entry, whose empty type is neither share kind, so no
    // option is reported.
    if (!table.open(QIODevice::ReadOnly)) return found;
    for (const QByteArray& line : table.readAll().split('\n')) {
        // simplified() folds runs of blanks, leaving device, point, type and options; the empty
        // line after the last newline has fewer than four fields and is skipped.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 4) continue;
        const QString point = unescapeMountField(fields[1]);
        // For /srv/app, both "/" and "/srv" hold it: "/srv" replaces "/", and a later line with
        // the same point replaces an earlier one.
        if (!contains(folder, point) || point.size() < found.point.size()) continue;
        found = {point, QString::fromUtf8(fields[2]), QString::fromUtf8(fields[3]).split(u',')};
    }
    return found;
}

}  // namespace

QString LocalOnlyLockOption(const QString& folder, const QString& mountTable) {
    // canonicalFilePath is empty for a folder that is not there, so its path is then matched as
    // written.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const MountEntry mount = mountHolding(canonical.isEmpty() ? folder : canonical, mountTable);
    const bool cifs = mount.type == "cifs"_L1 || mount.type == "smb3"_L1;
    const bool nfs = mount.type == "nfs"_L1 || mount.type == "nfs4"_L1;
    // The first matching option in the table's order is the one reported.
    for (const QString& option : mount.options) {
        if (cifs && option == "nobrl"_L1) return option;
        if (nfs && (option == "nolock"_L1 || option == "local_lock=all"_L1 ||
                    option == "local_lock=posix"_L1))
            return option;
    }
    return QString();
}

void WarnWhenLocksStayLocal(const QString& programFolder, const QString& mountTable) {
    const QString option = LocalOnlyLockOption(programFolder, mountTable);
    if (option.isEmpty()) return;
    const QString folder = QDir::toNativeSeparators(programFolder);
    ShowMessage(
        BoxOk,
        u"The program folder %1 lies on a network share mounted without shared file locks "
        "(%2). If several workstations use it at the same time, the service years can be "
        "damaged. Ask whoever looks after the computers to mount the share with file locks."_s.arg(
            folder, option),
        u"โฟลเดอร์โปรแกรม %1 อยู่บนไดรฟ์เครือข่ายที่เชื่อมต่อโดยไม่ใช้การล็อกไฟล์ร่วมกัน (%2) "
        "หากหลายเครื่องใช้งานพร้อมกัน ข้อมูลปีที่ให้บริการอาจเสียหายได้ "
        "กรุณาให้ผู้ดูแลเครื่องเชื่อมต่อไดรฟ์นี้ใหม่โดยใช้การล็อกไฟล์"_s.arg(folder, option));
}

}  // namespace vx
