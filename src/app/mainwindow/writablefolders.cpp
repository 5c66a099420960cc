#include "app/mainwindow/writablefolders.h"

#include "core/files/sharedpath.h"
#include "core/ui/msgbox.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace vx {

QString UnwritableProgramFolder(const QString& programFolder) {
    const QDir program(programFolder);
    const QStringList folders = {programFolder, program.filePath(QStringLiteral("Temp")),
                                 program.filePath(QStringLiteral("SentData"))};
    for (const QString& folder : folders) {
        // A work folder that is missing is made by the start, in a program
        // folder found writable.
        if (folder != programFolder && !QFileInfo::exists(folder) && !QFileInfo(folder).isSymLink())
            continue;
        // Tried in the folder held open: a link a clerk put in place of Temp
        // or SentData is not written through, and the start ends.
        const FolderHandle held = OpenFolderOfProgram(programFolder, folder, false);
        if (!held.isValid()) return folder;
        QTemporaryFile probe(PathThroughFolder(held.fd(), QStringLiteral(".write-check-XXXXXX")));
        if (!probe.open()) return folder;
    }
    return QString();
}

void TellFolderNotWritable(const QString& folder) {
    const QString shown = QDir::toNativeSeparators(folder);
    // The path on a line of its own: wrapped, it would break at a slash.
    ShowMessage(BoxOk,
                QStringLiteral("The program cannot write in the folder\n%1\nwhere it keeps the "
                               "service years, its work files and its logs. Ask the system "
                               "administrator to let this user write in that folder, then start "
                               "the program again.")
                    .arg(shown),
                QStringLiteral("โปรแกรมไม่สามารถเขียนไฟล์ในโฟลเดอร์\n%1\nซึ่งเป็นที่เก็บข้อมูลปีการให้บริการ "
                               "ไฟล์ทำงาน และบันทึกการตรวจสอบของโปรแกรม กรุณาแจ้งผู้ดูแลระบบให้กำหนดสิทธิ์"
                               "ให้ผู้ใช้นี้เขียนไฟล์ในโฟลเดอร์นั้นได้ แล้วเปิดโปรแกรมใหม่")
                    .arg(shown));
}

}  // namespace vx
