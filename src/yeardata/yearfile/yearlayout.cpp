/*
 * Reads the layout number a SQLite year file records in user_version and compares it with
 * schema::kYearLayout, so that a file of a newer layout is found before it is opened, restored,
 * taken as a template or carried over. RecordsNewerYearLayout opens the file only to read it and
 * answers false for anything it cannot read, leaving the report to the way that reads the file.
 * NewerYearFileText gives the clerk's words for each way, and FirstOpeningOfNewerYearFile
 * remembers, for this run only, which files were already told of.
 */
#include "yeardata/yearfile/yearlayout.h"

#include "core/data/dataerror.h"
#include "core/data/sqlexec.h"
#include "core/otherfiles/datafileformat.h"
#include "yeardata/schema/schema.h"
#include "yeardata/yearfile/yearfile.h"

#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>

namespace vx {

using namespace Qt::Literals::StringLiterals;

int RecordedLayout(const QSqlDatabase& db) {
    QSqlQuery query = ExecuteSql(db, u"PRAGMA user_version"_s);
    return query.next() ? query.value(0).toInt() : 0;
}

bool IsNewerYearLayout(int layout) {
    // Only a strictly larger number counts, so a file recording the current layout, or 0 from
    // before layouts were recorded, is never newer.
    return layout > schema::kYearLayout;
}

bool RecordsNewerYearLayout(const QString& path) {
    // Checked first so that a file of another kind is never opened as SQLite.
    if (RecognizeDataFile(path) != OtherFileFormat::Sqlite) return false;
    SqliteFile file(path, true);
    // A file that cannot be opened answers false; the caller's own open then says why.
    if (!file.open(nullptr)) return false;
    try {
        return IsNewerYearLayout(RecordedLayout(file.db()));
    } catch (const DataError&) {
        return false;
    }
}

BilingualText NewerYearFileText(YearFileTaking taking, const QString& name) {
    switch (taking) {
        case YearFileTaking::Open:
            return {
                u"The file of service year %1 was made by a newer version of the program. This "
                "version goes on using it as it is and does not change its layout; install the "
                "newer version on this workstation to work with everything it holds."_s.arg(name),
                u"ไฟล์ข้อมูลปีการให้บริการ %1 สร้างโดยโปรแกรมรุ่นที่ใหม่กว่ารุ่นนี้ โปรแกรมรุ่นนี้จะใช้งานไฟล์ตามที่เป็นอยู่ "
                "โดยไม่เปลี่ยนโครงสร้างของไฟล์ กรุณาติดตั้งโปรแกรมรุ่นใหม่ที่เครื่องนี้เพื่อใช้งานได้ครบถ้วน"_s.arg(name)};
        case YearFileTaking::Restore:
            return {
                u"This backup holds a service-year file that a newer version of the program "
                "made. This version does not put it in place of service year %1, which stays as "
                "it was; restore it with the newer version."_s.arg(name),
                u"ข้อมูลสำรองนี้เป็นไฟล์ข้อมูลปีการให้บริการที่สร้างโดยโปรแกรมรุ่นที่ใหม่กว่ารุ่นนี้ "
                "โปรแกรมรุ่นนี้จึงไม่นำมาใช้แทนข้อมูลปีการให้บริการ %1 ซึ่งยังคงเหมือนเดิม "
                "กรุณานำข้อมูลสำรองนี้มาใช้ด้วยโปรแกรมรุ่นใหม่"_s.arg(name)};
        case YearFileTaking::StartPackage:
            return {
                u"The data in ZRN_Data.zip was made by a newer version of the program, so this "
                "version does not take it as the template of its service years. Install the "
                "version the main hospital uses, then take the package again."_s,
                u"ข้อมูลในไฟล์ ZRN_Data.zip สร้างโดยโปรแกรมรุ่นที่ใหม่กว่ารุ่นนี้ "
                u"โปรแกรมรุ่นนี้จึงไม่นำมาเป็นแม่แบบของปีการให้บริการ "
                "กรุณาติดตั้งโปรแกรมรุ่นเดียวกับที่โรงพยาบาลหลักใช้ แล้วนำข้อมูลเข้าอีกครั้ง"_s};
        case YearFileTaking::CarryOverSource:
            return {
                u"The file %1 was made by a newer version of the program, so this version does "
                "not copy its rows into the open year; the file stays as it was. Carry the data "
                "over with the newer version."_s.arg(name),
                u"ไฟล์ %1 สร้างโดยโปรแกรมรุ่นที่ใหม่กว่ารุ่นนี้ โปรแกรมรุ่นนี้จึงไม่นำข้อมูลจากไฟล์นี้เข้าสู่ปีที่เปิดอยู่ "
                "ไฟล์ยังคงเหมือนเดิม กรุณานำเข้าข้อมูลด้วยโปรแกรมรุ่นใหม่"_s.arg(name)};
        // Upgrade, and any value outside the enum, falls through to the general text below, which
        // takes no name.
        case YearFileTaking::Upgrade:
            break;
    }
    return {
        u"This year file was made by a newer version of the program; this version does not "
        "change it."_s,
        u"ไฟล์ข้อมูลปีนี้สร้างโดยโปรแกรมรุ่นที่ใหม่กว่ารุ่นนี้ โปรแกรมรุ่นนี้จะไม่เปลี่ยนแปลงไฟล์นี้"_s};
}

bool FirstOpeningOfNewerYearFile(const QString& path) {
    // The set lives for the whole run. The first call for a path inserts it and answers true;
    // every later call for it answers false.
    static QSet<QString> told;
    // Keyed by absolute path, so a relative and an absolute spelling of one file count once.
    const QString key = QFileInfo(path).absoluteFilePath();
    if (told.contains(key)) return false;
    told.insert(key);
    return true;
}

}  // namespace vx
