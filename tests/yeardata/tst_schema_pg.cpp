/*
 * Runs the year-schema checks against a live PostgreSQL server, where each year in kYears is its
 * own schema built by createYearSchemaPg. The tests compare each year's columns with yearTables,
 * run its views, and check its starting rows, keys and defaults, and that unsafe or existing names
 * are refused. initTestCase registers one named connection, drops any year schemas already there
 * and creates both years, and every later step reaches the server through pg(). A test that adds
 * rows sets dirty_, and cleanup then drops and recreates both years, so each test starts from
 * freshly made schemas. cleanup also resets search_path after every test, because useYear changes
 * it on the one shared connection.
 */
#include "core/security/passwordhash.h"
#include "schemachecks.h"
#include "support/testenv.h"
#include "yeardata/schema/schema.h"

#include <QtTest>

#include <functional>

using namespace vx::schema;

namespace {

// Name the QPSQL connection is registered under; every helper looks it up by this name, so
// initTestCase must add it before any test runs.
const QString kConnection = QStringLiteral("schema_pg");
// Schema names of the two years; SQL always quotes them, because a PostgreSQL identifier made only
// of digits must be quoted.
const QStringList kYears{QStringLiteral("2557"), QStringLiteral("2558")};

// Passing false returns the registered connection without trying to open it; before initTestCase
// adds it, the result is invalid, which cleanupTestCase tests.
QSqlDatabase pg() {
    return QSqlDatabase::database(kConnection, false);
}

// CASCADE removes every table and view in each schema, and IF EXISTS lets this run when a schema
// was never made; the result is not checked here.
void dropYears() {
    for (const QString& year : kYears)
        schemacheck::run(pg(), QStringLiteral("DROP SCHEMA IF EXISTS \"%1\" CASCADE").arg(year));
}

// Unqualified table names then resolve to this year until cleanup resets the path. QVERIFY inside
// a helper returns only from the helper, so the caller goes on after a failure.
void useYear(const QString& year) {
    QVERIFY(schemacheck::run(pg(), QStringLiteral("SET search_path TO \"%1\"").arg(year)));
}

}  // namespace

