/*
 * Builds a package zip and puts it in a chosen folder. DeliverPackage first asks before replacing
 * an existing target, then makes a work subfolder. In that folder buildZip copies the template,
 * fills and checks the copy, and zips it. A DataError during the build removes the work folder and
 * shows the error's description and number. Otherwise a built zip is staged and placed at the
 * target through OutgoingCopy. On both paths the work folder is removed and the cursor restored
 * before the user is told the outcome.
 */
#include "exchange/packages/packagedelivery.h"

#include "core/data/dataerror.h"
#include "core/ui/prompt.h"
#include "core/ui/statusbar.h"
#include "core/ui/windowhelpers.h"
#include "exchange/transfer/outgoingcopy.h"
#include "exchange/transfer/transferfile.h"
#include "exchange/transfer/workfiles.h"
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
    // The number is put in front of the reason only when the build asks for it and the number is
    // nonzero: number 3024 with reason "x" shows "3024x".
    if (build.errorNumberShown && number != 0) detail = QString::number(number) + reason;
    const QString first = languageIsThai() ? u"การจัดเตรียมข้อมูลไม่สมบูรณ์"_s : u"Expect error !"_s;
    PlatformMessageBox(detail.isEmpty() ? first : first + u'\n' + detail, QString(), u"critical"_s);
}

bool replaceAllowed(const QString& target) {
    // With no file at the target there is nothing to replace, so no question is asked.
    if (!QFileInfo::exists(target)) return true;
    // Any answer but "Ok" keeps the existing file and stops the delivery.
    return PlatformMessageBox(u"คุณต้องการแทนที่ไฟล์เดิมหรือไม่"_s, kCaption, u"information"_s,
                              {u"Ok"_s, u"Cancel"_s}) == QLatin1String("Ok");
}

// The package database, zipped and read back whole, in the work folder;
// throws DataError or gives the reason in error.
bool buildZip(const PackageBuild& build, const HeldWorkFolder& work, QString* error) {
    const QString databaseName = PackageDatabaseName(build.zipName);
    const QString database = work.filePath(databaseName);
    if (!CopyIntoWorkFolder(build.templateFile, work, databaseName, error)) return false;
    // A failure inside fill throws DataError, which leaves buildZip and is caught in
    // DeliverPackage.
    build.fill(database);
    // The check is optional; a non-empty text it returns becomes the error and stops the build
    // before zipping.
    if (build.check) {
        *error = build.check(database);
        if (!error->isEmpty()) return false;
    }
    return ZipTransferDatabase(database, work.filePath(build.zipName), error);
}

// The zip of the work folder put in place as target.
bool deliver(const HeldWorkFolder& work, const QString& zipName, const QString& target,
             QString* error) {
    OutgoingCopy copy(work, target);
    // Placing runs only when staging succeeded, by short-circuit.
    return copy.stage(zipName, true, error) && copy.place(error);
}

}  // namespace

QString PackageDatabaseName(const QString& zipName) {
    // Drops the last four characters, so the name must end in a four-character extension:
    // "ZRN_Data.zip" gives "ZRN_Data.mdb".
    return zipName.left(zipName.size() - 4) + u".mdb"_s;
}

bool DeliverPackage(const PackageBuild& build, const QString& folder) {
    const QString target = QDir(folder).filePath(build.zipName);
    if (!replaceAllowed(target)) return false;
    BusyCursor busy;
    ShowStatusMessage(languageIsThai() ? u"กรุณารอสักครู่ ...."_s : u"Please wait ...."_s);
    const QString work = MakeWorkSubfolder(u"package"_s);
    const HeldWorkFolder* held = HeldWorkFolderAt(work);
    QString error;
    bool built = false;
    try {
        // When the work folder could not be held, buildZip is not called and the unwritable-folder
        // text becomes the error.
        built = held && buildZip(build, *held, &error);
        if (!held) error = WorkFolderUnwritableText();
    } catch (const DataError& failure) {
        const QString description =
            held ? ShownWorkText(failure.description(), *held) : failure.description();
        RemoveWorkFolder(work);
        SetBusyCursor(kPointerDefault);
        showFailure(build, description, failure.number());
        return false;
    }
    bool delivered = false;
    if (built) {
        PlatformMessageBox(u"กรุณารอสักครู่\nกำลังอยู่ระหว่างจัดเตรียมข้อมูล "_s + build.zipName, kCaption,
                           u"warning"_s);
        delivered = deliver(*held, build.zipName, target, &error);
    }
    // The error is passed through ShownWorkText while the work folder still exists.
    if (held) error = ShownWorkText(error, *held);
    RemoveWorkFolder(work);
    SetBusyCursor(kPointerDefault);
    // This covers both a failed build and a failed placement; error holds the reason from
    // whichever step failed.
    if (!delivered) {
        showFailure(build, error);
        return false;
    }
    PlatformMessageBox(build.completed.pick(), QString(), u"information"_s);
    ShowStatusMessage(QString());
    return true;
}

}  // namespace vx
