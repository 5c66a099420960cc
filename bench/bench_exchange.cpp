// Prints how fast a month of per-visit records travels between hospitals, side
// by side with plain prepared INSERTs of the same rows on the same engine in the
// same run: the network hospital's export (copy into the transfer file, zip,
// read-back, delivery), the main hospital's check and merge of that file into
// an empty year, and the check and merge of the same file again (every visit
// already held, so every one is looked up and replaced). The copy into the
// transfer file is also timed alone, apart from the zip and its delivery. Each visit carries a
// diagnosis, a procedure and two charge rows. The peak resident memory after
// each step shows whether the work grows with the month; months of two sizes
// run one after the other.
// Then a network hospital's month of chronic services, each with a diagnosis,
// numbered again a month later: the main hospital merges the first month, and
// then the second, whose every service bears the number and card of one held
// on another date; the clerk answers the question Yes (moved) in one year and
// No (other services) in another.
// Usage: bench_exchange [visits of the larger month]
// With VEXMIR_BENCH_TRACE set, every statement of the main hospital's check and
// merge that takes a millisecond or more is printed to stderr with its time.

#include "core/data/connections.h"
#include "core/data/sqlexec.h"
#include "core/files/filewait.h"
#include "core/state/sharedstate.h"
#include "core/ui/prompt.h"
#include "exchange/export/monthlyexport.h"
#include "exchange/merge/mainmerge.h"
#include "exchange/transfer/transferfill.h"
#include "yeardata/schema/schemacolumnfacts.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <sys/resource.h>

#include <cstdio>

using namespace vx;

