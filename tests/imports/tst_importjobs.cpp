/*
 * Tests behaviour the import jobs share rather than any one file format. It checks what happens
 * when no file is chosen, how often the progress window repaints, and that a running job keeps
 * other input and other jobs out. It also checks that menu items of both editions reach the right
 * job, and that carry-over and copy jobs show their window before asking anything. Prompts are
 * scripted with PromptScript. A fake progress clock and a paint watcher are installed per test and
 * reset in cleanup. ShowCounter and openJobWindow find the job window by its object name,
 * frmImportPatient.
 */
#include "app/mainwindow/frmmain.h"
#include "app/windowregistration.h"
#include "core/data/connections.h"
#include "core/dispatch/dispatcher.h"
#include "core/ui/statusbar.h"
#include "imports/importjobs/importjobframe.h"
#include "imports/importyear.h"
#include "support/promptscript.h"

#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace vx;
using importtest::ImportYear;

namespace {

// Counts how often a window named frmImportPatient is shown.
class ShowCounter : public QObject {
public:
    // Filters events application-wide, so a show of the job window is counted wherever it is
    // created. The filter is removed on destruction so that later tests are not watched.
    ShowCounter() { qApp->installEventFilter(this); }
    ~ShowCounter() override { qApp->removeEventFilter(this); }
    int shows = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->objectName() == "frmImportPatient") ++shows;
        // Returns false so the event still reaches the window; the filter only observes.
        return false;
    }
};

// allWidgets includes hidden widgets, so null here means no such window exists at all, not merely
// that none is visible.
QWidget* openJobWindow() {
    for (QWidget* w : QApplication::allWidgets())
        if (w->objectName() == "frmImportPatient") return w;
    return nullptr;
}

// A hospital list of n hospitals after its header.
QByteArray hospitalList(int n) {
    // For example, n = 2 gives the header followed by 300000000,H0,10 and 300000001,H1,10, two
    // valid three-item records with distinct codes.
    QByteArray text = "code,name,province\n";
    for (int i = 0; i < n; ++i)
        text += QByteArray::number(300000000 + i) + ",H" + QByteArray::number(i) + ",10\n";
    return text;
}

// One call of the progress watcher: the fake clock's time, the bar's value and label, whether the
// window was visible, and the key of the job it belonged to.
struct Paint {
    qint64 at;
    int value;
    QString label;
    bool visible;
    QString key;
};

}  // namespace

class ImportJobsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterSystemWindows(); }
    // Empty functions put back the real clock and remove the watcher, so one test's fakes never
    // drive the next.
    void cleanup() {
        SetImportProgressClock({});
        SetImportProgressWatcher({});
    }

    void noChoiceEndsTheJobUnseen_data();
    void noChoiceEndsTheJobUnseen();
    void progressIsPaintedAtMostEvery100ms();
    void nothingElseStartsWhileAJobPaints();
    void menuCommandsReachTheirJobs_data();
    void menuCommandsReachTheirJobs();
    void jobWindowStandsBeforeTheJobAsks_data();
    void jobWindowStandsBeforeTheJobAsks();
};

// answer is what the file dialog returns: empty for a cancel, or a file written into the year's
// folder. filter is the filter the job's dialog must offer. The chronic-disease row answers with a
// file named ChronicDisease without .xml, and that job must end just as it does on a cancel.
void ImportJobsTest::noChoiceEndsTheJobUnseen_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("filter");
    QTest::newRow("insured persons, cancelled") << "FormImportPatient"
                                                << ""
                                                << "*.zip (*.zip)";
    QTest::newRow("chronic diseases, name without extension")
        << "FormUpdateChronicDisease"
        << "ChronicDisease"
        << "ChronicDisease.xml (ChronicDisease*.xml);;*.xml (*.xml)";
    QTest::newRow("ICD10") << "FormUpdateICD10"
                           << ""
                           << "ICD10.xml (ICD10.xml);;*.xml (*.xml)";
    QTest::newRow("ICD9CM") << "FormUpdateICD9CM"
                            << ""
                            << "ICD9CM.xml (ICD9CM.xml);;*.xml (*.xml)";
    QTest::newRow("code conversions")
        << "FormUpdateHospitalCodeTrans"
        << ""
        << "HospitalCodeTrans.xml (HospitalCodeTrans.xml);;*.xml (*.xml)";
    QTest::newRow("hospital list") << "FormUpdateMainHospital"
                                   << ""
                                   << "*.csv (*.csv)";
}

