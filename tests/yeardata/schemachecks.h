/*
 * Provides helpers and test routines that run against one year schema. run executes a statement
 * and can report the error. rows returns every result row as a list of values. SCHEMA_EXEC wraps
 * run in QVERIFY2 so that a failure prints the statement. Each check inserts a few rows, then
 * asserts on the table defaults or on what the views return. Because the checks use QtTest macros,
 * they must run inside a test slot, and a failed assertion returns from the check itself.
 */
#pragma once

// Checks shared by the SQLite and PostgreSQL schema tests. Each takes a connection
// whose unqualified names reach one freshly made year schema.

#include "yeardata/schema/schema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

namespace schemacheck {

// The error text is filled only on failure and only when a pointer is given. It joins the driver's
// message with the statement that failed.
inline bool run(QSqlDatabase db, const QString& sql, QString* error = nullptr) {
    QSqlQuery query(db);
    if (query.exec(sql)) return true;
    if (error) *error = query.lastError().text() + QStringLiteral(" in: ") + sql;
    return false;
}

// The do/while(0) wrapper makes the macro one statement, so it is safe after an unbraced if.
// QVERIFY2 returns from the enclosing void function when run fails.
#define SCHEMA_EXEC(db, sql)                                              \
    do {                                                                  \
        QString error_;                                                   \
        QVERIFY2(schemacheck::run(db, sql, &error_), qPrintable(error_)); \
    } while (0)

// A failed statement and a statement with no rows both give an empty list. Only the logged warning
// tells the two apart.
inline QList<QVariantList> rows(QSqlDatabase db, const QString& sql) {
    QList<QVariantList> result;
    QSqlQuery query(db);
    if (!query.exec(sql)) {
        qWarning() << query.lastError().text() << sql;
        return result;
    }
    while (query.next()) {
        QVariantList row;
        // Each row keeps the column order of the SELECT, so callers can index columns by position.
        for (int i = 0; i < query.record().count(); ++i) row << query.value(i);
        result << row;
    }
    return result;
}

// LIMIT 1 executes each view's query without reading all of its rows. A view with no rows still
// passes, because only exec is checked.
inline void everyViewRuns(QSqlDatabase db) {
    for (const QString& view : vx::schema::yearViewNames()) {
        QSqlQuery query(db);
        QVERIFY2(query.exec(QStringLiteral("SELECT * FROM %1 LIMIT 1").arg(view)),
                 qPrintable(view + QStringLiteral(": ") + query.lastError().text()));
    }
}

// Each row is inserted with only its key columns, so every other column takes its default. The
// assertions therefore test the schema's defaults, not values the test supplied.
inline void headerRowsDefaultToLive(QSqlDatabase db) {
    SCHEMA_EXEC(db,
                "INSERT INTO ChronicPatient (MainHospitalCode, SubHospitalCode, IDCardNumber) "
                "VALUES ('M', 'S', '1')");
    SCHEMA_EXEC(db,
                "INSERT INTO ChronicPayment (TransactionNumber, MainHospitalCode, SubHospitalCode) "
                "VALUES (1, 'M', 'S')");
    SCHEMA_EXEC(db,
                "INSERT INTO InpatientHdr (TransactionNumber, MainHospitalCode, SubHospitalCode, "
                "IDCardNumber) VALUES (1, 'M', 'S', '1')");
    SCHEMA_EXEC(db,
                "INSERT INTO OutpatientHdr (Months, MainHospitalCode, SubHospitalCode) "
                "VALUES ('2014-03-01', 'M', 'S')");
    SCHEMA_EXEC(db,
                "INSERT INTO OutpatientHdr2 (TransactionNumber, MainHospitalCode, SubHospitalCode, "
                "IDCardNumber) VALUES (1, 'M', 'S', '1')");
    SCHEMA_EXEC(db,
                "INSERT INTO SubHospital (SubHospitalCode, MainHospitalCode) VALUES ('S', 'M')");
    for (const char* table :
         {"ChronicPatient", "ChronicPayment", "InpatientHdr", "OutpatientHdr", "OutpatientHdr2"}) {
        const auto found =
            rows(db, QStringLiteral("SELECT Deleted FROM %1").arg(QLatin1String(table)));
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().first().toInt(), 0);
        // A NULL also converts to 0 with toInt, so this check separates a default of 0 from no
        // default at all.
        QVERIFY(!found.first().first().isNull());
    }
    QCOMPARE(
        rows(db, QStringLiteral("SELECT Exported FROM OutpatientHdr2")).first().first().toInt(), 0);
    // ISTRANSF has no default, so it stays NULL.
    QVERIFY(
        rows(db, QStringLiteral("SELECT ISTRANSF FROM OutpatientHdr2")).first().first().isNull());
    QCOMPARE(
        rows(db, QStringLiteral("SELECT ThisHospital FROM SubHospital")).first().first().toInt(),
        0);
}

