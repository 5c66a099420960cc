// The incomplete-data check window: its views created once, each listing
// exactly the incomplete records, and the report each option prints.

#include "admin/testyear.h"
#include "checkfixture.h"
#include "core/data/connections.h"
#include "reportfixture.h"
#include "reports/checks/checkviews.h"
#include "reports/checks/frmquerycheckdata.h"
#include "support/captionfit.h"
#include "support/promptscript.h"
#include "windowfit.h"

#include <QRadioButton>
#include <QSqlRecord>

using namespace vx;

class IncompleteChecksTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test slot: the window registry is filled first so windows can be opened by
    // key, then a fresh year is built, and only after that are the faults and a clerk with every
    // right written through DataConnection(). Each test therefore starts from the same seeded
    // data.
    void init();
    void cleanup();
    void viewsAreCreatedOnceInTheirOrder();
    void eachViewListsExactlyItsFaults();
    void windowShowsSevenOptionsAndPrintsTheChosenCheck();
    void frameCaptionClearsTheToolbar();
    void everyTemplatePrintsItsRecords();

private:
    // Owned by the fixture for one test at a time: made in init and reset in cleanup, so no view
    // or record created by one test is seen by the next.
    std::unique_ptr<admintest::TestYear> year_;
};

void IncompleteChecksTest::init() {
    RegisterReportsWindows();
    year_ = std::make_unique<admintest::TestYear>();
    // Both the year database name and the service year are set to the same value, so views and
    // reports opened in the test point at one year.
    state().YearDbName = QStringLiteral("2567");
    state().CurrentServiceYear = QStringLiteral("2567");
    checktest::fillFaults(DataConnection());
    reporttest::addClerkWithEveryRight(DataConnection());
}

void IncompleteChecksTest::cleanup() {
    year_.reset();
}

// Opening the window is expected to create every view of IncompleteChecks() and nothing else, in
// the order that list gives.
void IncompleteChecksTest::viewsAreCreatedOnceInTheirOrder() {
    // No prompt is scripted here, so finished() at the end fails the test if the window asked or
    // told the clerk anything.
    vxtest::PromptScript silent;
    auto* w = admintest::openWindow<FrmQueryCheckData>(QStringLiteral("FormCheckOutpatient"));
    QVERIFY(w);
    QSqlQuery q(admintest::TestYear::check());
    // Ordering by rowid gives the order in which SQLite recorded the views, which here stands for
    // the order they were created.
    QVERIFY(
        q.exec("SELECT name FROM sqlite_master WHERE type = 'view' AND name LIKE "
               "'v_Incomplete%' ORDER BY rowid"));
    QStringList created;
    while (q.next()) created << q.value(0).toString();
    QStringList order;
    for (const IncompleteCheck& c : IncompleteChecks()) order << c.view;
    QCOMPARE(created, order);
    // The window already created all views, so a second call finds none missing and returns an
    // empty list.
    QCOMPARE(CreateMissingCheckViews(DataConnection()), QStringList());

    // An existing view of the name stays, whatever it selects.
    QVERIFY(checktest::run(DataConnection(), "DROP VIEW v_IncompleteChronicPatient"));
    QVERIFY(
        checktest::run(DataConnection(),
                       "CREATE VIEW v_IncompleteChronicPatient AS SELECT 'own' AS IDCardNumber"));
    // Only the name decides whether a view exists: the replaced view is not recreated and still
    // selects its own single row.
    QCOMPARE(CreateMissingCheckViews(DataConnection()), QStringList());
    QCOMPARE(checktest::cardsOf(DataConnection(), "v_IncompleteChronicPatient"),
             QStringList{"own"});
    QVERIFY2(silent.finished(), qPrintable(silent.report()));
}

void IncompleteChecksTest::eachViewListsExactlyItsFaults() {
    // No window is opened in this test, so on a fresh year all twelve views are missing and the
    // returned list counts the ones just created.
    QCOMPARE(CreateMissingCheckViews(DataConnection()).size(), 12);
    // expectedCards() pairs each option number with the card numbers its view must list; the whole
    // list is compared, so one extra or one missing record fails the row.
    for (const auto& [option, cards] : checktest::expectedCards()) {
        const IncompleteCheck* c = IncompleteCheckOfOption(option);
        QVERIFY(c);
        QCOMPARE(checktest::cardsOf(admintest::TestYear::check(), c->view), cards);
    }
    // The columns of a header view, in their order.
    QSqlQuery q(DataConnection());
    QVERIFY(q.exec("SELECT * FROM v_IncompleteOutpatientHdr2"));
    QStringList columns;
    // Field names are read by index, so the comparison checks their order as well as their names.
    for (int i = 0; i < q.record().count(); ++i) columns << q.record().fieldName(i);
    QCOMPARE(columns, QString("TransactionNumber MainHospitalCode SubHospitalCode IDCardNumber HN "
                              "HospitalType Name BirthDate AdmitDate TotalSocialPaid "
                              "TotalPatientPaid TotalOthersPaid GrandTotal Deleted")
                          .split(' '));
}

