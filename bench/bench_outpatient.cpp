// Times the per-visit outpatient window's steps on a service year holding many
// visits (100,000 unless given), each beside the same statements run bare on the
// same SQLite file in the same run: opening the window, saving one visit (header,
// 3 diagnoses, 2 procedures, 5 charge rows), the repeat-visit, numbering and
// duplicate checks, loading a visit and the list of the mode's visits; then, on as
// many inpatient admissions in the same year, opening the inpatient window, saving
// one admission (header, 3 diagnoses, 2 surgeries, 17 charge rows), the
// duplicate-stay check and loading an admission. Opening a window is also timed
// beside every statement it ran (traced on both connections, then run bare), and
// beside showing again a window of its kind already built (hidden, shown and
// painted): the part of opening that any window that paints must spend. The
// windows run on the X display when there is one, open over a main window as in
// the program, count as open once painted, and the first opening of each kind
// is printed on its own.
// Prints milliseconds; asserts nothing.
// Usage: bench_outpatient [visits]

#include "benchwindows.h"

#include "core/data/connections.h"
#include "core/data/dataerror.h"
#include "core/data/sqlexec.h"
#include "core/picklist/picklist.h"
#include "core/state/sharedstate.h"
#include "core/ui/prompt.h"
#include "inpatient/admissions/admissionrecord.h"
#include "inpatient/admissions/frminpatient.h"
#include "outpatient/visits/frmoutpatient2.h"
#include "outpatient/visits/visitchecks.h"
#include "outpatient/visits/visitrecord.h"
#include "yeardata/schema/schema.h"
#include "yeardata/schema/schemacolumnfacts.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QRandomGenerator>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <functional>

using namespace vx;
using namespace vx::visits;

namespace {

// Codes of the main hospital and of this sub hospital. makeYear writes both, and every generated,
// saved and probed row uses them.
const QString kMain = QStringLiteral("110000001");
const QString kSub = QStringLiteral("110000002S");
// Connection name used only while building files. Each user of it removes it before the next one
// adds it again.
const QString kSetup = QStringLiteral("BenchSetup");
// Number of distinct cards: visit i and visit i + 20000 share a card, so 100000 visits give each
// card five.
constexpr int kCards = 20000;

// Setup and save failures end the run with exit code 1 and a message on stderr, so no timing
// prints after a failure.
void fail(const QString& what) {
    std::fprintf(stderr, "bench_outpatient: %s\n", qPrintable(what));
    std::exit(1);
}

// Prepares, binds the values by position and executes. Any prepare or exec error ends the run,
// printing the SQL and the driver's error text.
void run(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {}) {
    QSqlQuery q(db);
    if (!q.prepare(sql)) fail(sql + QStringLiteral(": ") + q.lastError().text());
    for (const QVariant& v : values) q.addBindValue(v);
    if (!q.exec()) fail(sql + QStringLiteral(": ") + q.lastError().text());
}

QString card(int i) {
    return QStringLiteral("1%1").arg(i % kCards, 12, 10, QLatin1Char('0'));
}

// A card's visits fall k = i / 20000 steps apart: on day 3k modulo 360, at 10 * (k modulo 50)
// minutes after 07:00. Example: i = 12345 gives 2024-01-01 07:00, and i = 32345 gives 2024-01-04
// 07:10.
QDateTime visitTime(int i) {
    // Spread over the year, ten minutes apart for each card.
    return QDateTime(QDate(2024, 1, 1).addDays(i / kCards * 3 % 360), QTime(7, 0))
        .addSecs(60 * ((i / kCards) % 50) * 10);
}

// Creates the system schema in its own file. It then creates the year schema with one user, the
// two hospitals, one diagnosis code and one doctor. Last, in one transaction, it writes each visit
// numbered 1 to visits as a header, one diagnosis row and one charge row.
void makeYear(const QString& systemPath, const QString& yearPath, int visits) {
    {
        QSqlDatabase sys = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kSetup);
        sys.setDatabaseName(systemPath);
        QString error;
        if (!sys.open() || !schema::createSystemSchemaSqlite(sys, &error)) fail(error);
        sys.close();
    }
    // The block above has ended and its system handle is gone, so the name can be removed and then
    // added again for the year file.
    QSqlDatabase::removeDatabase(kSetup);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kSetup);
    db.setDatabaseName(yearPath);
    QString error;
    if (!db.open() || !schema::createYearSchemaSqlite(db, &error)) fail(error);
    run(db, QStringLiteral("INSERT INTO Users (UserName, Password) VALUES ('BENCH', 'x')"));
    run(db, QStringLiteral("INSERT INTO UserPrivilege (UserName, Form64, Form12, Form13) VALUES "
                           "('BENCH', 3, 3, 3)"));
    run(db, QStringLiteral("INSERT INTO MainHospital (MainHospitalCode, FullName) VALUES (?, 'M')"),
        {kMain});
    run(db,
        QStringLiteral("INSERT INTO SubHospital (SubHospitalCode, MainHospitalCode, HospitalType, "
                       "FullName, ThisHospital) VALUES (?, ?, 'SUB', 'S', 1)"),
        {kSub, kMain});
    run(db, QStringLiteral(
                "INSERT INTO ICD10 (ICD10Code, Description, IsLocked) VALUES ('J00', 'J', 0)"));
    run(db, QStringLiteral("INSERT INTO Doctor (DoctorCode, DoctorName) VALUES ('D1', 'Doctor')"));
    db.transaction();
    QSqlQuery header(db);
    header.prepare(QStringLiteral(
        "INSERT INTO OutpatientHdr2 (TransactionNumber, MainHospitalCode, SubHospitalCode, "
        "IDCardNumber, NumOfService, HN, Sex, Status, Name, AdmitDate, TotalSocialPaid, "
        "GrandTotal, "
        "Deleted, Exported) VALUES (?, ?, ?, ?, 1, 'HN', '1', '0', 'Name', ?, 100, 100, 0, 0)"));
    QSqlQuery diagnosis(db);
    diagnosis.prepare(QStringLiteral(
        "INSERT INTO OutpatientDiagnosisDtl2 VALUES (?, ?, ?, ?, 0, 'J00', NULL, 'D1')"));
    QSqlQuery charge(db);
    charge.prepare(
        QStringLiteral("INSERT INTO OutpatientChargesDtl2 VALUES (?, ?, ?, ?, '1', 100, 0, 0)"));
    for (int i = 1; i <= visits; ++i) {
        // The key is number, main code, sub code and card: the same four values each detail row
        // repeats.
        const QVariantList key{i, kMain, kSub, card(i)};
        for (const QVariant& v : key) header.addBindValue(v);
        // AdmitDate is stored as "yyyy-MM-dd HH:mm:ss" text, the form the bare checks below bind
        // and compare.
        header.addBindValue(visitTime(i).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        if (!header.exec()) fail(header.lastError().text());
        for (QSqlQuery* q : {&diagnosis, &charge}) {
            for (const QVariant& v : key) q->addBindValue(v);
            if (!q->exec()) fail(q->lastError().text());
        }
    }
    // Stores the visit count in the Outpatient row of GenerateTransaction. bareSave reads this row
    // and raises it by one for each new number.
    run(db, QStringLiteral("INSERT INTO GenerateTransaction VALUES ('Outpatient', ?, ?, ?)"),
        {kSub, kSub, visits});
    db.commit();
    db.close();
    QSqlDatabase::removeDatabase(kSetup);
}

