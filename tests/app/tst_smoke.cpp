/*
 * Runs the program end to end in two ways. One test copies the built executable and template files
 * into a temporary folder and starts it on a private Xvfb display. It finds the window through
 * xwininfo and xprop, takes a screenshot by running this test binary again with VEXMIR_SMOKE_SHOT
 * set, and ends the program with SIGTERM. The other test opens the clerk's first windows
 * in-process through the menus and checks that none of their labels is cut off. xvfb_ and display_
 * are set by startDisplay, which must run before windowLine and displayEnvironment, since both
 * read display_.
 */
#include "app/mainwindow/frmmain.h"
#include "app/windowregistration.h"
#include "core/data/connections.h"
#include "core/dispatch/dispatcher.h"
#include "core/dispatch/windowhost.h"
#include "core/forms/recordwindow.h"
#include "core/state/sharedstate.h"
#include "reports/frmreports.h"
#include "support/promptscript.h"
#include "support/testenv.h"
#include "support/waits.h"
#include "years/yearroad.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabWidget>
#include <QToolBar>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <memory>

namespace {

// The captions of window whose text does not fit their label, on every page of
// its tabs: the clerk would see them cut off.
QStringList clippedCaptions(QWidget* window) {
    // A label may be looked at once for each tab page, so each line is added only once.
    QStringList clipped;
    const auto look = [&] {
        for (QLabel* label : window->findChildren<QLabel*>()) {
            const QString text = label->text();
            // Empty, hidden and rich-text labels are skipped, since the plain advance width does
            // not measure rich text.
            if (text.isEmpty() || !label->isVisibleTo(window) ||
                label->textFormat() == Qt::RichText)
                continue;
            const QRect room = label->contentsRect();
            // A wrapping label fits if the height it needs at its width is at most its height.
            // Otherwise the text's advance must fit the contents rect: for example, 120 pixels of
            // text in a 100-pixel room counts as clipped.
            const bool fits = label->wordWrap()
                                  ? label->heightForWidth(label->width()) <= label->height()
                                  : label->fontMetrics().horizontalAdvance(text) <= room.width();
            const QString line = label->objectName() + ": " + text;
            if (!fits && !clipped.contains(line)) clipped << line;
        }
    };
    look();
    // Labels on tab pages that are not current are not visible, so each page is made current in
    // turn and the original page is restored afterwards.
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
        const int shown = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            look();
        }
        tabs->setCurrentIndex(shown);
    }
    return clipped;
}

}  // namespace

// Starts the built program for real on a virtual X display, sees its main window
// with the Thai title, keeps a screenshot and closes it as the session would.
class SmokeTest : public QObject {
    Q_OBJECT
private slots:
    // Started again by mainWindowShowsOnX on the virtual display, this program
    // only takes the screenshot there and ends.
    void initTestCase();
    void mainWindowShowsOnX();
    void clerkWindowsOpenFromMenus();

private:
    bool startDisplay();
    QString windowLine(const QString& titleStart);
    QProcessEnvironment displayEnvironment() const;

    std::unique_ptr<QProcess> xvfb_;
    QString display_;
};

// Every process on the virtual display gets its DISPLAY, the xcb platform and a UTF-8 locale.
// XAUTHORITY is removed so that no cookie file from the caller's session is used.
QProcessEnvironment SmokeTest::displayEnvironment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display_);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("LANG", "C.UTF-8");
    env.remove("XAUTHORITY");
    return env;
}