void IncompleteChecksTest::windowShowsSevenOptionsAndPrintsTheChosenCheck() {
    auto* w = admintest::openWindow<FrmQueryCheckData>(QStringLiteral("FormCheckOutpatient"));
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QString("รายงานสรุปข้อมูลที่ไม่สมบูรณ์"));
    QStringList shown;
    QList<QRadioButton*> visible;
    // All twelve option buttons must exist, but only those visible to the window are kept for the
    // order check.
    for (int i = 0; i < 12; ++i) {
        auto* option = w->findChild<QRadioButton*>(QString("OptCheckData_%1").arg(i));
        QVERIFY(option);
        if (option->isVisibleTo(w)) visible << option;
    }
    // Sorting by y gives the top-to-bottom order on screen; each button's "index" property then
    // names the option it stands for, so the seven shown options are expected as 5 6 7 10 11 8 9
    // and the top one, 5, is chosen by default.
    std::sort(visible.begin(), visible.end(),
              [](QRadioButton* a, QRadioButton* b) { return a->y() < b->y(); });
    for (QRadioButton* option : visible) shown << option->property("index").toString();
    QCOMPARE(shown, QString("5 6 7 10 11 8 9").split(' '));
    QCOMPARE(w->chosenOption(), 5);

    w->findChild<QRadioButton*>("OptCheckData_9")->setChecked(true);
    ReportRequest handed;
    // printToRunner captures the request the window hands over, so the template, title, locations
    // and filter can be checked without rendering.
    reporttest::printToRunner(w, &handed);
    QCOMPARE(handed.templateName, QString("IncompleteChronicDiagnosis"));
    QCOMPARE(handed.title, QString("รายงานสรุปข้อมูลที่ไม่สมบูรณ์"));
    QCOMPARE(handed.locations.size(), 6);
    // Outside the agency the year is located by its file's full path.
    QVERIFY(handed.locations.first().endsWith("/ZRN_Data.MDB"));
    // The chosen check adds no filter terms to the request.
    QVERIFY(handed.filter.isEmpty());
    // Printing leaves the check window open.
    QVERIFY(w->isVisible());
}

void IncompleteChecksTest::everyTemplatePrintsItsRecords() {
    auto* w = admintest::openWindow<FrmQueryCheckData>(QStringLiteral("FormCheckOutpatient"));
    QVERIFY(w);
    QTemporaryDir out;
    // Each option is chosen in turn and its report rendered to its own PDF in the temporary
    // folder; the text must hold that option's first expected card.
    for (const auto& [option, cards] : checktest::expectedCards()) {
        w->findChild<QRadioButton*>(QString("OptCheckData_%1").arg(option))->setChecked(true);
        const QString text = reporttest::renderText(w->printRequest(),
                                                    out.filePath(QString::number(option) + ".pdf"));
        QVERIFY2(text.contains(cards.first()), qPrintable(QString::number(option) + ": " + text));
        // Built once for all iterations. The word boundaries mean only the whole codes count, so a
        // code such as C10 would not match C1; none of these codes may appear in any option's
        // report.
        static const QRegularExpression never(QStringLiteral("\\b(C1|C4|C5|P1|P3)\\b"));
        QVERIFY2(!text.contains(never), qPrintable(QString::number(option) + ": " + text));
    }
    // Option 5's report must show a name with an apostrophe and the money amount 250.00 as printed
    // text.
    w->findChild<QRadioButton*>("OptCheckData_5")->setChecked(true);
    const QString text = reporttest::renderText(w->printRequest(), out.filePath("hdr.pdf"));
    QVERIFY2(text.contains("ไม่มีโรค O'Neil") && text.contains("250.00"), qPrintable(text));
}

// The frame's caption and every option stand below the toolbar, inside the
// window, read in full.
void IncompleteChecksTest::frameCaptionClearsTheToolbar() {
    vxtest::PromptScript silent;
    auto* w = admintest::openWindow<FrmQueryCheckData>(QStringLiteral("FormCheckOutpatient"));
    QVERIFY(w);
    // Saves an image of the window under the given name before the layout is checked.
    reporttest::saveShot(w, QStringLiteral("frmQueryCheckData"));
    // The size is given in twips and converted, 7880 by 4995, so the window keeps that size in
    // pixels for the current screen.
    QCOMPARE(w->size(), QSize(TwipsToPixels(7880), TwipsToPixels(4995)));
    // underToolbar lists the widgets that fall under the toolbar; an empty list passes, and
    // otherwise the names are joined into the failure message.
    QVERIFY2(reporttest::underToolbar(w).isEmpty(),
             qPrintable(reporttest::underToolbar(w).join(", ")));
    QVERIFY2(vxtest::cutCaptions(w).isEmpty(), qPrintable(vxtest::cutCaptions(w).join(" | ")));
    auto* frame = w->findChild<QWidget*>(QStringLiteral("FrameCheckData"));
    QVERIFY(w->rect().contains(frame->geometry()));
    for (auto* option : frame->findChildren<QRadioButton*>())
        if (option->isVisibleTo(w)) {
            QVERIFY2(frame->rect().contains(option->geometry()), qPrintable(option->text()));
            // The caption's drawn width plus a 24-pixel margin must fit inside the button,
            // otherwise its text would be clipped.
            QVERIFY2(
                option->fontMetrics().horizontalAdvance(option->text()) + 24 <= option->width(),
                qPrintable(option->text()));
        }
}

QTEST_MAIN(IncompleteChecksTest)
#include "tst_incompletechecks.moc"