// Mean milliseconds per repeat, and step receives the repeat index. Example: 5 repeats taking
// 50,000,000 ns in all give 10 ms.
double timeIt(int repeats, const std::function<void(int)>& step) {
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < repeats; ++i) step(i);
    return double(timer.nsecsElapsed()) / 1e6 / repeats;
}

void print(const char* what, double ours, double bare) {
    // The ratio is window time over bare time, so 12 ms against 3 ms prints 4.00x. A bare time of
    // 0 prints 0 instead of dividing.
    std::printf("%-34s %10.2f ms %10.2f ms %7.2fx\n", what, ours, bare, bare > 0 ? ours / bare : 0);
}

// The statements a step runs on a connection, with their bound values, as SQLite
// traces them.
class StatementTrace {
public:
    // Takes the raw sqlite3 handle from the Qt SQLite driver and registers traced for statement
    // events, with this object as context. The object must therefore stay at one address until it
    // is destroyed.
    explicit StatementTrace(const QSqlDatabase& db)
        : db_(*static_cast<sqlite3* const*>(db.driver()->handle().data())) {
        sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, &StatementTrace::traced, this);
    }
    // A zero mask stops tracing. SQLite keeps one trace callback per connection, so two traces on
    // the same connection cannot overlap.
    ~StatementTrace() { sqlite3_trace_v2(db_, 0, nullptr, nullptr); }
    const QStringList& statements() const { return statements_; }

private:
    static int traced(unsigned, void* self, void* statement, void* text) {
        // Statements of triggers come as comments: the outer statement holds them.
        if (std::strncmp(static_cast<const char*>(text), "--", 2) == 0) return 0;
        // sqlite3_expanded_sql writes the bound values into the text, so each statement can run
        // again without bindings. Its buffer must be freed with sqlite3_free.
        char* expanded = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
        static_cast<StatementTrace*>(self)->statements_.append(QString::fromUtf8(expanded));
        sqlite3_free(expanded);
        return 0;
    }
    sqlite3* db_;
    QStringList statements_;
};

