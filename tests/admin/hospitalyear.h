#pragma once

// The test year of the hospital tests, in the chosen edition: a clerk with
// every level and a few hospitals in the national list.

#include "admin/testyear.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

namespace hospitaltest {

inline void exec(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {}) {
    QSqlQuery q(db);
    QVERIFY2(q.prepare(sql), qPrintable(sql));
    for (const QVariant& v : values) q.addBindValue(v);
    QVERIFY2(q.exec(), qPrintable(sql));
}

class HospitalYear : public admintest::TestYear {
public:
    explicit HospitalYear(const QString& edition) : TestYear(edition) {
        exec(vx::DataConnection(), "INSERT INTO Users (UserName, Password) VALUES ('CLERK', 'x')");
        exec(vx::DataConnection(), "INSERT INTO UserPrivilege (UserName) VALUES ('CLERK')");
        setLevels(3, 3);
        vx::state().CurrentUser = "CLERK";
        vx::state().HospitalIsSet = false;
        addNational("110000001", "รพ.หลัก", "10");
        addNational("110000002", "รพ.ลูกข่าย", "11");
        addNational("110000003", "รพ.ระดับสูง", "12");
    }

    // FormTemp is Form64; the hospital keys Form4 to Form7; the list update Form63.
    void setLevels(int formTemp, int windows) {
        exec(vx::DataConnection(),
             "UPDATE UserPrivilege SET Form64 = ?, Form4 = ?, Form5 = ?, Form6 = ?, Form7 = ?, "
             "Form63 = ? WHERE UserName = 'CLERK'",
             {formTemp, windows, windows, windows, windows, windows});
    }

    void addNational(const QString& code, const QString& name, const QString& province,
                     const QString& type2 = "T2") {
        exec(vx::DataConnection(),
             "INSERT INTO TempImportHospital (MainHospitalCode, ShortName, FullName, HospitalType, "
             "HospitalType2Code, RegimentCode, Address, ProvinceCode, Telephone, OldCode) VALUES "
             "(?, ?, ?, 'Temp', ?, '1', 'ที่อยู่', ?, '02-1', 'OLD')",
             {code, "S." + name, name, type2, province});
    }

    // One column of the row found by sql; "<none>" when there is no row, "<null>" for Null.
    QString value(const QString& sql, const QVariantList& values = {}) const {
        QSqlQuery q(check());
        q.prepare(sql);
        for (const QVariant& v : values) q.addBindValue(v);
        if (!q.exec() || !q.next()) return "<none>";
        return q.value(0).isNull() ? "<null>" : q.value(0).toString();
    }
    int count(const QString& table, const QString& where = "1=1") const {
        return value("SELECT COUNT(*) FROM " + table + " WHERE " + where).toInt();
    }
};

}  // namespace hospitaltest