class TestSchemaPg : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Outside CI a missing server skips the whole suite; in CI the same case fails, so the
        // suite cannot pass without running.
        if (!vxtest::pgAvailable()) {
            if (vxtest::runningInCi()) QFAIL("the PostgreSQL test server is not running");
            QSKIP("no PostgreSQL test server");
        }
        const vxtest::PgServer server = vxtest::pgServer();
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), kConnection);
        db.setHostName(server.host);
        db.setPort(server.port);
        db.setUserName(server.user);
        db.setPassword(server.password);
        db.setDatabaseName(server.database);
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        // Keeps the notices from DROP ... IF EXISTS and CASCADE out of the test log.
        schemacheck::run(pg(), QStringLiteral("SET client_min_messages TO WARNING"));
        // Schemas left by an interrupted earlier run would make createYearSchemaPg refuse the name
        // as existing, so they go first.
        dropYears();
        for (const QString& year : kYears) {
            QString error;
            QVERIFY2(createYearSchemaPg(pg(), year, &error), qPrintable(error));
        }
    }

    // Each test starts with both years as made; a test that adds rows drops and
    // remakes them afterwards.
    void cleanup() {
        // Runs after every test, failed ones too, so a year chosen by useYear never carries into
        // the next test.
        schemacheck::run(pg(), QStringLiteral("RESET search_path"));
        if (!dirty_) return;
        // Cleared before the rebuild, so a QVERIFY failing in the loop below still leaves the flag
        // false.
        dirty_ = false;
        dropYears();
        for (const QString& year : kYears) QVERIFY(createYearSchemaPg(pg(), year));
    }

    void cleanupTestCase() {
        // When initTestCase skipped, no connection was added and there is nothing to drop.
        if (!pg().isValid()) return;
        dropYears();
        QSqlDatabase::database(kConnection).close();
        QSqlDatabase::removeDatabase(kConnection);
    }

    // One row per year and table, named like "2557 Doctor", so a mismatch is reported against the
    // exact table.
    void yearsHoldEveryTableInOrder_data() {
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("table");
        for (const QString& year : kYears)
            for (const TableDef& t : yearTables())
                QTest::newRow(qPrintable(year + QLatin1Char(' ') + t.name)) << year << t.name;
    }
    // Walks the server's columns in ordinal order beside the Agency flavour of the table's
    // definition: names must match lower-cased, and types are checked only for Text, Amount, Date
    // and DateTime.
    void yearsHoldEveryTableInOrder() {
        QFETCH(QString, year);
        QFETCH(QString, table);
        QSqlQuery query(pg());
        QVERIFY(
            query.prepare(QStringLiteral("SELECT column_name, data_type, character_maximum_length, "
                                         "column_default, numeric_precision, "
                                         "numeric_scale FROM information_schema.columns WHERE "
                                         "table_schema = ? AND table_name = ? "
                                         "ORDER BY ordinal_position")));
        query.addBindValue(year);
        // information_schema holds the names lower-cased, as PostgreSQL folds unquoted
        // identifiers, e.g. InpatientDiagnosisDtl becomes inpatientdiagnosisdtl.
        query.addBindValue(table.toLower());
        QVERIFY(query.exec());
        const auto columns = findTable(table)->columnsFor(Flavour::Agency);
        size_t i = 0;
        while (query.next()) {
            // Stops before indexing when the server has more columns than the definition.
            QVERIFY(i < columns.size());
            const ColumnDef& column = *columns[i++];
            QCOMPARE(query.value(0).toString(), column.name.toLower());
            switch (column.type) {
                case ColumnType::Text:
                    // character_maximum_length: a Text column defined with length 50 must report
                    // 50.
                    QCOMPARE(query.value(2).toInt(), column.length);
                    break;
                case ColumnType::Amount:
                    QCOMPARE(query.value(1).toString(), QStringLiteral("numeric"));
                    // numeric(19,4): 19 digits in all, 4 of them after the point.
                    QCOMPARE(query.value(4).toInt(), 19);
                    QCOMPARE(query.value(5).toInt(), 4);
                    break;
                case ColumnType::Date:
                    QCOMPARE(query.value(1).toString(), QStringLiteral("date"));
                    break;
                case ColumnType::DateTime:
                    // Accepts both the with- and without-time-zone timestamp types.
                    QVERIFY(query.value(1).toString().startsWith(QStringLiteral("timestamp")));
                    break;
                default:
                    break;
            }
            // column_default comes back as text, so a default of 0 must read exactly "0".
            if (column.defaultValue)
                QCOMPARE(query.value(3).toString(), QString::number(*column.defaultValue));
        }
        // Catches the other case: the server having fewer columns than the definition.
        QCOMPARE(i, columns.size());
    }

    void viewsRunInEveryYear() {
        for (const QString& year : kYears) {
            useYear(year);
            schemacheck::everyViewRuns(pg());
        }
    }

    void startingRowsInEveryYear() {
        for (const QString& year : kYears) {
            useYear(year);
            schemacheck::supervisorRows(pg());
            const QString stored =
                schemacheck::rows(pg(), QStringLiteral("SELECT Password FROM Users"))
                    .first()
                    .first()
                    .toString();
            QVERIFY(vx::VerifyPassword(QStringLiteral("supervisor"), stored));
            // Each year starts with 17 fee rows and 11 laboratory rows.
            QCOMPARE(
                schemacheck::rows(pg(), QStringLiteral("SELECT * FROM MedicalServiceFee")).size(),
                17);
            QCOMPARE(
                schemacheck::rows(pg(), QStringLiteral("SELECT LaboratoryCode FROM Laboratory"))
                    .size(),
                11);
        }
    }

    void yearsAreSeparate() {
        // Set first, so cleanup rebuilds both years even when a check below fails.
        dirty_ = true;
        QVERIFY(schemacheck::run(pg(),
                                 QStringLiteral("INSERT INTO \"2557\".Doctor VALUES ('D1', 'A')")));
        QCOMPARE(schemacheck::rows(pg(), QStringLiteral("SELECT * FROM \"2558\".Doctor")).size(),
                 0);
        // A statement may name another year's table, as the copy into a new year does.
        QVERIFY(schemacheck::run(
            pg(), QStringLiteral("INSERT INTO \"2558\".Doctor SELECT * FROM \"2557\".Doctor")));
        // Lower-case doctor names the same table as Doctor, since neither is quoted.
        QCOMPARE(schemacheck::rows(pg(), QStringLiteral("SELECT DoctorName FROM \"2558\".doctor"))
                     .size(),
                 1);
    }

    void keysRejectDuplicates() {
        dirty_ = true;
        useYear(QStringLiteral("2558"));
        const QString insert = QStringLiteral(
            "INSERT INTO InpatientDiagnosisDtl (TransactionNumber, MainHospitalCode, "
            "SubHospitalCode, "
            "IDCardNumber, DiagnosisNumber) VALUES (1, 'M', 'S', 'P', %1)");
        // Values 0, 1, then 0 again: only the repeat is refused, so DiagnosisNumber is part of the
        // key. The Users and Laboratory inserts below repeat rows the year starts with.
        QVERIFY(schemacheck::run(pg(), insert.arg(0)));
        QVERIFY(schemacheck::run(pg(), insert.arg(1)));
        QVERIFY(!schemacheck::run(pg(), insert.arg(0)));
        QVERIFY(!schemacheck::run(
            pg(), QStringLiteral("INSERT INTO Users (UserName) VALUES ('SUPERVISOR')")));
        QVERIFY(!schemacheck::run(
            pg(), QStringLiteral("INSERT INTO Laboratory (LaboratoryCode) VALUES ('1')")));
    }

    void headerRowsDefaultToLive() {
        dirty_ = true;
        useYear(QStringLiteral("2557"));
        schemacheck::headerRowsDefaultToLive(pg());
    }

    void viewResults_data() {
        QTest::addColumn<int>("check");
        QTest::newRow("visit duplicates") << 0;
        QTest::newRow("top list ties") << 1;
        QTest::newRow("chronic views") << 2;
        QTest::newRow("monthly summary") << 3;
    }
    void viewResults() {
        QFETCH(int, check);
        dirty_ = true;
        useYear(QStringLiteral("2557"));
        // Indexed by the row's number, so the order here must match viewResults_data: 0
        // duplicates, 1 ties, 2 chronic, 3 monthly.
        const std::function<void(QSqlDatabase)> checks[] = {
            schemacheck::outpatientDuplicateView, schemacheck::topListKeepsTies,
            schemacheck::chronicViews, schemacheck::monthlySummary};
        checks[check](pg());
    }

    void existingOrUnsafeSchemaNamesAreRefused_data() {
        QTest::addColumn<QString>("name");
        // An existing year, a name carrying a quote and further statements, and an empty name;
        // each must fail and set an error text.
        QTest::newRow("existing") << "2557";
        QTest::newRow("quote") << "2559\"; DROP SCHEMA \"2557\" CASCADE; --";
        QTest::newRow("empty") << "";
    }
    void existingOrUnsafeSchemaNamesAreRefused() {
        QFETCH(QString, name);
        QString error;
        QVERIFY(!createYearSchemaPg(pg(), name, &error));
        QVERIFY(!error.isEmpty());
        // 2557's Users still holds its one starting row, so the refused name neither dropped nor
        // changed the existing year.
        QCOMPARE(schemacheck::rows(pg(), QStringLiteral("SELECT * FROM \"2557\".Users")).size(), 1);
    }

private:
    bool dirty_ = false;
};

QTEST_MAIN(TestSchemaPg)
#include "tst_schema_pg.moc"