bool SmokeTest::startDisplay() {
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    // Returns false without Xvfb, so the caller can skip or fail the test.
    if (xvfb.isEmpty()) return false;
    // The server takes a display no other holds and names it once it accepts
    // connections, so that no other test run on the machine can take it between.
    xvfb_ = std::make_unique<QProcess>();
    // -displayfd 1 makes the server write the display number it picked to standard output once it
    // accepts connections. -nolisten tcp keeps it to local connections.
    xvfb_->start(xvfb, {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
    if (!xvfb_->waitForStarted(vxtest::kHangMs)) return false;
    QByteArray said;
    // Output is read until the newline after the number, and any wait that times out fails the
    // start.
    while (!said.contains('\n')) {
        if (!xvfb_->waitForReadyRead(vxtest::kHangMs)) return false;
        said += xvfb_->readAllStandardOutput();
    }
    // A reply of 99 becomes the display :99.
    display_ = ":" + QString::fromLatin1(said).trimmed();
    return true;
}

// The line of xwininfo's window tree for the window whose title starts so.
QString SmokeTest::windowLine(const QString& titleStart) {
    // Searches the root's window tree for a quoted name starting with titleStart. The first field
    // of the matching line is the window id, and the result is empty when no window matches.
    QProcess tree;
    tree.start("xwininfo", {"-display", display_, "-root", "-tree"});
    tree.waitForFinished(vxtest::kHangMs);
    for (const QString& line : QString::fromUtf8(tree.readAllStandardOutput()).split('\n'))
        if (line.contains("\"" + titleStart)) return line.trimmed();
    return QString();
}

void SmokeTest::mainWindowShowsOnX() {
    // In CI the tools must exist, so their absence fails the test there and skips it elsewhere.
    if (!startDisplay() || QStandardPaths::findExecutable("xwininfo").isEmpty()) {
        if (vxtest::runningInCi()) QFAIL("Xvfb and xwininfo are needed for the smoke test");
        QSKIP("no Xvfb or xwininfo");
    }
    QTemporaryDir folder;
    const QDir built(vxtest::builtProgramFolder());
    QVERIFY(QFile::copy(built.filePath("vexmir"), folder.filePath("vexmir")));
    for (const char* name : {"ZRN_Data.MDB", "ZRN_System.MDB", "System.ini"})
        QVERIFY2(
            QFile::copy(vxtest::builtTemplate(QString::fromLatin1(name)), folder.filePath(name)),
            qPrintable(name));

    QProcess program;
    program.setProcessEnvironment(displayEnvironment());
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(folder.filePath("vexmir"), {});
    QVERIFY(program.waitForStarted(vxtest::kHangMs));
    // Polls until the window is listed or the program has ended, then tells the two apart.
    const auto listed = [&] { return !windowLine("Vexmir for Sub Hospital").isEmpty(); };
    QTRY_VERIFY_WITH_TIMEOUT(listed() || program.state() == QProcess::NotRunning, vxtest::kHangMs);
    QVERIFY2(listed(), "the program ended before its window showed");

    const QString id = windowLine("Vexmir for Sub Hospital").section(' ', 0, 0);
    QProcess title;
    title.setProcessEnvironment(displayEnvironment());
    // _NET_WM_NAME carries the title as UTF-8, which is where the Thai program name is checked.
    title.start("xprop", {"-display", display_, "-id", id, "_NET_WM_NAME"});
    QVERIFY(title.waitForFinished(vxtest::kHangMs));
    const QString wmName = QString::fromUtf8(title.readAllStandardOutput());
    QVERIFY2(wmName.contains(QString::fromUtf8("โปรแกรมบันทึกข้อมูลการรักษาผู้ประกันตน")),
             qPrintable(wmName));
    QVERIFY(QFile::exists(folder.filePath("Temp")));

    // The window is painted some time after it is listed, and only then is the
    // program in its main loop, where the session's end closes it.
    const QString shot = QDir::current().filePath("smoke-mainwindow.png");
    // Each try runs this test binary again with VEXMIR_SMOKE_SHOT set, and its initTestCase grabs
    // the screen and exits. The image is sampled on a 7-pixel grid, and more than three colours
    // counts as a window drawn on the blank screen.
    const auto screenShowsWindow = [&] {
        QFile::remove(shot);
        QProcess grab;
        QProcessEnvironment env = displayEnvironment();
        env.insert("VEXMIR_SMOKE_SHOT", shot);
        grab.setProcessEnvironment(env);
        grab.start(QCoreApplication::applicationFilePath(), {});
        if (!grab.waitForFinished(vxtest::kHangMs) || grab.exitCode() != 0) return false;
        const QImage image(shot);
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 7)
            for (int x = 0; x < image.width(); x += 7) colours.insert(image.pixel(x, y));
        return colours.size() > 3;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(screenShowsWindow(), "the screen shows no window", vxtest::kHangMs);
    // The grab covers the whole 1280x800 screen given to Xvfb.
    QCOMPARE(QImage(shot).size(), QSize(1280, 800));

    // terminate sends SIGTERM. A normal exit with code 0 and no Vexmir.lock left in the folder
    // show that the program closed and let go of its lock.
    program.terminate();
    QVERIFY(program.waitForFinished(vxtest::kHangMs));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QVERIFY(!QFile::exists(folder.filePath("Vexmir.lock")));

    xvfb_->terminate();
    xvfb_->waitForFinished(vxtest::kHangMs);
}

// The windows a clerk reaches first, opened the way the clerk opens them: a new
// per-visit year, logged in as supervisor, then the menus and the inpatient key.
void SmokeTest::clerkWindowsOpenFromMenus() {
    using namespace vx;
    RegisterSystemWindows();
    vxtest::TestProgramFolder folder(kEditionMain);
    {
        // Adds a SubHospital row to the template data file through a connection of its own. The
        // block's end drops that handle before removeDatabase.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "smokeTemplate");
        db.setDatabaseName(folder.file("ZRN_Data.MDB"));
        QVERIFY(db.open());
        QVERIFY(QSqlQuery(db).exec(
            "INSERT INTO SubHospital (SubHospitalCode, MainHospitalCode, HospitalType, "
            "FullName, ThisHospital) VALUES ('111111111', '111111111', 'MAIN', 'Main', 1)"));
    }
    QSqlDatabase::removeDatabase("smokeTemplate");
    {
        FrmMain w(kEditionMain, folder.path());
        w.Start();
        vxtest::PromptScript script;
        // createYear and chooseYear queue their steps in the script, followed by the supervisor
        // login answer. Clicking File item 2 then runs them in that order.
        yearroad::createYear(script, w, "2567");
        yearroad::chooseYear(script, "2567");
        script.message("1", {"supervisor", "SUPERVISOR"});
        w.menuClicked("mnuFileItem", 2);
        QVERIFY2(script.finished(), qPrintable(script.report()));
        QCOMPARE(state().CurrentServiceYear, QString("2567"));

        // In this year, transaction item 2 shows while items 6 and 3 are hidden.
        QVERIFY(w.menuItem("mnuTransactionItem", 2)->isVisible());
        QVERIFY(!w.menuItem("mnuTransactionItem", 6)->isVisible());
        QVERIFY(!w.menuItem("mnuTransactionItem", 3)->isVisible());
        w.menuClicked("mnuTransactionItem", 2);
        // FindOpenFormByKey gives an index into WindowHost::loadedForms, negative when the form is
        // not open.
        const int visits = FindOpenFormByKey("FormOutpatient2");
        QVERIFY(visits >= 0);
        QCOMPARE(WindowHost::loadedForms().at(visits)->objectName(), QString("frmOutpatient2"));
        const QStringList visitCaptions = clippedCaptions(WindowHost::loadedForms().at(visits));
        QVERIFY2(visitCaptions.isEmpty(), qPrintable(visitCaptions.join(", ")));

        // The inpatient window is opened by its key directly, not through a menu.
        OpenFormByKey("FormInpatient");
        const int stays = FindOpenFormByKey("FormInpatient");
        QVERIFY(stays >= 0);
        QCOMPARE(WindowHost::loadedForms().at(stays)->objectName(), QString("frmInpatient"));

        w.menuClicked("mnuTransactionItem", 4);
        QVERIFY(FindOpenFormByKey("FormChronicPatientInformation") >= 0);
        w.menuClicked("mnuImportExportItem", 7);
        const int exportWindow = FindOpenFormByKey("FormMainExport");
        QVERIFY(exportWindow >= 0);
        const QStringList exportCaptions =
            clippedCaptions(WindowHost::loadedForms().at(exportWindow));
        QVERIFY2(exportCaptions.isEmpty(), qPrintable(exportCaptions.join(", ")));

        w.menuClicked("mnuReportOutpatient2Item", 1);
        const int query = FindOpenFormByKey("FormOutpatient2PerTransaction");
        QVERIFY(query >= 0);
        auto* parameters = qobject_cast<RecordWindow*>(WindowHost::loadedForms().at(query));
        QVERIFY(parameters);
        QCOMPARE(parameters->objectName(), QString("frmQueryReport"));
        const QStringList reportCaptions = clippedCaptions(parameters);
        QVERIFY2(reportCaptions.isEmpty(), qPrintable(reportCaptions.join(", ")));
        QString previewed;
        QString pages;
        // Two dialogs are answered in order. The report runner records its template and clicks
        // Preview, which brings up the preview dialog before Close is clicked. The preview's page
        // label must show text.
        script.dialog([&](QDialog* d) {
            auto* report = qobject_cast<frmReports*>(d);
            QVERIFY(report);
            previewed = report->request().templateName;
            d->findChild<QPushButton*>("BtnPreview")->click();
            d->findChild<QPushButton*>("BtnClose")->click();
        });
        script.dialog([&](QDialog* d) {
            QCOMPARE(d->objectName(), QString("ReportPreview"));
            pages = d->findChild<QLabel*>("PageLabel")->text();
            d->findChild<QPushButton*>("ClosePreview")->click();
        });
        // Toolbar button 6 of the query window starts the report.
        ToolbarButton(parameters->toolbarMenu(), 6)->trigger();
        QVERIFY2(script.finished(), qPrintable(script.report()));
        QCOMPARE(previewed, QString("OutpatientPerTransaction"));
        QVERIFY2(!pages.isEmpty(), "the preview shows no page");

        // Every loaded window is closed first, so that they do not hold up the main window's
        // close.
        for (QWidget* open : WindowHost::loadedWindows()) open->close();
        QVERIFY(w.close());
    }
    // Both connections are closed after the window's scope has ended.
    CloseConnection(kDataConnection);
    CloseConnection(kSystemConnection);
}

void SmokeTest::initTestCase() {
    // The variable is set only in the child started for the screenshot. That child saves a grab of
    // the whole screen and exits with 0 on success and 1 otherwise, before any test runs.
    const QString shot = qEnvironmentVariable("VEXMIR_SMOKE_SHOT");
    if (shot.isEmpty()) return;
    QScreen* screen = QGuiApplication::primaryScreen();
    std::exit(screen && screen->grabWindow(0).save(shot) ? 0 : 1);
}

QTEST_MAIN(SmokeTest)
#include "tst_smoke.moc"
