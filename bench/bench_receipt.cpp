// Receiving a main hospital's central file into the agency's server year, beside
// COPY of the same rows into the same tables in the same run.
//
// Needs a PostgreSQL server: VEXMIR_PG_HOST, _PORT, _USER, _PASSWORD and
// _DATABASE name one (scripts/pg-test-server.sh). Argument: the number of
// inpatient stays (default 100000); each has one diagnosis and two charge rows,
// and a chronic service with one diagnosis goes with every second stay. The
// server is checkpointed before each timed step. The central tables are
// analysed while empty before the first receipt; two more steps receive with
// statistics that say the central tables are empty while they hold a month (as
// the server's own analyse records them while a receipt's rows are not yet
// committed): the month found again, and a month of new stays beside it. Last,
// with the same stale statistics over two months, the first month again with
// every chronic service under the number of another held one (a main hospital's
// merge numbered them again): the receipt looks each moved service up once,
// never once for each held row.

#include "core/data/connections.h"
#include "core/data/dataerror.h"
#include "core/state/sharedstate.h"
#include "exchange/receipt/centralreceipt.h"
#include "exchange/receipt/pgcopy.h"
#include "exchange/receipt/receivedtables.h"
#include "exchange/transfer/transferfile.h"
#include "yeardata/schema/schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <sys/resource.h>

#include <cstdio>

using namespace vx;

namespace {

const QString kSchema = QStringLiteral("bench_receipt");

void fail(const QString& what) {
    std::fprintf(stderr, "%s\n", qPrintable(what));
    std::exit(1);
}

void exec(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql)) fail(sql + QStringLiteral(": ") + q.lastError().text());
}

// Writes out what the steps before left for the server to flush, so that no
// timed step pays for another's writes. A server that refuses (no right to
// checkpoint) is timed as it is.
void settle(const QSqlDatabase& central) {
    QSqlQuery(central).exec(QStringLiteral("CHECKPOINT"));
}

long maxRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A central file of stays stays numbered from first on, made with the transfer
// template's schema.
qint64 makeFile(const QString& path, int stays, int first = 1) {
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("make"));
        db.setDatabaseName(path);
        if (!db.open()) fail(db.lastError().text());
        QString error;
        if (!schema::createTransferSchemaSqlite(db, &error)) fail(error);
        TransferDescription d{QStringLiteral("01/05/2548"), QStringLiteral("M1"),
                              QStringLiteral("Main"),       QStringLiteral("M1"),
                              QStringLiteral("Main"),       QStringLiteral("MAIN"),
                              QStringLiteral("ALL")};
        WriteTransferDescription(db, d);
        const QString n = QStringLiteral(
                              "WITH RECURSIVE n(i) AS (SELECT %1 UNION ALL SELECT i + 1 FROM n "
                              "WHERE i < %2) ")
                              .arg(first)
                              .arg(first + stays - 1);
        exec(db, QStringLiteral("BEGIN"));
        exec(
            db,
            n + QStringLiteral(
                    "INSERT INTO InpatientHdr (TransactionNumber, MainHospitalCode, "
                    "SubHospitalCode, HospitalType, IDCardNumber, HN, Sex, Name, AN, "
                    "AdmitDate, OutDate, NumberOfDays, GrandTotal, TotalSocialPaid, Deleted) "
                    "SELECT i, 'M1', 'N' || (i % 20), CASE WHEN i % 7 = 0 THEN 'SUPRA' "
                    "ELSE 'SUB' END, substr('000000000000' || i, -13), 'HN' || i, '1', 'ชื่อ ' || i, "
                    "'AN' || i, '2005-04-01', date('2005-01-01', '+' || (i % 120) || ' "
                    "days'), 3, 1234.5, 1000.25, 0 FROM n"));
        exec(db, n + QStringLiteral(
                         "INSERT INTO InpatientDiagnosisDtl (TransactionNumber, MainHospitalCode, "
                         "SubHospitalCode, IDCardNumber, DiagnosisNumber, DiagnosisCode, "
                         "DiagnosisTypeCode) SELECT i, 'M1', 'N' || (i % 20), "
                         "substr('000000000000' || i, -13), "
                         "0, 'A09', '1' FROM n"));
        for (int fee = 1; fee <= 2; ++fee)
            exec(db, n + QStringLiteral(
                             "INSERT INTO InpatientChargesDtl (TransactionNumber, "
                             "MainHospitalCode, SubHospitalCode, IDCardNumber, "
                             "MedicalServiceFeeCode, SocialPaid, PatientPaid) SELECT i, 'M1', "
                             "'N' || (i % 20), substr('000000000000' || i, -13), '%1', 500.125, 0 "
                             "FROM n")
                             .arg(fee));
        exec(db, n + QStringLiteral(
                         "INSERT INTO ChronicPayment (TransactionNumber, MainHospitalCode, "
                         "SubHospitalCode, HospitalType, IDCardNumber, ServiceDate, TotalFee, "
                         "Deleted) SELECT i, 'M1', 'N' || (i % 20), 'SUB', substr('000000000000' "
                         "|| i, -13), "
                         "'2005-05-03', 50, 0 FROM n WHERE i % 2 = 0"));
        exec(db, n + QStringLiteral(
                         "INSERT INTO ChronicDetail (TransactionNumber, MainHospitalCode, "
                         "SubHospitalCode, IDCardNumber, DiagnosisNumber, DiagnosisCode) SELECT "
                         "i, 'M1', 'N' || (i % 20), substr('000000000000' || i, -13), 1, 'E11' "
                         "FROM n WHERE "
                         "i % 2 = 0"));
        exec(db, QStringLiteral("COMMIT"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("make"));
    return qint64(stays) * 4 + stays / 2 * 2;
}