// A visit moment shared by live records is reported once, whatever their Status;
// a deleted record does not make a duplicate.
inline void outpatientDuplicateView(QSqlDatabase db) {
    // The placeholders are %1 transaction number, %2 card number, %3 Status and %4 Deleted. The
    // chained arg calls fill them in that order.
    const QString insert = QStringLiteral(
        "INSERT INTO OutpatientHdr2 (TransactionNumber, MainHospitalCode, SubHospitalCode, "
        "IDCardNumber, Status, Deleted, AdmitDate) VALUES (%1, 'M', 'S', '%2', '%3', %4, "
        "'2014-03-05 10:30:00')");
    // Rows 11 and 12 are live with card A and have different Status values. Card B has one live
    // row and one deleted row, and card C has one live row. Only card A should count as a
    // duplicate.
    for (const QString& sql : {insert.arg(11).arg(QStringLiteral("A"), QStringLiteral("0")).arg(0),
                               insert.arg(12).arg(QStringLiteral("A"), QStringLiteral("2")).arg(0),
                               insert.arg(13).arg(QStringLiteral("B"), QStringLiteral("0")).arg(0),
                               insert.arg(14).arg(QStringLiteral("B"), QStringLiteral("0")).arg(1),
                               insert.arg(15).arg(QStringLiteral("C"), QStringLiteral("0")).arg(0)})
        QVERIFY2(run(db, sql), qPrintable(sql));
    const auto found = rows(db, QStringLiteral("SELECT SubHospitalCode, IDCardNumber, N "
                                               "FROM CheckOutpatient2AdmitDate"));
    // The expected result is one row: hospital S, card A, N = 2. Card B's deleted row does not
    // raise its count to 2.
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().at(0).toString(), QStringLiteral("S"));
    QCOMPARE(found.first().at(1).toString(), QStringLiteral("A"));
    QCOMPARE(found.first().at(2).toInt(), 2);
    // The check before an export joins the records to it on the three columns.
    const auto joined =
        rows(db, QStringLiteral(
                     "SELECT h.TransactionNumber FROM OutpatientHdr2 h INNER JOIN "
                     "CheckOutpatient2AdmitDate c "
                     "ON h.SubHospitalCode = c.SubHospitalCode AND h.IDCardNumber = c.IDCardNumber "
                     "AND h.AdmitDate = c.AdmitDate ORDER BY h.TransactionNumber"));
    // Only the two card A records, 11 and 12, match the duplicate row.
    QCOMPARE(joined.size(), 2);
    QCOMPARE(joined.at(0).first().toInt(), 11);
    QCOMPARE(joined.at(1).first().toInt(), 12);
}

// The top lists keep 100 codes and every code that ties with the hundredth.
inline void topListKeepsTies(QSqlDatabase db) {
    SCHEMA_EXEC(db,
                "INSERT INTO InpatientHdr (TransactionNumber, MainHospitalCode, SubHospitalCode, "
                "IDCardNumber, Deleted) VALUES (21, 'M', 'S', 'P', 0)");
    SCHEMA_EXEC(db,
                "INSERT INTO InpatientHdr (TransactionNumber, MainHospitalCode, SubHospitalCode, "
                "IDCardNumber, Deleted) VALUES (22, 'M', 'S', 'P', 1)");
    // The 201 inserts below share one transaction, which is committed before the view is read.
    QVERIFY(db.transaction());
    QSqlQuery insert(db);
    QVERIFY(insert.prepare(QStringLiteral(
        "INSERT INTO InpatientSurgeryDtl (TransactionNumber, MainHospitalCode, SubHospitalCode, "
        "IDCardNumber, SurgeryNumber, ICD9Code) VALUES (?, 'M', 'S', 'P', ?, ?)")));
    int number = 0;
    // The running counter gives each row its own SurgeryNumber, so a repeated code on the same
    // admission is still a new row.
    const auto add = [&](int transaction, const QString& code) {
        insert.addBindValue(transaction);
        insert.addBindValue(number++);
        insert.addBindValue(code);
        return insert.exec();
    };
    // Codes C000 to C099 each get two rows on live admission 21. C100 gets one row, so C100 ranks
    // 101st with N = 1.
    for (int code = 0; code < 100; ++code) {
        // The code is zero-padded to three digits, for example 7 becomes "C007".
        const QString text = QStringLiteral("C%1").arg(code, 3, 10, QLatin1Char('0'));
        QVERIFY(add(21, text) && add(21, text));
    }
    QVERIFY(add(21, QStringLiteral("C100")));
    // A deleted admission counts for nothing.
    QVERIFY(add(22, QStringLiteral("C100")) && add(22, QStringLiteral("C100")));
    QVERIFY(db.commit());
    auto found = rows(db, QStringLiteral("SELECT ICD9Code, N FROM v_Top10SurgeryInpatient"));
    // If the deleted admission 22 were counted, C100 would reach N = 3 and displace a code.
    // Instead exactly the 100 codes with N = 2 remain.
    QCOMPARE(found.size(), 100);
    for (const QVariantList& row : found) QCOMPARE(row.at(1).toInt(), 2);

    // This insert runs after the commit, in autocommit mode. It raises C100 to N = 2, which ties
    // the hundredth code, so the list grows to 101 rows.
    QVERIFY(add(21, QStringLiteral("C100")));
    found = rows(db, QStringLiteral("SELECT ICD9Code, N FROM v_Top10SurgeryInpatient"));
    QCOMPARE(found.size(), 101);
}

