#include "exchange/merge/mainmerge.h"

#include "core/data/connections.h"
#include "core/data/dataerror.h"
#include "core/data/recordlocks.h"
#include "core/data/sqlexec.h"
#include "core/state/sharedstate.h"
#include "core/ui/prompt.h"
#include "core/ui/windowhelpers.h"
#include "exchange/checks/filetextcheck.h"
#include "exchange/checks/networkcheck.h"
#include "exchange/checks/sendablevalues.h"
#include "exchange/merge/chronicservicemerge.h"
#include "exchange/merge/keptmergelog.h"
#include "exchange/transfer/exchangemonth.h"
#include "exchange/transfer/transferfill.h"
#include "yeardata/schema/schema.h"

#include <QSqlQuery>
#include <QStringList>

#include <functional>

namespace vx {

namespace {

std::function<void(const QString&)>& stepObserver() {
    static std::function<void(const QString&)> observer;
    return observer;
}

void stepDone(const QString& step) {
    if (stepObserver()) stepObserver()(step);
}

const QString kOwnConnection = QStringLiteral("NetworkTransferFile");
const QString kFileError = QStringLiteral("ไฟล์ที่เลือกผิดพลาด ....");
const QString kCannotMerge = QStringLiteral("ไม่สามารถนำเข้าข้อมูลได้\n");
const QString kNotOurs = QStringLiteral("ข้อมูลในไฟล์นี้ไม่ใช่ข้อมูลโรงพยาบาลในเครือข่ายของท่าน");

void critical(const QString& text, const QString& caption = QString()) {
    PlatformMessageBox(text, caption, QStringLiteral("critical"));
}

bool hasRow(const QString& sql, const QVariantList& values) {
    QSqlQuery q = ExecuteSql(DataConnection(), sql, values);
    return q.next();
}

// Addressed to this main hospital, by one of its network or supra hospitals.
bool isOurs(const TransferDescription& d) {
    return hasRow(QStringLiteral("SELECT 1 FROM SubHospital WHERE HospitalType = 'MAIN' "
                                 "AND SubHospitalCode = ?"),
                  {d.mainHospitalCode}) &&
           hasRow(QStringLiteral("SELECT 1 FROM SubHospital WHERE HospitalType IN ('SUB', "
                                 "'SUPRA') AND SubHospitalCode = ?"),
                  {d.subHospitalCode});
}

TransferDescription readDescription(const QString& databasePath) {
    SqliteOpenOptions options;
    options.readOnly = true;
    TransferDescription row;
    try {
        row = ReadTransferDescription(OpenSqliteConnection(kOwnConnection, databasePath, options));
    } catch (...) {
        CloseConnection(kOwnConnection);
        throw;
    }
    CloseConnection(kOwnConnection);
    return row;
}

QString columnsOf(const QString& table) {
    return schema::findTable(table)
        ->columnNames(schema::Flavour::Access)
        .join(QStringLiteral(", "));
}

void run(const QString& sql, const QVariantList& values = {}) {
    ExecuteSql(DataConnection(), sql, values);
}

void appendAll(const QString& table, const QString& condition = QString(),
               const QVariantList& values = {}) {
    const QString columns = columnsOf(table);
    run(QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM %3.%1%4")
            .arg(table, columns, kTransferSchema,
                 condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition),
        values);
}

void mergeDoctors() {
    run(
        QStringLiteral("DELETE FROM main.Doctor WHERE DoctorCode IN "
                       "(SELECT DoctorCode FROM TransferFile.Doctor)"));
    appendAll(QStringLiteral("Doctor"));
}

const QString kKey =
    QStringLiteral("TransactionNumber, MainHospitalCode, SubHospitalCode, IDCardNumber");
const QString kKeyMatch = QStringLiteral(
    "x.TransactionNumber = k.TransactionNumber AND x.MainHospitalCode = k.MainHospitalCode AND "
    "x.SubHospitalCode = k.SubHospitalCode AND x.IDCardNumber = k.IDCardNumber");

// The keys of the year's visits the file replaces: those it holds under the
// same key, and those of the same hospital, patient, moment and status (a
// missing status read as a visit) that the network hospital numbered anew.
void collectReplacedVisits() {
    run(QStringLiteral("DROP TABLE IF EXISTS temp.MergeKeys"));
    run(QStringLiteral("CREATE TEMP TABLE MergeKeys (TransactionNumber, MainHospitalCode, "
                       "SubHospitalCode, IDCardNumber, PRIMARY KEY (%1))")
            .arg(kKey));
    run(QStringLiteral(
            "INSERT OR IGNORE INTO temp.MergeKeys SELECT %1 FROM TransferFile.OutpatientHdr2")
            .arg(kKey));
    // The unary + keeps the hospital code from choosing the index: every visit of
    // a network hospital shares it, so each visit would scan them all, where the
    // patient and moment find it at once. A visit held under the file's own key
    // is among the keys already.
    run(
        QStringLiteral("INSERT OR IGNORE INTO temp.MergeKeys SELECT h.TransactionNumber, "
                       "h.MainHospitalCode, h.SubHospitalCode, h.IDCardNumber FROM "
                       "TransferFile.OutpatientHdr2 AS f JOIN main.OutpatientHdr2 AS h ON "
                       "h.IDCardNumber = f.IDCardNumber AND +h.SubHospitalCode = f.SubHospitalCode "
                       "AND h.AdmitDate = f.AdmitDate AND "
                       "COALESCE(h.Status, '0') = COALESCE(f.Status, '0') AND "
                       "(h.TransactionNumber IS NOT f.TransactionNumber OR "
                       "h.MainHospitalCode IS NOT f.MainHospitalCode)"));
}

void mergeVisits() {
    collectReplacedVisits();
    const QStringList details = {QStringLiteral("OutpatientDiagnosisDtl2"),
                                 QStringLiteral("OutpatientSurgeryDtl2"),
                                 QStringLiteral("OutpatientChargesDtl2")};
    // Each key finds its rows through the whole primary key (the transaction
    // number alone is shared by every network hospital's visits); CROSS JOIN
    // keeps the keys as the outer loop whatever the year's size.
    for (const QString& table : details + QStringList{QStringLiteral("OutpatientHdr2")})
        run(QStringLiteral("DELETE FROM main.%1 WHERE rowid IN (SELECT x.rowid FROM "
                           "temp.MergeKeys AS k CROSS JOIN main.%1 AS x ON %2)")
                .arg(table, kKeyMatch));
    appendAll(QStringLiteral("OutpatientHdr2"));
    appendAll(details.at(0));
    appendAll(details.at(1));
    // Charge rows without any amount carry nothing.
    appendAll(details.at(2), QStringLiteral("COALESCE(SocialPaid, 0) <> 0 OR "
                                            "COALESCE(PatientPaid, 0) <> 0 OR "
                                            "COALESCE(OthersPaid, 0) <> 0"));
    run(QStringLiteral("DROP TABLE IF EXISTS temp.MergeKeys"));
}

void mergeNumbering(const QString& hospital) {
    run(QStringLiteral("DELETE FROM main.GenerateTransaction WHERE SubHospitalCode = ?"),
        {hospital});
    // The network program numbers under its own code in both columns; a row that
    // names another main hospital would number the main hospital's own visits.
    appendAll(QStringLiteral("GenerateTransaction"),
              QStringLiteral("SubHospitalCode = ? AND MainHospitalCode = ?"), {hospital, hospital});
}

QString bilingual(const QString& english, const QString& thai) {
    return state().LanguageFlag == 1 ? thai : english;
}

// The tables whose rows are appended as the file holds them: each row must be
// the sender's, or the merge would replace another hospital's records.
const QStringList kSendersTables = {
    QStringLiteral("ChronicPayment"),        QStringLiteral("ChronicDetail"),
    QStringLiteral("OutpatientHdr2"),        QStringLiteral("OutpatientDiagnosisDtl2"),
    QStringLiteral("OutpatientSurgeryDtl2"), QStringLiteral("OutpatientChargesDtl2")};

std::optional<QString> rowOfAnotherHospital(const TransferDescription& d) {
    for (const QString& table : kSendersTables) {
        QSqlQuery q = ExecuteSql(
            DataConnection(),
            QStringLiteral("SELECT SubHospitalCode IS NOT ?, SubHospitalCode, MainHospitalCode "
                           "FROM %1.%2 WHERE SubHospitalCode IS NOT ? OR MainHospitalCode IS "
                           "NOT ? LIMIT 1")
                .arg(kTransferSchema, table),
            {d.subHospitalCode, d.subHospitalCode, d.mainHospitalCode});
        if (!q.next()) continue;
        if (q.value(0).toBool())
            return bilingual(
                QStringLiteral("Table %1 of the file holds rows of hospital %2, not "
                               "of the sender %3.")
                    .arg(table, q.value(1).toString(), d.subHospitalCode),
                QStringLiteral("ตาราง %1 ในไฟล์มีข้อมูลของโรงพยาบาล %2 ซึ่งไม่ใช่โรงพยาบาลที่ส่งไฟล์ (%3)")
                    .arg(table, q.value(1).toString(), d.subHospitalCode));
        return bilingual(QStringLiteral("Table %1 of the file holds rows of main hospital %2, "
                                        "not %3.")
                             .arg(table, q.value(2).toString(), d.mainHospitalCode),
                         QStringLiteral("ตาราง %1 ในไฟล์มีข้อมูลของโรงพยาบาลหลัก %2 ซึ่งไม่ใช่ %3")
                             .arg(table, q.value(2).toString(), d.mainHospitalCode));
    }
    return std::nullopt;
}

// A row whose date places it in no month of the year would be stored and
// never sent on: the main hospital's exports take a row by that date. The
// network hospital's own export never writes one.
std::optional<QString> rowOfNoMonth(const QDate& month) {
    // The window merges only months of the open service year.
    const QDate first(month.year(), 1, 1);
    const TransferContent network{TransferScope::Network, first, QString(), true};
    for (const MonthPlacedTable& placed : MonthPlacedTables(network, first, first.addYears(1))) {
        if (!MergedTables().contains(placed.table)) continue;
        const std::vector<UnfitText> found = FindRowsOfNoMonth(
            DataConnection(), placed, kTransferSchema + QLatin1Char('.') + placed.table, {}, 1);
        if (!found.empty())
            return bilingual(found.front().english() + QLatin1Char('.'), found.front().thai());
    }
    return std::nullopt;
}

// Why the attached file may not be merged at all; nullopt when it may.
std::optional<QString> refusal(const TransferDescription& d, const QDate& month) {
    if (std::optional<QString> reason = rowOfAnotherHospital(d)) return reason;
    // Every value as the year and then the agency take it: a text in a number
    // or date column would pass here and refuse the main hospital's month there.
    for (const QString& table : MergedTables()) {
        const std::vector<UnfitText> unfit =
            FindUnfitValues(DataConnection(), table, kTransferSchema + QLatin1Char('.') + table);
        if (!unfit.empty())
            return bilingual(unfit.front().english() + QLatin1Char('.'), unfit.front().thai());
    }
    return rowOfNoMonth(month);
}

void quietly(const QString& sql) {
    QSqlQuery q(DataConnection());
    q.exec(sql);
}

// A month is checked against and replaces rows all over the year's tables and
// their indexes: with the connection's small page cache a large year reads the
// same pages again and again. Only memory; what is written and when it reaches
// the disk is as before.
class LargerPageCache {
public:
    LargerPageCache() {
        QSqlQuery q(DataConnection());
        if (q.exec(QStringLiteral("PRAGMA main.cache_size")) && q.next())
            previous_ = q.value(0).toString();
        quietly(QStringLiteral("PRAGMA main.cache_size = -65536"));
    }
    ~LargerPageCache() {
        if (!previous_.isEmpty()) quietly(QStringLiteral("PRAGMA main.cache_size = ") + previous_);
    }
    LargerPageCache(const LargerPageCache&) = delete;
    LargerPageCache& operator=(const LargerPageCache&) = delete;

private:
    QString previous_;
};

// What the merge wrote: the room it made for the file's services, its lists
// for the completion message, and the merge's log as it reads once they are
// in the year (kept there until it is in place when it names any).
struct MergeWritten {
    RoomMade made;
    std::vector<ListSection> note;
    StepLog done;
    std::optional<qint64> kept;
};

MergeWritten mergeAll(const OpenedNetworkFile& file, const StepLog& log) {
    const QString hospital = file.description.subHospitalCode;
    BeginWriteTransaction(DataConnection());
    try {
        mergeDoctors();
        MergeWritten written{MakeRoomForFileServices(hospital, file.month), {}, log, {}};
        stepDone(QStringLiteral("room made"));
        appendAll(QStringLiteral("ChronicPayment"));
        appendAll(QStringLiteral("ChronicDetail"));
        mergeVisits();
        mergeNumbering(hospital);
        written.note = MergeNoteSections(written.made);
        if (AddToLog(written.done, written.note)) {
            written.kept = KeepMergeLog(written.done);
            stepDone(QStringLiteral("kept"));
        }
        CommitWriteTransaction(DataConnection());
        return written;
    } catch (...) {
        RollbackWriteTransaction(DataConnection());
        quietly(QStringLiteral("DROP TABLE IF EXISTS temp.MergeKeys"));
        throw;
    }
}

// The log that names what the merge removed and renumbered is put in place
// and the year's copy forgotten.
void placeMergeLog(const MergeWritten& written) {
    if (!written.kept || !written.done.publish()) return;
    stepDone(QStringLiteral("placed"));
    ForgetKeptMergeLog(*written.kept);
    stepDone(QStringLiteral("forgotten"));
}

// The steps after the merge was committed: the merge is made whatever they
// meet, so a failure is told as what it is and never undoes or repeats it.
// The failures, each naming its step.
QStringList finishMerge(const MergeWritten& written) {
    QStringList failed;
    const auto step = [&failed](const QString& name, const std::function<void()>& run) {
        try {
            run();
        } catch (const DataError& error) {
            failed << (name.isEmpty() ? QString() : name + QStringLiteral(": ")) +
                          error.description();
        }
    };
    step(QString(), [] { stepDone(QStringLiteral("committed")); });
    step(bilingual(QStringLiteral("putting the merge's log in place"),
                   QStringLiteral("การบันทึกรายการรับข้อมูล")),
         [&written] { placeMergeLog(written); });
    step(bilingual(QStringLiteral("closing the network hospital's file"),
                   QStringLiteral("การปิดไฟล์ของโรงพยาบาลเครือข่าย")),
         [] {
             DropChronicMergeTables();
             ExecuteSql(DataConnection(), QStringLiteral("DETACH DATABASE ") + kTransferSchema);
         });
    return failed;
}

QString mergedText(const MergeWritten& written, const QStringList& failed) {
    QString text = bilingual(QStringLiteral("Import data from Network Hospital completed ...."),
                             QStringLiteral("การรับข้อมูลจากโรงพยาบาลเครือข่ายเรียบร้อยแล้ว")) +
                   ListForBox(written.note);
    for (const QString& step : failed)
        text += QLatin1Char('\n') +
                bilingual(QStringLiteral("The merge was made; a step after it failed: "),
                          QStringLiteral("รับข้อมูลแล้ว แต่ขั้นตอนหลังจากนั้นไม่สำเร็จ: ")) +
                step;
    return text;
}

}  // namespace

const QStringList& MergedTables() {
    static const QStringList tables = QStringList{QStringLiteral("Doctor")} + kSendersTables +
                                      QStringList{QStringLiteral("GenerateTransaction")};
    return tables;
}

std::optional<OpenedNetworkFile> OpenNetworkTransferFile(const QString& zipPath) {
    BusyCursor busy;
    QString reason;
    std::optional<ExtractedTransfer> files =
        ExtractTransferFile(zipPath, ExchangeWorkFolder(), &reason);
    if (!files) {
        critical(kFileError);
        return std::nullopt;
    }
    PlatformMessageBox(QStringLiteral("คลิ๊ก 'OK' เพื่อแสดงรายละเอียดของไฟล์"), QString(), QString());
    OpenedNetworkFile opened{*files, {}, {}};
    try {
        opened.description = readDescription(files->databasePath);
        opened.month = MonthOfDescription(opened.description.month);
        if (!opened.month.isValid())
            RaiseDataError(DataErrorNumber::Unspecified,
                           QStringLiteral("The file names no month: ") + opened.description.month);
        // The year may be held for a moment by another workstation's save.
        bool ours = false;
        if (!RunWithLockRetry([&] { ours = isOurs(opened.description); })) {
            RemoveTransferFiles(files->databasePath);
            return std::nullopt;
        }
        if (!ours) {
            RemoveTransferFiles(files->databasePath);
            critical(kNotOurs);
            return std::nullopt;
        }
    } catch (const DataError&) {
        RemoveTransferFiles(files->databasePath);
        critical(kFileError);
        return std::nullopt;
    }
    return opened;
}

void SetMergeStepObserver(std::function<void(const QString& step)> observer) {
    stepObserver() = std::move(observer);
}

bool MergeNetworkFile(const OpenedNetworkFile& file) {
    BusyCursor busy;
    const LargerPageCache cache;
    bool attached = false;
    bool checking = false;
    // One log for the whole merge: the check's findings, the question's list
    // and answer, and what the merge removed or renumbered, each step after
    // the earlier ones.
    StepLog log;
    MergeWritten written;
    try {
        // An earlier merge stopped before its log was in place tells it first.
        PlaceKeptMergeLogs(log);
        ExecuteSql(DataConnection(), QStringLiteral("ATTACH DATABASE ? AS ") + kTransferSchema,
                   {file.files.databasePath});
        attached = true;
        if (const std::optional<QString> reason = refusal(file.description, file.month)) {
            ExecuteSql(DataConnection(), QStringLiteral("DETACH DATABASE ") + kTransferSchema);
            critical(kCannotMerge + *reason);
            return false;
        }
        // The clerk may still refuse the file: nothing changes before both answers.
        checking = true;
        const bool merging =
            CheckNetworkImport(file.month, log) &&
            AskAboutServicesOfAnotherDate(file.description.subHospitalCode, file.month, log);
        if (!merging) {
            DropChronicMergeTables();
            ExecuteSql(DataConnection(), QStringLiteral("DETACH DATABASE ") + kTransferSchema);
            return false;
        }
        written = mergeAll(file, log);
    } catch (const DataError& error) {
        DropChronicMergeTables();
        if (attached) quietly(QStringLiteral("DETACH DATABASE ") + kTransferSchema);
        // The log read after the failure says so, never that the merge was made.
        if (checking) {
            log.failed(error.description());
            log.publish();
        }
        // Nothing of the merge stays; another workstation's lock may be gone soon.
        if (error.isLocked() && AskLockRetry()) return MergeNetworkFile(file);
        critical(kCannotMerge + error.description());
        return false;
    }
    const QStringList failed = finishMerge(written);
    PlatformMessageBox(
        mergedText(written, failed), QString(),
        failed.isEmpty() ? QStringLiteral("information") : QStringLiteral("warning"));
    return true;
}

}  // namespace vx
