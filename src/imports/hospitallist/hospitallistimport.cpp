#include "imports/hospitallist/hospitallistimport.h"

#include "shell/schema/schema.h"

#include "core/data/dataerror.h"
#include "core/data/sqlexec.h"
#include "core/files/thaitext.h"
#include "core/state/sharedstate.h"
#include "core/ui/prompt.h"
#include "core/ui/statusbar.h"
#include "core/ui/windowhelpers.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>

namespace vx {

namespace {

const QString kHospitalType = QStringLiteral("Temp");
// Repaints while a long list is written, without letting new commands in.
constexpr int kRepaintEvery = 250;

HospitalListOutcome failure(int line, qint32 number, const QString& description) {
    HospitalListOutcome outcome;
    outcome.ok = false;
    outcome.line = line;
    outcome.errorNumber = number;
    outcome.description = description;
    return outcome;
}

// The short name column is shorter than a full name: the name is cut to fit.
QString shortNameOf(const QString& name) {
    return name.left(schema::columnTextLength(QStringLiteral("TempImportHospital"),
                                              QStringLiteral("ShortName")));
}

void insertEntry(const QSqlDatabase& db, const HospitalListEntry& entry) {
    ExecuteSql(
        db,
        QStringLiteral("INSERT INTO TempImportHospital (MainHospitalCode, ShortName, "
                       "FullName, HospitalType, ProvinceCode) VALUES (?, ?, ?, ?, ?)"),
        {entry.code, shortNameOf(entry.name), entry.name, kHospitalType, entry.province.left(2)});
}

QString waitText() {
    return state().LanguageFlag == 1 ? QStringLiteral("กรุณารอสักครู่ ....")
                                     : QStringLiteral("Please wait ....");
}

}  // namespace

HospitalListOutcome ReadHospitalListFile(const QString& path, QList<HospitalListEntry>& entries) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return failure(1, kListFileUnreadable, file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return failure(1, kListFileUnreadable, file.errorString());
    file.close();
    CsvProblem problem;
    entries = ReadHospitalList(DecodeThaiText(bytes), problem);
    if (problem.line != 0) return failure(problem.line, kListRecordMalformed, problem.description);
    return {};
}

HospitalListOutcome ReplaceHospitalList(const QSqlDatabase& db,
                                        const QList<HospitalListEntry>& entries,
                                        const std::function<void(int, int)>& progress) {
    int line = 1;
    try {
        BeginWriteTransaction(db);
        ExecuteSql(db, QStringLiteral("DELETE FROM TempImportHospital"));
        int done = 0;
        for (const HospitalListEntry& entry : entries) {
            line = entry.line;
            insertEntry(db, entry);
            if (progress) progress(++done, static_cast<int>(entries.size()));
        }
        line = 1;
        CommitWriteTransaction(db);
    } catch (const DataError& error) {
        RollbackWriteTransaction(db);
        return failure(line, error.number(), error.description());
    }
    HospitalListOutcome outcome;
    outcome.imported = static_cast<int>(entries.size());
    return outcome;
}

QString HospitalListFailureText(const HospitalListOutcome& outcome) {
    return QStringLiteral("ไม่สามารถนำข้อมูลเข้าได้สมบูรณ์จาก Record ที่ ") + QString::number(outcome.line) +
           QStringLiteral("\r\n") + QString::number(outcome.errorNumber) + QLatin1Char(' ') +
           outcome.description;
}

void ImportHospitalList() {
    const QString path = ChooseOpenFile(QStringLiteral("Select File"), state().AppFolder,
                                        QStringLiteral("*.csv (*.csv)"));
    if (path.isEmpty()) return;
    SetBusyCursor(kPointerHourglass);
    ShowStatusMessage(waitText());
    QList<HospitalListEntry> entries;
    HospitalListOutcome outcome = ReadHospitalListFile(path, entries);
    if (outcome.ok) {
        outcome = ReplaceHospitalList(DataConnection(), entries, [](int done, int) {
            if (done % kRepaintEvery == 0)
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    }
    ShowStatusMessage(QString());
    SetBusyCursor(kPointerDefault);
    if (outcome.ok)
        PlatformMessageBox(QStringLiteral("นำข้อมูลเข้าเรียบร้อยแล้ว"), QStringLiteral("รหัสโรงพยาบาล"),
                           QStringLiteral("information"));
    else
        PlatformMessageBox(HospitalListFailureText(outcome), QStringLiteral("Update Error"),
                           QStringLiteral("critical"));
}

}  // namespace vx