// Chronic diagnoses count only for registered live patients; the disease columns
// count their own code only; the disease list sorts codes as numbers.
inline void chronicViews(QSqlDatabase db) {
    // P1 is live with codes 7, 10, 9 and 99. P2 is deleted and has code 7. Only 7, 9 and 10 are
    // described in ChronicDisease.
    SCHEMA_EXEC(db,
                "INSERT INTO ChronicPatient (MainHospitalCode, SubHospitalCode, IDCardNumber, "
                "HospitalType, Deleted) VALUES ('M', 'S', 'P1', 'MAIN', 0)");
    SCHEMA_EXEC(db,
                "INSERT INTO ChronicPatient (MainHospitalCode, SubHospitalCode, IDCardNumber, "
                "HospitalType, Deleted) VALUES ('M', 'S', 'P2', 'MAIN', 1)");
    for (const char* code : {"7", "10", "9", "99"})
        SCHEMA_EXEC(
            db, QStringLiteral("INSERT INTO ChronicDiagnosis (MainHospitalCode, SubHospitalCode, "
                               "IDCardNumber, ChronicDiseaseCode) VALUES ('M', 'S', 'P1', '%1')")
                    .arg(QLatin1String(code)));
    SCHEMA_EXEC(db,
                "INSERT INTO ChronicDiagnosis (MainHospitalCode, SubHospitalCode, IDCardNumber, "
                "ChronicDiseaseCode) VALUES ('M', 'S', 'P2', '7')");
    for (const char* code : {"7", "9", "10"})
        SCHEMA_EXEC(db,
                    QStringLiteral("INSERT INTO ChronicDisease (ChronicDiseaseCode, Description) "
                                   "VALUES ('%1', 'D%1')")
                        .arg(QLatin1String(code)));

    QSqlQuery query(db);
    QVERIFY(query.exec(QStringLiteral("SELECT * FROM v_ChronicPatientDiagnosis")));
    QVERIFY(query.next());
    // There are 38 columns: two before the card number, the card number itself at index 2, then 35
    // disease columns. Disease n sits at index 2 + n.
    QCOMPARE(query.record().count(), 38);
    QCOMPARE(query.value(2).toString(), QStringLiteral("P1"));
    int total = 0;
    // Code 99 lies beyond the 35 columns, so it counts nowhere. The total is 3, not 4.
    for (int n = 1; n <= 35; ++n) {
        const int count = query.value(2 + n).toInt();
        QCOMPARE(count, (n == 7 || n == 9 || n == 10) ? 1 : 0);
        total += count;
    }
    QCOMPARE(total, 3);
    QVERIFY(!query.next());

    const auto diseases =
        rows(db, QStringLiteral("SELECT ChronicDiseaseCode, Description, NumberOfDisease "
                                "FROM v_ChronicDisease"));
    QCOMPARE(diseases.size(), 4);
    QStringList order;
    for (const QVariantList& row : diseases) order << row.first().toString();
    // The numeric order is 7, 9, 10, 99. Text order would put "10" before "7".
    QCOMPARE(order, (QStringList{"7", "9", "10", "99"}));
    // Code 7 counts 1, because P2's deleted row is left out.
    QCOMPARE(diseases.first().at(2).toInt(), 1);
    QCOMPARE(diseases.at(2).at(1).toString(), QStringLiteral("D10"));
    // Code 99 has no ChronicDisease row, so its description may come back as NULL or as empty
    // text.
    QVERIFY(diseases.at(3).at(1).isNull() || diseases.at(3).at(1).toString().isEmpty());

    const auto patients =
        rows(db, QStringLiteral("SELECT NumberOfChronicPatient FROM v_ChronicPatient"));
    QCOMPARE(patients.size(), 1);
    QCOMPARE(patients.first().first().toInt(), 1);
}

