#include "years/serviceyear/firstrun.h"

#include "core/files/sharedfolder.h"
#include "core/files/ziptool.h"
#include "core/state/sharedstate.h"
#include "core/ui/prompt.h"
#include "exchange/transfer/outgoingcopy.h"
#include "exchange/transfer/transferfile.h"
#include "exchange/transfer/workfiles.h"
#include "exchange/transfer/workowner.h"
#include "yeardata/yearfile/yearcheck.h"
#include "yeardata/yearfile/yearfile.h"
#include "yeardata/yearfile/yearlayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
// database of the current layout; false with the reason when that fails.
bool extractPackage(const HeldWorkFolder& staging, const QString& zipName, QString* reason) {
    if (!ExtractZipEntry(staging.filePath(zipName), kYearDataFile, staging.path(), true, reason))
        return false;
    const YearCheck check = CheckYearFile(staging.filePath(kYearDataFile));
    if (check.current()) return true;
    if (check.newer()) {
        *reason = NewerYearFileText(YearFileTaking::StartPackage).pick();
        return false;
    }
    *reason = check.ok() ? inLanguage(u"The package holds a year of an earlier layout."_s,
                                      u"ข้อมูลในไฟล์เป็นโครงสร้างรุ่นเก่า"_s)
                         : check.problem;
    return false;
}

// Renamed in one step from staging, with the template's share: another
// workstation taking the package at the same moment never finds the template
// missing, nor its own rename refused.
bool replaceTemplate(const HeldWorkFolder& staging, QString* reason) {
    OutgoingCopy copy(staging, state().DatabaseFolder + state().TemplateDbFileName);
    return copy.stage(kYearDataFile, true, reason) && copy.place(reason);
}

// The chosen package taken into a work folder of its own and its year
// database put in place as the template; false with the reason (empty when
// the failure was told already) when it cannot.
bool takePackage(const QString& chosen, QString* reason) {
    const WorkFolderInScope staging(MakeWorkSubfolder(u"package"_s));
    const HeldWorkFolder* held = HeldWorkFolderAt(staging.path());
    if (!held) {
        *reason = WorkFolderUnwritableText();
        return false;
    }
    // The copy keeps its name in a folder of its own: another workstation may
    // take its package into the shared Temp at the same moment.
    const QString zipName = u"ZRN_Data.zip"_s;
    const bool done = CopyIntoWorkFolder(chosen, *held, zipName, reason) &&
                      extractPackage(*held, zipName, reason) && replaceTemplate(*held, reason);
    *reason = ShownWorkText(*reason, *held);
    return done;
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
    QString reason;
    const bool done = takePackage(chosen, &reason);
    if (!done) {
        if (!reason.isEmpty()) tell(reason);
        tellCannotCreate();
        return false;
    }
    tell(inLanguage(u"Success...."_s, u"จัดเตรียมข้อมูลสำหรับโรงพยาบาลเรียบร้อยแล้ว"_s));
    return true;
}

}  // namespace vx
