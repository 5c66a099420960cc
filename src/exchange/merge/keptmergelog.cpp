#include "exchange/merge/keptmergelog.h"

#include "core/data/connections.h"
#include "core/data/dataerror.h"
#include "core/data/sqlexec.h"
#include "core/files/sharedpath.h"
#include "core/files/thaitext.h"
#include "core/state/sharedstate.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <algorithm>
#include <optional>
#include <vector>

namespace vx {

namespace {

const QString kTable = QStringLiteral("KeptMergeLog");

const QString kWritingEnglish = QStringLiteral(
    "The merge is writing the changes above into the year. Should the program stop before "
    "its completion message: if they were made, the next merge of a network file, on any "
    "workstation, begins its log with this log and puts it here again, both without this "
    "line; if they were not, this line stays here until this workstation's next check, and "
    "this workstation's next merge, finding it here, begins its log with this log and a line "
    "that says they were not made.");
const QString kWritingThai = QStringLiteral(
    "กำลังบันทึกการเปลี่ยนแปลงข้างต้นลงในฐานข้อมูลปีการให้บริการ หากโปรแกรมหยุดทำงานก่อนแสดงข้อความรับข้อมูลเรียบร้อย: "
    "หากการเปลี่ยนแปลงถูกบันทึกแล้ว "
    "การรับข้อมูลจากโรงพยาบาลเครือข่ายครั้งถัดไปจากเครื่องใดก็ตามจะนำรายการนี้ไปไว้ต้นบันทึกของตน "
    "และบันทึกรายการนี้ไว้ที่นี่อีกครั้ง โดยไม่มีบรรทัดนี้ทั้งสองแห่ง หากไม่ได้ถูกบันทึก "
    "บรรทัดนี้จะยังอยู่ที่นี่จนถึงการตรวจสอบครั้งถัดไปของเครื่องนี้ "
    "และการรับข้อมูลครั้งถัดไปของเครื่องนี้เมื่อพบรายการนี้ "
    "จะนำรายการนี้ไปไว้ต้นบันทึกของตนพร้อมบรรทัดที่แจ้งว่าการเปลี่ยนแปลงไม่ได้ถูกบันทึก");
// The closing line as earlier versions wrote it: a log they left is still
// recognised.
const QString kEarlierWritingEnglish = QStringLiteral(
    "The merge is writing the changes above into the year. Should the program stop before "
    "its completion message, the next merge of a network file, on any workstation, puts "
    "this log here again without this line when they were made; while this line stays "
    "after that merge, they were not made.");
const QString kEarlierWritingThai = QStringLiteral(
    "กำลังบันทึกการเปลี่ยนแปลงข้างต้นลงในฐานข้อมูลปีการให้บริการ หากโปรแกรมหยุดทำงานก่อนแสดงข้อความรับข้อมูลเรียบร้อย "
    "การรับข้อมูลจากโรงพยาบาลเครือข่ายครั้งถัดไปจากเครื่องใดก็ตามจะบันทึกรายการนี้ไว้ที่นี่อีกครั้งโดยไม่มีบรรทัดนี้ "
    "หากการเปลี่ยนแปลงถูกบันทึกแล้ว หากบรรทัดนี้ยังอยู่หลังจากนั้น แสดงว่าการเปลี่ยนแปลงไม่ได้ถูกบันทึก");
const QStringList kWritingLines = {kWritingEnglish, kWritingThai, kEarlierWritingEnglish,
                                   kEarlierWritingThai};

const QString kNotMadeEnglish = QStringLiteral(
    "The merge above stopped before its changes were written into the year: they were not "
    "made.");
const QString kNotMadeThai = QStringLiteral(
    "การรับข้อมูลข้างต้นหยุดทำงานก่อนบันทึกการเปลี่ยนแปลงลงในฐานข้อมูลปีการให้บริการ "
    "การเปลี่ยนแปลงข้างต้นจึงไม่ได้ถูกบันทึก");

QString ownLogName() {
    return QFileInfo(TransferLog::defaultPath()).fileName();
}

// A workstation's log as the year names it: a bare name of the logs'
// pattern, which never leads out of the program folder.
bool isLogName(const QString& name) {
    return name == QFileInfo(name).fileName() && name != QLatin1String("..") &&
           name.startsWith(QStringLiteral("TransferLog-")) && name.endsWith(QStringLiteral(".txt"));
}

bool tableExists() {
    QSqlQuery q = ExecuteSql(
        DataConnection(),
        QStringLiteral("SELECT 1 FROM main.sqlite_master WHERE type = 'table' AND name = ?"),
        {kTable});
    return q.next();
}

QString writingText(const QString& done, const QString& closing) {
    return done + closing + QStringLiteral("\r\n");
}

// The file at path is a plain file that holds exactly the log that says the
// changes of done are being written, in either language. Anything else there
// (a later check's log, a link, a pipe) is left alone.
bool holdsWritingLog(const QString& path, const QString& done) {
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile()) return false;
    for (const QString& closing : kWritingLines) {
        const QByteArray expected = EncodeWindows874(writingText(done, closing));
        if (info.size() != expected.size()) continue;
        // Opened only as a regular file: a pipe swapped in cannot hang the merge.
        QString problem;
        const int fd = OpenRegularFileToRead(path, &problem);
        if (fd < 0) return false;
        QFile file;
        if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle) &&
            file.read(expected.size() + 1) == expected)
            return true;
    }
    return false;
}

