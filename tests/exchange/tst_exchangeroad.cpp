// A month's whole road through the exchange window, headless: the network
// hospital checks and sends its month, the main hospital opens, checks and
// merges it and sends its own month to the agency in every scope.

#include "core/dispatch/dispatcher.h"
#include "core/dispatch/windowhost.h"
#include "core/files/thaitext.h"
#include "core/state/sharedstate.h"
#include "core/ui/statusbar.h"
#include "exchange/exchangeregistration.h"
#include "exchange/summary/exchangesummary.h"
#include "exchange/transfer/transferfile.h"
#include "exchange/window/frmimportexport.h"
#include "exchangesites.h"
#include "reports/layer/reportpreview.h"
#include "reports/reportsregistration.h"
#include "support/promptscript.h"
#include "support/waits.h"

#include <QApplication>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolBar>

using namespace vx;
using namespace exchangetest;

namespace {

// Opens the window registered under key, finds it among the loaded forms and makes it the active
// window; gives null when no form opened under that key or it never became active, so callers
// QVERIFY the result first.
FrmImportExport* openExchange(const QString& key) {
    OpenFormByKey(key);
    const int index = FindOpenFormByKey(key);
    if (index < 0) return nullptr;
    auto* w = qobject_cast<FrmImportExport*>(WindowHost::loadedForms().at(index));
    QApplication::setActiveWindow(w);
    return QTest::qWaitForWindowActive(w) ? w : nullptr;
}

// Finds a line edit by object name; every name passed here exists on the window, as callers use
// the result directly.
QLineEdit* box(QWidget* w, const char* name) {
    return w->findChild<QLineEdit*>(name);
}

// Reads the text of a QLabel found by object name; the hospital name and type fields are read
// through here because they are labels, not line edits.
QString shown(QWidget* w, const char* name) {
    return w->findChild<QLabel*>(name)->text();
}

// The files under folder, at any depth, whose names match pattern.
QStringList filesUnder(const QString& folder, const QString& pattern) {
    QStringList found;
    // Subdirectories walks every level below folder; QDir::Files leaves folders out even when
    // their names match.
    QDirIterator it(folder, {pattern}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) found << it.next();
    return found;
}

// Replaces the field's whole text as typing would, then moves the focus to the New button so the
// field is left; the window's handling on leaving a field is what turns "3/2567" into "03/2567",
// "n1" into "N1" and an unknown code into nothing.
void typeInto(FrmImportExport* w, const char* name, const QString& text) {
    QLineEdit* edit = box(w, name);
    edit->setFocus();
    edit->selectAll();
    edit->insert(text);
    w->newButton()->setFocus();
}

// The folder dialog's handler is queued before the click, since the dialog opens inside click()
// and must find its answer waiting; it types folder into editPath and accepts, after which
// editFile holds the path.
void chooseFolder(vxtest::PromptScript& script, FrmImportExport* w, const QString& folder) {
    script.dialog([folder](QDialog* d) {
        d->findChild<QLineEdit*>("editPath")->setText(folder);
        d->findChild<QPushButton*>("btnOK")->click();
    });
    w->findChild<QPushButton*>("btnFileList")->click();
}

// The prompts OK raises are answered by whatever the caller queued on its script beforehand.
void pressOk(FrmImportExport* w) {
    w->findChild<QPushButton*>("btnOk")->click();
}

// Closes the window as the clerk would; it leaves the loaded windows.
bool closeWindow(FrmImportExport* w) {
    // close() returns false when the window refuses to close; the result is passed back so callers
    // can QVERIFY it.
    const bool closed = w->close();
    // Runs pending deleteLater calls now, so a window that deletes itself on close is gone before
    // the check below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A window still listed after that is deleted here so it does not linger into the next slot.
    if (WindowHost::loadedWindows().contains(w)) delete w;
    return closed;
}

bool okEnabled(FrmImportExport* w) {
    return w->findChild<QPushButton*>("btnOk")->isEnabled();
}

// The network hospital's March: one doctor, three visits, two stays and two chronic services, plus
// counters for two numbering series. After the main hospital merges it, the counts checked later
// are three outpatient rows, two chronic payments and no inpatient rows, so the stays never arrive
// there.
void fillNetworkMonth(Site& n) {
    n.doctor("D1", "หมอใหม่");
    n.visit(1, "N1", "1111111111111", "2024-03-05 10:00:00");
    n.visit(2, "N1", "2222222222222", "2024-03-06 09:00:00");
    n.visit(3, "N1", "3333333333333", "2024-03-06 09:10:00", "0", 1);
    n.stay(1, "N1", "1111111111111", "2024-03-01", "2024-03-03");
    n.stay(2, "N1", "4444444444444", "2024-03-01", "2024-03-04", 1);
    n.chronicService(1, "N1", "1111111111111", "2024-03-07", 60);
    n.chronicService(2, "N1", "2222222222222", "2024-03-08", 40, 1);
    n.numbering("Outpatient", "N1", 4);
    n.numbering("ChronicPayment", "N1", 3);
}

}  // namespace

