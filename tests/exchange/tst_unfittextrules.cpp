/*
 * These tests compare three ways of judging the values in a transfer table. initTestCase gives a
 * temporary SQLite file the transfer schema once. Each test then empties its table, inserts one to
 * three rows and compares the results. streamed feeds each non-null cell through UnfitTextRules
 * and must match FindUnfitText, value for value. sameOutcomeAsSqliteFunctions holds FindUnfitText
 * against SQLite's own instr, length and GLOB. valuesTheAgencyTakes and faultsNameTheirRowAndValue
 * check the kinds, messages, order and limit of FindUnfitValues. Every test uses the one named
 * connection, which cleanupTestCase closes and removes.
 */
#include "core/data/sqlexec.h"
#include "exchange/checks/filetextcheck.h"
#include "exchange/receipt/receivedtables.h"
#include "yeardata/schema/schema.h"

#include <QSqlDriver>
#include <QSqlError>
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
    void valuesTheAgencyTakes_data();
    void valuesTheAgencyTakes();
    void faultsNameTheirRowAndValue();

private:
    // Holds the database file "f.mdb" for the whole run; QTemporaryDir deletes the folder with the
    // test object.
    QTemporaryDir dir_;
};

namespace {

// The name under which initTestCase registers the database and by which every test looks it up
// again.
const QString kConnection = QStringLiteral("textrules");

// Turns both outcomes into text so QCOMPARE prints the two messages on a mismatch, and "fits"
// equals "fits" when neither check finds a fault.
QString describe(const std::optional<UnfitText>& unfit) {
    return unfit ? unfit->english() : QStringLiteral("fits");
}

// The first unfit text of the table's rows as a receipt streams them.
std::optional<UnfitText> streamed(const QSqlDatabase& db, const QString& table) {
    // The QSQLITE driver's handle carries a pointer to its sqlite3 connection. Dereferencing it
    // runs the raw statement on the very database the tests filled.
    sqlite3* handle = *static_cast<sqlite3* const*>(db.driver()->handle().constData());
    // Column 0 of the select is the rowid and template column i sits at result column i+1. For
    // columns {A, B} of table T the text is SELECT rowid, "A", "B" FROM "T" ORDER BY rowid.
    const QStringList columns = TemplateColumns(table);
    const QByteArray sql = QStringLiteral("SELECT rowid, \"%1\" FROM \"%2\" ORDER BY rowid")
                               .arg(columns.join(QStringLiteral("\", \"")), table)
                               .toUtf8();
    sqlite3_stmt* statement = nullptr;
    // A statement that will not prepare is reported as a fault, so the comparison fails instead of
    // reading as "fits".
    if (sqlite3_prepare_v2(handle, sql.constData(), -1, &statement, nullptr) != SQLITE_OK)
        return UnfitText{table, QStringLiteral("(statement failed)")};
    const UnfitTextRules rules(table);
    std::optional<UnfitText> found;
    // Rows come in rowid order and columns in template order, and both loops stop at the first
    // fault, which is the same first fault the file check is expected to report.
    while (!found && sqlite3_step(statement) == SQLITE_ROW) {
        for (int i = 0; i < int(columns.size()) && !found; ++i) {
            // The storage type is read before the text, so a NULL cell is skipped and never handed
            // to check.
            const int type = sqlite3_column_type(statement, i + 1);
            if (type == SQLITE_NULL) continue;
            // sqlite3_column_text is called before sqlite3_column_bytes, so the byte count is that
            // of the text form. The last argument tells check the cell was stored as a blob.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i + 1));
            found = rules.check(i, sqlite3_column_int64(statement, 0), text,
                                sqlite3_column_bytes(statement, i + 1), type == SQLITE_BLOB);
        }
    }
    // Reached whether the loop ended on a fault or on the last row, so the statement is finalized
    // on both paths.
    sqlite3_finalize(statement);
    return found;
}

}  // namespace

void UnfitTextRulesTest::initTestCase() {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnection);
    db.setDatabaseName(dir_.filePath(QStringLiteral("f.mdb")));
    QVERIFY(db.open());
    QString error;
    // On failure the schema's own error text becomes the test's message.
    QVERIFY2(schema::createTransferSchemaSqlite(db, &error), qPrintable(error));
}