void ImportJobsTest::noChoiceEndsTheJobUnseen() {
    QFETCH(QString, key);
    QFETCH(QString, answer);
    QFETCH(QString, filter);
    ImportYear year;
    // This zip sits in the year's folder and must still exist afterwards, so a job ending without
    // a choice deletes nothing there.
    const QString zip = year.write("list.zip", "not looked at");
    const ShowCounter counter;
    StatusPanels::clearHistory();
    vxtest::PromptScript script;
    // With an empty answer the dialog is cancelled; otherwise a one-byte file with the given name
    // is created and chosen.
    script.openFile(answer.isEmpty() ? answer : year.write(answer, "x"));
    OpenFormByKey(key);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    const PromptRequest& dialog = script.shown().first();
    QCOMPARE(dialog.caption, QString("Select File"));
    QCOMPARE(dialog.details.value("folder").toString(), state().AppFolder);
    QCOMPARE(dialog.details.value("filter").toString(), filter);
    // No job window was shown or left behind, and the status bar showed the wait message and was
    // then cleared. The override cursor is gone, and the year's tables keep their seeded counts.
    QCOMPARE(counter.shows, 0);
    QVERIFY(!openJobWindow());
    QCOMPARE(StatusPanels::messageHistory(), (QStringList{"กรุณารอสักครู่ ....", ""}));
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(QFile::exists(zip));
    QCOMPARE(year.count("TempImportHospital"), 3);
    QCOMPARE(year.count("HospitalCodeTrans"), 2);
}

void ImportJobsTest::progressIsPaintedAtMostEvery100ms() {
    ImportYear year;
    qint64 now = 0;
    // Every clock read advances time by 30 ms, so elapsed time follows the job's own progress
    // rather than the wall clock.
    SetImportProgressClock([&] { return now += 30; });
    QList<Paint> paints;
    SetImportProgressWatcher([&](const FrmImportPatient& w, int value, const QString& label) {
        paints.append({now, value, label, w.isVisible(), w.formKey()});
    });
    const ShowCounter counter;
    vxtest::PromptScript script;
    script.openFile(year.write("list.csv", hospitalList(40))).box("Ok");
    OpenFormByKey("FormUpdateMainHospital");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().text, QString("นำข้อมูลเข้าเรียบร้อยแล้ว"));
    QCOMPARE(year.count("TempImportHospital"), 40);
    // The window is shown exactly once for the whole job and is gone again by the end.
    QCOMPARE(counter.shows, 1);
    // 40 rows, 30 ms a row: a paint every fourth row, never two within 100 ms.
    QVERIFY2(paints.size() >= 9 && paints.size() <= 11, qPrintable(QString::number(paints.size())));
    for (int i = 1; i < paints.size(); ++i) {
        // Between two paints, at least 100 ms of fake time pass and the bar's value strictly
        // rises.
        QVERIFY(paints.at(i).at - paints.at(i - 1).at >= 100);
        QVERIFY(paints.at(i).value > paints.at(i - 1).value);
    }
    for (const Paint& p : paints) {
        QVERIFY(p.visible);
        QCOMPARE(p.key, QString("FormUpdateMainHospital"));
        // The label is the previous value's share of 41 in integer percent: a value of 21 gives
        // (21 - 1) × 100 / 41 = 2000 / 41 = 48 %.
        QCOMPARE(p.label, QString::number((p.value - 1) * 100 / 41) + " %");
    }
    QVERIFY(!openJobWindow());
}

