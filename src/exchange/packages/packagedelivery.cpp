#include "exchange/packages/packagedelivery.h"

#include "core/data/dataerror.h"
#include "core/ui/prompt.h"
#include "core/ui/statusbar.h"
#include "core/ui/windowhelpers.h"
#include "exchange/transfer/transferfile.h"
#include "exchange/transfer/workowner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vx {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kCaption = u"ZRN"_s;

bool languageIsThai() {
    return state().LanguageFlag == 1;
}

void showFailure(const PackageBuild& build, const QString& reason, qint32 number = 0) {
    QString detail = reason;
    if (build.errorNumberShown && number != 0) detail = QString::number(number) + reason;
    const QString first = languageIsThai() ? u"การจัดเตรียมข้อมูลไม่สมบูรณ์"_s : u"Expect error !"_s;
    PlatformMessageBox(detail.isEmpty() ? first : first + u'\n' + detail, QString(), u"critical"_s);
}

bool replaceAllowed(const QString& target) {
    if (!QFileInfo::exists(target)) return true;
    return PlatformMessageBox(u"คุณต้องการแทนที่ไฟล์เดิมหรือไม่"_s, kCaption, u"information"_s,
                              {u"Ok"_s, u"Cancel"_s}) == QLatin1String("Ok");
}

// The package database, zipped and read back whole, in work; throws DataError
// or gives the reason in error.
bool buildZip(const PackageBuild& build, const QString& work, QString* zip, QString* error) {
    const QString database = work + u'/' + PackageDatabaseName(build.zipName);
    if (!QFile::copy(build.templateFile, database)) {
        *error = FileNotFoundError(build.templateFile).description();
        return false;
    }
    QFile::setPermissions(database, QFile::permissions(database) | QFileDevice::WriteOwner);
    build.fill(database);
    if (build.check) {
        *error = build.check(database);
        if (!error->isEmpty()) return false;
    }
    *zip = work + u'/' + build.zipName;
    return ZipTransferDatabase(database, *zip, error);
}

}  // namespace

QString PackageDatabaseName(const QString& zipName) {
    return zipName.left(zipName.size() - 4) + u".mdb"_s;
}

bool DeliverPackage(const PackageBuild& build, const QString& folder) {
    const QString target = QDir(folder).filePath(build.zipName);
    if (!replaceAllowed(target)) return false;
    BusyCursor busy;
    ShowStatusMessage(languageIsThai() ? u"กรุณารอสักครู่ ...."_s : u"Please wait ...."_s);
    const QString work = MakeWorkSubfolder(u"package"_s);
    QString zip;
    QString error;
    bool built = false;
    try {
        built = !work.isEmpty() && buildZip(build, work, &zip, &error);
        if (work.isEmpty()) error = WorkFolderUnwritableText();
    } catch (const DataError& failure) {
        RemoveWorkFolder(work);
        SetBusyCursor(kPointerDefault);
        showFailure(build, failure.description(), failure.number());
        return false;
    }
    bool delivered = false;
    if (built) {
        PlatformMessageBox(u"กรุณารอสักครู่\nกำลังอยู่ระหว่างจัดเตรียมข้อมูล "_s + build.zipName, kCaption,
                           u"warning"_s);
        delivered = CopyWholeFile(zip, target, &error);
    }
    if (!work.isEmpty()) RemoveWorkFolder(work);
    SetBusyCursor(kPointerDefault);
    if (!delivered) {
        showFailure(build, error);
        return false;
    }
    PlatformMessageBox(build.completed.pick(), QString(), u"information"_s);
    ShowStatusMessage(QString());
    return true;
}

}  // namespace vx