void UnfitTextRulesTest::cleanupTestCase() {
    // Closed before removal so the connection name is released at the end of the run.
    QSqlDatabase::database(kConnection).close();
    QSqlDatabase::removeDatabase(kConnection);
}

void UnfitTextRulesTest::sameOutcomeAsTheFileCheck_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    // 20 and 21 copies of the same three bytes, cast to TEXT so SQLite stores them as text rather
    // than as a blob.
    const QString thai20 =
        QStringLiteral("CAST(x'%1' AS TEXT)").arg(QString("E0B881").repeated(20));
    const QString thai21 =
        QStringLiteral("CAST(x'%1' AS TEXT)").arg(QString("E0B881").repeated(21));
    // Each entry is an SQL expression. A bare x'..' is stored as a blob, the same bytes under
    // CAST(.. AS TEXT) as text, so most byte strings appear in both forms.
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
    // Every value is tried in a code column and in a name column, in rows labelled "code" and
    // "name".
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
    // Emptying the table first leaves only this test's rows to be judged.
    ExecuteSql(db, QStringLiteral("DELETE FROM \"%1\"").arg(table));
    const QString insert = QStringLiteral(
        "INSERT INTO \"%1\" (MainHospitalCode, SubHospitalCode, %2) VALUES ('M1', '%3', %4)");
    // Row N1 holds a fitting value and N2 the value under test, so both checks must step past a
    // fitting row before any fault.
    ExecuteSql(db, insert.arg(table, column, QStringLiteral("N1"), QStringLiteral("'fits'")));
    ExecuteSql(db, insert.arg(table, column, QStringLiteral("N2"), value));
    // The third argument is the table name in double quotes, as the file check takes it.
    QCOMPARE(describe(streamed(db, table)),
             describe(FindUnfitText(db, table, QLatin1Char('"') + table + QLatin1Char('"'))));
}

void UnfitTextRulesTest::sameOutcomeAsSqliteFunctions_data() {
    // Reuses the rows of the file check's test, so both tests judge the same values.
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
    // The schema's length for the column, which becomes the limit in length(%1) > limit.
    const int limit = schema::findColumn(table, column)->length;
    // Only the code table is checked for control characters: %3 becomes 1 or 0, and 0 switches the
    // GLOB branch off for FullName.
    const bool code = table == QLatin1String("GenerateTransaction");
    // The CASE tests nul, then length, then control characters, in that order. char(127) in
    // TableName falls in the class 1–31 and 127–159 and reads 'control', while in FullName it
    // reads 'fits'.
    QSqlQuery q = ExecuteSql(
        db, QStringLiteral("SELECT CASE WHEN instr(CAST(%1 AS BLOB), x'00') > 0 THEN 'nul' "
                           "WHEN length(%1) > %2 THEN 'long' WHEN %3 AND %1 GLOB '*[' || "
                           "char(1) || '-' || char(31) || char(127) || '-' || char(159) || ']*' "
                           "THEN 'control' ELSE 'fits' END FROM \"%4\"")
                .arg(column)
                .arg(limit)
                .arg(code ? 1 : 0)
                .arg(table));
    // A single row was inserted, so exactly one result row is expected.
    QVERIFY(q.next());
    const std::optional<UnfitText> unfit =
        FindUnfitText(db, table, QLatin1Char('"') + table + QLatin1Char('"'));
    // Any fault other than these three is left as "fits".
    QString found = QStringLiteral("fits");
    if (unfit && unfit->fault == UnfitText::Fault::NulCharacter) found = QStringLiteral("nul");
    if (unfit && unfit->fault == UnfitText::Fault::TooLong) found = QStringLiteral("long");
    if (unfit && unfit->fault == UnfitText::Fault::ControlCharacter)
        found = QStringLiteral("control");
    QCOMPARE(found, q.value(0).toString());
}