// Traced statement texts, kept apart by connection.
struct TracedStatements {
    QStringList system;
    QStringList year;
};

// Runs step once, tracing what it runs on the system and the year connections.
TracedStatements traceStatements(const std::function<void()>& step) {
    // Both traces exist before step runs. They stop only when this function returns, after their
    // lists have been copied into the result.
    const StatementTrace system(QSqlDatabase::database(kSystemConnection));
    const StatementTrace year(QSqlDatabase::database(kDataConnection));
    step();
    return {system.statements(), year.statements()};
}

// Runs the traced statements bare: each executed and read to its end.
void runBare(const TracedStatements& traced) {
    // All system statements run before all year statements, so the order across the two
    // connections is not the traced order. A failing statement is passed over and the rest still
    // run.
    for (const auto& [connection, statements] :
         {std::pair{kSystemConnection, &traced.system}, std::pair{kDataConnection, &traced.year}}) {
        const QSqlDatabase db = QSqlDatabase::database(connection);
        for (const QString& sql : *statements) {
            QSqlQuery q(db);
            // Forward-only, so rows are stepped through without Qt keeping the ones already read.
            q.setForwardOnly(true);
            q.exec(sql);
            while (q.next()) {
            }
        }
    }
}

// Showing again a window already built: hidden, shown and painted.
template <typename Window>
double timeShowingAgain() {
    // The window is built and painted once before timing. Each of the 20 repeats then counts only
    // hiding it and waiting for the next paint.
    Window w;
    vxbench::WaitForPaint(&w);
    return timeIt(20, [&](int) {
        w.hide();
        vxbench::WaitForPaint(&w);
    });
}

// Opening a window: shown and painted, then closed.
template <typename Window>
void openWindow(int) {
    // Built, painted and deleted on each call, so every repeat pays the full construction. The int
    // parameter only fits the step type of timeIt.
    auto* w = new Window;
    vxbench::WaitForPaint(w);
    delete w;
}

// The first opening of a kind of window in the run, on a line of its own.
template <typename Window>
void timeFirstOpening(const char* what) {
    // A single repeat, so costs paid once per kind of window in the run land on this line.
    std::printf("%-34s %10.2f ms\n", what, timeIt(1, openWindow<Window>));
}

// Opening a window beside the statements it runs, run bare, and beside
// showing it again once built.
template <typename Window>
void timeOpening(const char* what, const QString& formKey) {
    // Set before any opening, so every opening here reads the same form key.
    state().LastFormKey = formKey;
    const auto open = openWindow<Window>;
    // One untimed opening, then one traced opening, so the trace and the five timed openings all
    // follow a warmed run.
    open(0);
    const TracedStatements traced = traceStatements([&] { open(0); });
    const double ours = timeIt(5, open);
    const double bare = timeIt(5, [&](int) { runBare(traced); });
    print(what, ours, bare);
    std::printf("(%lld statements traced)\n",
                static_cast<long long>(traced.system.size() + traced.year.size()));
    const double again = timeShowingAgain<Window>();
    // Example: showing again in 6 ms against opening in 20 ms prints 30%.
    std::printf("(showing the built window again: %.2f ms, %.0f%% of opening)\n", again,
                ours > 0 ? 100 * again / ours : 0);
}

// Card "9" plus i padded to 12 digits, which no generated visit and no bare save uses, with key
// number 0. Five of the kFeeRows charge rows are filled, and the totals agree with them: 5 * 10000
// = 50000, and 50000 + 5 * 100 = 50500.
VisitRecord benchVisit(int i) {
    VisitRecord r;
    r.key = {0, kMain, kSub, QStringLiteral("9%1").arg(i, 12, 10, QLatin1Char('0'))};
    r.numOfService = 1;
    r.hn = QStringLiteral("HN");
    r.sex = QStringLiteral("1");
    r.name = QStringLiteral("Bench");
    r.admitDate = QDateTime(QDate(2024, 6, 1), QTime(9, 0));
    r.diagnoses = {{QStringLiteral("J00"), {}, {}, QStringLiteral("D1"), {}},
                   {QStringLiteral("J00"), {}, {}, QStringLiteral("D1"), {}},
                   {QStringLiteral("J00"), {}, {}, QStringLiteral("D1"), {}}};
    r.procedures = {{QStringLiteral("99.99"), {}, QStringLiteral("D1"), {}, {}},
                    {QStringLiteral("66.39"), {}, QStringLiteral("D1"), {}, {}}};
    r.charges = QList<VisitCharge>(kFeeRows);
    for (int c = 0; c < 5; ++c) r.charges[c] = {10000, 100, 0};
    r.totalSocial = 50000;
    r.grandTotal = 50500;
    return r;
}

