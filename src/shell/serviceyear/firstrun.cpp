/*
 * Sets up the template database of a network installation that has none. FirstRunImport asks the
 * user for the package zip, copies it into the Temp folder and extracts its single database entry
 * into a temporary staging folder. It then checks that file with IsYearDatabaseFile and renames it
 * onto the template file, and the zip copy is deleted however the import ends. A database passes
 * only if SQLite's quick check reports ok and every year table is present. The result is true when
 * nothing was needed or the import succeeded.
 */
#include "shell/serviceyear/firstrun.h"

#include "core/data/connections.h"
#include "core/data/dataerror.h"
#include "core/data/sqlexec.h"
#include "core/files/ziptool.h"
#include "core/state/sharedstate.h"
#include "core/ui/prompt.h"
#include "shell/schema/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace vx {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kPackageEntry = u"ZRN_Data.mdb"_s;
const QString kCheckConnection = u"StartPackageCheck"_s;

QString inLanguage(const QString& english, const QString& thai) {
    return state().LanguageFlag == 1 ? thai : english;
}

void tell(const QString& text) {
    PlatformMessageBox(text, QString(), QString());
}

void tellCannotCreate() {
    tell(u"ไม่สามารถสร้างปีการให้บริการใหม่ได้"_s);
}

bool holdsEveryYearTable(const QSqlDatabase& db) {
    {
        // quick_check must answer exactly "ok" on its first row; an empty or different answer
        // fails.
        QSqlQuery check = ExecuteSql(db, u"PRAGMA quick_check"_s);
        if (!check.next() || check.value(0).toString() != QLatin1String("ok")) return false;
    }
    QSet<QString> tables;
    QSqlQuery query = ExecuteSql(db, u"SELECT name FROM sqlite_master WHERE type = 'table'"_s);
    while (query.next()) tables.insert(query.value(0).toString().toLower());
    for (const schema::TableDef& table : schema::yearTables())
        if (!tables.contains(table.name.toLower())) return false;
    return true;
}

// The package's one file, taken out into staging; empty when that fails.
QString extractPackage(const QString& zipCopy, const QTemporaryDir& staging) {
    if (!staging.isValid() || !ExtractZipEntry(zipCopy, kPackageEntry, staging.path()))
        return QString();
    const QString extracted = staging.filePath(kPackageEntry);
    return IsYearDatabaseFile(extracted) ? extracted : QString();
}

bool replaceTemplate(const QString& extracted) {
    const QString templateFile = state().DatabaseFolder + state().TemplateDbFileName;
    // QFile::rename does not overwrite, so an old template is removed first; if the rename then
    // fails, no template is left.
    if (QFileInfo::exists(templateFile) && !QFile::remove(templateFile)) return false;
    return QFile::rename(extracted, templateFile);
}

}  // namespace

bool IsYearDatabaseFile(const QString& path) {
    bool valid = false;
    try {
        SqliteOpenOptions options;
        options.readOnly = true;
        valid = holdsEveryYearTable(OpenSqliteConnection(kCheckConnection, path, options));
    } catch (const DataError&) {
        valid = false;
    }
    // Closed on both the normal and the DataError path, so the fixed connection name is released
    // every time.
    CloseConnection(kCheckConnection);
    return valid;
}

bool FirstRunImport() {
    const SharedState& s = state();
    if (!s.isNetwork()) return true;
    if (QFileInfo::exists(s.DatabaseFolder + s.TemplateDbFileName)) return true;

    const QString question = inLanguage(
        u"For the first time, must be copy data from Main Hospital.    Do you want to copy now?"_s,
        u"สำหรับครั้งแรกจะต้องนำข้อมูลหลักจากโรงพยาบาลหลักเข้าสู่ระบบ    คุณต้องการนำข้อมูลเข้าหรือไม่?"_s);
    // Any answer other than Ok ends the import without a message.
    if (PlatformMessageBox(question, QString(), u"question"_s, {u"Ok"_s, u"Cancel"_s}) !=
        QLatin1String("Ok"))
        return false;

    const QString chosen =
        ChooseOpenFile(QString(), s.AppFolder, u"ZRN_Data.zip (ZRN_Data.zip ZRN_Data.Zip)"_s);
    if (chosen.isEmpty()) {
        tell(inLanguage(u"Cannot create new service year."_s, u"ไม่สามารถสร้างปีการให้บริการใหม่ได้"_s));
        return false;
    }
    if (!QFileInfo(chosen).isFile()) {
        tell(inLanguage(u"Cannot find 'ZRN_Data.zip'"_s, u"ไม่พบไฟล์ 'ZRN_Data.zip'"_s));
        return false;
    }

    const QString tempFolder = s.AppFolder + u"/Temp"_s;
    const QString zipCopy = tempFolder + u"/ZRN_Data.zip"_s;
    QDir().mkpath(tempFolder);
    // A leftover copy is removed first because QFile::copy fails when the target exists.
    QFile::remove(zipCopy);
    bool done = false;
    if (QFile::copy(chosen, zipCopy)) {
        // QTemporaryDir deletes its folder when it goes out of scope, so the extracted file must
        // be renamed out before this block ends.
        const QTemporaryDir staging(tempFolder + u"/package-XXXXXX"_s);
        const QString extracted = extractPackage(zipCopy, staging);
        done = !extracted.isEmpty() && replaceTemplate(extracted);
    }
    QFile::remove(zipCopy);
    if (!done) {
        tellCannotCreate();
        return false;
    }
    tell(inLanguage(u"Success...."_s, u"จัดเตรียมข้อมูลสำหรับโรงพยาบาลเรียบร้อยแล้ว"_s));
    return true;
}

}  // namespace vx
