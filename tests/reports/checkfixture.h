/*
 * Fills a database with outpatient, inpatient and chronic-registration rows. Each record either
 * lacks one kind of detail, has details without a header, or is soft-deleted. expectedCards pairs
 * each check option with the cards its view must list. fillFaults runs the inserts in order, and
 * cardsOf reads a view's cards sorted, ready to compare with expectedCards.
 */
#pragma once

// Records with one fault of each kind the incomplete-data checks look for,
// beside complete and soft-deleted records no check may list.

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTest>

namespace checktest {

// On failure it logs the SQL with the driver's error before returning false, so a failed QVERIFY
// shows which insert broke.
inline bool run(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    if (q.exec(sql)) return true;
    qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return false;
}

inline void fillFaults(const QSqlDatabase& db) {
    // The shared key columns are left unclosed, so each insert appends its own columns and the
    // closing parenthesis.
    const QString key =
        QStringLiteral("(TransactionNumber, MainHospitalCode, SubHospitalCode, IDCardNumber");
    QStringList sql;
    // Visits: 1 complete, 2 lacks diagnoses, 3 lacks charges, 4 deleted and bare,
    // 5 deleted with every kind of detail; details of 90-92 have no visit.
    sql << QStringLiteral("INSERT INTO OutpatientHdr2 ") + key +
               QStringLiteral(
                   ", Name, AdmitDate, TotalSocialPaid, GrandTotal, Deleted) VALUES "
                   "(1, '1100', '1100', 'C1', 'ครบ ถ้วน', '2024-01-05', 10, 10, 0), "
                   "(2, '1100', '1100', 'C2', 'ไม่มีโรค O''Neil', '2024-01-06', 200, 250, 0), "
                   "(3, '1100', '1101', 'C3', 'ไม่มีค่าใช้จ่าย', '2024-01-07', 30, 30, 0), "
                   "(4, '1100', '1100', 'C4', 'ลบแล้ว ว่าง', '2024-01-08', 40, 40, 1), "
                   "(5, '1100', '1100', 'C5', 'ลบแล้ว มีรายละเอียด', '2024-01-09', 50, 50, 1)")
        << QStringLiteral("INSERT INTO OutpatientDiagnosisDtl2 ") + key +
               QStringLiteral(
                   ", DiagnosisNumber, DiagnosisCode) VALUES "
                   "(1, '1100', '1100', 'C1', 1, 'J00'), (3, '1100', '1101', 'C3', 1, 'J01'), "
                   "(5, '1100', '1100', 'C5', 1, 'J02'), (90, '1100', '1100', 'C90', 1, 'X90')")
        << QStringLiteral("INSERT INTO OutpatientChargesDtl2 ") + key +
               QStringLiteral(
                   ", MedicalServiceFeeCode, SocialPaid) VALUES "
                   "(1, '1100', '1100', 'C1', 'F1', 10), (2, '1100', '1100', 'C2', 'F1', 200), "
                   "(5, '1100', '1100', 'C5', 'F1', 50), (92, '1100', '1100', 'C92', 'F92', 920)")
        << QStringLiteral("INSERT INTO OutpatientSurgeryDtl2 ") + key +
               QStringLiteral(
                   ", SurgeryNumber, ICD9Code) VALUES "
                   "(5, '1100', '1100', 'C5', 1, 'S05'), (91, '1100', '1100', 'C91', 1, 'S91')")
        // Stays follow the same plan with 80-82 as the stays that do not exist.
        << QStringLiteral("INSERT INTO InpatientHdr ") + key +
               QStringLiteral(
                   ", AN, Name, AdmitDate, OutDate, Deleted) VALUES "
                   "(1, '1100', '1100', 'C1', 'A1', 'ครบ', '2024-02-01', '2024-02-02', 0), "
                   "(2, '1100', '1100', 'C2', 'A2', 'ไม่มีโรค', '2024-02-01', '2024-02-03', 0), "
                   "(3, '1100', '1100', 'C3', 'A3', 'ไม่มีค่าใช้จ่าย', '2024-02-01', '2024-02-04', 0), "
                   "(5, '1100', '1100', 'C5', 'A5', 'ลบแล้ว', '2024-02-01', '2024-02-05', 1)")
        << QStringLiteral("INSERT INTO InpatientDiagnosisDtl ") + key +
               QStringLiteral(
                   ", DiagnosisNumber, DiagnosisCode) VALUES "
                   "(1, '1100', '1100', 'C1', 1, 'K35'), (3, '1100', '1100', 'C3', 1, 'K36'), "
                   "(5, '1100', '1100', 'C5', 1, 'K37'), (80, '1100', '1100', 'C80', 1, 'X80')")
        << QStringLiteral("INSERT INTO InpatientChargesDtl ") + key +
               QStringLiteral(
                   ", MedicalServiceFeeCode, SocialPaid) VALUES "
                   "(1, '1100', '1100', 'C1', 'F1', 1), (2, '1100', '1100', 'C2', 'F1', 2), "
                   "(5, '1100', '1100', 'C5', 'F1', 5), (81, '1100', '1100', 'C81', 'F81', 81)")
        << QStringLiteral("INSERT INTO InpatientSurgeryDtl ") + key +
               QStringLiteral(
                   ", SurgeryNumber, ICD9Code) VALUES "
                   "(5, '1100', '1100', 'C5', 1, 'S05'), (82, '1100', '1100', 'C82', 1, 'S82')")
        // Registrations: P1 complete, P2 without a disease, P3 withdrawn and bare;
        // the disease of P9 has no registration.
        << QStringLiteral(
               "INSERT INTO ChronicPatient (MainHospitalCode, SubHospitalCode, IDCardNumber, "
               "Name, HN, Deleted) VALUES ('1100', '1100', 'P1', 'มี โรค', 'H1', 0), "
               "('1100', '1100', 'P2', 'ไม่มี โรค D''Arcy', 'H2', 0), "
               "('1100', '1100', 'P3', 'ถอน แล้ว', 'H3', 1)")
        << QStringLiteral(
               "INSERT INTO ChronicDiagnosis (MainHospitalCode, SubHospitalCode, IDCardNumber, "
               "ChronicDiseaseCode) VALUES ('1100', '1100', 'P1', '1'), "
               "('1100', '1100', 'P9', '7')");
    // QVERIFY returns from this void function on failure, so the statements after a failed one are
    // not run.
    for (const QString& statement : sql) QVERIFY(run(db, statement));
}

// The card numbers each option's view lists (and its printed report shows).
inline QList<std::pair<int, QStringList>> expectedCards() {
    // Each pair is an option number with its sorted cards, and every option lists exactly one
    // card. None lists the complete C1 or P1, or the deleted C4, C5 or P3.
    return {{5, {"C2"}}, {6, {"C90"}}, {7, {"C91"}}, {10, {"C3"}}, {11, {"C92"}}, {8, {"P2"}},
            {9, {"P9"}}, {0, {"C2"}},  {1, {"C3"}},  {2, {"C80"}}, {3, {"C81"}},  {4, {"C82"}}};
}

// A query error comes back as a single '<error> ...' entry, so a comparison with the expected list
// fails and prints the message.
inline QStringList cardsOf(const QSqlDatabase& db, const QString& view) {
    QSqlQuery q(db);
    QStringList cards;
    if (!q.exec(QStringLiteral("SELECT IDCardNumber FROM ") + view + QStringLiteral(" ORDER BY 1")))
        return {QStringLiteral("<error> ") + q.lastError().text()};
    while (q.next()) cards << q.value(0).toString();
    return cards;
}

}  // namespace checktest