// The statements of one save, prepared and run bare in one transaction.
void bareSave(const QSqlDatabase& db, int i) {
    // Card "8" plus i, apart from the "9" cards of benchVisit and the "1" cards of the generated
    // visits.
    const QString cardNumber = QStringLiteral("8%1").arg(i, 12, 10, QLatin1Char('0'));
    // BEGIN IMMEDIATE takes the write lock at the start, so no other writer can interleave between
    // the counter read and its update.
    run(db, QStringLiteral("BEGIN IMMEDIATE"));
    // Looks for a header numbered 0 under this card before drawing a number.
    run(db,
        QStringLiteral("SELECT * FROM OutpatientHdr2 WHERE TransactionNumber = 0 AND "
                       "MainHospitalCode = ? AND SubHospitalCode = ? AND IDCardNumber = ?"),
        {kMain, kSub, cardNumber});
    QSqlQuery number(db);
    number.exec(
        QStringLiteral("SELECT TransactionNumber FROM GenerateTransaction WHERE TableName "
                       "= 'Outpatient'"));
    number.next();
    // The new number is the stored value plus one: with 100000 stored, the visit gets 100001.
    const int n = number.value(0).toInt() + 1;
    // finish releases the select before the update writes to the same table.
    number.finish();
    run(db,
        QStringLiteral("UPDATE GenerateTransaction SET TransactionNumber = ? WHERE TableName "
                       "= 'Outpatient'"),
        {n});
    const QVariantList key{n, kMain, kSub, cardNumber};
    // Each run call prepares its statement anew, so the bare time includes preparing every
    // statement of the save.
    run(db,
        QStringLiteral("INSERT INTO OutpatientHdr2 (TransactionNumber, MainHospitalCode, "
                       "SubHospitalCode, IDCardNumber, AdmitDate, Deleted) VALUES (?, ?, ?, "
                       "?, '2024-06-01 09:00:00', 0)"),
        key);
    for (int d = 0; d < 3; ++d)
        run(db,
            QStringLiteral(
                "INSERT INTO OutpatientDiagnosisDtl2 VALUES (?, ?, ?, ?, ?, 'J00', NULL, 'D1')"),
            key + QVariantList{d});
    for (int p = 0; p < 2; ++p)
        run(db,
            QStringLiteral("INSERT INTO OutpatientSurgeryDtl2 VALUES (?, ?, ?, ?, ?, '99.99', "
                           "'2024-06-01', 'D1')"),
            key + QVariantList{p});
    for (int c = 0; c < 5; ++c)
        run(db,
            QStringLiteral("INSERT INTO OutpatientChargesDtl2 VALUES (?, ?, ?, ?, ?, 100, 1, 0)"),
            key + QVariantList{QString::number(c + 1)});
    run(db, QStringLiteral("COMMIT"));
}

// The day of visitTime(i) without its time: i = 12345 gives 2024-01-01.
QDate admitDay(int i) {
    return QDate(2024, 1, 1).addDays(i / kCards * 3 % 360);
}

