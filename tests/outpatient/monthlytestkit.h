/*
 * Shared fixtures for the monthly outpatient window tests. seedYear sets up the clerk, the shared
 * state of the 2547 year and three hospitals. store writes a StoredMonth header with its
 * laboratory and service rows as an import leaves them, and one, rows and count read the data back
 * through datatest. chooseFromList scripts the month list dialog. The two scenarios combine these
 * pieces to run the list, load, save and delete path and a save against a header held by another
 * user.
 */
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
#include "core/ui/msgbox.h"
#include "core/values/dateconversions.h"
#include "core/values/datereading.h"
#include "core/values/multifunction.h"
#include "outpatient/monthly/frmoutpatient1.h"
#include "support/promptscript.h"

#include <QAbstractItemView>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <tuple>

namespace monthlytest {

// One main hospital and two network hospitals; of the network ones, only kOwnSub can be marked as
// this installation by seedYear.
inline const QString kMain = QStringLiteral("110000001");
inline const QString kOwnSub = QStringLiteral("110000002S");
inline const QString kOtherSub = QStringLiteral("110000003S");
inline const QString kClerk = QStringLiteral("CLERK");

// Returns false instead of throwing, so callers can chain statements with &&. The failing SQL and
// its error text are logged as a warning.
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
// Counts the rows of a table for one month of one hospital, matched on month, main hospital and
// network hospital.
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
    // ThisHospital is 1 on the main row only in the main edition and on kOwnSub only in the
    // network edition; kOtherSub is inserted with 0.
    const int ownMain = vx::state().isMain() ? 1 : 0;
    const int ownSub = vx::state().isNetwork() ? 1 : 0;
    // Each insert runs only if the ones before it succeeded, so the result reports the whole
    // seeding.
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

// On failure the QVERIFY returns only from this helper.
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
    // The defaults are the standard month: net 175.0 is fee 150.0 plus paid 25.0, and visitors 7
    // is 3 illness plus 4 accident.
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
    // Used by store as both TimeRecord and NewDate.
    QDate newDate{2004, 4, 2};
    QList<LabValue> labs;
    QList<ServiceValue> services;

    // Builds 11 laboratory rows, with code 2 at 5 patients and the rest at 1, and 13 service rows,
    // with codes 2 and 5 filled and the rest zero: 24 detail rows in all.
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
    // Replaces the row whose code matches; an unknown code changes nothing.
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
    // 'IMPORT' as the user and newDate as both dates mark the header as imported, so a later save
    // by the clerk can be told apart.
    bool done = exec(
        "INSERT INTO OutpatientHdr (Months, MainHospitalCode, SubHospitalCode, HospitalType, "
        "Status, TotalFee, TotalAmount, NetAmount, NumberOfIllness, NumberOfAccident, "
        "NumberOfVisitor, NumberOfOthersService, Minis, Region, Deleted, UserRecord, "
        "TimeRecord, NewDate) VALUES (?, ?, ?, 'SUB', 'S', ?, ?, ?, ?, ?, ?, ?, '2', '5', ?, "
        "'IMPORT', ?, ?)",
        {month, kMain, m.sub, m.fee, m.paid, m.net, m.illness, m.accident, m.visitors, m.persons,
         m.deleted, vx::DateForSql(m.newDate), vx::DateForSql(m.newDate)});
    // done short-circuits, so after the first failed insert the later inserts are skipped and
    // false is returned.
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
    // The placeholder text makes a missing widget fail comparisons with its name shown.
    return label ? label->text() : QStringLiteral("<missing %1>").arg(name);
}

