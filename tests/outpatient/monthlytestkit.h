#pragma once

// The monthly outpatient tests: a service year of 2547 (2004) on whichever
// connection is DataConnection, with a clerk holding every level, the hospitals
// of the year, and months stored straight into the tables as imports leave them.

#include "admin/testyear.h"
#include "core/data/connections.h"
#include "core/data/dataerror.h"
#include "core/data/sqlexec.h"
#include "core/datatestkit.h"
#include "core/state/sharedstate.h"
#include "core/values/dateconversions.h"
#include "outpatient/monthly/frmoutpatient1.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <tuple>

namespace monthlytest {

inline const QString kMain = QStringLiteral("110000001");
inline const QString kOwnSub = QStringLiteral("110000002S");
inline const QString kOtherSub = QStringLiteral("110000003S");
inline const QString kClerk = QStringLiteral("CLERK");

inline bool exec(const QString& sql, const QVariantList& values = {}) {
    try {
        vx::ExecuteSql(vx::DataConnection(), sql, values);
        return true;
    } catch (const vx::DataError& error) {
        qWarning("%s: %s", qPrintable(sql), qPrintable(error.description()));
        return false;
    }
}

// What a fresh connection reads: the data as committed.
inline QVariant one(const QString& sql, const QVariantList& values = {}) {
    return datatest::peekOne(vx::DataConnection(), sql, values);
}
inline QList<QVariantList> rows(const QString& sql, const QVariantList& values = {}) {
    return datatest::peek(vx::DataConnection(), sql, values);
}
inline int count(const QString& table, const QDate& month, const QString& sub = kOwnSub) {
    return one("SELECT COUNT(*) FROM " + table +
                   " WHERE Months = ? AND MainHospitalCode = ? AND SubHospitalCode = ?",
               {vx::DateForSql(month), kMain, sub})
        .toInt();
}

// The clerk, the shared state of an open 2547 year and the hospitals; this
// installation's own row follows the edition.
inline bool seedYear() {
    vx::state().CurrentServiceYear = "2547";
    vx::state().ServiceYearNumber = 2004;
    vx::state().BuddhistEra = true;
    vx::state().LanguageFlag = 1;
    vx::state().CurrentUser = kClerk;
    const int ownMain = vx::state().isMain() ? 1 : 0;
    const int ownSub = vx::state().isNetwork() ? 1 : 0;
    return exec("INSERT INTO Users (UserName, Password) VALUES (?, 'x')", {kClerk}) &&
           exec("INSERT INTO UserPrivilege (UserName, Form64, Form11) VALUES (?, 3, 3)",
                {kClerk}) &&
           exec(
               "INSERT INTO MainHospital (MainHospitalCode, FullName, HospitalType, "
               "RegimentCode) VALUES (?, 'รพ.หลัก', 'T', '1')",
               {kMain}) &&
           exec(
               "INSERT INTO SubHospital (SubHospitalCode, MainHospitalCode, HospitalType, "
               "FullName, RegimentCode, ProvinceCode, ThisHospital) VALUES "
               "(?, ?, 'MAIN', 'รพ.หลัก', '1', '10', ?), (?, ?, 'SUB', 'รพ.ลูกข่าย', '2', '20', ?), "
               "(?, ?, 'SUB', 'รพ.อื่น', '3', '30', 0)",
               {kMain, kMain, ownMain, kOwnSub, kMain, ownSub, kOtherSub, kMain});
}

inline void setLevels(int formTemp, int window) {
    QVERIFY(exec("UPDATE UserPrivilege SET Form64 = ?, Form11 = ? WHERE UserName = ?",
                 {formTemp, window, kClerk}));
}

using LabValue = std::pair<QString, QVariant>;
using ServiceValue = std::tuple<QString, QVariant, QVariant, QVariant>;

// A stored month as an import leaves it. The standard one: 3 illness and 4
// accident visits, 6 persons, laboratory "2" 5 patients and the others 1,
// service "2" 5 patients 100.00 and 20.00, service "5" 2 patients 50.00 and 5.00.
struct StoredMonth {
    QDate month{2004, 3, 1};
    QString sub = kOwnSub;
    QVariant illness = 3;
    QVariant accident = 4;
    QVariant visitors = 7;
    QVariant persons = 6;
    QVariant fee = 150.0;
    QVariant paid = 25.0;
    QVariant net = 175.0;
    int deleted = 0;
    QDate newDate{2004, 4, 2};
    QList<LabValue> labs;
    QList<ServiceValue> services;