// Admissions as many as the visits: a header, a main diagnosis and the 17 charge
// rows each, the charge rows made set-based.
void fillAdmissions(const QString& yearPath, int admissions) {
    // Writes one admission per card(i), with the same people as the visits. Each gets a header for
    // a stay from admitDay(i) to three days later, with NumberOfDays 4, plus one main diagnosis
    // J00. After the loop, each also gets 17 charge rows.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kSetup);
    db.setDatabaseName(yearPath);
    if (!db.open()) fail(QStringLiteral("cannot open the year"));
    db.transaction();
    QSqlQuery header(db);
    header.prepare(QStringLiteral(
        "INSERT INTO InpatientHdr (TransactionNumber, MainHospitalCode, SubHospitalCode, "
        "IDCardNumber, HN, AN, Sex, Status, Name, AdmitDate, OutDate, NumberOfDays, "
        "TotalSocialPaid, GrandTotal, Deleted) VALUES (?, ?, ?, ?, 'HN', ?, '1', '0', 'Name', ?, "
        "?, 4, 1700, 1700, 0)"));
    QSqlQuery diagnosis(db);
    diagnosis.prepare(QStringLiteral(
        "INSERT INTO InpatientDiagnosisDtl (TransactionNumber, MainHospitalCode, "
        "SubHospitalCode, IDCardNumber, DiagnosisNumber, DiagnosisCode) VALUES (?, ?, ?, ?, 0, "
        "'J00')"));
    for (int i = 1; i <= admissions; ++i) {
        const QVariantList key{i, kMain, kSub, card(i)};
        for (const QVariant& v : key) header.addBindValue(v);
        header.addBindValue(QStringLiteral("AN%1").arg(i));
        header.addBindValue(admitDay(i).toString(Qt::ISODate));
        header.addBindValue(admitDay(i).addDays(3).toString(Qt::ISODate));
        if (!header.exec()) fail(header.lastError().text());
        for (const QVariant& v : key) diagnosis.addBindValue(v);
        if (!diagnosis.exec()) fail(diagnosis.lastError().text());
    }
    // The recursive CTE yields c = 1 to 17, and joining it with each InpatientHdr row writes 17
    // rows per admission in one statement. Example: 100000 admissions give 1,700,000 charge rows,
    // each worth 100, so 17 * 100 matches the headers' 1700 totals.
    run(db, QStringLiteral("WITH RECURSIVE Fee(c) AS (SELECT 1 UNION ALL SELECT c + 1 FROM Fee "
                           "WHERE c < 17) INSERT INTO InpatientChargesDtl (TransactionNumber, "
                           "MainHospitalCode, SubHospitalCode, IDCardNumber, "
                           "MedicalServiceFeeCode, SocialPaid, PatientPaid, InsurancePaid, "
                           "OthersPaid) SELECT Hdr.TransactionNumber, Hdr.MainHospitalCode, "
                           "Hdr.SubHospitalCode, Hdr.IDCardNumber, CAST(Fee.c AS TEXT), 100, 0, "
                           "0, 0 FROM InpatientHdr Hdr, Fee"));
    // Stores the admission count in the Inpatient row, which bareAdmissionSave reads and raises.
    run(db, QStringLiteral("INSERT INTO GenerateTransaction VALUES ('Inpatient', ?, ?, ?)"),
        {kSub, kSub, admissions});
    db.commit();
    db.close();
}

void makeAdmissions(const QString& yearPath, int admissions) {
    fillAdmissions(yearPath, admissions);
    // removeDatabase runs only after fillAdmissions has returned and its handle is gone.
    QSqlDatabase::removeDatabase(kSetup);
}

// Card "9" plus i, numbered 0. It has two diagnoses, two surgeries on 2024-06-02 and 2024-06-03,
// and each of the kFeeRows charges filled.
admissions::AdmissionRecord benchAdmission(int i) {
    admissions::AdmissionRecord r;
    r.key = {0, kMain, kSub, QStringLiteral("9%1").arg(i, 12, 10, QLatin1Char('0'))};
    r.hn = QStringLiteral("HN");
    r.an = QStringLiteral("AN");
    r.sex = QStringLiteral("1");
    r.name = QStringLiteral("Bench");
    r.admitDate = QDate(2024, 6, 1);
    r.outDate = QDate(2024, 6, 4);
    r.numberOfDays = 4;
    r.mainDiagnosis = QStringLiteral("J00");
    r.diagnoses = {{QStringLiteral("J00"), {}, QStringLiteral("2"), {}},
                   {QStringLiteral("J00"), {}, QStringLiteral("2"), {}}};
    r.surgeries = {{QStringLiteral("99.99"), {}, QDate(2024, 6, 2), QStringLiteral("D1"), {}},
                   {QStringLiteral("66.39"), {}, QDate(2024, 6, 3), QStringLiteral("D1"), {}}};
    for (int c = 0; c < admissions::kFeeRows; ++c) r.charges[c] = {10000, 100, 0, 0};
    r.roomDays = 4;
    r.totalSocial = 160000;
    r.grandTotal = 161700;
    return r;
}

