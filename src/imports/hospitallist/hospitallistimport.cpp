/*
 * Reads a national hospital list file and replaces the rows of TempImportHospital with it, then
 * reports the outcome to the user. ReadHospitalListFile turns the file into entries, or into a
 * failure with a line and an error number. ReplaceHospitalList deletes the table's rows and
 * inserts the entries in one transaction, tracking the line of the entry being written so a
 * failure can name it. ImportHospitalList chains both under the job window and shows the result.
 */
#include "imports/hospitallist/hospitallistimport.h"

#include "yeardata/schema/schema.h"

#include "core/data/dataerror.h"
#include "core/data/fieldconvert.h"
#include "core/data/sqlexec.h"
#include "core/files/thaitext.h"
#include "core/state/sharedstate.h"
#include "core/ui/prompt.h"

#include <QDir>
#include <QFile>

namespace vx {

namespace {

// Every imported row gets this HospitalType value.
const QString kHospitalType = QStringLiteral("Temp");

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
    return LeftCharacters(name, schema::columnTextLength(QStringLiteral("TempImportHospital"),
                                                         QStringLiteral("ShortName")));
}

// An empty province is stored as NULL rather than as empty text.
QVariant provinceCodeOf(const QString& province) {
    const QString code = ProvinceCodeOf(province);
    return code.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(code);
}

// The name is stored as the list writes it, apostrophes included: it reaches
// the table only as a bound value, and a name such as "O'Brien" stays the name
// the list gives. Codes and provinces come without theirs (ReadHospitalList).
void insertEntry(const QSqlDatabase& db, const HospitalListEntry& entry) {
    ExecuteSql(db,
               QStringLiteral("INSERT INTO TempImportHospital (MainHospitalCode, ShortName, "
                              "FullName, HospitalType, ProvinceCode) VALUES (?, ?, ?, ?, ?)"),
               {entry.code, shortNameOf(entry.name), entry.name, kHospitalType,
                provinceCodeOf(entry.province)});
}

}  // namespace

HospitalListOutcome ReadHospitalListFile(const QString& path, QList<HospitalListEntry>& entries) {
    QFile file(path);
    // The lambda reads file.errorString() when called, so the message gives the error of the step
    // that failed.
    const auto unreadable = [&] {
        return failure(1, kListFileUnreadable,
                       QStringLiteral("อ่านไฟล์ ") + QDir::toNativeSeparators(path) +
                           QStringLiteral(" ไม่ได้ (") + file.errorString() + QLatin1Char(')'));
    };
    if (!file.open(QIODevice::ReadOnly)) return unreadable();
    const QByteArray bytes = file.readAll();
    // readAll gives no failure signal of its own, so the device's error is checked after it.
    if (file.error() != QFileDevice::NoError) return unreadable();
    file.close();
    CsvProblem problem;
    entries = ReadHospitalList(DecodeThaiText(bytes), problem);
    if (problem.line != 0) return failure(problem.line, kListRecordMalformed, problem.description);
    // Success leaves imported at 0; only ReplaceHospitalList sets it.
    return {};
}

HospitalListOutcome ReplaceHospitalList(const QSqlDatabase& db,
                                        const QList<HospitalListEntry>& entries,
                                        const std::function<void(int, int)>& progress) {
    int line = 1;
    try {
        BeginWriteTransaction(db);
        // The rows are deleted inside the transaction, so a failed insert restores them on
        // rollback; an empty entry list leaves the table empty.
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

void ImportHospitalList(ImportProgress& progress) {
    // The file is chosen before the window is shown, so the dialog appears on its own.
    const QString path =
        progress.chooseFile(QStringLiteral("Select File"), QStringLiteral("*.csv|*.csv"));
    if (path.isEmpty()) return;
    progress.showWindow();
    QList<HospitalListEntry> entries;
    HospitalListOutcome outcome = ReadHospitalListFile(path, entries);
    if (outcome.ok) {
        // The header counts among the records, so the label ends below 100 %.
        const int records = static_cast<int>(entries.size()) + 1;
        progress.setMaximum(records);
        outcome = ReplaceHospitalList(DataConnection(), entries, [&](int done, int) {
            progress.report(done, static_cast<int>((done - 1) * 100LL / records));
        });
    }
    if (outcome.ok)
        PlatformMessageBox(QStringLiteral("นำข้อมูลเข้าเรียบร้อยแล้ว"), QStringLiteral("รหัสโรงพยาบาล"),
                           QStringLiteral("information"));
    else
        PlatformMessageBox(HospitalListFailureText(outcome), QStringLiteral("Update Error"),
                           QStringLiteral("critical"));
}

}  // namespace vx