namespace {

constexpr int kRowsPerVisit = 5;

void fail(const QString& what) {
    std::fprintf(stderr, "bench_exchange: %s\n", qPrintable(what));
    std::exit(1);
}

long peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// Writes the month's visits with plain prepared statements through the
// sqlite3 C API in one transaction; returns the seconds it took.
double insertVisits(const QString& file, int visits) {
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(file).constData(), &db) != SQLITE_OK) fail("open " + file);
    const char* statements[] = {
        "INSERT INTO OutpatientHdr2 (TransactionNumber, MainHospitalCode, SubHospitalCode, "
        "IDCardNumber, HN, HospitalType, Status, AdmitDate, TotalSocialPaid, GrandTotal, Deleted, "
        "Exported) VALUES (?1, 'M1', 'N1', ?2, 'HN', 'SUB', '0', ?3, 100, 100, 0, 0)",
        "INSERT INTO OutpatientDiagnosisDtl2 (TransactionNumber, MainHospitalCode, "
        "SubHospitalCode, IDCardNumber, DiagnosisNumber, DiagnosisCode) VALUES (?1, 'M1', 'N1', "
        "?2, 0, 'J00')",
        "INSERT INTO OutpatientSurgeryDtl2 (TransactionNumber, MainHospitalCode, SubHospitalCode, "
        "IDCardNumber, SurgeryNumber, ICD9Code) VALUES (?1, 'M1', 'N1', ?2, 1, '8901')",
        "INSERT INTO OutpatientChargesDtl2 (TransactionNumber, MainHospitalCode, SubHospitalCode, "
        "IDCardNumber, MedicalServiceFeeCode, SocialPaid, PatientPaid, OthersPaid) VALUES (?1, "
        "'M1', 'N1', ?2, '01', 100, 0, 0)",
        "INSERT INTO OutpatientChargesDtl2 (TransactionNumber, MainHospitalCode, SubHospitalCode, "
        "IDCardNumber, MedicalServiceFeeCode, SocialPaid, PatientPaid, OthersPaid) VALUES (?1, "
        "'M1', 'N1', ?2, '02', 0, 5, 0)"};
    sqlite3_stmt* prepared[kRowsPerVisit] = {};
    for (int i = 0; i < kRowsPerVisit; ++i)
        if (sqlite3_prepare_v2(db, statements[i], -1, &prepared[i], nullptr) != SQLITE_OK)
            fail(QString::fromUtf8(sqlite3_errmsg(db)));
    QElapsedTimer timer;
    timer.start();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    const QDateTime start(QDate(2024, 3, 1), QTime(8, 0));
    for (int visit = 1; visit <= visits; ++visit) {
        const QByteArray card = QByteArray::number(1000000000000LL + visit);
        const QByteArray moment =
            start.addSecs(qint64(visit) * 97).toString("yyyy-MM-dd HH:mm:ss").toLatin1();
        for (sqlite3_stmt* s : prepared) {
            sqlite3_bind_int(s, 1, visit);
            sqlite3_bind_text(s, 2, card.constData(), int(card.size()), SQLITE_TRANSIENT);
            if (s == prepared[0])
                sqlite3_bind_text(s, 3, moment.constData(), int(moment.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(s) != SQLITE_DONE) fail(QString::fromUtf8(sqlite3_errmsg(db)));
            sqlite3_reset(s);
        }
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    for (sqlite3_stmt* s : prepared) sqlite3_finalize(s);
    sqlite3_close(db);
    return seconds;
}

struct Program {
    QTemporaryDir dir;
    QString edition;
    QString ownCode;
    QString yearFile() const { return dir.filePath("2567/ZRN_Data.mdb"); }

    Program(const QString& built, const QString& editionCode, const QString& own,
            const QString& type)
        : edition(editionCode), ownCode(own) {
        for (const QString name : {"ZRN_Data.MDB", "ZRN_Transfer.mdb", "TempRpt.mdb"})
            QFile::copy(built + "/" + name, dir.filePath(name));
        QFile::copy(built + "/ZRN_SystemTemplate.MDB", dir.filePath("ZRN_System.MDB"));
        QDir(dir.path()).mkpath("2567");
        QDir(dir.path()).mkpath("Temp");
        QDir(dir.path()).mkpath("SentData");
        QFile::copy(dir.filePath("ZRN_Data.MDB"), yearFile());
        QFile(yearFile()).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        activate();
        QSqlQuery q(DataConnection());
        q.exec(
            "INSERT INTO MainHospital (MainHospitalCode, HospitalType, FullName) VALUES ('M1', "
            "'MAIN', 'M')");
        q.prepare(
            "INSERT INTO SubHospital (SubHospitalCode, MainHospitalCode, HospitalType, FullName, "
            "ThisHospital) VALUES (?, 'M1', ?, 'H', 1)");
        q.addBindValue(own);
        q.addBindValue(type);
        q.exec();
        if (type == "MAIN")
            q.exec(
                "INSERT INTO SubHospital (SubHospitalCode, MainHospitalCode, HospitalType, "
                "FullName, ThisHospital) VALUES ('N1', 'M1', 'SUB', 'N', 0)");
        deactivate();
    }
    void activate() {
        InitGlobals(edition, dir.path());
        OpenSqliteConnection(kSystemConnection, dir.filePath("ZRN_System.MDB"));
        OpenSqliteConnection(kDataConnection, yearFile());
        state().YearDbName = "2567";
        state().ServiceYearNumber = 2024;
        state().ThisMainHospitalCode = "M1";
        state().ThisSubHospitalCode = ownCode;
    }
    void deactivate() {
        CloseConnection(kDataConnection);
        CloseConnection(kSystemConnection);
    }
};

int traceStatement(unsigned, void*, void* statement, void* nanoseconds) {
    const double ms = double(*static_cast<sqlite3_int64*>(nanoseconds)) / 1e6;
    if (ms >= 1.0) {
        char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
        std::fprintf(stderr, "  %8.1f ms  %.150s\n", ms, sql ? sql : "?");
        sqlite3_free(sql);
    }
    return 0;
}

double timed(const std::function<bool()>& work) {
    QElapsedTimer timer;
    timer.start();
    if (!work()) fail("a step failed");
    return double(timer.nsecsElapsed()) / 1e9;
}

void line(const char* what, int rows, double seconds, double plainRate) {
    const double rate = rows / seconds;
    std::printf("  %-28s %9.0f rows/s  (%5.2f s, %.2f of plain, peak %ld MB)\n", what, rate,
                seconds, rate / plainRate, peakMegabytes());
}

// The answer the clerk gives to a question of Yes, No and Cancel.
QString gAnswerToYesNo = QStringLiteral("Yes");

// Writes that many chronic services of N1 in March, numbered from 1, each with
// a diagnosis.
void insertChronicServices(const QString& file, int services) {
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(file).constData(), &db) != SQLITE_OK) fail("open " + file);
    const char* statements[] = {
        "INSERT INTO ChronicPayment (TransactionNumber, MainHospitalCode, SubHospitalCode, "
        "HospitalType, IDCardNumber, Available, Status, ServiceDate, TotalFee, Deleted) VALUES "
        "(?1, 'M1', 'N1', 'SUB', ?2, '0', '0', ?3, 450, 0)",
        "INSERT INTO ChronicDetail (TransactionNumber, MainHospitalCode, SubHospitalCode, "
        "IDCardNumber, DiagnosisNumber, DiagnosisCode) VALUES (?1, 'M1', 'N1', ?2, 1, 'E11')"};
    sqlite3_stmt* prepared[2] = {};
    for (int i = 0; i < 2; ++i)
        if (sqlite3_prepare_v2(db, statements[i], -1, &prepared[i], nullptr) != SQLITE_OK)
            fail(QString::fromUtf8(sqlite3_errmsg(db)));
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int service = 1; service <= services; ++service) {
        const QByteArray card = QByteArray::number(2000000000000LL + service);
        const QByteArray day = QDate(2024, 3, 1 + service % 28).toString(Qt::ISODate).toLatin1();
        for (sqlite3_stmt* s : prepared) {
            sqlite3_bind_int(s, 1, service);
            sqlite3_bind_text(s, 2, card.constData(), int(card.size()), SQLITE_TRANSIENT);
            if (s == prepared[0])
                sqlite3_bind_text(s, 3, day.constData(), int(day.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(s) != SQLITE_DONE) fail(QString::fromUtf8(sqlite3_errmsg(db)));
            sqlite3_reset(s);
        }
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    for (sqlite3_stmt* s : prepared) sqlite3_finalize(s);
    sqlite3_close(db);
}

QString sendMonth(Program& network, const QDate& month) {
    network.activate();
    ExportRequest request;
    request.month = month;
    request.outputFolder = network.dir.filePath("SentData");
    const ExportOutcome outcome = RunMonthlyExport(request);
    network.deactivate();
    if (!outcome.sent) fail("export of chronic services");
    return network.dir.filePath(
        QStringLiteral("SentData/N1_%1_2567.zip").arg(month.month(), 2, 10, QLatin1Char('0')));
}

double merge(Program& main, const QString& zip) {
    main.activate();
    std::optional<OpenedNetworkFile> opened = OpenNetworkTransferFile(zip);
    if (!opened) fail("open");
    const double seconds = timed([&] { return MergeNetworkFile(*opened); });
    RemoveTransferFiles(opened->files.databasePath);
    main.deactivate();
    return seconds;
}

void runChronicMonth(const QString& built, int services) {
    Program network(built, kEditionNetwork, "N1", "SUB");
    insertChronicServices(network.yearFile(), services);
    const QString march = sendMonth(network, QDate(2024, 3, 1));
    {
        ExecuteSql(OpenSqliteConnection("BenchNetwork", network.yearFile()),
                   "UPDATE ChronicPayment SET ServiceDate = date(ServiceDate, '+1 month')");
        CloseConnection("BenchNetwork");
    }
    const QString april = sendMonth(network, QDate(2024, 4, 1));
    std::printf("month of %d chronic services, all asked about a month later\n", services);
    for (const QString& answer : {QStringLiteral("Yes"), QStringLiteral("No")}) {
        Program main(built, kEditionMain, "M1", "MAIN");
        merge(main, march);
        gAnswerToYesNo = answer;
        const double seconds = merge(main, april);
        std::printf("  %-28s %9.0f services/s  (%5.2f s, peak %ld MB)\n",
                    qPrintable(QStringLiteral("merge, answered ") + answer), services / seconds,
                    seconds, peakMegabytes());
    }
}

void runMonth(const QString& built, int visits) {
    const int rows = visits * kRowsPerVisit;
    Program network(built, kEditionNetwork, "N1", "SUB");
    Program main(built, kEditionMain, "M1", "MAIN");
    QTemporaryDir plainDir;
    const QString plainFile = plainDir.filePath("plain.mdb");
    QFile::copy(built + "/ZRN_Transfer.mdb", plainFile);
    QFile(plainFile).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    const double plainSeconds = insertVisits(plainFile, visits);
    const double plainRate = rows / plainSeconds;
    insertVisits(network.yearFile(), visits);
    std::printf("month of %d visits (%d rows)\n", visits, rows);
    std::printf("  %-28s %9.0f rows/s  (%5.2f s)\n", "plain prepared inserts", plainRate,
                plainSeconds);

    network.activate();
    {
        // The copy into the transfer file alone, without zip and delivery.
        const QString working = network.dir.filePath("Temp/alone.mdb");
        QFile::copy(built + "/ZRN_Transfer.mdb", working);
        QFile(working).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        TransferDescription description;
        description.subHospitalCode = "N1";
        line("copy into the transfer file", rows, timed([&] {
                 FillTransferDatabase(
                     OpenSqliteConnection("BenchWorking", working), network.yearFile(),
                     {TransferScope::Network, QDate(2024, 3, 1), {}, true}, description);
                 CloseConnection("BenchWorking");
                 return true;
             }),
             plainRate);
        QFile::remove(working);
    }
    ExportOutcome outcome;
    ExportRequest request;
    request.month = QDate(2024, 3, 1);
    request.outputFolder = network.dir.filePath("SentData");
    line("export (file, zip, copies)", rows, timed([&] {
             outcome = RunMonthlyExport(request);
             return outcome.sent;
         }),
         plainRate);
    network.deactivate();
    const QString zip = network.dir.filePath("SentData/N1_03_2567.zip");

    main.activate();
    if (qEnvironmentVariableIsSet("VEXMIR_BENCH_TRACE"))
        sqlite3_trace_v2(SqliteHandle(DataConnection()), SQLITE_TRACE_PROFILE, traceStatement,
                         nullptr);
    for (const char* what : {"check and merge, new month", "check and merge, all held"}) {
        std::optional<OpenedNetworkFile> opened = OpenNetworkTransferFile(zip);
        if (!opened) fail("open");
        line(what, rows, timed([&] { return MergeNetworkFile(*opened); }), plainRate);
        RemoveTransferFiles(opened->files.databasePath);
    }
    main.deactivate();
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int visits = argc > 1 ? std::max(1000, atoi(argv[1])) : 20000;
    const QString built = QDir(QCoreApplication::applicationDirPath() + "/../bin").absolutePath();
    InitMessages();
    schema::InstallSchemaColumnFacts();
    SetFileWaitPauses(std::chrono::milliseconds(1));
    // Every question is answered as a clerk who goes on would.
    Prompt::setHandler([](const PromptRequest& request) {
        PromptAnswer answer;
        answer.button =
            request.buttons.contains(QStringLiteral("Yes")) ? gAnswerToYesNo : QStringLiteral("Ok");
        if (request.icon == QLatin1String("critical"))
            std::fprintf(stderr, "bench_exchange: %s\n", qPrintable(request.text));
        return answer;
    });
    runMonth(built, visits / 4);
    runMonth(built, visits);
    runChronicMonth(built, visits / 4);
    runChronicMonth(built, visits);
    return 0;
}
