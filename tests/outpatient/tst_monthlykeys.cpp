/*
 * Exercises the saved-month window of the outpatient monthly form from the keyboard alone. A
 * seeded network-edition year gets two stored months, the list dialog is answered by pressing keys
 * in its search box, and a KeyRoad then walks the form with alternating Enter and Tab. The test
 * checks that every expected box was reached, then saves and compares the stored header and
 * details.
 */
#include "app/windowregistration.h"
#include "core/ui/msgbox.h"
#include "monthlytestkit.h"
#include "support/keyroad.h"
#include "support/promptscript.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QSet>
#include <QTest>

using namespace vx;
using namespace monthlytest;
using admintest::press;

namespace {

// A test year of the given edition, seeded in its constructor; a failed seeding fails the test
// there.
class MonthlyYear : public admintest::TestYear {
public:
    explicit MonthlyYear(const QString& edition) : TestYear(edition) { QVERIFY(seedYear()); }
};

// The list of saved months worked with keys: Down to the row of the month,
// Enter to take it.
void chooseWithKeys(vxtest::PromptScript& script, const QString& monthText, const QString& sub) {
    // The lambda captures by value because the script runs it later, once the list dialog appears.
    script.dialog([=](QDialog* list) {
        auto* grid = list->findChild<QAbstractItemView*>("TableData");
        QWidget* search = list->findChild<QWidget*>("TextSearch");
        auto* model = grid->model();
        // Each row that does not match costs one Down, so a match at row 2 is reached after two
        // presses. With no match, Down is pressed once per row and Return takes whatever row is
        // then current.
        for (int r = 0; r < model->rowCount(); ++r) {
            const QString month = MultiFunction("Month", model->index(r, 0).data()).toString();
            if (month == monthText && model->index(r, 1).data().toString() == sub) break;
            QTest::keyClick(search, Qt::Key_Down);
        }
        QTest::keyClick(search, Qt::Key_Return);
    });
}

}  // namespace

class MonthlyKeysTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterSystemWindows(); }
    void storedMonthWorkedWithKeys();
};

// Nothing is typed in this window: a stored month is found, every box of it
// is reached with Tab and Enter, and it is saved again whole.
void MonthlyKeysTest::storedMonthWorkedWithKeys() {
    MonthlyYear year(kEditionNetwork);
    StoredMonth may;
    may.month = QDate(2004, 5, 1);
    // March keeps StoredMonth's default month, while May is set to 2004-05-01. Both are stored so
    // the list offers more than one row.
    StoredMonth march;
    QVERIFY(store(march));
    QVERIFY(store(may));
    auto* w = admintest::openWindow<FrmOutpatient1>("FormOutpatient1");
    QVERIFY(w);
    vxtest::PromptScript script;
    chooseWithKeys(script, "03/2547", kOwnSub);
    // The dialog this command brings up is the one the script answers.
    press(w, 4);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(shown(w, "editMonth"), QString("03/2547"));
    // The list gone, the window is the active one again.
    w->activateWindow();
    QApplication::setActiveWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(w));

    vxtest::KeyRoad keys;
    QCOMPARE(keys.focusedName(), QString("editNumberOfIllness"));
    QSet<QString> reached{keys.focusedName()};
    // Even steps press Enter and odd steps press Tab. The 120 steps are only a bound; 53 boxes are
    // checked below.
    for (int i = 0; i < 120; ++i) {
        if (i % 2)
            keys.tab();
        else
            keys.enter();
        reached.insert(keys.focusedName());
    }
    QStringList missed;
    for (const QString& name :
         QStringList{"editNumberOfIllness", "editNumberOfAccident", "editNumberOfOtherService"})
        if (!reached.contains(name)) missed << name;
    // Besides the three count boxes, the check needs 11 lab boxes and three boxes on each of the
    // 13 service rows.
    for (int i = 0; i < 11; ++i)
        if (!reached.contains(QStringLiteral("editLab(%1)").arg(i)))
            missed << QStringLiteral("editLab(%1)").arg(i);
    for (int i = 0; i < 13; ++i)
        for (const char* stem : {"editNumberOfVisitor", "editServiceFee", "editPatientPaid"})
            if (!reached.contains(QStringLiteral("%1(%2)").arg(QLatin1String(stem)).arg(i)))
                missed << QStringLiteral("%1(%2)").arg(QLatin1String(stem)).arg(i);
    QVERIFY2(missed.isEmpty(), qPrintable(missed.join(",")));
    QVERIFY2(keys.hiddenStops().isEmpty(), qPrintable(keys.hiddenStops().join(",")));
    // Stepping through the boxes without typing must leave nothing to save.
    QVERIFY(!w->isDirty());

    press(w, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(shown(w, "editMonth"), QString());
    // March's header is keyed by its month as an SQL date, the main code and the own sub code.
    const QVariantList key{DateForSql(march.month), kMain, kOwnSub};
    QCOMPARE(one("SELECT UserRecord || '/' || NetAmount || '/' || NumberOfVisitor FROM "
                 "OutpatientHdr WHERE Months = ? AND MainHospitalCode = ? AND SubHospitalCode = ?",
                 key)
                 .toString(),
             kClerk + "/175.0/7");
    QCOMPARE(count("OutpatientServicesDtl", march.month), 13);
    // May still carries IMPORT, so the save rewrote only March.
    QCOMPARE(one("SELECT UserRecord FROM OutpatientHdr WHERE Months = ?", {DateForSql(may.month)})
                 .toString(),
             QString("IMPORT"));
}

QTEST_MAIN(MonthlyKeysTest)
#include "tst_monthlykeys.moc"