void UnfitTextRulesTest::valuesTheAgencyTakes_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");  // as an SQL expression stored through the column
    QTest::addColumn<QString>("found");
    // Each row is labelled "table.column value" and carries the expected kind.
    const auto add = [](const char* table, const char* column, const QString& value,
                        const char* found) {
        QTest::addRow("%s.%s %s", table, column, qPrintable(value))
            << table << column << value << found;
    };
    // Money: numeric(19,4) at the agency.
    for (const char* fits : {"70", "70.25", "'70.25'", "' 70 '", "''", "-999999999999999",
                             "999999999999999.4", "1e-9"})
        add("ChronicPayment", "TotalFee", fits, "fits");
    for (const char* text :
         {"'abc'", "' '", "'1,234.50'", "'70 baht'", "'0x10'", "'Inf'", "'NaN'", "'nan'",
          "'Infinity'", "'-Infinity'", "'12,50'", "x'3730'", "'7' || char(0)"})
        add("ChronicPayment", "TotalFee", text, "not a number");
    // Values that are numbers but exceed what the column holds expect "number", that is
    // NumberOutOfRange.
    for (const char* large : {"1e15", "-1e15", "999999999999999.6", "9e999", "'1e300'"})
        add("ChronicPayment", "TotalFee", large, "number");
    // Whole numbers: integer and smallint at the agency.
    for (const char* fits : {"3", "'7'", "7.0", "2147483647", "-2147483648"})
        add("OutpatientHdr2", "NumOfService", fits, "fits");
    // A fraction, a value past 2147483647 or a text in exponent form does not fit a whole-number
    // column.
    for (const char* unfit : {"3.5", "2147483648", "'1e10'"})
        add("OutpatientHdr2", "NumOfService", unfit, "number");
    add("OutpatientHdr2", "NumOfService", "'7x'", "not a number");
    add("OutpatientHdr2", "Deleted", "1", "fits");
    add("OutpatientHdr2", "Deleted", "40000", "number");
    // Dates in the stored form, with or without a time of day.
    for (const char* fits : {"'1980-05-01'", "'1980-05-01 00:00:00'", "'2024-03-05T09:30:00.000'",
                             "'2024-02-29'", "'2024-03-05 9:30'", "' 2024-03-05 '", "''"})
        add("OutpatientHdr2", "BirthDate", fits, "fits");
    // Impossible days, other orders of day, month and year, bare numbers, blobs and keywords all
    // expect "not a date".
    for (const char* unfit : {"'2023-02-29'",
                              "'31/02/2024'",
                              "'05/03/2024'",
                              "'abc'",
                              "'0000-01-01'",
                              "'2024-3-5'",
                              "20240305",
                              "45356.5",
                              "'2024-03-05 24:00:00'",
                              "'2024-03-05 10:00:00 x'",
                              "'2024-03-05 10:00:00+07:00'",
                              "x'313938302D30352D3031'",
                              "'today'",
                              "'yesterday'",
                              "'tomorrow'",
                              "'now'",
                              "'epoch'",
                              "'infinity'",
                              "'-infinity'",
                              "'02/03/2024'",
                              "'J2460372'",
                              "'20240302'",
                              "2460372.5",
                              "'2024-03-32'"})
        add("OutpatientHdr2", "BirthDate", unfit, "not a date");
    add("OutpatientHdr2", "AdmitDate", "'2024-03-05 10:00:00'", "fits");
    for (const char* unfit : {"'2024-03-05 10:61:00'", "'now'", "'today 10:00'", "'epoch'",
                              "'infinity'", "'2024-03-05 10:00:00 allballs'"})
        add("OutpatientHdr2", "AdmitDate", unfit, "not a date");
    // Text the agency's server reads as UTF-8.
    for (const char* fits : {"CAST(x'E0B881' AS TEXT)", "CAST(x'F09F9880' AS TEXT)", "'plain'"})
        add("SubHospital", "FullName", fits, "fits");
    for (const char* unfit :
         {"CAST(x'C081' AS TEXT)", "CAST(x'EDA080' AS TEXT)", "CAST(x'F4908080' AS TEXT)",
          "CAST(x'E0B8' AS TEXT)", "CAST(x'41FE' AS TEXT)", "CAST(x'80' AS TEXT)"})
        add("SubHospital", "FullName", unfit, "encoding");
    add("SubHospital", "FullName", "'" + QString(101, 'x') + "'", "long");
}

