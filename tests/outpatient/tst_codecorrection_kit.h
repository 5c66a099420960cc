#pragma once

// Fixtures of the code-correction tests, on either engine: a reference code
// file of the year beside the program, and a few visits whose codes it lacks.
//
//   visit 1 (110000002S, not deleted): diagnoses 0 J00, 1 Q99, 2 Q99 (cause W01);
//           procedures 0 99.99, 1 66.39
//   visit 2 (110000004S, deleted; the hospital is missing from HealthOffice):
//           diagnosis 0 K35 (locked in the file) with cause Z99; one charge row
//   visit 3 (110000009S, no SubHospital row, missing from HealthOffice):
//           diagnosis 0 A00

#include "core/data/connections.h"
#include "core/data/dataerror.h"
#include "core/data/sqlexec.h"
#include "core/state/sharedstate.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QTest>

namespace codecorrectiontest {

inline const QString kMain = QStringLiteral("110000001");
inline const QString kSub = QStringLiteral("110000002S");
inline const QString kGoneSub = QStringLiteral("110000004S");
inline const QString kUnknownSub = QStringLiteral("110000009S");
inline const QString kCard = QStringLiteral("1234567890123");
inline const QString kCard2 = QStringLiteral("3210987654321");

inline QString referencePath() {
    return vx::state().AppFolder + QStringLiteral("/TempHospital") +
           vx::state().CurrentServiceYear + QStringLiteral(".mdb");
}

inline bool run(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {}) {
    try {
        vx::ExecuteSql(db, sql, values);
        return true;
    } catch (const vx::DataError& error) {
        qWarning("%s: %s", qPrintable(sql), qPrintable(error.description()));
        return false;
    }
}

// The year's reference code file, as a SQLite file; tables may be left out.
inline void writeReferenceFile(const QStringList& tables = {"ICD10", "ICD9CM", "HealthOffice"}) {
    QFile::remove(referencePath());
    {
        auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("RefMaker"));
        db.setDatabaseName(referencePath());
        QVERIFY(db.open());
        if (tables.contains("ICD10")) {
            QVERIFY(
                run(db, "CREATE TABLE ICD10 (ICD10Code TEXT, Description TEXT, IsLocked INTEGER)"));
            QVERIFY(
                run(db,
                    "INSERT INTO ICD10 VALUES ('J00', 'หวัด', 0), ('S52.5', 'Fracture', 0), "
                    "('K35', 'Appendicitis', 1), ('E11', 'Diabetes', 0), ('W01', 'Fall', 0), "
                    "('X59', 'Exposure', 1), ('V01', 'Pedestrian', 0), ('Y83.1', 'Implant', 0)"));
        }
        if (tables.contains("ICD9CM")) {
            QVERIFY(
                run(db, "CREATE TABLE ICD9CM (ICD9Code TEXT, Description TEXT, IsLocked INTEGER)"));
            QVERIFY(run(db,
                        "INSERT INTO ICD9CM VALUES ('66.39', 'Tubal ligation', 0), "
                        "('11.11', 'Locked', 1)"));
        }
        if (tables.contains("HealthOffice")) {
            QVERIFY(run(db, "CREATE TABLE HealthOffice (HospitalCode9Digit TEXT, Name TEXT)"));
            QVERIFY(
                run(db, "INSERT INTO HealthOffice VALUES ('110000001', 'a'), ('110000002', 'b')"));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("RefMaker"));
}

// The reference code file damaged in place: length bytes from offset overwritten.
inline void damageReferenceFile(qint64 offset, qint64 length) {
    QFile file(referencePath());
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(offset));
    QVERIFY(file.write(QByteArray(length, char(0x5a))) == length);
}

// More ICD10 codes in the reference file ("Z0000" on), so that a reader meets
// many pages.
inline void addReferenceCodes(int count) {
    {
        auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("RefMaker"));
        db.setDatabaseName(referencePath());
        QVERIFY(db.open());
        QVERIFY(db.transaction());
        QSqlQuery insert(db);
        QVERIFY(insert.prepare(QStringLiteral("INSERT INTO ICD10 VALUES (?, 'more', 0)")));
        for (int i = 0; i < count; ++i) {
            insert.bindValue(0, QStringLiteral("Z%1").arg(i, 4, 10, QLatin1Char('0')));
            QVERIFY(insert.exec());
        }
        QVERIFY(db.commit());
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("RefMaker"));
}

inline bool addVisit(int number, const QString& sub, const QString& card, const QString& admit,
                     int deleted, const QString& hn = QStringLiteral("HN1")) {
    return run(vx::DataConnection(),
               "INSERT INTO OutpatientHdr2 (TransactionNumber, MainHospitalCode, SubHospitalCode, "
               "IDCardNumber, HN, Status, AdmitDate, Deleted) VALUES (?, ?, ?, ?, ?, '0', ?, ?)",
               {number, kMain, sub, card, hn, admit, deleted});
}

inline bool addDiagnosis(int number, const QString& sub, const QString& card, int row,
                         const QString& code, const QVariant& cause = QVariant()) {
    return run(vx::DataConnection(),
               "INSERT INTO OutpatientDiagnosisDtl2 (TransactionNumber, MainHospitalCode, "
               "SubHospitalCode, IDCardNumber, DiagnosisNumber, DiagnosisCode, CauseCode) "
               "VALUES (?, ?, ?, ?, ?, ?, ?)",
               {number, kMain, sub, card, row, code, cause});
}

inline bool addSurgery(int number, const QString& sub, const QString& card, int row,
                       const QString& code) {
    return run(vx::DataConnection(),
               "INSERT INTO OutpatientSurgeryDtl2 (TransactionNumber, MainHospitalCode, "
               "SubHospitalCode, IDCardNumber, SurgeryNumber, ICD9Code) VALUES (?, ?, ?, ?, ?, ?)",
               {number, kMain, sub, card, row, code});
}

// The three visits above; the year's SubHospital rows of 110000002S and
// 110000004S come from the caller.
inline void seedVisits() {
    QVERIFY(addVisit(1, kSub, kCard, "2024-03-14 10:05:00", 0));
    QVERIFY(addDiagnosis(1, kSub, kCard, 0, "J00"));
    QVERIFY(addDiagnosis(1, kSub, kCard, 1, "Q99"));
    QVERIFY(addDiagnosis(1, kSub, kCard, 2, "Q99", "W01"));
    QVERIFY(addSurgery(1, kSub, kCard, 0, "99.99"));
    QVERIFY(addSurgery(1, kSub, kCard, 1, "66.39"));
    QVERIFY(addVisit(2, kGoneSub, kCard2, "2024-03-15 00:00:00", 1));
    QVERIFY(addDiagnosis(2, kGoneSub, kCard2, 0, "K35", "Z99"));
    QVERIFY(run(vx::DataConnection(),
                "INSERT INTO OutpatientChargesDtl2 (TransactionNumber, MainHospitalCode, "
                "SubHospitalCode, IDCardNumber, MedicalServiceFeeCode, SocialPaid) "
                "VALUES (2, ?, ?, ?, '1', 10)",
                {kMain, kGoneSub, kCard2}));
    QVERIFY(addVisit(3, kUnknownSub, kCard, "2024-03-16 08:30:00", 0, "HN3"));
    QVERIFY(addDiagnosis(3, kUnknownSub, kCard, 0, "A00"));
}

}  // namespace codecorrectiontest