// The exchange window driven headless through its import and export modes; each slot builds its
// own Site, and prompts are answered by a PromptScript queued before the action that raises them.
class ExchangeRoadTest : public QObject {
    Q_OBJECT
private slots:
    // The window keys opened below are looked up through these registrations, so they run before
    // any slot.
    void initTestCase() {
        RegisterExchangeWindows();
        RegisterReportsWindows();
    }

    // Three stages in order, each feeding the next: the network site exports its March to a zip,
    // the main site imports that zip twice, then the main site exports to the agency in all three
    // scopes.
    void monthTravelsFromNetworkToAgency() {
        // Both folders outlive the two sites, so the zip and the agency files survive the network
        // site's teardown.
        QTemporaryDir outbox;
        QTemporaryDir agency;
        QString zip;
        {
            // Scoped so the network site is torn down before the main site is built; only the zip
            // path leaves the block.
            Site n(kEditionNetwork, "N1", "SUB");
            // Months are then typed and named in the Buddhist era, so March 2024 is 3/2567 and the
            // file becomes N1_03_2567.zip.
            state().BuddhistEra = true;
            fillNetworkMonth(n);
            FrmImportExport* w = openExchange("FormNetworkExport");
            QVERIFY(w);
            QCOMPARE(w->windowTitle(), QString("ส่งรายงานโรงพยาบาลหลัก"));
            vxtest::PromptScript script;
            typeInto(w, "editMonth", "3/2567");
            QCOMPARE(box(w, "editMonth")->text(), QString("03/2567"));
            chooseFolder(script, w, outbox.path());
            QCOMPARE(box(w, "editFile")->text(), outbox.path());
            // One message box is expected from OK: the completion notice checked below.
            script.box();
            pressOk(w);
            QVERIFY2(script.finished(), qPrintable(script.report()));
            QCOMPARE(script.last().text, QString("การส่งข้อมูลไปยังโรงพยาบาลหลักเรียบร้อยแล้ว"));
            // After a send OK stays disabled until the form is cleared.
            QVERIFY(!okEnabled(w));
            // A transfer log is written in the network site's folder.
            QCOMPARE(QString::fromUtf8(QFile(n.file("TransferLog.txt")).exists() ? "log" : ""),
                     QString("log"));
            zip = outbox.filePath("N1_03_2567.zip");
            QVERIFY(infoZipAccepts(zip));
            // The sent zip is also kept in the site's own SentData folder.
            QVERIFY(QFile::exists(n.file("SentData/N1_03_2567.zip")));
            // Print shows the summary of the file just sent, through the report hand-off.
            const QString reportData = w->reportDataPath();
            QVERIFY(QFile::exists(reportData));
            int previewPages = 0;
            // The preview's handler waits until every page is laid out before counting, then
            // rejects the dialog so trigger() returns.
            script.dialog([&previewPages](QDialog* d) {
                auto* preview = qobject_cast<ReportPreviewDialog*>(d);
                QVERIFY(preview);
                QTRY_VERIFY_WITH_TIMEOUT(preview->allPagesLaidOut(), vxtest::kHangMs);
                previewPages = preview->pageCount();
                d->reject();
            });
            // Toolbar button 6 is the print action; the preview it opens holds the one-page
            // summary of the sent month.
            ToolbarButton(w->toolbarMenu(), 6)->trigger();
            QVERIFY2(script.finished(), qPrintable(script.report()));
            QCOMPARE(previewPages, 1);
            // The network export keeps its working database until the window closes.
            const QString working = w->transferDatabasePath();
            QVERIFY(QFile::exists(working));
            // Closing removes both the report data file and the working database checked just
            // above.
            QVERIFY(closeWindow(w));
            QVERIFY(!QFile::exists(reportData));
            QVERIFY(!QFile::exists(working));
            QVERIFY(script.finished());
        }
        QVERIFY(QFile::copy(zip, outbox.filePath("kept.zip")));
        // The main site holds the network hospital N1, a SUPRA hospital T1 and one visit each of
        // its own and of T1, which the agency export counts later add to N1's three.
        Site m(kEditionMain, "M1", "MAIN");
        state().BuddhistEra = true;
        m.addHospital("N1", "SUB", "รพ.ลูกข่าย");
        m.addHospital("T1", "SUPRA", "รพ.ระดับสูง");
        // Maps M1 to the seven-digit code that begins every agency file name, as in
        // 1234567(M1)_03_2567_All.zip.
        exec(m.db(),
             "INSERT INTO HospitalCodeTrans (HospitalCode9Digit, HospitalCode7Digit) VALUES ('M1', "
             "'1234567')");
        m.visit(1, "T1", "5555555555555", "2024-03-09 10:00:00", "0", 0, 100, "SUPRA");
        m.visit(1, "M1", "6666666666666", "2024-03-09 11:00:00", "0", 0, 100, "MAIN");
        {
            FrmImportExport* w = openExchange("FormMainImport");
            QVERIFY(w);
            // The same zip is imported twice; the second round raises one more box, answered Ok,
            // and the counts below stay those of a single import, so nothing is doubled.
            for (int round = 0; round < 2; ++round) {
                vxtest::PromptScript script;
                // Answers the open-file dialog with the zip, then the completion box.
                script.openFile(zip).box();
                w->findChild<QPushButton*>("btnFileList")->click();
                // Opening the file fills the month, the hospital code and the label fields; the
                // name shown is "รพ.N1", not the name registered with addHospital.
                QCOMPARE(box(w, "editMonth")->text(), QString("03/2567"));
                QCOMPARE(box(w, "editHospitalCode")->text(), QString("N1"));
                QCOMPARE(shown(w, "editHospitalName"), QString("รพ.N1"));
                QCOMPARE(shown(w, "editHospitalType"), QString("SUB"));
                if (round == 1) script.box("Ok");  // every visit is held already
                script.box();
                pressOk(w);
                QVERIFY2(script.finished(), qPrintable(script.report()));
                QCOMPARE(script.last().text, QString("การรับข้อมูลจากโรงพยาบาลเครือข่ายเรียบร้อยแล้ว"));
                QVERIFY(!okEnabled(w));
                // Toolbar button 3 clears the form: OK becomes enabled again and the month is
                // emptied, ready for the next round.
                ToolbarButton(w->toolbarMenu(), 3)->trigger();
                QVERIFY(okEnabled(w));
                QVERIFY(box(w, "editMonth")->text().isEmpty());
            }
            // One doctor, three visits with three charge rows, and two chronic payments, details
            // and transactions from N1, all after two imports; none of N1's stays reached
            // InpatientHdr.
            QCOMPARE(m.count("Doctor"), 1);
            QCOMPARE(m.count("OutpatientHdr2", "SubHospitalCode = 'N1'"), 3);
            QCOMPARE(m.count("OutpatientChargesDtl2", "SubHospitalCode = 'N1'"), 3);
            QCOMPARE(m.count("ChronicPayment", "SubHospitalCode = 'N1'"), 2);
            QCOMPARE(m.count("ChronicDetail", "SubHospitalCode = 'N1'"), 2);
            QCOMPARE(m.count("GenerateTransaction", "SubHospitalCode = 'N1'"), 2);
            QCOMPARE(m.count("InpatientHdr"), 0);
            // The file's Buddhist-era month is compared with the open service year.
            state().ServiceYearNumber = 2023;
            // Two boxes are queued; the last one shown carries the year refusal checked below.
            vxtest::PromptScript script;
            script.openFile(zip).box().box();
            w->findChild<QPushButton*>("btnFileList")->click();
            pressOk(w);
            QVERIFY2(script.finished(), qPrintable(script.report()));
            // 03/2567 is March 2024 in the common era, which does not match service year 2023, so
            // the import stops and OK stays enabled.
            QCOMPARE(script.last().text, QString("ข้อมูลที่นำเข้าต้องเป็นข้อมูลปีเดียวกับฐานข้อมูลปีที่เปิดอยู่"));
            QVERIFY(okEnabled(w));
            // Restored so the agency exports below run in the file's year.
            state().ServiceYearNumber = 2024;
            closeWindow(w);
        }
        // Main hospital to the agency, in each scope.
        const QList<std::tuple<const char*, QString, QString, int>> scopes = {
            {"optAll", "", "1234567(M1)_03_2567_All.zip", 5},
            {"optSupra", "", "1234567(M1)_03_2567_Supra.zip", 1},
            {"optSelect", "N1", "1234567(M1)_03_2567_N1.zip", 3}};
        // Each scope sends a different set of March visits: All sends five (N1's three, T1's one,
        // M1's own one), Supra only T1's one, and Select with N1 typed only N1's three; the last
        // column is that count, checked against the rows marked and the rows in the sent file.
        for (const auto& [option, code, name, visits] : scopes) {
            // Every visit is unmarked before each scope so the marked count reflects only that
            // scope's send.
            exec(m.db(), "UPDATE OutpatientHdr2 SET Exported = 0");
            FrmImportExport* w = openExchange("FormMainExport");
            QVERIFY(w);
            vxtest::PromptScript script;
            typeInto(w, "editMonth", "03/2567");
            chooseFolder(script, w, agency.path());
            w->findChild<QRadioButton*>(option)->click();
            // Only the Select scope takes a hospital code; leaving the field shows N1's registered
            // name.
            if (!code.isEmpty()) {
                typeInto(w, "editHospitalCode", code);
                QCOMPARE(shown(w, "editHospitalName"), QString("รพ.ลูกข่าย"));
            }
            // Two boxes answer the prompts of the send; the completion notice is the last one.
            script.box().box();
            pressOk(w);
            QVERIFY2(script.finished(), qPrintable(script.report()));
            QCOMPARE(script.last().text, QString("การส่งข้อมูลไปยังส่วนกลางเรียบร้อยแล้ว"));
            QVERIFY(infoZipAccepts(agency.filePath(name)));
            // Sent and summarised: the working database is gone before the window
            // closes; the summary stays for the report.
            QVERIFY(w->transferDatabasePath().isEmpty());
            // No working database for M1's March stays anywhere under Temp, at any depth.
            QCOMPARE(filesUnder(m.file("Temp"), "*(M1)_03_2567*.mdb"), QStringList());
            QVERIFY(QFile::exists(w->reportDataPath()));
            QCOMPARE(m.count("OutpatientHdr2", "Exported = 1"), visits);
            // The agency's side: the zip is unpacked and summarised as an import would do, showing
            // the file is readable end to end.
            const auto received =
                ExtractTransferFile(agency.filePath(name), agency.filePath("work"));
            QVERIFY(received);
            const ReportData summary =
                BuildImportSummary(received->databasePath, QDate(2024, 3, 1));
            QVERIFY(summary.built);
            {
                // Scoped so the file is closed before RemoveTransferFiles deletes it.
                FileDb file(received->databasePath);
                QCOMPARE(file.count("OutpatientHdr2"), visits);
                // Visits are marked as sent only in the main site's database; the copy the agency
                // receives carries no marks.
                QCOMPARE(file.count("OutpatientHdr2", "Exported = 1"), 0);
            }
            // Each scope's unpacked files and summary are removed before the next scope runs.
            RemoveTransferFiles(received->databasePath);
            QFile::remove(summary.path);
            closeWindow(w);
        }
    }