// The statements of one admission's save, run bare in one transaction.
void bareAdmissionSave(const QSqlDatabase& db, int i) {
    // Same steps as bareSave, on the Inpatient tables and counter. It writes card "8" plus i,
    // three diagnoses, two surgeries, and one charge row for each fee code from "1" to kFeeRows.
    const QString cardNumber = QStringLiteral("8%1").arg(i, 12, 10, QLatin1Char('0'));
    run(db, QStringLiteral("BEGIN IMMEDIATE"));
    run(db,
        QStringLiteral("SELECT * FROM InpatientHdr WHERE TransactionNumber = 0 AND "
                       "MainHospitalCode = ? AND SubHospitalCode = ? AND IDCardNumber = ?"),
        {kMain, kSub, cardNumber});
    QSqlQuery number(db);
    number.exec(QStringLiteral(
        "SELECT TransactionNumber FROM GenerateTransaction WHERE TableName = 'Inpatient'"));
    number.next();
    const int n = number.value(0).toInt() + 1;
    number.finish();
    run(db,
        QStringLiteral("UPDATE GenerateTransaction SET TransactionNumber = ? WHERE TableName "
                       "= 'Inpatient'"),
        {n});
    const QVariantList key{n, kMain, kSub, cardNumber};
    run(db,
        QStringLiteral("INSERT INTO InpatientHdr (TransactionNumber, MainHospitalCode, "
                       "SubHospitalCode, IDCardNumber, AdmitDate, OutDate, Deleted) VALUES (?, "
                       "?, ?, ?, '2024-06-01', '2024-06-04', 0)"),
        key);
    for (int d = 0; d < 3; ++d)
        run(db,
            QStringLiteral("INSERT INTO InpatientDiagnosisDtl (TransactionNumber, "
                           "MainHospitalCode, SubHospitalCode, IDCardNumber, DiagnosisNumber, "
                           "DiagnosisCode) VALUES (?, ?, ?, ?, ?, 'J00')"),
            key + QVariantList{d});
    for (int p = 0; p < 2; ++p)
        run(db,
            QStringLiteral("INSERT INTO InpatientSurgeryDtl VALUES (?, ?, ?, ?, ?, '99.99', "
                           "'2024-06-02', 'D1')"),
            key + QVariantList{p});
    for (int c = 0; c < admissions::kFeeRows; ++c)
        run(db,
            QStringLiteral("INSERT INTO InpatientChargesDtl (TransactionNumber, "
                           "MainHospitalCode, SubHospitalCode, IDCardNumber, "
                           "MedicalServiceFeeCode, SocialPaid, PatientPaid, InsurancePaid, "
                           "OthersPaid) VALUES (?, ?, ?, ?, ?, 100, 1, 0, 0)"),
            key + QVariantList{QString::number(c + 1)});
    run(db, QStringLiteral("COMMIT"));
}

// Fetches the first eight columns of each row, so values are read and not only rows stepped.
// Returns the number of rows.
int readAll(QSqlQuery& q) {
    int rows = 0;
    while (q.next()) {
        for (int c = 0; c < 8; ++c) q.value(c);
        ++rows;
    }
    return rows;
}

}  // namespace

