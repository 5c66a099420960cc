// Prints how fast records are written through the data-access helpers, side by
// side with the same rows written by plain prepared INSERTs on the same engine in
// the same run, and the ratio of the two:
//   - saves as the record windows make them: a header, its detail rows and a
//     number from NextTransactionNumber, one transaction each;
//   - a month of per-visit records copied from a month file in one transaction;
//   - RecordExists lookups.
// The SQLite year file always runs; the agency's PostgreSQL server runs when
// VEXMIR_PG_HOST, _PORT, _USER, _PASSWORD and _DATABASE name one.
// Usage: bench_dataaccess [saves] [visits of the month]

#include "core/data/connections.h"
#include "core/data/dataaccess.h"
#include "core/data/recordlocks.h"
#include "core/data/sqldialect.h"
#include "core/data/sqlexec.h"
#include "core/state/sharedstate.h"
#include "yeardata/schema/schema.h"
#include "yeardata/schema/schemacolumnfacts.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>

using namespace vx;

namespace {

// Serves as both the main and the sub hospital code in every key written here, so records of one
// run differ only by transaction number and card number.
const QString kCode = QStringLiteral("111111111");
const QString kMonthConnection = QStringLiteral("BenchMonth");
// Both engines use this name for the short-lived connection that builds or drops a year, and each
// opens and closes it within one call.
const QString kAdminConnection = QStringLiteral("BenchAdmin");
constexpr int kDiagnoses = 3;
constexpr int kCharges = 4;
// One save writes 1 header + 3 diagnoses + 4 charges = 8 rows, so the default 300 saves report
// 2400 rows.
constexpr int kRowsPerRecord = 1 + kDiagnoses + kCharges;

// Both copy functions walk these tables in this order, header first. Each table is filtered by its
// header rows in the month file, through monthCondition.
const QStringList kCopiedTables{QStringLiteral("OutpatientHdr2"),
                                QStringLiteral("OutpatientDiagnosisDtl2"),
                                QStringLiteral("OutpatientChargesDtl2")};

// Every error in the bench ends the process here with status 1, so a run that fails part-way
// prints no further figures.
void fail(const QString& what) {
    std::fprintf(stderr, "bench_dataaccess: %s\n", qPrintable(what));
    std::exit(1);
}

QSqlQuery prepared(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(db);
    // A statement that cannot be prepared ends the run, with its SQL and the driver's error text.
    if (!query.prepare(sql)) fail(sql + QStringLiteral(": ") + query.lastError().text());
    return query;
}

void execOrFail(QSqlQuery& query) {
    if (!query.exec()) fail(query.lastQuery() + QStringLiteral(": ") + query.lastError().text());
}

void execOrFail(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(db);
    if (!query.exec(sql)) fail(sql + QStringLiteral(": ") + query.lastError().text());
}

// Positional INSERT with no column list, so the bound values must follow the table's own column
// order. For example, insertSql("T", 3) gives "INSERT INTO T VALUES (?, ?, ?)".
QString insertSql(const QString& table, int columns) {
    const QStringList marks(columns, QStringLiteral("?"));
    return QStringLiteral("INSERT INTO ") + table + QStringLiteral(" VALUES (") +
           marks.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// The four-part record key. Its placeholders take values in the order {number, main code, sub
// code, card}, which is how every key list in this file is built.
QString keyCondition() {
    return QStringLiteral(
        " WHERE TransactionNumber = ? AND MainHospitalCode = ? AND SubHospitalCode = ? AND "
        "IDCardNumber = ?");
}

// One visit with its rows, as both writers receive it.
struct Visit {
    QString idCard;
    QDateTime admitted;
    // 25 values in header column order. fillMonthFile's insert hard-codes 25 to match, and
    // writeRows pairs them with columnsOf by index.
    QVariantList header(int number) const {
        return {number,
                kCode,
                kCode,
                idCard,
                1,
                QStringLiteral("HN-") + idCard.right(6),
                QStringLiteral("MAIN"),
                QStringLiteral("1"),
                QStringLiteral("0"),
                QStringLiteral("นาย ทดสอบ O'Brien"),
                QDate(1980, 5, 17),
                QDate(2023, 1, 1),
                QDate(2025, 12, 31),
                admitted,
                250.5,
                0.0,
                12.25,
                262.75,
                0,
                0,
                0,
                QVariant(),
                QStringLiteral("SUPERVISOR"),
                admitted.date(),
                admitted.date()};
    }
    // Eight values, matching the 8-placeholder inserts. Positions 0, 1 and 2 give codes "J00",
    // "J01" and "J02".
    QVariantList diagnosis(int number, int position) const {
        return {number,     kCode,
                kCode,      idCard,
                position,   QStringLiteral("J0%1").arg(position),
                QVariant(), QStringLiteral("12345")};
    }
    // The fee code is the position plus one as text ("1" to "4"), and the amount is 100 plus the
    // position.
    QVariantList charge(int number, int position) const {
        return {number,           kCode, kCode, idCard, QString::number(position + 1),
                100.0 + position, 0.0,   1.25};
    }
};

// Cards are 1000000000000 + i, so they are distinct for each i. The day offset i % daysInMonth
// keeps every visit inside the month. For example, i = 40 in March 2024 gives day 40 % 31 = 9 and
// time 8 + 40 % 9 = 12, 40 % 60 = 40, so 10 March 12:40.
Visit visitOf(int i, const QDate& month) {
    return {QString::number(1000000000000LL + i),
            QDateTime(month.addDays(i % month.daysInMonth()), QTime(8 + i % 9, i % 60))};
}

// PostgreSQL takes the Agency column flavour and SQLite the Access one. The result is paired by
// index with a Visit list, so its order must match that list.
QStringList columnsOf(const QString& table, SqlEngine engine) {
    const schema::TableDef* def = schema::findTable(table);
    return def->columnNames(engine == SqlEngine::Postgres ? schema::Flavour::Agency
                                                          : schema::Flavour::Access);
}

// ---- saves ----

void writeRows(Recordset& recordset, const QStringList& columns, const QVariantList& values) {
    // The recordset must already stand on a row started by AddNewWithRetry or addNew. Fields are
    // set by name, then update() stores the row.
    for (int i = 0; i < values.size(); ++i) SetFieldValue(recordset, columns[i], values[i]);
    recordset.update();
}

// The save of a new per-visit record as the record windows make it.
void saveThroughHelpers(const Visit& visit, SqlEngine engine) {
    const QSqlDatabase db = DataConnection();
    BeginWriteTransaction(db);
    Recordset header;
    // The header is opened on transaction number 0 because the real number is drawn only after the
    // new row is started. The recordset serves as the place to add the new header.
    OpenRecordset(db, header, QStringLiteral("SELECT * FROM OutpatientHdr2") + keyCondition(),
                  {0, kCode, kCode, visit.idCard});
    AddNewWithRetry(header);
    // The number is drawn inside the open write transaction, so the counter change commits or
    // fails together with the rows that use it.
    const qint32 number = NextTransactionNumber(QStringLiteral("Outpatient"), kCode);
    writeRows(header, columnsOf(QStringLiteral("OutpatientHdr2"), engine), visit.header(number));
    const QVariantList key{number, kCode, kCode, visit.idCard};
    Recordset diagnoses;
    OpenRecordset(db, diagnoses,
                  QStringLiteral("SELECT * FROM OutpatientDiagnosisDtl2") + keyCondition(), key);
    // For a freshly drawn number this finds no rows. The window's save still clears old details
    // before writing, so the bench pays that cost too.
    DeleteAllRows(diagnoses);
    const QStringList diagnosisColumns =
        columnsOf(QStringLiteral("OutpatientDiagnosisDtl2"), engine);
    for (int d = 0; d < kDiagnoses; ++d) {
        diagnoses.addNew();
        writeRows(diagnoses, diagnosisColumns, visit.diagnosis(number, d));
    }
    Recordset charges;
    OpenRecordset(db, charges,
                  QStringLiteral("SELECT * FROM OutpatientChargesDtl2") + keyCondition(), key);
    DeleteAllRows(charges);
    const QStringList chargeColumns = columnsOf(QStringLiteral("OutpatientChargesDtl2"), engine);
    for (int c = 0; c < kCharges; ++c) {
        charges.addNew();
        writeRows(charges, chargeColumns, visit.charge(number, c));
    }
    CommitWriteTransaction(db);
}

// Plain-side values pass through the engine's dialect before binding. copyPlain alone binds source
// values unchanged.
QVariant plainValue(const QVariant& value, const SqlDialect& dialect) {
    return dialect.bindValue(value);
}

// The same rows by statements prepared once.
class PlainSaver {
public:
    // All eight statements are prepared once here and reused for every save. The saver is built
    // inside benchSaves' timed work, so this preparation counts toward the plain time once per
    // round. Detail inserts hard-code 8 columns, and the header takes its count from columnsOf.
    PlainSaver(const QSqlDatabase& db, SqlEngine engine)
        : db_(db),
          dialect_(engine),
          readNumber_(prepared(db, QStringLiteral("SELECT TransactionNumber FROM "
                                                  "GenerateTransaction WHERE TableName = ? AND "
                                                  "MainHospitalCode = ?") +
                                       dialect_.lockRowsSuffix())),
          newNumber_(prepared(db, QStringLiteral("INSERT INTO GenerateTransaction (TableName, "
                                                 "MainHospitalCode, SubHospitalCode, "
                                                 "TransactionNumber) VALUES (?, ?, ?, ?)"))),
          setNumber_(prepared(db, QStringLiteral("UPDATE GenerateTransaction SET "
                                                 "TransactionNumber = ? WHERE TableName = ? AND "
                                                 "MainHospitalCode = ?"))),
          header_(
              prepared(db, insertSql(QStringLiteral("OutpatientHdr2"),
                                     columnsOf(QStringLiteral("OutpatientHdr2"), engine).size()))),
          deleteDiagnoses_(
              prepared(db, QStringLiteral("DELETE FROM OutpatientDiagnosisDtl2") + keyCondition())),
          diagnosis_(prepared(db, insertSql(QStringLiteral("OutpatientDiagnosisDtl2"), 8))),
          deleteCharges_(
              prepared(db, QStringLiteral("DELETE FROM OutpatientChargesDtl2") + keyCondition())),
          charge_(prepared(db, insertSql(QStringLiteral("OutpatientChargesDtl2"), 8))) {}

    // Follows the same order as saveThroughHelpers: begin, number, header, clear and write
    // diagnoses, clear and write charges, commit.
    void save(const Visit& visit) {
        execOrFail(db_, dialect_.beginWriteTransaction());
        const int number = drawNumber();
        run(header_, visit.header(number));
        const QVariantList key{number, kCode, kCode, visit.idCard};
        run(deleteDiagnoses_, key);
        for (int d = 0; d < kDiagnoses; ++d) run(diagnosis_, visit.diagnosis(number, d));
        run(deleteCharges_, key);
        for (int c = 0; c < kCharges; ++c) run(charge_, visit.charge(number, c));
        execOrFail(db_, QStringLiteral("COMMIT"));
    }

private:
    // Reads the counter row for ("Outpatient", kCode). With no row, it inserts one holding 1 and
    // returns 1. Otherwise it returns the stored value plus one and writes that back: 41 stored
    // gives 42 returned and 42 stored. It relies on running inside save's transaction.
    int drawNumber() {
        run(readNumber_, {QStringLiteral("Outpatient"), kCode});
        if (!readNumber_.next()) {
            // finish() releases the read's result before the next statement runs on the
            // connection.
            readNumber_.finish();
            run(newNumber_, {QStringLiteral("Outpatient"), kCode, kCode, 1});
            return 1;
        }
        const int number = readNumber_.value(0).toInt() + 1;
        readNumber_.finish();
        run(setNumber_, {number, QStringLiteral("Outpatient"), kCode});
        return number;
    }

    // Binds positions from 0. Each list passed here has exactly as many values as its statement
    // has placeholders.
    void run(QSqlQuery& query, const QVariantList& values) {
        for (int i = 0; i < values.size(); ++i) query.bindValue(i, plainValue(values[i], dialect_));
        execOrFail(query);
    }

    QSqlDatabase db_;
    // dialect_ must stay declared before the queries. readNumber_ uses dialect_.lockRowsSuffix()
    // in the constructor, and members are initialised in declaration order.
    SqlDialect dialect_;
    QSqlQuery readNumber_, newNumber_, setNumber_, header_, deleteDiagnoses_, diagnosis_,
        deleteCharges_, charge_;
};

// ---- a month's copy ----

// A month file: the year schema with one month of per-visit records.
void fillMonthFile(const QString& path, int visits, const QDate& month) {
    {
        // The schema is made on a plain QSQLITE connection inside this block, so the handle is
        // gone before OpenSqliteConnection reopens the file under the same name.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kMonthConnection);
        db.setDatabaseName(path);
        if (!db.open()) fail(QStringLiteral("cannot create ") + path);
        QString error;
        if (!schema::createYearSchemaSqlite(db, &error)) fail(error);
        db.close();
    }
    OpenSqliteConnection(kMonthConnection, path);
    // false: take the connection just opened, without opening it again.
    const QSqlDatabase db = QSqlDatabase::database(kMonthConnection, false);
    const SqlDialect dialect(db);
    execOrFail(db, QStringLiteral("BEGIN"));
    QSqlQuery header = prepared(db, insertSql(QStringLiteral("OutpatientHdr2"), 25));
    QSqlQuery diagnosis = prepared(db, insertSql(QStringLiteral("OutpatientDiagnosisDtl2"), 8));
    QSqlQuery charge = prepared(db, insertSql(QStringLiteral("OutpatientChargesDtl2"), 8));
    const auto run = [&dialect](QSqlQuery& query, const QVariantList& values) {
        for (int i = 0; i < values.size(); ++i) query.bindValue(i, dialect.bindValue(values[i]));
        execOrFail(query);
    };
    // Visit i gets transaction number i + 1 and 8 rows. Because visitOf keeps every visit in the
    // month, monthCondition later matches all visits × 8 rows.
    for (int i = 0; i < visits; ++i) {
        const Visit visit = visitOf(i, month);
        run(header, visit.header(i + 1));
        for (int d = 0; d < kDiagnoses; ++d) run(diagnosis, visit.diagnosis(i + 1, d));
        for (int c = 0; c < kCharges; ++c) run(charge, visit.charge(i + 1, c));
    }
    execOrFail(db, QStringLiteral("COMMIT"));
}

QString monthCondition() {
    // A row T is kept only when the header sharing its four-part key was admitted in [start, next
    // month) and is not deleted. On the header table, H and T are the same table, so each header
    // tests itself.
    return QStringLiteral(
        " WHERE EXISTS (SELECT 1 FROM OutpatientHdr2 AS H WHERE H.TransactionNumber = "
        "T.TransactionNumber AND H.MainHospitalCode = T.MainHospitalCode AND "
        "H.SubHospitalCode = T.SubHospitalCode AND H.IDCardNumber = T.IDCardNumber AND "
        "H.AdmitDate >= ? AND H.AdmitDate < ? AND H.Deleted = 0)");
}

QVariantList monthBounds(const QDate& month) {
    // For March 2024 this gives "2024-03-01" and "2024-04-01", a half-open range covering exactly
    // that month.
    return {month.toString(Qt::ISODate), month.addMonths(1).toString(Qt::ISODate)};
}

// The copy as a receipt or an import makes it: every row through the helpers,
// written one by one or in batch mode.
int copyThroughHelpers(const QDate& month, bool batch) {
    const QSqlDatabase source = QSqlDatabase::database(kMonthConnection, false);
    const QSqlDatabase db = DataConnection();
    int rows = 0;
    BeginWriteTransaction(db);
    for (const QString& table : kCopiedTables) {
        Recordset from;
        OpenRecordset(
            source, from,
            QStringLiteral("SELECT T.* FROM ") + table + QStringLiteral(" AS T") + monthCondition(),
            monthBounds(month));
        Recordset to;
        // WHERE 1=2 returns no rows, giving an empty recordset with the target table's columns to
        // add into.
        OpenRecordset(db, to,
                      QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE 1=2"));
        // updateBatch runs after each table in both modes. Only the batch pass defers the writes
        // to it.
        to.setBatchMode(batch);
        for (; !from.eof(); from.moveNext()) {
            AddNewWithRetry(to);
            // Field by field by position: the tables list their columns alike.
            for (int i = 0; i < from.fieldCount(); ++i)
                SetFieldValue(to, i, GetFieldValue(from, i));
            to.update();
            ++rows;
        }
        to.updateBatch();
    }
    CommitWriteTransaction(db);
    // The count must equal copyPlain's, or bestOf ends the run.
    return rows;
}

int copyPlain(const QDate& month) {
    const QSqlDatabase source = QSqlDatabase::database(kMonthConnection, false);
    const QSqlDatabase db = DataConnection();
    const SqlDialect dialect(db);
    int rows = 0;
    execOrFail(db, dialect.beginWriteTransaction());
    for (const QString& table : kCopiedTables) {
        QSqlQuery from(source);
        from.setForwardOnly(true);
        from.prepare(QStringLiteral("SELECT T.* FROM ") + table + QStringLiteral(" AS T") +
                     monthCondition());
        for (const QVariant& bound : monthBounds(month)) from.addBindValue(bound);
        execOrFail(from);
        // The insert is sized from the source's column count, so it relies on the target table
        // having its columns in the same order.
        const int columns = from.record().count();
        QSqlQuery to = prepared(db, insertSql(table, columns));
        while (from.next()) {
            for (int i = 0; i < columns; ++i) to.bindValue(i, from.value(i));
            execOrFail(to);
            ++rows;
        }
    }
    execOrFail(db, QStringLiteral("COMMIT"));
    return rows;
}

// ---- the engines ----

struct Engine {
    QString name;
    SqlEngine kind;
    // Every call of open gives an empty year. Schema creation happens outside the timed work.
    std::function<void()> open;   // a fresh year as DataConnection
    std::function<void()> close;  // and gone again
};

Engine sqliteEngine(const QString& folder) {
    const QString path = folder + QStringLiteral("/ZRN_Data.mdb");
    return {QStringLiteral("SQLite"), SqlEngine::Sqlite,
            [path] {
                // The previous run's file is deleted first, so every open starts from an empty
                // file.
                QFile::remove(path);
                {
                    QSqlDatabase db =
                        QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kAdminConnection);
                    db.setDatabaseName(path);
                    QString error;
                    if (!db.open() || !schema::createYearSchemaSqlite(db, &error)) fail(error);
                    db.close();
                }
                // Removal waits until the block has destroyed the handle, since Qt removes a
                // connection only once no QSqlDatabase still refers to it.
                QSqlDatabase::removeDatabase(kAdminConnection);
                OpenSqliteConnection(kDataConnection, path);
            },
            [] { CloseConnection(kDataConnection); }};
}

std::optional<Engine> pgEngine() {
    // Only the host is tested. The other variables are read as they stand, and an unset port reads
    // as 0.
    if (qEnvironmentVariableIsEmpty("VEXMIR_PG_HOST")) return std::nullopt;
    PgTarget server;
    server.host = qEnvironmentVariable("VEXMIR_PG_HOST");
    server.port = qEnvironmentVariableIntValue("VEXMIR_PG_PORT");
    server.user = qEnvironmentVariable("VEXMIR_PG_USER");
    server.password = qEnvironmentVariable("VEXMIR_PG_PASSWORD");
    server.database = qEnvironmentVariable("VEXMIR_PG_DATABASE");
    const QString schemaName =
        QStringLiteral("bench") + QString::number(QRandomGenerator::global()->bounded(1000000));
    const auto admin = [server](const std::function<void(QSqlDatabase)>& work) {
        {
            const QSqlDatabase db = OpenPgConnection(kAdminConnection, server);
            // Quiets the notices that DROP SCHEMA IF EXISTS and CASCADE would otherwise print.
            execOrFail(db, QStringLiteral("SET client_min_messages = warning"));
            work(db);
        }
        CloseConnection(kAdminConnection);
    };
    return Engine{QStringLiteral("PostgreSQL"), SqlEngine::Postgres,
                  [=] {
                      admin([&](QSqlDatabase db) {
                          execOrFail(db, QStringLiteral("DROP SCHEMA IF EXISTS \"") + schemaName +
                                             QStringLiteral("\" CASCADE"));
                          QString error;
                          if (!schema::createYearSchemaPg(db, schemaName, &error)) fail(error);
                      });
                      PgTarget year = server;
                      year.schema = schemaName;
                      // The year connection reaches the same server as the admin connection, set
                      // to the fresh schema.
                      OpenPgConnection(kDataConnection, year);
                  },
                  [=] {
                      CloseConnection(kDataConnection);
                      admin([&](QSqlDatabase db) {
                          execOrFail(db, QStringLiteral("DROP SCHEMA \"") + schemaName +
                                             QStringLiteral("\" CASCADE"));
                      });
                  }};
}

// ---- figures ----

double perSecond(int rows, qint64 ns) {
    // Zero elapsed time yields 0 rather than a division by zero. For example, 2400 rows in
    // 500,000,000 ns gives 4800 rows/s.
    return ns > 0 ? rows * 1e9 / double(ns) : 0.0;
}

void printRow(const QString& engine, const char* what, int rows, qint64 helperNs, qint64 plainNs) {
    const double helpers = perSecond(rows, helperNs);
    const double plain = perSecond(rows, plainNs);
    // A ratio above 1 means the helpers were faster. Helpers at 4000 rows/s against plain at 8000
    // rows/s prints 0.50.
    std::printf("%-10s %-34s %7d rows  helpers %9.0f rows/s  plain %9.0f rows/s  ratio %.2f\n",
                qPrintable(engine), what, rows, helpers, plain, plain > 0 ? helpers / plain : 0.0);
}

qint64 timed(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed();
}

// The machine may be shared: each side runs a few times, in turns, and its best
// time counts.
constexpr int kRounds = 3;

struct Best {
    // Starts at the largest value, so the first measured time always replaces it.
    qint64 helpers = std::numeric_limits<qint64>::max();
    qint64 plain = std::numeric_limits<qint64>::max();
};

// A fresh year for each run of work, which gives the rows it wrote.
qint64 timedInFreshYear(const Engine& engine, const std::function<int()>& work, int* rows) {
    // Opening and closing the year stay outside the timer. Only work() is measured.
    engine.open();
    qint64 ns = 0;
    ns = timed([&] { *rows = work(); });
    engine.close();
    return ns;
}

Best bestOf(const Engine& engine, const std::function<int()>& helpers,
            const std::function<int()>& plain, int* rows) {
    Best best;
    // Each round runs helpers, then plain, each in its own fresh year. The two best times may come
    // from different rounds. The row count kept is the last round's.
    for (int round = 0; round < kRounds; ++round) {
        int helperRows = 0;
        int plainRows = 0;
        best.helpers = std::min(best.helpers, timedInFreshYear(engine, helpers, &helperRows));
        best.plain = std::min(best.plain, timedInFreshYear(engine, plain, &plainRows));
        // Checked every round, so a side that wrote fewer rows in any round stops the bench.
        if (helperRows != plainRows) fail(QStringLiteral("the two sides wrote different rows"));
        *rows = helperRows;
    }
    return best;
}

void benchSaves(const Engine& engine, int count) {
    const QDate month(2024, 3, 1);
    int rows = 0;
    const Best best = bestOf(
        engine,
        [&] {
            for (int i = 0; i < count; ++i) saveThroughHelpers(visitOf(i, month), engine.kind);
            // The count is computed, not read back, so the row check cannot differ between the two
            // save sides.
            return count * kRowsPerRecord;
        },
        [&] {
            PlainSaver saver(DataConnection(), engine.kind);
            for (int i = 0; i < count; ++i) saver.save(visitOf(i, month));
            return count * kRowsPerRecord;
        },
        &rows);
    printRow(engine.name, "saves (header+7 details+number)", rows, best.helpers, best.plain);
}

void benchMonthCopy(const Engine& engine) {
    const QDate month(2024, 3, 1);
    int rows = 0;
    // The plain copy is measured again in each pass, so its figure may vary a little between the
    // two printed lines.
    for (const bool batch : {false, true}) {
        const Best best = bestOf(
            engine, [&] { return copyThroughHelpers(month, batch); },
            [&] { return copyPlain(month); }, &rows);
        printRow(engine.name, batch ? "month copy, batch mode" : "month copy, row by row", rows,
                 best.helpers, best.plain);
    }
}

// Asks for card 1000000000000 + (i × 7919) % (2 × rows). 7919 shares no factor with 40000, so with
// rows = 20000 the lookups ask for distinct cards. Offsets below 20000 exist and the rest do not:
// i = 2 gives 15838, a hit, and i = 3 gives 23757, a miss.
int lookUp(const std::function<bool(const QString&)>& exists, int rows, int lookups) {
    int found = 0;
    for (int i = 0; i < lookups; ++i)
        found += exists(QString::number(1000000000000LL + (i * 7919LL) % (rows * 2)));
    return found;
}

void benchRecordExists(const Engine& engine, int lookups) {
    // A single timed pass in one fresh year, not a best of kRounds. The 20000 patients and the
    // plain query are prepared before either timer starts.
    const int rows = 20000;
    engine.open();
    qint64 helpers = 0;
    qint64 plain = 0;
    {
        const QSqlDatabase db = DataConnection();
        execOrFail(db, SqlDialect(db).beginWriteTransaction());
        QSqlQuery insert =
            prepared(db, QStringLiteral("INSERT INTO Patient (IDCardNumber, Name) VALUES (?, ?)"));
        for (int i = 0; i < rows; ++i) {
            insert.bindValue(0, QString::number(1000000000000LL + i));
            insert.bindValue(1, QStringLiteral("ผู้ป่วย ") + QString::number(i));
            execOrFail(insert);
        }
        execOrFail(db, QStringLiteral("COMMIT"));
        QSqlQuery query =
            prepared(db, QStringLiteral("SELECT IDCardNumber FROM Patient WHERE IDCardNumber = ?"));
        int found = 0;
        int plainFound = 0;
        helpers = timed([&] {
            found = lookUp(
                [](const QString& id) {
                    return RecordExists(QStringLiteral("Patient"), QStringLiteral("IDCardNumber"),
                                        id);
                },
                rows, lookups);
        });
        plain = timed([&] {
            plainFound = lookUp(
                [&query](const QString& id) {
                    query.bindValue(0, id);
                    execOrFail(query);
                    // next() is true exactly when a row matched. finish() frees the result before
                    // the next bind.
                    const bool exists = query.next();
                    query.finish();
                    return exists;
                },
                rows, lookups);
        });
        // Both sides must find the same number of cards, or the run ends.
        if (found != plainFound) fail(QStringLiteral("the two lookups differ"));
    }
    engine.close();
    printRow(engine.name, "RecordExists lookups", lookups, helpers, plain);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // A non-numeric argument converts to 0, which runs zero saves or an empty month.
    const int saves = args.size() > 1 ? args[1].toInt() : 300;
    const int monthVisits = args.size() > 2 ? args[2].toInt() : 3000;
    QTemporaryDir dir;
    InitMessages();
    InitGlobals(kEditionNetwork, dir.path());
    schema::InstallSchemaColumnFacts();
    // The month file is filled once and shared, read-only, by every engine, pass and round.
    fillMonthFile(dir.filePath(QStringLiteral("month.mdb")), monthVisits, QDate(2024, 3, 1));

    std::vector<Engine> engines{sqliteEngine(dir.path())};
    // SQLite always runs first. PostgreSQL is added only when pgEngine found a host.
    if (std::optional<Engine> pg = pgEngine()) engines.push_back(*pg);
    std::printf("%d saves; a month of %d visits (%d rows each)\n", saves, monthVisits,
                kRowsPerRecord);
    for (const Engine& engine : engines) {
        try {
            benchSaves(engine, saves);
            benchMonthCopy(engine);
            benchRecordExists(engine, 20000);
        } catch (const DataError& error) {
            fail(engine.name + QStringLiteral(": ") + error.messageText() + QStringLiteral(" ") +
                 error.description());
        }
    }
    // The temporary directory is removed when dir goes out of scope on return.
    CloseConnection(kMonthConnection);
    return 0;
}
