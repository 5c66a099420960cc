#include "core/data/sqlexec.h"
#include "exchange/checks/filetextcheck.h"
#include "exchange/receipt/receivedtables.h"
#include "yeardata/schema/schema.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using namespace vx;

// The rules a receipt applies to the values it streams give what the
// set-based check of the same file gives, value for value.
class UnfitTextRulesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void sameOutcomeAsTheFileCheck_data();
    void sameOutcomeAsTheFileCheck();
    void sameOutcomeAsSqliteFunctions_data();
    void sameOutcomeAsSqliteFunctions();

private:
    QTemporaryDir dir_;
};

namespace {

const QString kConnection = QStringLiteral("textrules");

QString describe(const std::optional<UnfitText>& unfit) {
    return unfit ? unfit->english() : QStringLiteral("fits");
}

// The first unfit text of the table's rows as a receipt streams them.
std::optional<UnfitText> streamed(const QSqlDatabase& db, const QString& table) {
    sqlite3* handle = *static_cast<sqlite3* const*>(db.driver()->handle().constData());
    const QStringList columns = TemplateColumns(table);
    const QByteArray sql = QStringLiteral("SELECT rowid, \"%1\" FROM \"%2\" ORDER BY rowid")
                               .arg(columns.join(QStringLiteral("\", \"")), table)
                               .toUtf8();
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(handle, sql.constData(), -1, &statement, nullptr) != SQLITE_OK)
        return UnfitText{table, QStringLiteral("(statement failed)")};
    const UnfitTextRules rules(table);
    std::optional<UnfitText> found;
    while (!found && sqlite3_step(statement) == SQLITE_ROW) {
        for (int i = 0; i < int(columns.size()) && !found; ++i) {
            const int type = sqlite3_column_type(statement, i + 1);
            if (type == SQLITE_NULL) continue;
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i + 1));
            found = rules.check(i, sqlite3_column_int64(statement, 0), text,
                                sqlite3_column_bytes(statement, i + 1), type == SQLITE_BLOB);
        }
    }
    sqlite3_finalize(statement);
    return found;
}

}  // namespace

void UnfitTextRulesTest::initTestCase() {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnection);
    db.setDatabaseName(dir_.filePath(QStringLiteral("f.mdb")));
    QVERIFY(db.open());
    QString error;
    QVERIFY2(schema::createTransferSchemaSqlite(db, &error), qPrintable(error));
}

void UnfitTextRulesTest::cleanupTestCase() {
    QSqlDatabase::database(kConnection).close();
    QSqlDatabase::removeDatabase(kConnection);
}

void UnfitTextRulesTest::sameOutcomeAsTheFileCheck_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    const QString thai20 =
        QStringLiteral("CAST(x'%1' AS TEXT)").arg(QString("E0B881").repeated(20));
    const QString thai21 =
        QStringLiteral("CAST(x'%1' AS TEXT)").arg(QString("E0B881").repeated(21));
    const QStringList values = {
        "'Inpatient'",
        thai20,
        thai21,
        "'" + QString(21, 'x') + "'",
        "x'" + QString("E0B881").repeated(7) + "'",
        "CAST(x'" + QString("E0B881").repeated(7) + "' AS TEXT)",
        "x'41004142'",
        "CAST(x'41004142' AS TEXT)",
        "CAST(x'85' AS TEXT)",
        "CAST(x'C285' AS TEXT)",
        "CAST(x'C081' AS TEXT)",
        "CAST(x'E0B8818080' AS TEXT)",
        "CAST(x'EFBFBE' AS TEXT)",
        "CAST(x'FF80' AS TEXT)",
        "CAST(x'8080808080808080808080808080808080808080' AS TEXT)",
        "'a' || char(9)",
        "char(127)",
        "char(159)",
        "char(160)",
        "123456789012345678",
        "1.5e300",
        "''",
    };
    for (const QString& value : values) {
        QTest::addRow("code %s", qPrintable(value)) << "GenerateTransaction"
                                                    << "TableName" << value;
        QTest::addRow("name %s", qPrintable(value)) << "SubHospital"
                                                    << "FullName" << value;
    }
}

void UnfitTextRulesTest::sameOutcomeAsTheFileCheck() {
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, value);
    const QSqlDatabase db = QSqlDatabase::database(kConnection);
    ExecuteSql(db, QStringLiteral("DELETE FROM \"%1\"").arg(table));
    const QString insert = QStringLiteral(
        "INSERT INTO \"%1\" (MainHospitalCode, SubHospitalCode, %2) VALUES ('M1', '%3', %4)");
    ExecuteSql(db, insert.arg(table, column, QStringLiteral("N1"), QStringLiteral("'fits'")));
    ExecuteSql(db, insert.arg(table, column, QStringLiteral("N2"), value));
    QCOMPARE(describe(streamed(db, table)),
             describe(FindUnfitText(db, table, QLatin1Char('"') + table + QLatin1Char('"'))));
}

void UnfitTextRulesTest::sameOutcomeAsSqliteFunctions_data() {
    sameOutcomeAsTheFileCheck_data();
}

// The file check counts characters as SQLite's length() does and finds a
// control character where SQLite's pattern matching sees one.
void UnfitTextRulesTest::sameOutcomeAsSqliteFunctions() {
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, value);
    const QSqlDatabase db = QSqlDatabase::database(kConnection);
    ExecuteSql(db, QStringLiteral("DELETE FROM \"%1\"").arg(table));
    ExecuteSql(db, QStringLiteral("INSERT INTO \"%1\" (MainHospitalCode, SubHospitalCode, %2) "
                                  "VALUES ('M1', 'N1', %3)")
                       .arg(table, column, value));
    const int limit = schema::findColumn(table, column)->length;
    const bool code = table == QLatin1String("GenerateTransaction");
    QSqlQuery q = ExecuteSql(
        db, QStringLiteral("SELECT CASE WHEN instr(CAST(%1 AS BLOB), x'00') > 0 THEN 'nul' "
                           "WHEN length(%1) > %2 THEN 'long' WHEN %3 AND %1 GLOB '*[' || "
                           "char(1) || '-' || char(31) || char(127) || '-' || char(159) || ']*' "
                           "THEN 'control' ELSE 'fits' END FROM \"%4\"")
                .arg(column)
                .arg(limit)
                .arg(code ? 1 : 0)
                .arg(table));
    QVERIFY(q.next());
    const std::optional<UnfitText> unfit =
        FindUnfitText(db, table, QLatin1Char('"') + table + QLatin1Char('"'));
    QString found = QStringLiteral("fits");
    if (unfit && unfit->fault == UnfitText::Fault::NulCharacter) found = QStringLiteral("nul");
    if (unfit && unfit->fault == UnfitText::Fault::TooLong) found = QStringLiteral("long");
    if (unfit && unfit->fault == UnfitText::Fault::ControlCharacter)
        found = QStringLiteral("control");
    QCOMPARE(found, q.value(0).toString());
}

QTEST_GUILESS_MAIN(UnfitTextRulesTest)
#include "tst_unfittextrules.moc"