int main(int argc, char** argv) {
    // The platform is chosen before QApplication exists, because Qt picks it when the application
    // is built.
    vxbench::ChooseWindowPlatform();
    QApplication app(argc, argv);
    vxbench::PrintWindowPlatform();
    // A non-number argument reads as 0 visits. With no argument the count is 100000.
    const int visits = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    QTemporaryDir dir;
    InitMessages();
    InitGlobals(kEditionNetwork, dir.path());
    schema::InstallSchemaColumnFacts();
    state().CurrentUser = QStringLiteral("BENCH");
    state().CurrentServiceYear = QStringLiteral("2567");
    state().ServiceYearNumber = 2024;
    state().ThisSubHospitalCode = kSub;
    const QString yearPath = dir.filePath(QStringLiteral("ZRN_Data.mdb"));
    QElapsedTimer fill;
    fill.start();
    // Admissions go into the same year file after the visits, one per visit. The printed time
    // covers both.
    makeYear(dir.filePath(QStringLiteral("ZRN_System.MDB")), yearPath, visits);
    makeAdmissions(yearPath, visits);
    std::printf("%d visits and %d admissions generated in %.1f s\n", visits, visits,
                fill.nsecsElapsed() / 1e9);
    OpenSqliteConnection(kSystemConnection, dir.filePath(QStringLiteral("ZRN_System.MDB")));
    const QSqlDatabase db = OpenSqliteConnection(kDataConnection, yearPath);
    QMainWindow main;
    // The windows below open over this main window.
    vxbench::ShowMainWindow(main);
    std::printf("%-34s %13s %13s %8s\n", "step", "window", "bare", "ratio");

    try {
        state().LastFormKey = QStringLiteral("FormOutpatient2");
        timeFirstOpening<FrmOutpatient2>("open the window, first");
        // Five openings after the first, each building, painting and deleting a window.
        const double open = timeIt(5, openWindow<FrmOutpatient2>);
        // The bare side makes two reads by hand: this hospital's sub hospitals with their main
        // hospital's name, and the whole MedicalOutpatientServiceFee table.
        const double openBare = timeIt(5, [&](int) {
            QSqlQuery q(db);
            q.exec(
                QStringLiteral("SELECT Sh.MainHospitalCode, Mh.FullName, Sh.SubHospitalCode, "
                               "Sh.FullName, Sh.HospitalType FROM SubHospital Sh LEFT JOIN "
                               "MainHospital Mh ON Sh.MainHospitalCode = Mh.MainHospitalCode "
                               "WHERE Sh.ThisHospital = 1 AND Sh.HospitalType <> 'MAIN'"));
            while (q.next()) {
            }
            q.exec(QStringLiteral("SELECT * FROM MedicalOutpatientServiceFee"));
            while (q.next()) {
            }
        });
        print("open the window", open, openBare);
        timeOpening<FrmOutpatient2>("open the window, traced", QStringLiteral("FormOutpatient2"));

        const double save = timeIt(50, [](int i) {
            VisitRecord r = benchVisit(i);
            // Any outcome other than Saved ends the run. These 50 saves and the 50 bare saves add
            // 100 visits, numbered after the generated ones.
            if (SaveVisit(r) != SaveOutcome::Saved) fail(QStringLiteral("save failed"));
        });
        const double saveBare = timeIt(50, [&](int i) { bareSave(db, i); });
        print("save one visit", save, saveBare);

        // Visit 12345 is a generated one, card(12345) at 2024-01-01 07:00, so the checks below
        // probe a card that already has visits.
        const QDateTime at = visitTime(12345);
        const QString person = card(12345);
        const double within = timeIt(500, [&](int) { HasVisitWithin30Minutes(person, at, {}); });
        const double withinBare = timeIt(500, [&](int) {
            QSqlQuery q(db);
            q.prepare(
                QStringLiteral("SELECT 1 FROM OutpatientHdr2 WHERE IDCardNumber = ? AND "
                               "AdmitDate >= ? AND AdmitDate <= ? AND Deleted = 0"));
            q.addBindValue(person);
            // Bounds lie 1800 s either side, so at 07:00 they are 06:30:00 and 07:30:00 as text.
            q.addBindValue(at.addSecs(-1800).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            q.addBindValue(at.addSecs(1800).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            q.exec();
            q.next();
        });
        print("30-minute check", within, withinBare);

        const double duplicate =
            timeIt(500, [&](int) { FindDuplicate(VisitMode::Visit, person, kSub, at, {}); });
        const double duplicateBare = timeIt(500, [&](int) {
            QSqlQuery q(db);
            // SubHospitalCode || '' turns the column into an expression, so SQLite uses no index
            // on it for this term.
            q.prepare(
                QStringLiteral("SELECT TransactionNumber FROM OutpatientHdr2 WHERE "
                               "IDCardNumber = ? AND SubHospitalCode || '' = ? AND AdmitDate = ? "
                               "AND Deleted = 0 AND (Status IS NULL OR Status <> '2')"));
            q.addBindValue(person);
            q.addBindValue(kSub);
            q.addBindValue(at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            q.exec();
            q.next();
        });
        print("duplicate check", duplicate, duplicateBare);

        const double numbering = timeIt(
            500, [&](int) { ComputeNumOfService(VisitMode::Visit, person, kSub, at.date(), {}); });
        const double numberingBare = timeIt(500, [&](int) {
            QSqlQuery q(db);
            q.prepare(
                QStringLiteral("SELECT COUNT(*) FROM OutpatientHdr2 WHERE IDCardNumber = ? "
                               "AND Deleted = 0 AND SubHospitalCode || '' = ? AND AdmitDate >= ? "
                               "AND AdmitDate < ?"));
            q.addBindValue(person);
            q.addBindValue(kSub);
            // Counts the card's visits at this sub hospital from the start of the day up to the
            // start of the next: 2024-01-01 up to 2024-01-02.
            q.addBindValue(at.date().toString(Qt::ISODate));
            q.addBindValue(at.date().addDays(1).toString(Qt::ISODate));
            q.exec();
            q.next();
        });
        print("visit number", numbering, numberingBare);

        // Number 12345 with card(12345) is the key makeYear wrote for visit 12345.
        const VisitKey key{12345, kMain, kSub, person};
        const double load = timeIt(200, [&](int) {
            VisitRecord r;
            LoadVisit(key, VisitMode::Visit, r);
        });
        const double loadBare = timeIt(200, [&](int) {
            // The bare load reads each of the four tables by the full key and steps through every
            // row.
            for (const char* table : {"OutpatientHdr2", "OutpatientDiagnosisDtl2",
                                      "OutpatientSurgeryDtl2", "OutpatientChargesDtl2"}) {
                QSqlQuery q(db);
                q.prepare(QStringLiteral("SELECT * FROM ") + QLatin1String(table) +
                          QStringLiteral(" WHERE TransactionNumber = ? AND MainHospitalCode = ? "
                                         "AND SubHospitalCode = ? AND IDCardNumber = ?"));
                for (const QVariant& v : QVariantList{key.number, kMain, kSub, person})
                    q.addBindValue(v);
                q.exec();
                while (q.next()) {
                }
            }
        });
        print("load a visit", load, loadBare);

        // The list: the pick list over every visit of the mode, closed at once.
        Prompt::setHandler([](const PromptRequest& request) {
            PromptAnswer answer;
            if (request.dialog) request.dialog->reject();
            return answer;
        });
        int listed = 0;
        const auto showList = [&](int) {
            QVariantList row;
            ShowPickList(false, VisitListSql(VisitMode::Visit), {}, row, {}, true, 8, 0, 0,
                         QStringLiteral("FormTemp"), QString());
        };
        // The list opens on its first page: bare, the same page.
        const auto readFirstPage = [&](int) {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            // LIMIT bounds the bare read to the list's first page.
            q.exec(VisitListSql(VisitMode::Visit) + QStringLiteral(" LIMIT 1001"));
            readAll(q);
        };
        // Each once untimed: the first list of the run also sets up what every
        // dialog shares, and would otherwise read the pages the bare read finds
        // cached.
        showList(0);
        readFirstPage(0);
        const double list = timeIt(5, showList);
        // The handler is emptied before the bare reads, which show no dialog.
        Prompt::setHandler({});
        const double listBare = timeIt(5, readFirstPage);
        // Reads every listed visit with no limit. listed keeps the count from the last repeat.
        const double allBare = timeIt(3, [&](int) {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            q.exec(VisitListSql(VisitMode::Visit));
            listed = readAll(q);
        });
        print("list the mode's visits", list, listBare);
        std::printf("(every one of the %d listed visits read bare: %.2f ms)\n", listed, allBare);

        // The inpatient window gets its own form key before its openings.
        state().LastFormKey = QStringLiteral("FormInpatient");
        timeFirstOpening<FrmInpatient>("open the inpatient window, first");
        timeOpening<FrmInpatient>("open the inpatient window", QStringLiteral("FormInpatient"));

        const double admissionSave = timeIt(50, [](int i) {
            admissions::AdmissionRecord r = benchAdmission(i);
            if (admissions::SaveAdmission(r) != admissions::SaveOutcome::Saved)
                fail(QStringLiteral("admission save failed"));
        });
        // Window saves and bare saves both draw numbers from the Inpatient counter, after the
        // generated admissions.
        const double admissionSaveBare = timeIt(50, [&](int i) { bareAdmissionSave(db, i); });
        print("save one admission", admissionSave, admissionSaveBare);

        // Card, admit day and out day of generated admission 12345 (2024-01-01 to 2024-01-04),
        // with its HN and AN, so the probe meets an existing stay.
        const admissions::DuplicateProbe stay{
            person, admitDay(12345),      admitDay(12345).addDays(3),
            kSub,   QStringLiteral("HN"), QStringLiteral("AN12345"),
            {}};
        const double stayCheck =
            timeIt(500, [&](int) { admissions::FindDuplicateAdmission(stay); });
        const double stayCheckBare = timeIt(500, [&](int) {
            QSqlQuery q(db);
            q.prepare(
                QStringLiteral("SELECT TransactionNumber FROM InpatientHdr WHERE "
                               "IDCardNumber = ? AND AdmitDate = ? AND OutDate = ? AND "
                               "Deleted = 0"));
            q.addBindValue(person);
            q.addBindValue(stay.admitDate.toString(Qt::ISODate));
            q.addBindValue(stay.outDate.toString(Qt::ISODate));
            q.exec();
            q.next();
        });
        print("duplicate-stay check", stayCheck, stayCheckBare);

        // Number 12345 with card(12345) is the key fillAdmissions wrote for admission 12345.
        const admissions::AdmissionKey admission{12345, kMain, kSub, person};
        const double admissionLoad = timeIt(200, [&](int) {
            admissions::AdmissionRecord r;
            admissions::LoadAdmission(admission, r);
        });
        const double admissionLoadBare = timeIt(200, [&](int) {
            for (const char* table : {"InpatientHdr", "InpatientDiagnosisDtl",
                                      "InpatientSurgeryDtl", "InpatientChargesDtl"}) {
                QSqlQuery q(db);
                q.prepare(QStringLiteral("SELECT * FROM ") + QLatin1String(table) +
                          QStringLiteral(" WHERE TransactionNumber = ? AND MainHospitalCode = ? "
                                         "AND SubHospitalCode = ? AND IDCardNumber = ?"));
                for (const QVariant& v : QVariantList{admission.number, kMain, kSub, person})
                    q.addBindValue(v);
                q.exec();
                while (q.next()) {
                }
            }
        });
        print("load an admission", admissionLoad, admissionLoadBare);
    } catch (const DataError& error) {
        // A DataError from any step ends the run with its message and description.
        fail(error.messageText() + QStringLiteral(" ") + error.description());
    }
    CloseConnection(kDataConnection);
    CloseConnection(kSystemConnection);
    return 0;
}
