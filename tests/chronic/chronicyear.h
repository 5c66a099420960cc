/*
 * Builds a chronic-patient test year on top of the admin TestYear. The constructor writes the
 * clerk, its privileges, the hospitals, diseases, physicians, insured persons and ICD10 codes
 * through the data connection, then sets the shared state those rows depend on. setLevels rewrites
 * the clerk's levels for the register, services and FormTemp windows, and tests may call it at any
 * point. value, column and count read rows back through the connection check() gives. When a query
 * fails they return marker strings or zero, so a failed read shows up as a failed comparison
 * rather than ending the test.
 */
#pragma once

// A service year for the chronic-patient tests: the admin test year with a
// clerk holding every level, a main hospital M001 with its network hospital
// N001, a second main hospital M002, ten chronic diseases, two physicians,
// insured persons and a few ICD10 codes. The service year is 2547 (2004).

#include "admin/testyear.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace chronictest {

// Prepares sql, binds values positionally in list order, and records a test failure that carries
// the SQL text and the driver's error. QVERIFY2 returns only from this helper, so after a failure
// the caller keeps running.
inline void exec(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {}) {
    QSqlQuery q(db);
    QVERIFY2(q.prepare(sql), qPrintable(sql));
    for (const QVariant& v : values) q.addBindValue(v);
    QVERIFY2(q.exec(), qPrintable(sql + " " + q.lastError().text()));
}

// kCard is the card every sample registration and service uses. kOtherCard is stored by the
// constructor only as a Patient row.
inline const QString kCard = QStringLiteral("3100100123456");
inline const QString kOtherCard = QStringLiteral("3100100654321");

class ChronicYear : public admintest::TestYear {
public:
    // CurrentServiceYear "2547" and ServiceYearNumber 2004 are set together: 2547 − 543 = 2004.
    // Today, 15 June 2004, is the date that saves stamp into NewDate and EditDate.
    explicit ChronicYear(const QString& edition, bool buddhistEra = true) : TestYear(edition) {
        const QSqlDatabase db = vx::DataConnection();
        exec(db, "INSERT INTO Users (UserName, Password) VALUES ('CLERK', 'x')");
        exec(db, "INSERT INTO UserPrivilege (UserName, Form0) VALUES ('CLERK', 3)");
        // Form0 was given level 3 by the row above. setLevels fills Form64, Form17 and Form18 with
        // 3 as well.
        setLevels(3, 3);
        vx::state().CurrentUser = "CLERK";
        vx::state().BuddhistEra = buddhistEra;
        vx::state().CurrentServiceYear = "2547";
        vx::state().ServiceYearNumber = 2004;
        vx::state().Today = QDate(2004, 6, 15);
        // In the network edition N001 becomes this hospital: its ThisHospital is bound to 1
        // through the single placeholder, and ThisSubHospitalCode becomes N001. Otherwise M001 is
        // both main and sub.
        const bool network = edition == vx::kEditionNetwork;
        exec(db,
             "INSERT INTO SubHospital (SubHospitalCode, MainHospitalCode, HospitalType, FullName, "
             "ThisHospital) VALUES ('M001', 'M001', 'MAIN', 'รพ.หลัก', 1), "
             "('N001', 'M001', 'SUB', 'รพ.เครือข่าย', ?), ('M002', 'M002', 'MAIN', 'รพ.อื่น', 0)",
             {network ? 1 : 0});
        exec(db,
             "INSERT INTO MainHospital (MainHospitalCode, FullName, HospitalType) VALUES "
             "('M001', 'รพ.หลัก', 'MAIN'), ('M002', 'รพ.อื่น', 'MAIN')");
        vx::state().ThisMainHospitalCode = "M001";
        vx::state().ThisSubHospitalCode = network ? "N001" : "M001";
        // Codes 1 to 10 are stored as text. A text sort would put "10" right after "1", so any
        // list that comes out in numeric order must be sorted numerically.
        for (int code = 1; code <= 10; ++code)
            exec(db, "INSERT INTO ChronicDisease (ChronicDiseaseCode, Description) VALUES (?, ?)",
                 {QString::number(code), QStringLiteral("โรค %1").arg(code)});
        // The doubled quote stores D2's name as Dr O'Brien, which loads test against.
        exec(db,
             "INSERT INTO Doctor (DoctorCode, DoctorName) VALUES ('D1', 'หมอ หนึ่ง'), "
             "('D2', 'Dr O''Brien')");
        // The second person has a NULL prefix and NULL card dates, and sex '9'.
        exec(db,
             "INSERT INTO Patient (IDCardNumber, PrefixName, Name, LastName, Sex, BirthDate, "
             "CardStartDate, CardExpiryDate, MainHospitalCode) VALUES "
             "(?, 'นาย', 'สมชาย', 'ใจดี', '1', '1970-03-01', '2003-01-01', '2005-12-31', 'M001'), "
             "(?, NULL, 'Ann', 'O''Neil', '9', '1980-05-05', NULL, NULL, 'M001')",
             {kCard, kOtherCard});
        // J45 is the one code stored with IsLocked = 1.
        exec(db,
             "INSERT INTO ICD10 (ICD10Code, Description, IsLocked) VALUES ('E11', 'เบาหวาน', 0), "
             "('I10', 'ความดัน', 0), ('V01', 'อุบัติเหตุ', 0), ('J45', 'หอบหืด', 1)");
    }

    // FormTemp is Form64; the register Form17 and the services Form18.
    void setLevels(int formTemp, int windows) {
        // The values bind in order, so Form64 gets formTemp while Form17 and Form18 both get
        // windows.
        exec(vx::DataConnection(),
             "UPDATE UserPrivilege SET Form64 = ?, Form17 = ?, Form18 = ? WHERE UserName = 'CLERK'",
             {formTemp, windows, windows});
    }

    // One column of the row found by sql; "<none>" when there is no row, "<null>" for Null.
    QString value(const QString& sql, const QVariantList& values = {}) const {
        QSqlQuery q(check());
        q.prepare(sql);
        for (const QVariant& v : values) q.addBindValue(v);
        if (!q.exec() || !q.next()) return "<none>";
        return q.value(0).isNull() ? "<null>" : q.value(0).toString();
    }
    // Returns an empty list when no row matches, and the single element "<error>" when the query
    // fails. Null values come back as "<null>".
    QStringList column(const QString& sql, const QVariantList& values = {}) const {
        QSqlQuery q(check());
        q.prepare(sql);
        for (const QVariant& v : values) q.addBindValue(v);
        QStringList out;
        if (!q.exec()) return {"<error>"};
        while (q.next()) out << (q.value(0).isNull() ? "<null>" : q.value(0).toString());
        return out;
    }
    int count(const QString& table, const QString& where = "1=1",
              const QVariantList& values = {}) const {
        return value("SELECT COUNT(*) FROM " + table + " WHERE " + where, values).toInt();
    }
};

}  // namespace chronictest