    StoredMonth() {
        for (int code = 1; code <= 11; ++code)
            labs.append({QString::number(code), code == 2 ? 5 : 1});
        for (int code = 1; code <= 13; ++code) {
            if (code == 2)
                services.append({"2", 5, 100.0, 20.0});
            else if (code == 5)
                services.append({"5", 2, 50.0, 5.0});
            else
                services.append({QString::number(code), 0, 0.0, 0.0});
        }
    }
    void setService(const QString& code, const QVariant& patients, const QVariant& fee,
                    const QVariant& paid) {
        for (ServiceValue& row : services)
            if (std::get<0>(row) == code) row = {code, patients, fee, paid};
    }
    void setLab(const QString& code, const QVariant& patients) {
        for (LabValue& row : labs)
            if (row.first == code) row.second = patients;
    }
};

inline bool store(const StoredMonth& m) {
    const QVariant month = vx::DateForSql(m.month);
    bool done = exec(
        "INSERT INTO OutpatientHdr (Months, MainHospitalCode, SubHospitalCode, HospitalType, "
        "Status, TotalFee, TotalAmount, NetAmount, NumberOfIllness, NumberOfAccident, "
        "NumberOfVisitor, NumberOfOthersService, Minis, Region, Deleted, UserRecord, "
        "TimeRecord, NewDate) VALUES (?, ?, ?, 'SUB', 'S', ?, ?, ?, ?, ?, ?, ?, '2', '5', ?, "
        "'IMPORT', ?, ?)",
        {month, kMain, m.sub, m.fee, m.paid, m.net, m.illness, m.accident, m.visitors, m.persons,
         m.deleted, vx::DateForSql(m.newDate), vx::DateForSql(m.newDate)});
    for (const auto& [code, patients] : m.labs)
        done = done && exec("INSERT INTO OutpatientLabDtl VALUES (?, ?, ?, ?, ?)",
                            {month, kMain, m.sub, code, patients});
    for (const auto& [code, patients, fee, paid] : m.services)
        done = done && exec("INSERT INTO OutpatientServicesDtl VALUES (?, ?, ?, ?, ?, ?, ?)",
                            {month, kMain, m.sub, code, patients, fee, paid});
    return done;
}

inline QLineEdit* box(QWidget* w, const QString& name) {
    return w->findChild<QLineEdit*>(name);
}
inline QString shown(QWidget* w, const QString& name) {
    if (auto* edit = box(w, name)) return edit->text();
    auto* label = w->findChild<QLabel*>(name);
    return label ? label->text() : QStringLiteral("<missing %1>").arg(name);
}

// Answers the list of saved months: records what it offers (month and service
// hospital of each row) and chooses the row of month and sub, or cancels.
inline void chooseFromList(vxtest::PromptScript& script, QStringList* offered,
                           const QString& monthText = {}, const QString& sub = {}) {
    script.dialog([=](QDialog* list) {
        auto* grid = list->findChild<QAbstractItemView*>("TableData");
        auto* model = grid->model();
        int chosen = -1;
        for (int r = 0; r < model->rowCount(); ++r) {
            const QString month = vx::MultiFunction("Month", model->index(r, 0).data()).toString();
            const QString code = model->index(r, 1).data().toString();
            if (offered) offered->append(month + " " + code);
            if (month == monthText && code == sub) chosen = r;
        }
        if (chosen < 0) return list->findChild<QPushButton*>("BtnCancel")->click();
        grid->setCurrentIndex(model->index(chosen, 0));
        list->findChild<QPushButton*>("BtnOk")->click();
    });
}

}  // namespace monthlytest