// What the merge and the central export accept of a number, a date or a text:
// what a save stores, and nothing that the agency's server would refuse.
void UnfitTextRulesTest::valuesTheAgencyTakes() {
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, value);
    QFETCH(QString, found);
    const QSqlDatabase db = QSqlDatabase::database(kConnection);
    ExecuteSql(db, QStringLiteral("DELETE FROM \"%1\"").arg(table));
    // The key's columns hold values that fit; the one column the value.
    QStringList columns{column};
    QStringList values{value};
    // Each key column other than the tested one gets 'K1' when it is text and 1 otherwise, so the
    // insert satisfies the key.
    for (const QString& key : schema::findTable(table)->key) {
        if (key == column) continue;
        columns << key;
        values << (schema::findColumn(table, key)->type == schema::ColumnType::Text
                       ? QStringLiteral("'K1'")
                       : QStringLiteral("1"));
    }
    const QString insert =
        QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
            .arg(table, columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
    QSqlQuery q(db);
    // A failing insert reports its own statement and the database's error.
    QVERIFY2(q.exec(insert), qPrintable(insert + QLatin1Char(' ') + q.lastError().text()));
    const std::vector<UnfitText> unfit =
        FindUnfitValues(db, table, QLatin1Char('"') + table + QLatin1Char('"'), 5);
    QVERIFY(unfit.size() <= 1);
    QString kind = QStringLiteral("fits");
    if (!unfit.empty()) {
        // A fault must lie in the column under test, not in a key column filled here.
        QCOMPARE(unfit.front().column, column);
        switch (unfit.front().fault) {
            case UnfitText::Fault::NotANumber:
                kind = QStringLiteral("not a number");
                break;
            case UnfitText::Fault::NumberOutOfRange:
                kind = QStringLiteral("number");
                break;
            case UnfitText::Fault::NotADate:
                kind = QStringLiteral("not a date");
                break;
            case UnfitText::Fault::BadEncoding:
                kind = QStringLiteral("encoding");
                break;
            case UnfitText::Fault::TooLong:
                kind = QStringLiteral("long");
                break;
            // Any other kind appears as its English message, so the comparison shows what was
            // found.
            default:
                kind = unfit.front().english();
        }
    }
    QCOMPARE(kind, found);
}

// Each fault names its table, the row in the file, the column and the value;
// several are found in one pass, in the table's order.
void UnfitTextRulesTest::faultsNameTheirRowAndValue() {
    const QSqlDatabase db = QSqlDatabase::database(kConnection);
    // Row 1 fits, row 2 has a fee of 'abc' and row 3 a date of '07/03/2567', so two faults are
    // expected.
    ExecuteSql(db, QStringLiteral("DELETE FROM ChronicPayment"));
    const QString insert = QStringLiteral(
        "INSERT INTO ChronicPayment (TransactionNumber, MainHospitalCode, SubHospitalCode, "
        "ServiceDate, TotalFee) VALUES (?, 'M1', 'N1', ?, ?)");
    ExecuteSql(db, insert, {1, QStringLiteral("2024-03-07"), 70});
    ExecuteSql(db, insert, {2, QStringLiteral("2024-03-07"), QStringLiteral("abc")});
    ExecuteSql(db, insert, {3, QStringLiteral("07/03/2567"), 70});
    const std::vector<UnfitText> unfit =
        FindUnfitValues(db, QStringLiteral("ChronicPayment"), QStringLiteral("ChronicPayment"), 5);
    // Both faults come back in one pass, the fee of row 2 ahead of the date of row 3.
    QCOMPARE(int(unfit.size()), 2);
    QCOMPARE(
        unfit[0].thai(),
        QStringLiteral("ตาราง ChronicPayment ในไฟล์ แถวที่ 2 คอลัมน์ TotalFee มีค่า 'abc' ซึ่งไม่ใช่ตัวเลข"));
    QCOMPARE(unfit[1].english(),
             QStringLiteral("Table ChronicPayment of the file, row 3, column ServiceDate holds "
                            "'07/03/2567', which is not a date"));
    // With the last argument left out, only one of the two faults is returned here.
    QCOMPARE(
        int(FindUnfitValues(db, QStringLiteral("ChronicPayment"), QStringLiteral("ChronicPayment"))
                .size()),
        1);
    // The receipt's own text rules leave numbers and dates to the server.
    QVERIFY(!FindUnfitText(db, QStringLiteral("ChronicPayment"), QStringLiteral("ChronicPayment")));
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(UnfitTextRulesTest)
#include "tst_unfittextrules.moc"