void ImportJobsTest::nothingElseStartsWhileAJobPaints() {
    ImportYear year;
    qint64 now = 0;
    // At 100 ms per clock read, paints are not held back by the 100 ms limit, so the watcher runs
    // while the job is still in progress.
    SetImportProgressClock([&] { return now += 100; });
    QPushButton other("other window");
    other.show();
    int clicks = 0;
    connect(&other, &QPushButton::clicked, [&] { ++clicks; });
    bool posted = false;
    // On the first paint only, the watcher queues a second job on a timer and posts a click to
    // another window while the first job runs. Both must be swallowed, not run afterwards.
    SetImportProgressWatcher([&](const FrmImportPatient&, int, const QString&) {
        if (posted) return;
        posted = true;
        // A second job started from a timer, and a click into another window.
        QTimer::singleShot(0, [] { OpenFormByKey("FormUpdateICD10"); });
        const QPointF centre = QPointF(other.rect().center());
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
            QCoreApplication::postEvent(
                &other, new QMouseEvent(type, centre, other.mapToGlobal(centre), Qt::LeftButton,
                                        Qt::LeftButton, Qt::NoModifier));
        QVERIFY(ImportJobRunning());
    });
    vxtest::PromptScript script;
    script.openFile(year.write("list.csv", hospitalList(5))).box("Ok");
    OpenFormByKey("FormUpdateMainHospital");
    // Delivers anything still queued after the job, so a second job or a click held back until now
    // would show in the checks below.
    QCoreApplication::processEvents();
    QVERIFY(posted);
    QVERIFY2(script.finished(), qPrintable(script.report()));  // no second file dialog
    QCOMPARE(clicks, 0);
    QVERIFY(!ImportJobRunning());
    QCOMPARE(year.count("TempImportHospital"), 5);
}

// Both editions are checked with the same items. In the empty year database no insured persons
// exist, so the chronic-register carry-over opens with its message rather than a file dialog.
void ImportJobsTest::menuCommandsReachTheirJobs_data() {
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<int>("item");
    // The file filter of the job's dialog; empty: the job is not available yet;
    // "message:" and a text: the message the job shows first.
    QTest::addColumn<QString>("filter");
    for (const char* edition : {"ZRN44HN", "ZRN44HM"}) {
        const QString e = edition;
        QTest::addRow("%s insured persons", edition)
            << e << "mnuImportExportItem" << 1 << "*.zip (*.zip)";
        QTest::addRow("%s chronic register of last year", edition)
            << e << "mnuImportExportItem" << 2
            << "message:ต้องนำเข้าข้อมูลผู้ประกันตนก่อนที่จะนำเข้าข้อมูลผู้ป่วยเรื้อรัง";
        QTest::addRow("%s chronic diseases", edition)
            << e << "mnuImportUpdateItem" << 1
            << "ChronicDisease.xml (ChronicDisease*.xml);;*.xml (*.xml)";
        QTest::addRow("%s ICD10", edition)
            << e << "mnuImportUpdateItem" << 2 << "ICD10.xml (ICD10.xml);;*.xml (*.xml)";
        QTest::addRow("%s ICD9CM", edition)
            << e << "mnuImportUpdateItem" << 3 << "ICD9CM.xml (ICD9CM.xml);;*.xml (*.xml)";
        QTest::addRow("%s code conversions", edition)
            << e << "mnuImportUpdateItem" << 4
            << "HospitalCodeTrans.xml (HospitalCodeTrans.xml);;*.xml (*.xml)";
    }
    // Item 12 is checked only in ZRN44HN, and its filter accepts both spellings of the zip
    // extension.
    QTest::newRow("ZRN44HN chronic register update")
        << "ZRN44HN"
        << "mnuImportExportItem" << 12
        << "ZRN_ChronicPatient.Zip (ZRN_ChronicPatient.Zip ZRN_ChronicPatient.zip)";
}

