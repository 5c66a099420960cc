/*
 * Checks the report hand-off. RunReport passes a title, a report template, data files, a selection
 * formula, formulas, sort fields and subreports to the frmReports dialog, and the tests see the
 * dialog only through the five exchange slots and its getters. A PromptScript answers each dialog
 * or message that the code shows. recordAndClose copies what the dialog holds while it is up and
 * then presses its close button. Every slot is expected to be empty both while the dialog is shown
 * and after it closes, so building the dialog must take the slots' contents and clear them.
 */
#include "core/files/reporthandoff.h"
#include "core/state/sharedstate.h"
#include "core/ui/msgbox.h"
#include "reports/frmreports.h"
#include "support/promptscript.h"
#include "support/testenv.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace vx;

namespace {

// What the dialog held while it was shown.
struct Seen {
    // These are filled inside the dialog callback, so they hold what the dialog showed, not what
    // RunReport was given.
    QString templatePath, selection, connection, title, reportName;
    QVariantList dataFiles, formulas, sortFields, subreports;
    // The five exchange slots as read while the dialog was up; the tests expect them to be empty
    // already.
    QVariantList slotsWhileShown;
    // True when the dialog was visible as the script reached it, which shows it was being run and
    // not only built.
    bool modalRun = false;
    bool hiddenByClose = false;
};

void pressButton(QDialog* dialog, const char* name) {
    auto* button = dialog->findChild<QPushButton*>(name);
    QVERIFY2(button, name);
    QTest::mouseClick(button, Qt::LeftButton);
}

// seen is captured by reference, so the callback must run before seen goes out of scope; the tests
// check script.finished() before reading seen.
std::function<void(QDialog*)> recordAndClose(Seen& seen) {
    return [&seen](QDialog* dialog) {
        auto* reports = qobject_cast<frmReports*>(dialog);
        QVERIFY(reports);
        QCOMPARE(reports->objectName(), QString("frmReports"));
        seen.modalRun = reports->isVisible();
        seen.templatePath = reports->templatePath();
        seen.selection = reports->selectionFormula();
        seen.connection = reports->connectionText();
        seen.dataFiles = reports->dataFiles();
        seen.formulas = reports->formulas();
        seen.sortFields = reports->sortFields();
        seen.subreports = reports->subreports();
        seen.title = reports->findChild<QLabel*>("TtlMessage")->text();
        seen.reportName = reports->findChild<QLabel*>("ReportName")->text();
        // Reading the slots while the dialog is shown proves the dialog emptied them when it took
        // them.
        for (int n = 1; n <= 5; ++n) seen.slotsWhileShown.append(ExchangeSlot(n));
        // Closing from inside the callback ends the dialog's run, so RunReport can return.
        pressButton(reports, "cmdClose");
        seen.hiddenByClose = !reports->isVisible();
    };
}

}  // namespace

class ReportHandoffTest : public QObject {
    Q_OBJECT
private slots:
    void init() { InitGlobals(kEditionNetwork, QDir::tempPath()); }
    void dialogTakesTheSlots_data();
    void dialogTakesTheSlots();
    void slotThatIsNotAListIsOneElement();
    void outputButtonsSayOutputIsNotReady_data();
    void outputButtonsSayOutputIsNotReady();
};

void ReportHandoffTest::dialogTakesTheSlots_data() {
    QTest::addColumn<QVariant>("dataFiles");
    QTest::addColumn<QVariant>("formulas");
    QTest::addColumn<QVariant>("sortFields");
    QTest::addColumn<QVariant>("subreports");
    QTest::addColumn<QVariantList>("expectedDataFiles");
    QTest::addColumn<QVariantList>("expectedFormulas");
    QTest::addColumn<QVariantList>("expectedSorts");
    QTest::addColumn<QVariantList>("expectedSubreports");

    const QString year = "/hosp/2567/ZRN_Data.mdb";
    QTest::newRow("single values")
        << QVariant(year) << QVariant("Title='ผู้ป่วยนอก'") << QVariant("{Outpatient2.VisitDate}")
        << QVariant() << QVariantList{year} << QVariantList{"Title='ผู้ป่วยนอก'"}
        << QVariantList{"{Outpatient2.VisitDate}"} << QVariantList{};
    const QVariantList rows{QVariantList{"SubFee", 2}, QVariantList{"SubDoctor", 1}};
    QTest::newRow("lists") << QVariant(QStringList{year, "/tmp/TempRpt.mdb"})
                           << QVariant(QVariantList{"A=1", "B=2"}) << QVariant(QStringList{})
                           << QVariant(rows) << QVariantList{year, "/tmp/TempRpt.mdb"}
                           << QVariantList{"A=1", "B=2"} << QVariantList{} << rows;
    // An empty text still counts as one element: each expected list holds one empty string, while
    // the null QVariant subreports of the first row give an empty list.
    QTest::newRow("empty texts") << QVariant(QString()) << QVariant(QString())
                                 << QVariant(QString()) << QVariant(QString())
                                 << QVariantList{QString()} << QVariantList{QString()}
                                 << QVariantList{QString()} << QVariantList{QString()};
}

