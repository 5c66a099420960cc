#include "years/serviceyear/firstrun.h"

#include "core/files/sharedfolder.h"
#include "core/files/ziptool.h"
#include "core/state/sharedstate.h"
#include "core/ui/prompt.h"
#include "exchange/transfer/transferfile.h"
#include "exchange/transfer/workowner.h"
#include "yeardata/yearfile/yearcheck.h"
#include "yeardata/yearfile/yearfile.h"
#include "yeardata/yearfile/yearlayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace vx {

using namespace Qt::Literals::StringLiterals;

namespace {

QString inLanguage(const QString& english, const QString& thai) {
    return state().LanguageFlag == 1 ? thai : english;
}

void tell(const QString& text) {
    PlatformMessageBox(text, QString(), QString());
}

void tellCannotCreate() {
    tell(u"ไม่สามารถสร้างปีการให้บริการใหม่ได้"_s);
}

// The package's one file, taken out into staging and checked to be a year
// database of the current layout; empty with the reason when that fails.
QString extractPackage(const QString& zipCopy, const WorkFolderInScope& staging, QString* reason) {
    if (!staging.isValid()) return QString();
    if (!ExtractZipEntry(zipCopy, kYearDataFile, staging.path(), true, reason)) return QString();
    const QString extracted = staging.filePath(kYearDataFile);
    const YearCheck check = CheckYearFile(extracted);
    if (check.current()) return extracted;
    if (check.newer()) {
        *reason = NewerYearFileText(YearFileTaking::StartPackage).pick();
        return QString();
    }
    *reason = check.ok() ? inLanguage(u"The package holds a year of an earlier layout."_s,
                                      u"ข้อมูลในไฟล์เป็นโครงสร้างรุ่นเก่า"_s)
                         : check.problem;
    return QString();
}

// In one step: another workstation taking the package at the same moment never
// finds the template missing, nor its own rename refused.
bool replaceTemplate(const QString& extracted) {
    const QString templateFile = state().DatabaseFolder + state().TemplateDbFileName;
    const ReplacementShare share(templateFile);
    share.applyTo(extracted);
    if (std::rename(QFile::encodeName(extracted).constData(),
                    QFile::encodeName(templateFile).constData()) == 0)
        return true;
    // Temp on another disk: moved by a copy.
    if (QFileInfo::exists(templateFile) && !QFile::remove(templateFile)) return false;
    if (!QFile::rename(extracted, templateFile)) return false;
    share.applyTo(templateFile);
    return true;
}

}  // namespace

bool FirstRunImport() {
    const SharedState& s = state();
    if (!s.isNetwork()) return true;
    if (QFileInfo::exists(s.DatabaseFolder + s.TemplateDbFileName)) return true;

    const QString question = inLanguage(
        u"For the first time, must be copy data from Main Hospital.    Do you want to copy now?"_s,
        u"สำหรับครั้งแรกจะต้องนำข้อมูลหลักจากโรงพยาบาลหลักเข้าสู่ระบบ    คุณต้องการนำข้อมูลเข้าหรือไม่?"_s);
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
    if (QString problem; !MakeSharedFolder(tempFolder, &problem)) {
        tell(problem);
        return false;
    }
    // The copy keeps its name in a folder of its own: another workstation may
    // take its package into the shared Temp at the same moment.
    const WorkFolderInScope staging(MakeWorkSubfolder(u"package"_s));
    const QString zipCopy = staging.filePath(u"ZRN_Data.zip"_s);
    bool done = false;
    QString reason;
    if (staging.isValid() && QFile::copy(chosen, zipCopy)) {
        const QString extracted = extractPackage(zipCopy, staging, &reason);
        done = !extracted.isEmpty() && replaceTemplate(extracted);
    }
    if (!done) {
        if (!reason.isEmpty()) tell(reason);
        tellCannotCreate();
        return false;
    }
    tell(inLanguage(u"Success...."_s, u"จัดเตรียมข้อมูลสำหรับโรงพยาบาลเรียบร้อยแล้ว"_s));
    return true;
}

}  // namespace vx