void ImportJobsTest::menuCommandsReachTheirJobs() {
    QFETCH(QString, edition);
    QFETCH(QString, menu);
    QFETCH(int, item);
    QFETCH(QString, filter);
    vxtest::TestProgramFolder folder(edition);
    {
        FrmMain main(edition, folder.path());
        main.Start();
        QDir().mkpath(folder.file("2567"));
        // A copy of the folder's ZRN_Data.MDB becomes the 2567 year database, and the state is
        // pointed at that year and a supervisor.
        QVERIFY(QFile::copy(folder.file("ZRN_Data.MDB"), folder.file("2567/ZRN_Data.mdb")));
        OpenSqliteConnection(kDataConnection, folder.file("2567/ZRN_Data.mdb"));
        state().YearDbName = "2567";
        state().CurrentServiceYear = "2567";
        state().CurrentUser = "SUPERVISOR";
        vxtest::PromptScript script;
        const bool message = filter.startsWith("message:");
        // Exactly one prompt is scripted, matching the expected outcome: a message answered 1 for
        // an unavailable item, an Ok box for a first message, or a cancelled file dialog.
        if (filter.isEmpty())
            script.message("1");
        else if (message)
            script.box("Ok");
        else
            script.openFile(QString());
        main.menuClicked(menu, item);
        QVERIFY2(script.finished(), qPrintable(script.report()));
        if (message)
            QCOMPARE(script.last().text, filter.mid(8));
        else if (filter.isEmpty())
            QCOMPARE(script.last().englishText,
                     QString("This part of the program is not available yet."));
        else
            QCOMPARE(script.last().details.value("filter").toString(), filter);
    }
    CloseConnection(kDataConnection);
    CloseConnection(kSystemConnection);
}

// insured decides whether one patient row is inserted first; prompts lists the prompts the job
// must show, in order. Without insured persons the carry-over stops at its message; with them it
// shows a message and then a file dialog.
void ImportJobsTest::jobWindowStandsBeforeTheJobAsks_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("insured");
    QTest::addColumn<QStringList>("prompts");
    QTest::newRow("carry-over without insured persons")
        << "FormImportChronicLastYear" << false << QStringList{"message"};
    QTest::newRow("carry-over without last year")
        << "FormImportChronicLastYear" << true << QStringList{"message", "file"};
    QTest::newRow("copy of reference rows")
        << "FormImportOtherLastYear" << false << QStringList{"file"};
    QTest::newRow("visits of an older file")
        << "FormImportOPFromOldData" << false << QStringList{"file"};
}

// The carry-over and copy jobs show their window, bar hidden, before their
// first message or dialog; a file is still chosen under the normal pointer.
void ImportJobsTest::jobWindowStandsBeforeTheJobAsks() {
    QFETCH(QString, key);
    QFETCH(bool, insured);
    QFETCH(QStringList, prompts);
    ImportYear year;
    if (insured)
        importtest::exec(DataConnection(),
                         "INSERT INTO Patient (IDCardNumber) VALUES ('1000000000001')");
    QStringList seen;
    // At each prompt, records whether the job window stands visible with its progress bar hidden
    // and, for a file dialog, whether the wait cursor is set.
    const auto look = [&seen](const QString& prompt) {
        QWidget* w = openJobWindow();
        const bool standing =
            w && w->isVisible() && !w->findChild<QProgressBar*>("ProgressBar")->isVisible();
        const bool hourglass = QApplication::overrideCursor() &&
                               QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        seen << prompt + (standing ? " over the window" : " alone") +
                    (prompt == "file" ? (hourglass ? ", hourglass" : ", pointer") : "");
    };
    vxtest::PromptScript script;
    QStringList expected;
    for (const QString& prompt : prompts) {
        if (prompt == "message")
            script.box("Ok").whenShown([&] { look("message"); });
        else
            script.openFile(QString()).whenShown([&] { look("file"); });
        // Every prompt is expected over the standing window, and file dialogs under the normal
        // pointer.
        expected << prompt + " over the window" + (prompt == "file" ? ", pointer" : "");
    }
    OpenFormByKey(key);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(seen, expected);
    // After the job ends, its window no longer exists and no override cursor remains.
    QVERIFY(!openJobWindow());
    QVERIFY(!QApplication::overrideCursor());
}

QTEST_MAIN(ImportJobsTest)
#include "tst_importjobs.moc"