// The lines of the log at path when it is a plain file that says a merge's
// changes are being written; nullopt otherwise.
std::optional<QString> writingLogLines(const QString& path) {
    QString problem;
    const int fd = OpenRegularFileToRead(path, &problem);
    if (fd < 0) return std::nullopt;
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return std::nullopt;
    const QString text = DecodeWindows874(file.readAll());
    for (const QString& closing : kWritingLines) {
        const QString ending = closing + QStringLiteral("\r\n");
        if (text.endsWith(ending)) return text.chopped(ending.size());
    }
    return std::nullopt;
}

struct KeptLog {
    qint64 key = 0;
    QString logName;
    QString text;
};

std::vector<KeptLog> keptLogs() {
    std::vector<KeptLog> kept;
    if (!tableExists()) return kept;
    QSqlQuery q = ExecuteSql(
        DataConnection(),
        QStringLiteral("SELECT rowid, LogName, Lines FROM main.%1 ORDER BY rowid").arg(kTable));
    while (q.next())
        kept.push_back({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString()});
    return kept;
}

}  // namespace

qint64 KeepMergeLog(const StepLog& done) {
    ExecuteSql(DataConnection(),
               QStringLiteral("CREATE TABLE IF NOT EXISTS main.%1 (LogName TEXT, Lines TEXT)")
                   .arg(kTable));
    QSqlQuery q =
        ExecuteSql(DataConnection(),
                   QStringLiteral("INSERT INTO main.%1 (LogName, Lines) VALUES (?, ?)").arg(kTable),
                   {ownLogName(), done.text()});
    const qint64 key = q.lastInsertId().toLongLong();
    StepLog writing = done;
    writing.line(state().LanguageFlag == 1 ? kWritingThai : kWritingEnglish);
    writing.publish();
    return key;
}

void ForgetKeptMergeLog(qint64 key) {
    const QSqlDatabase db = DataConnection();
    try {
        BeginWriteTransaction(db);
        try {
            ExecuteSql(db, QStringLiteral("DELETE FROM main.%1 WHERE rowid = ?").arg(kTable),
                       {key});
            // The year keeps no table of its own for logs between merges.
            QSqlQuery left =
                ExecuteSql(db, QStringLiteral("SELECT 1 FROM main.%1 LIMIT 1").arg(kTable));
            const bool empty = !left.next();
            left.finish();
            if (empty) ExecuteSql(db, QStringLiteral("DROP TABLE main.") + kTable);
            CommitWriteTransaction(db);
        } catch (...) {
            RollbackWriteTransaction(db);
            throw;
        }
    } catch (const DataError&) {
        // Kept, it is put in place again by the next merge: never lost.
    }
}

void PlaceKeptMergeLogs(StepLog& log) {
    // The year is read before this workstation's log: another workstation
    // puts a kept log in place here before it forgets the year's copy, so a
    // log still saying its changes are being written, with no copy in the
    // year read before it, is of a merge whose changes were not made. No
    // other program of this workstation is running it.
    const std::vector<KeptLog> kept = keptLogs();
    const QString own = ownLogName();
    const std::optional<QString> stopped = writingLogLines(TransferLog::defaultPath());
    const bool stoppedKept = stopped && std::any_of(kept.cbegin(), kept.cend(), [&](const auto& k) {
                                 return k.logName == own && k.text == *stopped;
                             });
    if (stopped && !stoppedKept) {
        log.lines(*stopped);
        log.line(state().LanguageFlag == 1 ? kNotMadeThai : kNotMadeEnglish);
        log.line();
    }
    if (kept.empty()) return;
    std::vector<qint64> placed;
    for (const KeptLog& k : kept) {
        log.lines(k.text);
        log.line();
        bool inPlace = true;
        if (isLogName(k.logName) && k.logName != own) {
            const QString path = state().AppFolder + QLatin1Char('/') + k.logName;
            if (holdsWritingLog(path, k.text)) {
                StepLog done;
                done.lines(k.text);
                // Kept until that workstation's log no longer says the changes
                // are being written.
                inPlace = done.publish(path);
            }
        }
        if (inPlace) placed.push_back(k.key);
    }
    if (!log.publish()) return;
    for (const qint64 key : placed) ForgetKeptMergeLog(key);
}

}  // namespace vx