    // The chosen folder is removed between choosing it and pressing OK, so the send fails: a
    // critical box shows, OK stays enabled, nothing is kept in SentData, no visit is marked and
    // the status panel stays empty.
    void failedExportLeavesTheWindowUsable() {
        Site m(kEditionMain, "M1", "MAIN");
        m.visit(1, "M1", "6666666666666", "2024-03-09 11:00:00", "0", 0, 100, "MAIN");
        QTemporaryDir gone;
        FrmImportExport* w = openExchange("FormMainExport");
        QVERIFY(w);
        vxtest::PromptScript script;
        typeInto(w, "editMonth", "03/2024");
        chooseFolder(script, w, gone.path());
        // editFile keeps the path, which now names nothing.
        gone.remove();
        // Two boxes are queued; the last one must be the critical error.
        script.box().box();
        pressOk(w);
        QVERIFY2(script.finished(), qPrintable(script.report()));
        QCOMPARE(script.last().icon, QString("critical"));
        QVERIFY(okEnabled(w));
        QVERIFY(QDir(m.file("SentData")).isEmpty());
        QCOMPARE(m.count("OutpatientHdr2", "Exported = 1"), 0);
        QCOMPARE(StatusPanels::text(2), QString());
    }

    // The hospital code box is enabled only under the Select scope and is checked each time it is
    // left.
    void scopeOptionsAndHospitalCode() {
        Site m(kEditionMain, "M1", "MAIN");
        m.addHospital("N1", "SUB", "รพ.ลูกข่าย");
        FrmImportExport* w = openExchange("FormMainExport");
        QVERIFY(w);
        QVERIFY(!box(w, "editHospitalCode")->isEnabled());
        w->findChild<QRadioButton*>("optSelect")->click();
        // Lowercase input is uppercased and, being a known hospital, shows its type.
        typeInto(w, "editHospitalCode", "n1");
        QCOMPARE(box(w, "editHospitalCode")->text(), QString("N1"));
        QCOMPARE(shown(w, "editHospitalType"), QString("SUB"));
        typeInto(w, "editHospitalCode", "X9");  // no such hospital: emptied without a word
        QVERIFY(box(w, "editHospitalCode")->text().isEmpty());
        typeInto(w, "editHospitalCode", "N1");
        // Leaving Select clears the code and the name and disables the box again.
        w->findChild<QRadioButton*>("optSupra")->click();
        QVERIFY(box(w, "editHospitalCode")->text().isEmpty());
        QVERIFY(shown(w, "editHospitalName").isEmpty());
        QVERIFY(!box(w, "editHospitalCode")->isEnabled());
        closeWindow(w);
    }

