// The save question at closing: a window that stores nothing (report
// parameters, checks, a month or a package to send) closes at once whatever
// was typed into it; a window that stores its record still asks first.

#include "admin/testyear.h"
#include "app/windowregistration.h"
#include "core/dispatch/dispatcher.h"
#include "core/dispatch/windowhost.h"
#include "core/forms/recordwindow.h"
#include "core/state/sharedstate.h"
#include "core/ui/msgbox.h"
#include "reports/reportfixture.h"
#include "support/keyroad.h"
#include "support/promptscript.h"

#include <QLineEdit>
#include <QPointer>
#include <QSqlQuery>
#include <QTest>

using namespace vx;

namespace {

// Types each step of typing ("box=text"; "{space}" and "{down}" press those
// keys) into the window as a clerk does: Tab to the control, then the keys.
// The last control keeps the focus, so its leave runs only at the close.
void typeSteps(const QStringList& typing) {
    vxtest::KeyRoad keys;
    for (const QString& step : typing) {
        const QString name = step.section(u'=', 0, 0);
        const QString text = step.section(u'=', 1);
        QVERIFY2(keys.tabTo(name), qPrintable(keys.report()));
        if (text == u"{down}")
            keys.down();
        else if (text == u"{space}")
            keys.type(QStringLiteral(" "));
        else
            keys.type(text);
        if (auto* box = qobject_cast<QLineEdit*>(vxtest::KeyRoad::focused()))
            QVERIFY2(!box->text().isEmpty(), qPrintable(name));
    }
}

// Closes the window: with its own close box, or with the toolbar's Close.
void closeWindow(RecordWindow* w, bool closeBox) {
    if (closeBox)
        w->close();
    else
        admintest::press(w, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

class CloseQuestionTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void windowThatSavesNothingClosesWithoutAsking_data();
    void windowThatSavesNothingClosesWithoutAsking();
    void windowThatSavesAsksBeforeClosing();

private:
    void openYear(const QString& edition);
    int doctors() const;

    std::unique_ptr<admintest::TestYear> year_;
};

void CloseQuestionTest::initTestCase() {
    RegisterSystemWindows();
}

void CloseQuestionTest::cleanup() {
    year_.reset();
}

// The year 2567 of the report tests in the edition, with a clerk who may open
// every window.
void CloseQuestionTest::openYear(const QString& edition) {
    year_ = std::make_unique<admintest::TestYear>(edition);
    SharedState& s = state();
    s.YearDbName = QStringLiteral("2567");
    s.CurrentServiceYear = QStringLiteral("2567");
    s.ServiceYearNumber = 2024;
    s.BuddhistEra = false;
    s.ThisSubHospitalCode = QStringLiteral("1100");
    s.ThisMainHospitalCode = QStringLiteral("1100");
    s.Today = QDate(2024, 7, 1);
    reporttest::fillYear(admintest::TestYear::check());
    reporttest::addClerkWithEveryRight(DataConnection());
}

int CloseQuestionTest::doctors() const {
    QSqlQuery q(admintest::TestYear::check());
    q.exec(QStringLiteral("SELECT COUNT(*) FROM Doctor"));
    return q.next() ? q.value(0).toInt() : -1;
}

void CloseQuestionTest::windowThatSavesNothingClosesWithoutAsking_data() {
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("typing");
    QTest::addColumn<bool>("closeBox");
    const QString network = QStringLiteral("ZRN44HN");
    const QString main = QStringLiteral("ZRN44HM");
    const QString agency = QStringLiteral("ZRN44A");
    // The report parameter window.
    QTest::newRow("report dates") << network << "FormInpatientPerTransaction"
                                  << QStringList{"editFromDate=01/03/2024", "editToDate=31/03/2024",
                                                 "editHospitalCode=1100", "editFromTrNo=1"}
                                  << false;
    QTest::newRow("report dates, close box")
        << network << "FormOutpatient2PerTransaction"
        << QStringList{"editFromDate=01/03/2024", "editCardNo=3100000000001"} << true;
    QTest::newRow("report month") << network << "FormOutpatientPerMonth"
                                  << QStringList{"editMonth=03/2024", "editHospitalCode=1100"}
                                  << false;
    QTest::newRow("report fees") << network << "FormRptOutpatientFee"
                                 << QStringList{"editHospitalCode=1100", "EdtSocialPaid=5000"}
                                 << true;
    QTest::newRow("report card") << network << "FormChronicPatientRegister"
                                 << QStringList{"editCardNo=3100000000001"} << false;
    QTest::newRow("report order") << network << "FormSummarizeInpatient"
                                  << QStringList{"editToDate=31/03/2024", "optByDate={down}"}
                                  << false;
    QTest::newRow("report as designed") << network << "FormOutpatientSummarizeMonth"
                                        << QStringList{"editFromDate=01/03/2024"} << false;
    // A box left with a value its leave would refuse: closing shows nothing
    // of it either, since nothing is kept.
    QTest::newRow("report month outside the year")
        << network << "FormOutpatientPerMonth" << QStringList{"editMonth=13/2020"} << false;
    QTest::newRow("stay check month outside the year, close box")
        << network << "FormCheckInpatient180Day" << QStringList{"editMonth=03/2020"} << true;
    // The agency's report and data-check window, in every edition.
    QTest::newRow("stay check month")
        << network << "FormCheckInpatient180Day"
        << QStringList{"editMonth=03/2024", "editHospitalCode=1100"} << false;
    QTest::newRow("stay check, close box")
        << agency << "FormCheckInpatientAdmit" << QStringList{"editMonth=03/2024"} << true;
    QTest::newRow("data check code")
        << main << "FormCheckInpatientHNAN" << QStringList{"editHospitalCode=1100"} << false;
    QTest::newRow("chronic check choice")
        << agency << "FormCheckChronicpayment" << QStringList{"OptChronic_0={space}"} << false;
    // The incomplete-data checks and the service summaries: choices only.
    QTest::newRow("incomplete data")
        << network << "FormCheckOutpatient" << QStringList{"OptCheckData_5={down}"} << false;
    QTest::newRow("service summary")
        << main << "FormSummarizeService" << QStringList{"OptService_2={down}"} << true;
    // The month sent to the main hospital, and the network hospital's package.
    QTest::newRow("network export")
        << network << "FormNetworkExport" << QStringList{"editMonth=03/2024"} << false;
    QTest::newRow("network package") << main << "FormCreateNetworkSoftware"
                                     << QStringList{"editNetworkHospitalCode=1101"} << true;
}

void CloseQuestionTest::windowThatSavesNothingClosesWithoutAsking() {
    QFETCH(QString, edition);
    QFETCH(QString, key);
    QFETCH(QStringList, typing);
    QFETCH(bool, closeBox);
    openYear(edition);
    vxtest::PromptScript script;  // nothing may be shown
    QPointer<RecordWindow> w = admintest::openWindow<RecordWindow>(key);
    QVERIFY2(w, qPrintable(script.report()));
    typeSteps(typing);
    if (QTest::currentTestFailed()) return;
    closeWindow(w, closeBox);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QVERIFY(w.isNull());
    QCOMPARE(FindOpenFormByKey(key), -1);
}

// A window that stores its record asks at closing: Cancel keeps it open with
// what was typed; No closes it with nothing stored.
void CloseQuestionTest::windowThatSavesAsksBeforeClosing() {
    openYear(QStringLiteral("ZRN44HN"));
    vxtest::PromptScript script;
    QPointer<RecordWindow> w = admintest::openWindow<RecordWindow>(QStringLiteral("FormPhysician"));
    QVERIFY2(w, qPrintable(script.report()));
    typeSteps({QStringLiteral("editCode=D9"), QStringLiteral("editName=Doctor Nine")});

    script.message(kResultCancel);
    closeWindow(w, false);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().thaiText, state().MsgAskSave.thai);
    QVERIFY(!w.isNull());
    QCOMPARE(w->findChild<QLineEdit*>(QStringLiteral("editCode"))->text(), QString("D9"));

    script.message(kResultNo);
    closeWindow(w, true);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.shown().size(), 2);
    QCOMPARE(script.last().thaiText, state().MsgAskSave.thai);
    QVERIFY(w.isNull());
    QCOMPARE(doctors(), 0);
}

QTEST_MAIN(CloseQuestionTest)
#include "tst_closequestion.moc"