// The summaries group by calendar month (not year) and leave deleted rows out.
inline void monthlySummary(QSqlDatabase db) {
    // The placeholders are %1 transaction, %2 hospital type, %3 OutDate, %4 amount and %5 Deleted.
    // The amount is used for both GrandTotal and TotalSocialPaid.
    const QString insert = QStringLiteral(
        "INSERT INTO InpatientHdr (TransactionNumber, MainHospitalCode, SubHospitalCode, "
        "IDCardNumber, HospitalType, OutDate, GrandTotal, TotalSocialPaid, Deleted) "
        "VALUES (%1, 'M', 'S', 'X', '%2', '%3', %4, %4, %5)");
    for (const QString& sql :
         {insert.arg(31)
              .arg(QStringLiteral("MAIN"), QStringLiteral("2014-03-10"), QStringLiteral("100.10"))
              .arg(0),
          insert.arg(32)
              .arg(QStringLiteral("MAIN"), QStringLiteral("2014-03-20"), QStringLiteral("200.20"))
              .arg(0),
          insert.arg(33)
              .arg(QStringLiteral("MAIN"), QStringLiteral("2015-03-01"), QStringLiteral("1.01"))
              .arg(0),
          insert.arg(34)
              .arg(QStringLiteral("MAIN"), QStringLiteral("2014-03-15"), QStringLiteral("5000"))
              .arg(1),
          insert.arg(35)
              .arg(QStringLiteral("SUB"), QStringLiteral("2014-04-01"), QStringLiteral("50"))
              .arg(0)})
        QVERIFY2(run(db, sql), qPrintable(sql));
    const auto found =
        rows(db, QStringLiteral("SELECT ForMonth, HospitalType, NumberOfTransaction, "
                                "SocialPaid, Total FROM v_Inpatient "
                                "ORDER BY ForMonth"));
    // March 2014 and March 2015 merge into month 3 with the MAIN type. SUB's April row forms the
    // second group.
    QCOMPARE(found.size(), 2);
    QCOMPARE(found.at(0).at(0).toInt(), 3);
    QCOMPARE(found.at(0).at(1).toString(), QStringLiteral("MAIN"));
    QCOMPARE(found.at(0).at(2).toInt(), 3);
    // The month 3 sum is 100.10 + 200.20 + 1.01 = 301.31, without the deleted 5000. The sum is
    // compared in hundredths after rounding, so floating-point error cannot fail the test.
    QCOMPARE(qRound64(found.at(0).at(3).toDouble() * 100), 30131);
    QCOMPARE(qRound64(found.at(0).at(4).toDouble() * 100), 30131);
    QCOMPARE(found.at(1).at(0).toInt(), 4);
    QCOMPARE(found.at(1).at(2).toInt(), 1);
}

// The starting Users table holds only SUPERVISOR, and its stored password contains no form of that
// name in any letter case.
inline void supervisorRows(QSqlDatabase db) {
    const auto users = rows(db, QStringLiteral("SELECT UserName, Password FROM Users"));
    QCOMPARE(users.size(), 1);
    QCOMPARE(users.first().at(0).toString(), QStringLiteral("SUPERVISOR"));
    const QString stored = users.first().at(1).toString();
    QVERIFY(stored != QStringLiteral("SUPERVISOR"));
    QVERIFY(!stored.contains(QStringLiteral("SUPERVISOR"), Qt::CaseInsensitive));
    QSqlQuery query(db);
    QVERIFY(
        query.exec(QStringLiteral("SELECT * FROM UserPrivilege WHERE UserName = 'SUPERVISOR'")));
    QVERIFY(query.next());
    const QStringList columns = vx::schema::privilegeColumns();
    // The privilege row has one column per privilege name plus UserName.
    QCOMPARE(query.record().count(), columns.size() + 1);
    // Each privilege column is looked up by its lower-case name and must hold 3, the highest
    // ReturnVal among the Security levels.
    for (const QString& column : columns) QCOMPARE(query.value(column.toLower()).toInt(), 3);
}

}  // namespace schemacheck