    // An import from another platform plugs in as a mode of its own.
    void importModesPlugIn() {
        Site m(kEditionMain, "M1", "MAIN");
        QStringList ran;
        RegisterExchangeMode({"FormImportInpatient",
                              {QString(), "รับข้อมูลการรักษาผู้ป่วยในจากฐานข้อมูลอื่น"},
                              ExchangeLayout::Import,
                              "ZRN_ImportFromOther.zip|ZRN_ImportFromOther.zip",
                              [&ran](FrmImportExport& w) {
                                  ran << w.fileText();
                                  w.setOkEnabled(false);
                              },
                              {}});
        // With the language flag at 0 the English texts are shown, checked next.
        state().LanguageFlag = 0;
        FrmImportExport* w = openExchange("FormImportInpatient");
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QString("Import / Export"));
        QCOMPARE(w->findChild<QPushButton*>("btnCancel")->text(), QString("Cancel"));
        QVERIFY(!w->findChild<QPushButton*>("btnCancel")->isHidden());
        // The Import layout hides the print button and the month field.
        QVERIFY(!ToolbarButton(w->toolbarMenu(), 6)->isVisible());
        QVERIFY(box(w, "editMonth")->isHidden());
        // The path is only handed to the mode's action, so the file need not exist.
        const QString file = m.file("ZRN_ImportFromOther.zip");
        vxtest::PromptScript script;
        script.openFile(file);
        w->findChild<QPushButton*>("btnFileList")->click();
        // The file dialog is given the filter taken from the mode's filter string.
        QCOMPARE(script.last().details.value("filter").toString(),
                 QString("ZRN_ImportFromOther.zip"));
        pressOk(w);
        QVERIFY2(script.finished(), qPrintable(script.report()));
        // The mode's action ran once, with the chosen file.
        QCOMPARE(ran, QStringList{file});
        QVERIFY(!okEnabled(w));
        closeWindow(w);
    }

    // Each row leaves out or spoils one input of the main export: the month, the folder, the
    // hospital under Select, or a month outside the service year; focused names the field expected
    // to hold the focus afterwards.
    void requiredInputsAndTheYear_data() {
        QTest::addColumn<QString>("month");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("selectHospital");
        QTest::addColumn<QString>("focused");
        QTest::newRow("no month") << "" << true << false << "editMonth";
        QTest::newRow("no folder") << "03/2024" << false << false << "editFile";
        QTest::newRow("no hospital") << "03/2024" << true << true << "editHospitalCode";
        QTest::newRow("another year") << "03/2023" << true << false << "editMonth";
    }
    void requiredInputsAndTheYear() {
        QFETCH(QString, month);
        QFETCH(bool, folder);
        QFETCH(bool, selectHospital);
        QFETCH(QString, focused);
        Site m(kEditionMain, "M1", "MAIN");
        FrmImportExport* w = openExchange("FormMainExport");
        QVERIFY(w);
        vxtest::PromptScript script;
        if (month == "03/2023") script.box();  // the month must lie in the service year
        if (!month.isEmpty()) typeInto(w, "editMonth", month);
        if (folder) chooseFolder(script, w, m.file("SentData"));
        if (selectHospital) w->findChild<QRadioButton*>("optSelect")->click();
        // The incomplete-field message is answered with "1".
        script.message("1");
        pressOk(w);
        QVERIFY2(script.finished(), qPrintable(script.report()));
        QCOMPARE(script.last().englishText,
                 QString("Incomplete Field.  Please complete before proceeding."));
        // Nothing is written to SentData in any row.
        QVERIFY(QDir(m.file("SentData")).isEmpty());
        // The named field takes the focus when it can (the folder box never can).
        if (focused != "editFile") QCOMPARE(QApplication::focusWidget()->objectName(), focused);
    }
};

QTEST_MAIN(ExchangeRoadTest)
#include "tst_exchangeroad.moc"