// Answers the list of saved months: records what it offers (month and service
// hospital of each row) and chooses the row of month and sub, or cancels.
inline void chooseFromList(vxtest::PromptScript& script, QStringList* offered,
                           const QString& monthText = {}, const QString& sub = {}) {
    // Runs when the list dialog appears. If several rows match, the last one is chosen. With the
    // default empty month and sub, no row is expected to match, so the list is recorded and then
    // cancelled.
    script.dialog([=](QDialog* list) {
        auto* grid = list->findChild<QAbstractItemView*>("TableData");
        auto* model = grid->model();
        int chosen = -1;
        for (int r = 0; r < model->rowCount(); ++r) {
            // Column 0 is converted with MultiFunction's Month form, giving text such as 03/2547
            // to compare with monthText.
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

inline QDate dateOf(const QVariant& value) {
    return vx::ToDateOrEmpty(value);
}

// The road of a stored month in every edition: listed (newest first, deleted
// months left out), loaded, saved again with all 24 detail rows, deleted.
inline void listLoadResaveDeleteScenario() {
    // March, May at both network hospitals and a deleted April are stored.
    StoredMonth march;
    StoredMonth may;
    may.month = QDate(2004, 5, 1);
    StoredMonth mayOther = may;
    mayOther.sub = kOtherSub;
    StoredMonth april;
    april.month = QDate(2004, 4, 1);
    april.deleted = 1;
    for (const StoredMonth* m : {&march, &may, &mayOther, &april}) QVERIFY(store(*m));
    auto* w = admintest::openWindow<vx::FrmOutpatient1>("FormOutpatient1");
    QVERIFY(w);

    vxtest::PromptScript script;
    QStringList offered;
    chooseFromList(script, &offered, "03/2547", kOwnSub);
    admintest::press(w, 4);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // The two May rows come before March, and the deleted April is absent.
    QCOMPARE(offered,
             QStringList({"05/2547 " + kOwnSub, "05/2547 " + kOtherSub, "03/2547 " + kOwnSub}));
    QCOMPARE(shown(w, "editMonth"), QString("03/2547"));
    QCOMPARE(shown(w, "editNetworkHospitalCode"), kOwnSub);
    QCOMPARE(shown(w, "editNetworkHospitalName"), QString("รพ.ลูกข่าย"));
    QCOMPARE(shown(w, "editMainHospitalName"), QString("รพ.หลัก"));
    QCOMPARE(shown(w, "editNumberOfIllness"), QString("3"));
    QCOMPARE(shown(w, "editNumberOfAllVisitor"), QString("7"));
    QCOMPARE(shown(w, "editNumberOfOtherService"), QString("6"));
    QCOMPARE(shown(w, "editLab(1)"), QString("5"));
    QCOMPARE(shown(w, "editLab(10)"), QString("1"));
    QCOMPARE(shown(w, "editNumberOfVisitor(1)"), QString("5"));
    QCOMPARE(shown(w, "editServiceFee(1)"), QString("100.00"));
    QCOMPARE(shown(w, "editPatientPaid(4)"), QString("5.00"));
    QCOMPARE(shown(w, "editNet"), QString("175.00"));
    QVERIFY(!box(w, "editMonth")->isEnabled());
    QVERIFY(!box(w, "editNetworkHospitalCode")->isEnabled());
    // A loaded month opens with its key boxes fixed and the cursor on the illness field.
    QCOMPARE(w->currentFieldId(), int(vx::monthly::FieldIllness));
    QCOMPARE(w->affiliation(), QString("2"));
    QVERIFY(!w->isDirty());

    admintest::press(w, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // Saving a loaded month clears the window.
    QCOMPARE(shown(w, "editNet"), QString("0.00"));  // the window starts afresh
    const QVariantList key{vx::DateForSql(march.month), kMain, kOwnSub};
    const QString where = " WHERE Months = ? AND MainHospitalCode = ? AND SubHospitalCode = ?";
    const QVariantList header = rows(
                                    "SELECT UserRecord, TimeRecord, NewDate, Deleted, NetAmount, "
                                    "NumberOfVisitor FROM OutpatientHdr" +
                                        where,
                                    key)
                                    .value(0);
    QCOMPARE(header.value(0).toString(), kClerk);
    // Saving records the clerk and today's reference date but keeps the import's NewDate.
    QCOMPARE(dateOf(header.value(1)), vx::ReferenceToday());
    QCOMPARE(dateOf(header.value(2)), march.newDate);
    QCOMPARE(header.value(3).toInt(), 0);
    QCOMPARE(header.value(4).toDouble(), 175.0);
    QCOMPARE(header.value(5).toInt(), 7);
    QCOMPARE(count("OutpatientLabDtl", march.month), 11);
    QCOMPARE(count("OutpatientServicesDtl", march.month), 13);
    const QVariantList service =
        rows("SELECT NumberOfPatients, ServiceFee, AmountPatientPaid FROM OutpatientServicesDtl" +
                 where + " AND ServiceCode = '2'",
             key)
            .value(0);
    QCOMPARE(service.value(0).toInt(), 5);
    QCOMPARE(service.value(1).toDouble(), 100.0);
    QCOMPARE(service.value(2).toDouble(), 20.0);
    // Of the 11 laboratory rows only code 2 has 5 patients, which leaves 10 rows with 1.
    QCOMPARE(one("SELECT COUNT(*) FROM OutpatientLabDtl" + where + " AND NumberOfPatients = 1", key)
                 .toInt(),
             10);

    chooseFromList(script, nullptr, "03/2547", kOwnSub);
    admintest::press(w, 4);
    script.message(vx::kResultYes);
    // Deleting marks the header only: its 24 detail rows stay, and the month no longer appears in
    // the list.
    admintest::press(w, 5);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(one("SELECT Deleted FROM OutpatientHdr" + where, key).toInt(), 1);
    QCOMPARE(count("OutpatientLabDtl", march.month), 11);
    QCOMPARE(count("OutpatientServicesDtl", march.month), 13);
    QCOMPARE(shown(w, "editMonth"), QString());
    offered.clear();
    chooseFromList(script, &offered);
    admintest::press(w, 4);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(offered, QStringList({"05/2547 " + kOwnSub, "05/2547 " + kOtherSub}));
}

// Another workstation holds the month's header: the user declines the retry
// and nothing of the save stays; once it is free the same save goes through.
// Where the lock is met on the header itself (the server locks rows), the
// abandoned retry is reported as well.
inline void lockedHeaderScenario(bool abandonIsReported) {
    StoredMonth march;
    QVERIFY(store(march));
    auto* w = admintest::openWindow<vx::FrmOutpatient1>("FormOutpatient1");
    QVERIFY(w);
    vxtest::PromptScript script;
    chooseFromList(script, nullptr, "03/2547", kOwnSub);
    admintest::press(w, 4);
    QVERIFY2(script.finished(), qPrintable(script.report()));

    datatest::OtherUser other;
    // The other user's update holds the header until release, so the window's save meets the lock.
    other.holdWith({"UPDATE OutpatientHdr SET Status = 'S'"});
    // The number of messages shown so far, which is the index of the first message the save
    // raises.
    const qsizetype before = script.shown().size();
    // No declines the retry. Where abandoning is reported, an Ok answers that extra message.
    script.message(vx::kResultNo);
    if (abandonIsReported) script.message(vx::kResultOk);
    admintest::press(w, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QVERIFY(script.shown().at(before).englishText.contains("in use by another user"));
    if (abandonIsReported)
        QCOMPARE(script.last().text,
                 QString("Unexpected Error #32767.The operation was abandoned."));
    QCOMPARE(shown(w, "editMonth"), QString("03/2547"));
    QCOMPARE(shown(w, "editNet"), QString("175.00"));
    // The window still shows the loaded month, no write transaction is left open, and the stored
    // header and details are still as imported.
    QVERIFY(!vx::InWriteTransaction(vx::DataConnection()));
    other.release();
    QCOMPARE(one("SELECT UserRecord FROM OutpatientHdr").toString(), QString("IMPORT"));
    QCOMPARE(count("OutpatientLabDtl", march.month), 11);

    // With the lock released, the same window saves and the clerk is recorded.
    admintest::press(w, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(one("SELECT UserRecord FROM OutpatientHdr").toString(), kClerk);
    QCOMPARE(count("OutpatientServicesDtl", march.month), 13);
}

}  // namespace monthlytest
