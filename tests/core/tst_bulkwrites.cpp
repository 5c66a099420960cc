// Writes of many rows: statements that bind straight through SQLite store what
// ExecuteSql stores, fail as it fails, and numbers drawn in a series match
// NextTransactionNumber's.

#include "datatestkit.h"

using namespace vx;
using datatest::peek;
using datatest::peekOne;

namespace {

// Loose's Value has no declared type, so SQLite stores each bound value in its own storage class
// and the comparisons below see any difference in binding.
const QStringList kSchema =
    datatest::kNumberingSchema + QStringList{"CREATE TABLE Loose (Id INTEGER PRIMARY KEY, Value)"};

}  // namespace

class TestBulkWrites : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before every test of the class.
    void initTestCase() {
        InitMessages();
        InitGlobals(kEditionNetwork, QDir::tempPath());
    }

    void storesAsExecuteSql_data() {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("int") << QVariant(42);
        QTest::newRow("long") << QVariant(qint64(9000000000));
        QTest::newRow("double") << QVariant(100.25);
        QTest::newRow("bool") << QVariant(true);
        QTest::newRow("text") << QVariant(QString("นาย สมชาย ใจดี"));
        QTest::newRow("empty text") << QVariant(QString(""));
        QTest::newRow("text with NUL") << QVariant(QString::fromUtf16(u"a\u0000b", 3));
        // The emoji lies beyond 16 bits and is held as a surrogate pair; the row after it adds
        // noncharacters and a byte-order mark inside the text.
        QTest::newRow("text beyond 16 bits") << QVariant(QString::fromUtf16(u"x\U0001F600y"));
        QTest::newRow("noncharacters") << QVariant(QString::fromUtf16(u"a\uFFFE\uFFFFb\uFEFF"));
        QTest::newRow("Thai and Latin-1") << QVariant(QString::fromUtf16(u"\u00E9 กขค \u0E5B"));
        // A high and a low surrogate with a letter between them, so neither forms a pair and the
        // text is not valid UTF-16.
        const char16_t unpaired[] = {u'a', char16_t(0xD800), u'b', char16_t(0xDC01)};
        QTest::newRow("unpaired surrogates") << QVariant(QString::fromUtf16(unpaired, 4));
        QTest::newRow("null text") << QVariant(QString());
        QTest::newRow("null of a type") << QVariant(QMetaType::fromType<QString>());
        QTest::newRow("null") << QVariant();
        QTest::newRow("null date") << QVariant(QDate());
        QTest::newRow("date") << QVariant(QDate(2024, 3, 5));
        QTest::newRow("moment") << QVariant(QDateTime(QDate(2024, 3, 5), QTime(10, 0, 7)));
        QTest::newRow("bytes") << QVariant(QByteArray("\x01\x02", 2));
    }
    // Id 1 comes from ExecuteSql, and Ids 2 and 3 come from one WriteStatement run twice.
    void storesAsExecuteSql() {
        QFETCH(QVariant, value);
        datatest::SqliteYear year(kSchema);
        const QSqlDatabase db = DataConnection();
        const QString insert = "INSERT INTO Loose (Id, Value) VALUES (?, ?)";
        ExecuteSql(db, insert, {1, value});
        WriteStatement statement;
        statement.run(db, insert, {2, value});
        statement.run(db, insert, {3, value});
        const QList<QVariantList> rows =
            peek(db, "SELECT typeof(Value), quote(Value), hex(Value) FROM Loose ORDER BY Id");
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(1), rows.at(0));
        QCOMPARE(rows.at(2), rows.at(0));
    }

    // A lookup reads each stored value as the Qt driver reads it, row after row.
    void readsAsExecuteSql_data() { storesAsExecuteSql_data(); }
    void readsAsExecuteSql() {
        QFETCH(QVariant, value);
        datatest::SqliteYear year(kSchema);
        const QSqlDatabase db = DataConnection();
        ExecuteSql(db, "INSERT INTO Loose (Id, Value) VALUES (?, ?)", {1, value});
        ExecuteSql(db, "INSERT INTO Loose (Id, Value) VALUES (?, ?)", {2, value});
        const QString select = "SELECT Id, Value FROM Loose WHERE Id >= ? ORDER BY Id";
        // The value Qt's own query gives for row 1 is the expected one, down to its meta type and
        // whether it is null.
        QSqlQuery query = ExecuteSql(db, select, {1});
        QVERIFY(query.next());
        const QVariant expected = query.value(1);
        LookupStatement lookup;
        // One LookupStatement rerun with from = 1, 2, 3 must give 2, 1 and then 0 rows, so reuse
        // and an empty result are both covered.
        for (int from : {1, 2, 3}) {
            const QList<QVariantList> rows = lookup.run(db, select, {from});
            QCOMPARE(rows.size(), 3 - from);
            for (const QVariantList& row : rows) {
                QCOMPARE(row.at(1).metaType(), expected.metaType());
                QCOMPARE(row.at(1).isNull(), expected.isNull());
                QCOMPARE(row.at(1), expected);
            }
        }
    }

    // A refused row fails as ExecuteSql's would, and the statement goes on.
    void failsAsExecuteSql() {
        datatest::SqliteYear year(kSchema);
        const QSqlDatabase db = DataConnection();
        const QString insert = "INSERT INTO Loose (Id, Value) VALUES (?, ?)";
        WriteStatement statement;
        statement.run(db, insert, {1, "a"});
        auto errorOf = [](const std::function<void()>& work) {
            try {
                work();
            } catch (const DataError& error) {
                return QString::number(error.number()) + " " + error.description();
            }
            return QString("no error");
        };
        // Id 1 already holds "a", so this insert breaks the primary key and gives the reference
        // error.
        const QString expected = errorOf([&] { ExecuteSql(db, insert, {1, "b"}); });
        QVERIFY(expected.startsWith(QString::number(DataErrorNumber::ProviderFailed)));
        QCOMPARE(errorOf([&] { statement.run(db, insert, {1, "c"}); }), expected);
        statement.run(db, insert, {2, "d"});
        // "c" was refused, so only "a" and "d" are stored.
        QCOMPARE(peekOne(db, "SELECT group_concat(Value) FROM Loose").toString(), QString("a,d"));
        // Inside a transaction a refused row leaves the others to be committed.
        BeginWriteTransaction(db);
        statement.run(db, insert, {4, "f"});
        QVERIFY(errorOf([&] { statement.run(db, insert, {4, "g"}); }) != "no error");
        statement.run(db, insert, {5, "h"});
        CommitWriteTransaction(db);
        // "g" was refused, and the commit still keeps "f" and "h" around it.
        QCOMPARE(peekOne(db, "SELECT group_concat(Value) FROM Loose").toString(),
                 QString("a,d,f,h"));
        QVERIFY(errorOf([&] { statement.run(db, insert, {6}); }) != "no error");
        QVERIFY(errorOf([&] {
                    statement.run(db, "INSERT INTO Missing (K) VALUES (?)", {1});
                }).contains("Missing"));
        bool closed = false;
        // After the data connection is closed, run must raise ObjectClosed rather than some other
        // error.
        CloseConnection(kDataConnection);
        try {
            statement.run(QSqlDatabase::database(kDataConnection, false), insert, {3, "e"});
        } catch (const DataError& error) {
            closed = error.number() == DataErrorNumber::ObjectClosed;
        }
        QVERIFY(closed);
        // The connection is reopened so the fixture is left as it was made.
        year.open();
    }

    // The series starts where the numbering row stands (or creates it), writes
    // each number back, and after a step was undone draws from the row again.
    void numberSeries() {
        datatest::SqliteYear year(kSchema);
        const QSqlDatabase db = DataConnection();
        // The numbering table starts empty, so the first series creates the Outpatient row for N1.
        BeginWriteTransaction(db);
        TransactionNumberSeries fresh(QStringLiteral("Outpatient"), QStringLiteral("N1"));
        QCOMPARE(fresh.next(), 1);
        QCOMPARE(fresh.next(), 2);
        // numbering reads through a separate connection, which cannot see the uncommitted row;
        // peekOne then gives an empty QVariant, which reads as 0.
        QCOMPARE(datatest::numbering("N1"), 0);  // not committed yet
        CommitWriteTransaction(db);
        // After the commit the row holds 2, the last number drawn.
        QCOMPARE(datatest::numbering("N1"), 2);

        BeginWriteTransaction(db);
        // A new series starts from the committed row: 2, so its first number is 3.
        TransactionNumberSeries series(QStringLiteral("Outpatient"), QStringLiteral("N1"));
        QCOMPARE(series.next(), 3);
        try {
            // 4 and 5 are drawn inside a step that fails with Locked, so the step's writes are
            // undone and the exception is caught here.
            RunAsOneStep(db, [&] {
                QCOMPARE(series.next(), 4);
                QCOMPARE(series.next(), 5);
                RaiseDataError(DataErrorNumber::Locked, "locked");
            });
        } catch (const DataError&) {
        }
        // restart makes the series read the row again; it still holds 3 after the undo, so the
        // next number is 4, not 6.
        series.restart();
        QCOMPARE(series.next(), 4);
        CommitWriteTransaction(db);
        QCOMPARE(datatest::numbering("N1"), 4);
        // NextTransactionNumber continues from the committed 4, giving 5, the same number the
        // series would draw next.
        QCOMPARE(NextTransactionNumber(QStringLiteral("Outpatient"), QStringLiteral("N1")), 5);
    }
};

QTEST_MAIN(TestBulkWrites)
#include "tst_bulkwrites.moc"