void ReportHandoffTest::dialogTakesTheSlots() {
    QFETCH(QVariant, dataFiles);
    QFETCH(QVariant, formulas);
    QFETCH(QVariant, sortFields);
    QFETCH(QVariant, subreports);
    QFETCH(QVariantList, expectedDataFiles);
    QFETCH(QVariantList, expectedFormulas);
    QFETCH(QVariantList, expectedSorts);
    QFETCH(QVariantList, expectedSubreports);
    // A stale value in slot 3 must be replaced by the formulas that are handed off.
    ExchangeSlot(3) = QStringLiteral("left over from a window");
    Seen seen;
    vxtest::PromptScript script;
    script.dialog(recordAndClose(seen));

    const QString report = "/prog/Report/ChronicList.rpt";
    // The dialog's connection text is expected to equal the first data file, so the connection
    // argument given here is not what it shows.
    RunReport("รายชื่อโรคเรื้อรัง", report, "Provider=unused", dataFiles, "{Chronic.Code} = 'E11'",
              formulas, sortFields, subreports);

    QVERIFY2(script.finished(), qPrintable(script.report()));
    QVERIFY(seen.modalRun);
    QVERIFY(seen.hiddenByClose);
    QCOMPARE(seen.templatePath, report);
    QCOMPARE(seen.selection, QString("{Chronic.Code} = 'E11'"));
    QCOMPARE(seen.dataFiles, expectedDataFiles);
    QCOMPARE(seen.connection, expectedDataFiles.value(0).toString());
    QCOMPARE(seen.formulas, expectedFormulas);
    QCOMPARE(seen.sortFields, expectedSorts);
    QCOMPARE(seen.subreports, expectedSubreports);
    QCOMPARE(seen.title, QString("รายชื่อโรคเรื้อรัง"));
    QCOMPARE(seen.reportName, "Report File: " + report);
    // QVariantList(5, QString()) is five empty strings, one for each slot.
    QCOMPARE(seen.slotsWhileShown, QVariantList(5, QString()));
    for (int n = 1; n <= 5; ++n) QCOMPARE(ExchangeSlot(n), QVariant(QString()));
}

// A slot filled by other code than the hand-off: a plain value counts as a
// one-element list, and slot 1's missing elements are empty.
void ReportHandoffTest::slotThatIsNotAListIsOneElement() {
    // The slots are filled directly, without RunReport; building the dialog reads them and leaves
    // them empty.
    ExchangeSlot(1) = QStringLiteral("/prog/Report/Only.rpt");
    ExchangeSlot(2) = QStringLiteral("/hosp/ZRN_Data.mdb");
    ExchangeSlot(3) = QStringList{"X=1"};
    ExchangeSlot(4) = 7;
    ExchangeSlot(5) = QVariantList{QVariantList{"Sub", 1}};
    frmReports dialog;
    QCOMPARE(dialog.templatePath(), QString("/prog/Report/Only.rpt"));
    QCOMPARE(dialog.selectionFormula(), QString());
    QCOMPARE(dialog.dataFiles(), QVariantList{"/hosp/ZRN_Data.mdb"});
    QCOMPARE(dialog.connectionText(), QString("/hosp/ZRN_Data.mdb"));
    QCOMPARE(dialog.formulas(), QVariantList{"X=1"});
    // The plain int 7 in slot 4 comes back as the one-element list {7}.
    QCOMPARE(dialog.sortFields(), QVariantList{7});
    QCOMPARE(dialog.subreports(), (QVariantList{QVariantList{"Sub", 1}}));
    for (int n = 1; n <= 5; ++n) QCOMPARE(ExchangeSlot(n), QVariant(QString()));
}

void ReportHandoffTest::outputButtonsSayOutputIsNotReady_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("window") << "cmdWindow";
    QTest::newRow("printer") << "cmdPrinter";
    QTest::newRow("file") << "cmdFile";
}

// Each output button must leave the dialog open and raise an OK message saying that output is not
// ready.
void ReportHandoffTest::outputButtonsSayOutputIsNotReady() {
    QFETCH(QString, button);
    vxtest::PromptScript script;
    bool stillShown = false;
    script
        .dialog([&](QDialog* dialog) {
            pressButton(dialog, qPrintable(button));
            stillShown = dialog->isVisible();
            pressButton(dialog, "cmdClose");
        })
        .message(kResultOk);

    RunReport("Title", "/prog/Report/A.rpt", QString(), "/hosp/ZRN_Data.mdb", QString(), QString(),
              QString());

    QVERIFY2(script.finished(), qPrintable(script.report()));
    QVERIFY(stillShown);
    // Prompt 0 is the dialog itself, so the message the button raised is the second prompt shown.
    const PromptRequest& told = script.shown().at(1);
    QCOMPARE(told.kind, PromptKind::ShowMessage);
    QCOMPARE(told.boxKind, int(BoxOk));
    QVERIFY(told.englishText.contains("not available yet"));
    QVERIFY(told.thaiText.contains("ยังไม่สามารถ"));
}

QTEST_MAIN(ReportHandoffTest)
#include "tst_reporthandoff.moc"
