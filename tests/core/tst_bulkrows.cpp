/*
 * Checks that BulkRowStatement, a prepared insert run row after row, stores values and reports
 * failures exactly as ExecuteSql does. Each test builds a fresh SQLite year database with table T
 * and writes a reference row through ExecuteSql. It writes the same values through the statement
 * and compares what the engine stored, read back through a separate connection. The failure test
 * matches the duplicate-key error text. It then checks that the statement keeps working after a
 * refused row inside a transaction, and that a short value list and a missing table are errors.
 */
#include "core/data/bulkrows.h"
#include "core/data/dataerror.h"
#include "datatestkit.h"

#include <QDateTime>
#include <QTest>

using namespace vx;

namespace {

// V has no declared type, so SQLite keeps each value's own storage class, and typeof(V) shows
// exactly how the value was bound.
const QStringList kSchema{"CREATE TABLE T (K TEXT PRIMARY KEY, V)"};
const QString kInsert = "INSERT INTO T (K, V) VALUES (?, ?)";

// What the engine stored for key: its type and its text.
QString stored(const QString& key) {
    const QList<QVariantList> rows = datatest::peek(
        DataConnection(), "SELECT typeof(V), CAST(V AS TEXT) FROM T WHERE K = ?", {key});
    return rows.isEmpty()
               ? QString("<none>")
               : rows.first().value(0).toString() + ":" + rows.first().value(1).toString();
}

}  // namespace

class BulkRowsTest : public QObject {
    Q_OBJECT
private slots:
    void bindsAsExecuteSqlBinds_data();
    void bindsAsExecuteSqlBinds();
    void failuresAreTheErrorsOfExecuteSql();
};

// The rows cover the cases binders tend to treat differently: empty text versus null text, a null
// that carries a type, an invalid variant, an invalid date and bytes holding a NUL.
void BulkRowsTest::bindsAsExecuteSqlBinds_data() {
    QTest::addColumn<QVariant>("value");
    QTest::newRow("text") << QVariant(QString("ข้อความ 'x'"));
    QTest::newRow("empty text") << QVariant(QString(""));
    QTest::newRow("null text") << QVariant(QString());
    QTest::newRow("null of a type") << QVariant(QMetaType::fromType<QString>());
    QTest::newRow("invalid") << QVariant();
    QTest::newRow("int") << QVariant(42);
    QTest::newRow("bool") << QVariant(true);
    // 1 << 40 lies beyond 32 bits, so a value cut to 32 bits would show up as a different stored
    // integer.
    QTest::newRow("long long") << QVariant(qlonglong(1) << 40);
    QTest::newRow("double") << QVariant(12.25);
    QTest::newRow("date") << QVariant(QDate(2024, 2, 29));
    QTest::newRow("null date") << QVariant(QDate());
    QTest::newRow("date and time") << QVariant(QDateTime(QDate(2024, 2, 29), QTime(8, 5, 1)));
    QTest::newRow("bytes") << QVariant(QByteArray("a\0b", 3));
}

// Each row gets a fresh database; the value goes in once through ExecuteSql under "plain" and
// twice through one statement, so both a first run and a reused run are compared with it.
void BulkRowsTest::bindsAsExecuteSqlBinds() {
    QFETCH(QVariant, value);
    datatest::SqliteYear year(kSchema);
    ExecuteSql(DataConnection(), kInsert, {QString("plain"), value});
    {
        BulkRowStatement insert(DataConnection(), kInsert);
        insert.run({QString("bulk"), value});
        insert.run({QString("bulk again"), value});
    }
    QCOMPARE(stored("bulk"), stored("plain"));
    QCOMPARE(stored("bulk again"), stored("plain"));
}

void BulkRowsTest::failuresAreTheErrorsOfExecuteSql() {
    datatest::SqliteYear year(kSchema);
    // Key "a" now exists, so a second insert of "a" breaks the primary key.
    ExecuteSql(DataConnection(), kInsert, {QString("a"), 1});
    auto errorOf = [](const std::function<void()>& work) {
        try {
            work();
        } catch (const DataError& error) {
            return QString::number(error.number()) + " " + error.description();
        }
        return QString("no error");
    };
    BulkRowStatement insert(DataConnection(), kInsert);
    // The reference text is the error number followed by the description; for a duplicate key the
    // number must be ProviderFailed.
    const QString plain = errorOf([] { ExecuteSql(DataConnection(), kInsert, {QString("a"), 2}); });
    QVERIFY(plain.startsWith(QString::number(DataErrorNumber::ProviderFailed)));
    QCOMPARE(errorOf([&] { insert.run({QString("a"), 2}); }), plain);
    // The statement stays usable after a failing row, inside a transaction too.
    BeginWriteTransaction(DataConnection());
    insert.run({QString("b"), 3});
    // A duplicate of "b" inside the transaction is refused, yet "c" after it and the commit must
    // still store both earlier and later rows.
    QVERIFY(errorOf([&] { insert.run({QString("b"), 4}); }) != "no error");
    insert.run({QString("c"), 5});
    CommitWriteTransaction(DataConnection());
    QCOMPARE(stored("b"), QString("integer:3"));
    QCOMPARE(stored("c"), QString("integer:5"));
    // Two placeholders with only one value must raise an error rather than store a row.
    QVERIFY(errorOf([&] { insert.run({QString("d")}); }) != "no error");
    // Creating the statement against a missing table must not throw; the error comes from run and
    // its text must name the table.
    BulkRowStatement broken(DataConnection(), "INSERT INTO Missing (K) VALUES (?)");
    QVERIFY(errorOf([&] { broken.run({QString("x")}); }).contains("Missing"));
}

QTEST_GUILESS_MAIN(BulkRowsTest)
#include "tst_bulkrows.moc"
