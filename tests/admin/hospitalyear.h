#pragma once

// A service year opened for the hospital tests: a program folder in the chosen
// edition, the year's database as DataConnection, a clerk with every level,
// a few hospitals in the national list and a second connection to check what
// was stored.

#include "core/data/connections.h"
#include "core/dispatch/windowhost.h"
#include "core/state/sharedstate.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QWidget>

#include <memory>

namespace hospitaltest {

inline const QString kCheck = "HospitalCheck";

inline void exec(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {}) {
    QSqlQuery q(db);
    QVERIFY2(q.prepare(sql), qPrintable(sql));
    for (const QVariant& v : values) q.addBindValue(v);
    QVERIFY2(q.exec(), qPrintable(sql));
}

class HospitalYear {
public:
    explicit HospitalYear(const QString& edition) {
        folder_ = std::make_unique<vxtest::TestProgramFolder>(edition);
        vx::state().LanguageFlag = 1;
        QDir(folder_->path()).mkpath("2567");
        QFile::copy(folder_->file("ZRN_Data.MDB"), yearFile());
        vx::OpenSqliteConnection(vx::kSystemConnection, folder_->file("ZRN_System.MDB"));
        vx::OpenSqliteConnection(vx::kDataConnection, yearFile());
        exec(vx::DataConnection(), "INSERT INTO Users (UserName, Password) VALUES ('CLERK', 'x')");
        exec(vx::DataConnection(), "INSERT INTO UserPrivilege (UserName) VALUES ('CLERK')");
        setLevels(3, 3);
        vx::state().CurrentUser = "CLERK";
        vx::state().HospitalIsSet = false;
        auto checker = QSqlDatabase::addDatabase("QSQLITE", kCheck);
        checker.setDatabaseName(yearFile());
        checker.open();
        addNational("110000001", "รพ.หลัก", "10");
        addNational("110000002", "รพ.ลูกข่าย", "11");
        addNational("110000003", "รพ.ระดับสูง", "12");
    }
    ~HospitalYear() {
        for (QWidget* w : vx::WindowHost::loadedWindows()) delete w;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QSqlDatabase::database(kCheck).close();
        QSqlDatabase::removeDatabase(kCheck);
        vx::CloseConnection(vx::kDataConnection);
        vx::CloseConnection(vx::kSystemConnection);
    }

    QString yearFile() const { return folder_->file("2567/ZRN_Data.mdb"); }
    QString folder() const { return folder_->path(); }
    QSqlDatabase check() const { return QSqlDatabase::database(kCheck); }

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

private:
    std::unique_ptr<vxtest::TestProgramFolder> folder_;
};

}  // namespace hospitaltest
