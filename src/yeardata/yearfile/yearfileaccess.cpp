#include "yeardata/yearfile/yearfileaccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace vx {

QString UnwritableYearPath(const QString& yearFile) {
    // Opened for writing, never written: the file stays as it is. A file not
    // there yet, as a restore into a new year meets, leaves the folder to try.
    QFile file(yearFile);
    if (QFileInfo::exists(yearFile) && !file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        return yearFile;
    file.close();
    const QString folder = QFileInfo(yearFile).absolutePath();
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".write-check-XXXXXX")));
    if (!probe.open()) return folder;
    return QString();
}

BilingualText YearNotWritableText(const QString& path) {
    const QString shown = QDir::toNativeSeparators(path);
    // The path on a line of its own: wrapped, it would break at a slash.
    return {QStringLiteral("The service year cannot be opened: this user cannot write\n%1\nwhere "
                           "the program keeps the year's data, so nothing could be saved. Ask the "
                           "system administrator to let this user write there, then open the "
                           "service year again.")
                .arg(shown),
            QStringLiteral("เปิดปีการให้บริการนี้ไม่ได้ เพราะผู้ใช้นี้ไม่สามารถเขียนไฟล์ใน\n%1\n"
                           "ซึ่งเป็นที่เก็บข้อมูลของปีการให้บริการ จึงบันทึกข้อมูลไม่ได้ "
                           "กรุณาแจ้งผู้ดูแลระบบให้กำหนดสิทธิ์ให้ผู้ใช้นี้เขียนไฟล์ในที่นั้นได้ "
                           "แล้วเปิดปีการให้บริการใหม่")
                .arg(shown)};
}

BilingualText RestoreNotWritableText(const QString& path) {
    const QString shown = QDir::toNativeSeparators(path);
    return {QStringLiteral("The backup cannot be restored: this user cannot write\n%1\nwhere "
                           "the program keeps the year's data, so the year's file cannot be "
                           "replaced. Ask the system administrator to let this user write there, "
                           "then restore the backup again.")
                .arg(shown),
            QStringLiteral("นำข้อมูลที่สำรองไว้มาใช้ไม่ได้ เพราะผู้ใช้นี้ไม่สามารถเขียนไฟล์ใน\n%1\n"
                           "ซึ่งเป็นที่เก็บข้อมูลของปีการให้บริการ จึงแทนที่ข้อมูลของปีนี้ไม่ได้ "
                           "กรุณาแจ้งผู้ดูแลระบบให้กำหนดสิทธิ์ให้ผู้ใช้นี้เขียนไฟล์ในที่นั้นได้ "
                           "แล้วนำข้อมูลที่สำรองไว้มาใช้อีกครั้ง")
                .arg(shown)};
}

}  // namespace vx