// The file at path with each chronic service under the number two below its
// own: every number but the last two carries the service held under another.
void renumberServices(const QString& path) {
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("renumber"));
        db.setDatabaseName(path);
        if (!db.open()) fail(db.lastError().text());
        for (const char* table : {"ChronicPayment", "ChronicDetail"})
            exec(db, QStringLiteral("UPDATE %1 SET IDCardNumber = substr('000000000000' || "
                                    "(TransactionNumber + 2), -13)")
                         .arg(QLatin1String(table)));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("renumber"));
}

// The central tables and the rows the agency keeps of every receipt: a month
// received after this is new to the agency.
void emptyCentral(const QSqlDatabase& central) {
    for (const ReceivedTable& t : ReceivedTables())
        exec(central, QStringLiteral("TRUNCATE ") + t.name);
    QSqlQuery(central).exec(QStringLiteral("TRUNCATE ChronicPaymentReceipts"));
}

void analyseCentral(const QSqlDatabase& central) {
    for (const ReceivedTable& t : ReceivedTables())
        exec(central, QStringLiteral("ANALYZE ") + t.name);
}

// The statistics of the central tables say they are empty while they hold
// their rows: analysed inside a transaction that emptied them, which is then
// rolled back. The server records the table's size without its rows, as its
// own analyse does while a receipt's rows are not yet committed.
void analyseAsEmpty(const QSqlDatabase& central) {
    exec(central, QStringLiteral("BEGIN"));
    for (const ReceivedTable& t : ReceivedTables())
        exec(central, QStringLiteral("DELETE FROM ") + t.name);
    analyseCentral(central);
    exec(central, QStringLiteral("ROLLBACK"));
}

// The rows the statistics give the central detail tables.
long long recordedRows(const QSqlDatabase& central) {
    QSqlQuery q(central);
    if (!q.exec(QStringLiteral("SELECT COALESCE(SUM(GREATEST(reltuples, 0)), 0)::bigint FROM "
                               "pg_class WHERE relname IN ('inpatientdiagnosisdtl', "
                               "'inpatientchargesdtl', 'chronicdetail') AND relnamespace = "
                               "'%1'::regnamespace")
                    .arg(kSchema)) ||
        !q.next())
        fail(q.lastError().text());
    return q.value(0).toLongLong();
}

// COPY of the file's rows straight into the central tables: the engine's rate.
void copyStraight(const QSqlDatabase& central, const QString& path) {
    sqlite3* file = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &file, SQLITE_OPEN_READONLY,
                        nullptr) != SQLITE_OK)
        fail(QStringLiteral("cannot open ") + path);
    exec(central, QStringLiteral("BEGIN"));
    for (const ReceivedTable& t : ReceivedTables()) {
        const QStringList columns = TemplateColumns(t.name);
        sqlite3_stmt* st = nullptr;
        const QByteArray sql = (QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) +
                                QStringLiteral(" FROM ") + t.name)
                                   .toUtf8();
        sqlite3_prepare_v2(file, sql.constData(), -1, &st, nullptr);
        PgCopy copy(central, QStringLiteral("COPY %1 (%2) FROM STDIN")
                                 .arg(t.name, columns.join(QStringLiteral(", "))));
        const int count = int(columns.size());
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int i = 0; i < count; ++i) {
                if (sqlite3_column_type(st, i) == SQLITE_NULL) {
                    copy.null();
                    continue;
                }
                copy.text(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                          sqlite3_column_bytes(st, i));
            }
            copy.endRow();
        }
        sqlite3_finalize(st);
        copy.finish();
    }
    exec(central, QStringLiteral("COMMIT"));
    sqlite3_close(file);
}

double receive(const QSqlDatabase& central, const QString& path, bool late) {
    SqliteOpenOptions readOnly;
    readOnly.readOnly = true;
    QElapsedTimer timer;
    timer.start();
    ReceiptOptions options;
    options.receiveDate = QDate(2005, 5, 15);
    options.late = late;
    ReceiveCentralFile(central, OpenSqliteConnection(QStringLiteral("received"), path, readOnly),
                       options);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    CloseConnection(QStringLiteral("received"));
    return seconds;
}

void report(const QSqlDatabase& central, const QTemporaryDir& dir, int stays) {
    const QString small = dir.filePath(QStringLiteral("small.mdb"));
    const QString large = dir.filePath(QStringLiteral("large.mdb"));
    const QString later = dir.filePath(QStringLiteral("later.mdb"));
    makeFile(small, stays / 10);
    const qint64 rows = makeFile(large, stays);
    makeFile(later, stays, stays + 1);
    const QString renumbered = dir.filePath(QStringLiteral("renumbered.mdb"));
    makeFile(renumbered, stays);
    renumberServices(renumbered);

    receive(central, small, true);
    const long rssSmall = maxRssKb();
    emptyCentral(central);
    analyseCentral(central);

    settle(central);
    const double first = receive(central, large, true);
    const long rssLarge = maxRssKb();
    settle(central);
    const double again = receive(central, large, true);

    analyseAsEmpty(central);
    const long long staleRows = recordedRows(central);
    settle(central);
    const double staleAgain = receive(central, large, true);
    analyseAsEmpty(central);
    settle(central);
    const double staleNew = receive(central, later, true);
    emptyCentral(central);

    settle(central);
    QElapsedTimer timer;
    timer.start();
    copyStraight(central, large);
    const double copy = double(timer.nsecsElapsed()) / 1e9;

    emptyCentral(central);
    receive(central, large, false);
    receive(central, later, false);
    analyseAsEmpty(central);
    settle(central);
    const double staleRenumbered = receive(central, renumbered, true);

    std::printf("central file: %d stays, %lld rows in the received tables\n", stays,
                static_cast<long long>(rows));
    std::printf("receipt, all new:        %8.2f s  %10.0f rows/s\n", first, rows / first);
    std::printf("receipt, all found again:%8.2f s  %10.0f rows/s\n", again, rows / again);
    std::printf("statistics stale: %lld detail rows recorded while the month is held\n", staleRows);
    std::printf("receipt, found again, stale:  %8.2f s  %10.0f rows/s\n", staleAgain,
                rows / staleAgain);
    std::printf("receipt, new beside, stale:   %8.2f s  %10.0f rows/s\n", staleNew,
                rows / staleNew);
    std::printf("COPY straight in:        %8.2f s  %10.0f rows/s\n", copy, rows / copy);
    std::printf("receipt / COPY:          %8.2fx (new)  %.2fx (found again)\n", copy / first,
                copy / again);
    std::printf("stale statistics, receipt / COPY: %.2fx (new)  %.2fx (found again)\n",
                copy / staleNew, copy / staleAgain);
    std::printf("receipt, services renumbered, stale: %8.2f s  %10.0f rows/s\n", staleRenumbered,
                rows / staleRenumbered);
    std::printf("services renumbered, stale statistics, receipt / COPY: %.2fx\n",
                copy / staleRenumbered);
    std::printf("peak memory: %ld KB after %d stays, %ld KB after %d stays\n", rssSmall, stays / 10,
                rssLarge, stays);

    emptyCentral(central);
    exec(central, QStringLiteral("SET client_min_messages TO WARNING"));
    exec(central, QStringLiteral("DROP SCHEMA ") + kSchema + QStringLiteral(" CASCADE"));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int stays = argc > 1 ? std::atoi(argv[1]) : 100000;
    if (qEnvironmentVariableIsEmpty("VEXMIR_PG_PORT"))
        fail(QStringLiteral("No PostgreSQL server: start scripts/pg-test-server.sh first."));
    QTemporaryDir dir;
    InitGlobals(kEditionAgency, dir.path());
    PgTarget server;
    server.host = qEnvironmentVariable("VEXMIR_PG_HOST", QStringLiteral("127.0.0.1"));
    server.port = qEnvironmentVariableIntValue("VEXMIR_PG_PORT");
    server.user = qEnvironmentVariable("VEXMIR_PG_USER");
    server.password = qEnvironmentVariable("VEXMIR_PG_PASSWORD");
    server.database = qEnvironmentVariable("VEXMIR_PG_DATABASE");
    try {
        {
            QSqlDatabase admin = OpenPgConnection(QStringLiteral("admin"), server);
            exec(admin, QStringLiteral("SET client_min_messages TO WARNING"));
            exec(admin,
                 QStringLiteral("DROP SCHEMA IF EXISTS ") + kSchema + QStringLiteral(" CASCADE"));
            QString error;
            if (!schema::createYearSchemaPg(admin, kSchema, &error)) fail(error);
        }
        CloseConnection(QStringLiteral("admin"));
        server.schema = kSchema;
        report(OpenPgConnection(kDataConnection, server), dir, stays);
        CloseConnection(kDataConnection);
    } catch (const DataError& error) {
        fail(error.description());
    } catch (const ReceiptRefused& refused) {
        fail(refused.english());
    } catch (const std::exception& error) {
        fail(QString::fromUtf8(error.what()));
    }
    return 0;
}
