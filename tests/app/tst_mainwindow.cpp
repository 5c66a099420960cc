/*
 * Exercises the main window through its menus, its document area and its start-up: the window
 * title, which menu items are shown and enabled for each edition and for an open year, the Edit
 * commands on the focused control, the close sequence, and start-ups that are refused. Each test
 * builds a fresh program folder, either through start() or directly. cleanup closes the data and
 * system connections before dropping the folder, so no test sees another's databases. A
 * PromptScript made before an action queues the answers to the prompts that action shows, and its
 * finished() check proves those answers were used. RecordProbe windows added to the document area
 * count their activations and ask to save when marked dirty. main runs the same executable as a
 * workstation process when its arguments say so.
 */
#include "app/mainwindow/frmmain.h"
#include "app/mainwindow/singleinstance.h"
#include "app/startup.h"
#include "core/data/connections.h"
#include "core/dispatch/formregistry.h"
#include "core/ui/msgbox.h"
#include "core/ui/statusbar.h"
#include "reports/frmreports.h"
#include "reports/reportsregistration.h"
#include "support/programworkstation.h"
#include "support/promptscript.h"
#include "support/testenv.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace vx;

namespace {

// Makes folder one in which this user can make no file, or undoes it: by its
// permissions, and for the superuser, whom they do not stop, by the file
// system's immutable flag. False where neither can be set.
bool makeUnwritable(const QString& folder, bool unwritable) {
    // A normal user is stopped by the owner's write bit. Read and execute keep the folder listable
    // and enterable, and undoing the change gives write access back to the owner only.
    if (::geteuid() != 0)
        return QFile::setPermissions(
            folder, unwritable ? QFile::ReadOwner | QFile::ExeOwner
                               : QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The superuser ignores permission bits, so the immutable inode flag is used instead.
    // O_DIRECTORY makes the open fail unless the path is a folder.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    int flags = 0;
    // The current flags are read first so that only the immutable bit changes. The set is skipped
    // if the read failed, and the descriptor is closed either way.
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = unwritable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
}

// A child window with a text box that asks to save before it closes.
class RecordProbe : public QWidget {
public:
    // The probe owns the box through Qt's parent, and the box is found by the name editName.
    RecordProbe() {
        auto* layout = new QVBoxLayout(this);
        edit = new QLineEdit(this);
        edit->setObjectName("editName");
        layout->addWidget(edit);
    }
    QLineEdit* edit;
    // When set, closeEvent asks the save question. Tests set it directly.
    bool dirty = false;
    // Counts the WindowActivate events the widget receives, which come when its frame in the
    // document area is activated.
    int activations = 0;

protected:
    // Cancel in the Yes/No/Cancel box ignores the close, which also stops the main window's close.
    // Any other answer accepts the close without saving anything.
    void closeEvent(QCloseEvent* event) override {
        if (dirty && ShowMessage(BoxYesNoCancel, state().MsgAskSave.english,
                                 state().MsgAskSave.thai) == kResultCancel)
            return event->ignore();
        event->accept();
    }
    // Every event is passed on after counting, so QWidget's own activation handling is unchanged.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::WindowActivate) ++activations;
        return QWidget::event(e);
    }
};

// A probe shown in its own frame of the main window's document area.
struct ProbeFrame {
    RecordProbe* probe;
    QMdiSubWindow* frame;
};

// The document area wraps the new probe in a QMdiSubWindow that it owns, and the frame is shown.
// Making the frame active is left to the caller.
ProbeFrame showProbe(FrmMain& w) {
    auto* probe = new RecordProbe;
    QMdiSubWindow* frame = w.documentArea()->addSubWindow(probe);
    frame->show();
    return {probe, frame};
}

bool visible(FrmMain& w, const QString& array, int index) {
    return w.menuItem(array, index)->isVisible();
}
bool enabled(FrmMain& w, const QString& array, int index) {
    return w.menuItem(array, index)->isEnabled();
}

// Returns the indices from 1 to count whose item is visible. For example, the network row expects
// {1, 4, 5} from the first 6 Maintain items.
QList<int> visibleItems(FrmMain& w, const QString& array, int count) {
    QList<int> shown;
    for (int i = 1; i <= count; ++i)
        if (visible(w, array, i)) shown << i;
    return shown;
}

// Counts the rows through a connection of its own, named check, to the system database file, so
// the result shows what has been committed rather than what the program's connection holds.
// Returns -1 when the file cannot be opened or the query fails.
int formPropertiesRows(const QString& systemFile, const QString& name) {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "check");
    db.setDatabaseName(systemFile);
    int count = -1;
    if (db.open()) {
        QSqlQuery q(db);
        q.prepare("SELECT count(*) FROM FormProperties WHERE Name = ?");
        q.addBindValue(name);
        if (q.exec() && q.next()) count = q.value(0).toInt();
    }
    // The last handle is dropped before removeDatabase, which otherwise warns that the connection
    // is still in use.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("check");
    return count;
}

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void startsWithEditionTitleAndMenus_data();
    void startsWithEditionTitleAndMenus();
    void menusFollowOpenYear();
    void yearKindChoosesMenus();
    void languageSwitchKeepsThaiMenus();
    void languageSwitchActivatesEveryChild();
    void activatingAFrameActivatesItsWindow();
    void menuBarShownAfterCaptionChanges();
    void editCommandsWorkOnActiveControl();
    void editErrorItemAddsPrivilegeRowOnce();
    void chronicDiseaseReportHandsOverYearFiles();
    void agencyPatientReportsOpenNothing();
    void closeAsksChildAndCancelKeepsRunning();
    void missingOrDamagedSystemDatabase_data();
    void missingOrDamagedSystemDatabase();
    void existingFoldersAreLeftAlone();
    void secondInstanceIsRefused();
    void onlyALivingHolderOfTheLockRefusesTheStart_data();
    void onlyALivingHolderOfTheLockRefusesTheStart();
    void unwritableFolderIsToldAndTheProgramEnds_data();
    void unwritableFolderIsToldAndTheProgramEnds();
    void beforeCaptionsRunsBeforeAnyThaiText();

private:
    std::unique_ptr<FrmMain> start(const QString& edition);
    void openTemplateAsYear();

    // The temporary program folder of the current test. It is replaced in each test and reset in
    // cleanup, only after the connections that hold files inside it are closed.
    std::unique_ptr<vxtest::TestProgramFolder> folder_;
};

// Makes a fresh program folder for the edition, then builds the main window on it and starts it.
// Start is what opens the system connection that the tests rely on.
std::unique_ptr<FrmMain> MainWindowTest::start(const QString& edition) {
    folder_ = std::make_unique<vxtest::TestProgramFolder>(edition);
    auto w = std::make_unique<FrmMain>(edition, folder_->path());
    w->Start();
    return w;
}

// A year opened by hand: the template's copy as the data connection, the supervisor in.
void MainWindowTest::openTemplateAsYear() {
    // Needs a folder_ from start() first, since everything is written into it. The template data
    // file is copied into folder 2557 under a lowercase extension, opened as the data connection,
    // and the shared state is set as a logged-in year would set it.
    QDir().mkpath(folder_->file("2557"));
    QVERIFY(QFile::copy(folder_->file("ZRN_Data.MDB"), folder_->file("2557/ZRN_Data.mdb")));
    OpenSqliteConnection(kDataConnection, folder_->file("2557/ZRN_Data.mdb"));
    state().YearDbName = "2557";
    state().CurrentServiceYear = "2557";
    state().CurrentUser = "SUPERVISOR";
}

// Both connections are closed before the folder is deleted, since they hold files inside it.
void MainWindowTest::cleanup() {
    CloseConnection(kDataConnection);
    CloseConnection(kSystemConnection);
    folder_.reset();
}

// Each row gives an edition, the start of its window title, and whether the Maintain menu shows.
// It also gives the visible indices among the first 6 Maintain items and the first 14
// Import/Export items, and the captions of Import/Export items 7 and 12, which differ by edition.
void MainWindowTest::startsWithEditionTitleAndMenus_data() {
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("maintainShown");
    QTest::addColumn<QList<int>>("maintainItems");
    QTest::addColumn<QList<int>>("importExportItems");
    QTest::addColumn<QString>("caption7");
    QTest::addColumn<QString>("caption12");
    QTest::newRow("main") << "ZRN44HM"
                          << "Vexmir for Main Hospital  " << true << QList<int>{1, 2, 3, 4, 5}
                          << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14}
                          << "ส่งรายงานถึงKOV"
                          << "ส่งข้อมูลทะเบียนโรคเรื้อรังสำหรับโรงพยาบาลเครือข่าย";
    QTest::newRow("network") << "ZRN44HN"
                             << "Vexmir for Sub Hospital  " << true << QList<int>{1, 4, 5}
                             << QList<int>{1, 2, 3, 4, 5, 7, 12, 13, 14} << "ส่งรายงานโรงพยาบาลหลัก"
                             << "ปรับปรุงทะเบียนโรคเรื้อรังจากโรงพยาบาลหลัก";
    QTest::newRow("agency") << "ZRN44A"
                            << "Vexmir for Head Office  " << false << QList<int>{1, 2, 3, 4, 5}
                            << QList<int>{3, 4, 6, 13, 14} << "Export Data"
                            << "Transfer/Update ChronicPatient";
}

void MainWindowTest::startsWithEditionTitleAndMenus() {
    QFETCH(QString, edition);
    QFETCH(QString, title);
    QFETCH(bool, maintainShown);
    QFETCH(QList<int>, maintainItems);
    QFETCH(QList<int>, importExportItems);
    QFETCH(QString, caption7);
    QFETCH(QString, caption12);
    // A script with nothing queued means that Start may show no prompt, which the finished check
    // at the end enforces.
    vxtest::PromptScript script;
    auto w = start(edition);

    // The title begins with the edition's English name and also carries Thai text.
    QVERIFY(w->windowTitle().startsWith(title));
    QVERIFY(w->windowTitle().contains(QString::fromUtf8("โปรแกรม")));
    QCOMPARE(w->menuNamed("mnuFile")->title(), QString::fromUtf8("แฟ้มข้อมูล"));
    QCOMPARE(w->menuItem("mnuFileItem", 2)->text(), QString::fromUtf8("เปิดฐานข้อมูลปีที่ให้บริการ"));
    // The Thai caption is the one shown, while the English one is kept in the englishCaption
    // property for the language switch.
    QCOMPARE(w->menuItem("mnuFileItem", 2)->property("englishCaption").toString(),
             QString("&Open Database"));
    QCOMPARE(w->menuNamed("mnuMaintain")->menuAction()->isVisible(), maintainShown);
    QCOMPARE(visibleItems(*w, "mnuMaintainItem", 6), maintainItems);
    QCOMPARE(visibleItems(*w, "mnuImportExportItem", 14), importExportItems);
    QCOMPARE(w->menuItem("mnuImportExportItem", 7)->text(), caption7);
    QCOMPARE(w->menuItem("mnuImportExportItem", 12)->text(), caption12);
    // The Options menu is hidden, though its first item still carries the English caption.
    QVERIFY(!w->menuNamed("mnuOptions")->menuAction()->isVisible());
    QCOMPARE(w->menuItem("mnuOptionsItem", 1)->text(), QString("English"));

    // No year open: only New, Open, Backup, Restore and Exit can be used.
    for (int i : {1, 2, 11, 12, 14})
        QVERIFY2(enabled(*w, "mnuFileItem", i), qPrintable(QString::number(i)));
    for (int i : {3, 5, 9}) QVERIFY(!enabled(*w, "mnuFileItem", i));
    // Only the first item of each of these menus is sampled.
    for (const char* array : {"mnuUsersItem", "mnuEditItem", "mnuTransactionItem", "mnuReportItem"})
        QVERIFY(!enabled(*w, array, 1));
    QVERIFY(!enabled(*w, "mnuImportExportItem", 14));

    // Start creates the Temp and SentData folders, puts today's text in status panel 4 and mirrors
    // panel 1 in the label named Group.
    QVERIFY(QFileInfo(folder_->file("Temp")).isDir());
    QVERIFY(QFileInfo(folder_->file("SentData")).isDir());
    QCOMPARE(StatusPanels::text(4), state().TodayText);
    QVERIFY(SystemConnection().isOpen());
    QCOMPARE(w->findChild<QLabel*>("Group")->text(), StatusPanels::text(1));
    QVERIFY2(script.finished(), qPrintable(script.report()));
}

// EnableMenus(true) is the state with a year open: backup and restore are off, and item 9 and the
// user and report items are on. Item 5 stays off in both states. Passing false turns the items
// back.
void MainWindowTest::menusFollowOpenYear() {
    auto w = start("ZRN44HN");
    w->EnableMenus(true);
    QVERIFY(!enabled(*w, "mnuFileItem", 11));
    QVERIFY(!enabled(*w, "mnuFileItem", 12));
    QVERIFY(enabled(*w, "mnuFileItem", 9));
    QVERIFY(!enabled(*w, "mnuFileItem", 5));
    QVERIFY(enabled(*w, "mnuUsersItem", 7));
    QVERIFY(enabled(*w, "mnuReportItem", 8));
    // Submenu items are reached only through their parent and are not touched.
    QVERIFY(enabled(*w, "mnuCheckInfo", 11));
    w->EnableMenus(false);
    QVERIFY(enabled(*w, "mnuFileItem", 11));
    QVERIFY(!enabled(*w, "mnuFileItem", 9));
    QVERIFY(!enabled(*w, "mnuUsersItem", 1));
}

// The two calls show two disjoint sets. With false, transaction items 1 and 5, report item 1 and
// chronic patient report item 2 show, while transaction item 2 and report item 2 are hidden. With
// true, the sets swap.
void MainWindowTest::yearKindChoosesMenus() {
    auto w = start("ZRN44HM");
    w->ShowMenusForYear(false);
    QVERIFY(visible(*w, "mnuTransactionItem", 1));
    QVERIFY(visible(*w, "mnuTransactionItem", 5));
    QVERIFY(visible(*w, "mnuReportItem", 1));
    QVERIFY(visible(*w, "mnuReportChronicPatientItem", 2));
    QVERIFY(!visible(*w, "mnuTransactionItem", 2));
    QVERIFY(!visible(*w, "mnuReportItem", 2));
    w->ShowMenusForYear(true);
    QVERIFY(!visible(*w, "mnuTransactionItem", 1));
    QVERIFY(!visible(*w, "mnuTransactionItem", 5));
    QVERIFY(!visible(*w, "mnuReportItem", 1));
    QVERIFY(!visible(*w, "mnuReportChronicPatientItem", 2));
    QVERIFY(visible(*w, "mnuTransactionItem", 2));
    QVERIFY(visible(*w, "mnuReportItem", 2));
}

// The first trigger of the English item sets LanguageFlag to 0, with an English title and status
// text, yet the File menu keeps its Thai captions. The second trigger sets the flag back to 1, and
// the title returns to the edition's name.
void MainWindowTest::languageSwitchKeepsThaiMenus() {
    auto w = start("ZRN44HN");
    // The status panel text is built from this year, giving Service Year : 2557.
    state().CurrentServiceYear = "2557";
    w->menuItem("mnuOptionsItem", 1)->trigger();
    QCOMPARE(state().LanguageFlag, 0);
    QCOMPARE(w->windowTitle(), QString("Vexmir for Network Hospital"));
    QCOMPARE(w->menuNamed("mnuFile")->title(), QString::fromUtf8("แฟ้มข้อมูล"));
    QCOMPARE(w->menuItem("mnuFileItem", 1)->text(), QString::fromUtf8("สร้างฐานข้อมูลปีที่ให้บริการใหม่"));
    QCOMPARE(StatusPanels::text(1), QString("Service Year : 2557"));
    // Import/Export item 6 stays hidden for this edition after the switch, as in the network row
    // of the data table.
    QVERIFY(!visible(*w, "mnuImportExportItem", 6));
    w->menuItem("mnuOptionsItem", 1)->trigger();
    QCOMPARE(state().LanguageFlag, 1);
    QVERIFY(w->windowTitle().startsWith("Vexmir for Sub Hospital  "));
}

// The captions are rewritten with the menu bar hidden; it must come back.
void MainWindowTest::menuBarShownAfterCaptionChanges() {
    auto w = start("ZRN44HN");
    QVERIFY(w->menuBar()->isVisible());
    QVERIFY(w->menuBar()->actions().first()->isVisible());
    w->menuItem("mnuOptionsItem", 1)->trigger();
    QVERIFY(w->menuBar()->isVisible());
    // A height above zero shows that the bar was laid out again, not only flagged visible.
    QVERIFY(w->menuBar()->height() > 0);
}

// The language switch activates each of the two frames in turn, which the subWindowActivated log
// records. It then gives the activation back to the frame that was active before, and it adds or
// closes no frame.
void MainWindowTest::languageSwitchActivatesEveryChild() {
    auto w = start("ZRN44HN");
    const auto [first, firstFrame] = showProbe(*w);
    const auto [second, secondFrame] = showProbe(*w);
    w->documentArea()->setActiveSubWindow(firstFrame);
    QList<QMdiSubWindow*> activated;
    // Connected after the setup activation so that only the switch's activations are logged. It is
    // disconnected before the checks because the lambda captures a list on the stack.
    const auto connection = connect(w->documentArea(), &QMdiArea::subWindowActivated, this,
                                    [&](QMdiSubWindow* sub) { activated.append(sub); });

    w->menuItem("mnuOptionsItem", 1)->trigger();
    disconnect(connection);

    QVERIFY(activated.contains(firstFrame));
    QVERIFY(activated.contains(secondFrame));
    QCOMPARE(w->documentArea()->activeSubWindow(), firstFrame);
    QCOMPARE(w->documentArea()->subWindowList().size(), 2);
}

// A window inside the document area hears of its frame's activation, so that
// it can show its captions in the language of the moment.
void MainWindowTest::activatingAFrameActivatesItsWindow() {
    auto w = start("ZRN44HN");
    const auto [first, firstFrame] = showProbe(*w);
    const auto [second, secondFrame] = showProbe(*w);
    w->documentArea()->setActiveSubWindow(secondFrame);
    // The count is compared with the one taken here, since the first probe may already have been
    // activated while the frames were set up.
    const int before = first->activations;
    w->documentArea()->setActiveSubWindow(firstFrame);
    QVERIFY(first->activations > before);
    // The second probe was activated by the setActiveSubWindow call above.
    QVERIFY(second->activations > 0);
}

// Cut, Copy and Paste in the Edit menu act on the focused line edit of the active frame and go
// through the system clipboard. setSelection(0, 8) selects the first eight characters, so Cut puts
// those eight on the clipboard and leaves the last six in the box.
void MainWindowTest::editCommandsWorkOnActiveControl() {
    auto w = start("ZRN44HM");
    auto* probe = new RecordProbe;
    QMdiSubWindow* frame = w->documentArea()->addSubWindow(probe);
    frame->show();
    w->documentArea()->setActiveSubWindow(frame);
    probe->edit->setFocus();
    probe->edit->setText("Somchai Jaidee");
    probe->edit->setSelection(0, 8);

    w->menuClicked("mnuEditItem", 1);  // Cut
    QCOMPARE(QApplication::clipboard()->text(), QString("Somchai "));
    QCOMPARE(probe->edit->text(), QString("Jaidee"));

    // Copying three characters fills the clipboard and leaves the text as it was.
    probe->edit->setSelection(0, 3);
    w->menuClicked("mnuEditItem", 2);  // Copy
    QCOMPARE(QApplication::clipboard()->text(), QString("Jai"));
    QCOMPARE(probe->edit->text(), QString("Jaidee"));

    // In a read-only box, Paste must not change the text, even over a selection.
    probe->edit->setReadOnly(true);
    probe->edit->setSelection(0, 6);
    w->menuClicked("mnuEditItem", 3);  // Paste into a locked box does nothing
    QCOMPARE(probe->edit->text(), QString("Jaidee"));
    probe->edit->setReadOnly(false);
    // Pasting the clipboard's three characters over all six replaces the whole text.
    probe->edit->setSelection(0, 6);
    w->menuClicked("mnuEditItem", 3);
    QCOMPARE(probe->edit->text(), QString("Jai"));

    // A password box gives nothing away, neither by Copy nor by Cut.
    probe->edit->setText("SECRET");
    probe->edit->setEchoMode(QLineEdit::Password);
    probe->edit->selectAll();
    w->menuClicked("mnuEditItem", 2);
    w->menuClicked("mnuEditItem", 1);
    // The clipboard still holds the earlier copy and the text is unchanged, so neither command
    // acted.
    QCOMPARE(QApplication::clipboard()->text(), QString("Jai"));
    QCOMPARE(probe->edit->text(), QString("SECRET"));

    w->documentArea()->closeAllSubWindows();
    // With no frame left, there is no active control to act on.
    w->menuClicked("mnuEditItem", 1);  // nothing open: no error
}

// Edit Error item 2 adds the FormProperties row for FormEditICD9CM when it is missing and adds no
// second row on a repeat click. Each click still shows a message, answered 1.
void MainWindowTest::editErrorItemAddsPrivilegeRowOnce() {
    auto w = start("ZRN44HN");
    openTemplateAsYear();
    const QString system = folder_->file("ZRN_System.MDB");
    {
        QSqlQuery q(SystemConnection());
        // Deleting the row first makes the first click the one that must insert it.
        QVERIFY(q.exec("DELETE FROM FormProperties WHERE Name = 'FormEditICD9CM'"));
    }
    vxtest::PromptScript script;
    script.message("1").message("1");  // the window is not built yet
    w->menuClicked("mnuEditErrorItem", 2);
    w->menuClicked("mnuEditErrorItem", 2);
    // Counted through a separate connection, so the row is in the file and not only in the
    // program's connection.
    QCOMPARE(formPropertiesRows(system, "FormEditICD9CM"), 1);
    QSqlQuery q(SystemConnection());
    QVERIFY(q.exec("SELECT ID, FldName FROM FormProperties WHERE Name = 'FormEditICD9CM'") &&
            q.next());
    QCOMPARE(q.value(0).toInt(), -1302);
    QCOMPARE(q.value(1).toString(), QString("Form15"));
    // The last message's text must contain the Thai phrase given here.
    QVERIFY(script.texts().last().contains(QString::fromUtf8("ยังไม่พร้อม")));
    QVERIFY2(script.finished(), qPrintable(script.report()));
}

// In the main edition, chronic patient report item 5 opens the report runner. Its request names
// the template ChronicDisease and six data files, the year's data file first and the system file
// last, with no parameters, sort fields, filter or subreports.
void MainWindowTest::chronicDiseaseReportHandsOverYearFiles() {
    auto w = start("ZRN44HM");
    RegisterReportsWindows();  // the runner dialog RunReport shows
    openTemplateAsYear();
    QStringList dataFiles;
    QString templateName;
    vxtest::PromptScript script;
    // The callback runs while the dialog is shown, so the values are copied into locals and
    // compared after menuClicked returns.
    script.dialog([&](QDialog* d) {
        auto* report = qobject_cast<frmReports*>(d);
        QVERIFY(report);
        dataFiles = report->request().locations;
        templateName = report->request().templateName;
        QCOMPARE(d->findChild<QLabel*>("TtlMessage")->text(), QString::fromUtf8("ข้อมูลโรคเรื้อรัง"));
        QVERIFY(report->request().parameters.isEmpty());
        QVERIFY(report->request().sortFields.isEmpty());
        QVERIFY(report->request().filter.isEmpty());
        QVERIFY(report->request().subreports.isEmpty());
    });
    w->menuClicked("mnuReportChronicPatientItem", 5);
    QCOMPARE(templateName, QString("ChronicDisease"));
    QCOMPARE(dataFiles.size(), 6);
    QCOMPARE(dataFiles.first(), folder_->file("2557/ZRN_Data.mdb"));
    QCOMPARE(dataFiles.last(), folder_->file("ZRN_System.MDB"));
    QVERIFY2(script.finished(), qPrintable(script.report()));
}

void MainWindowTest::agencyPatientReportsOpenNothing() {
    auto w = start("ZRN44A");
    // An empty script makes any prompt fail the finished check.
    vxtest::PromptScript script;  // nothing may be shown
    w->menuClicked("mnuReportChronicPatientItem", 5);
    w->menuClicked("mnuReportOutpatient2Item", 1);
    w->menuClicked("mnuReportChronicPatientItem", 1);
    QVERIFY(w->documentArea()->subWindowList().isEmpty());
    QVERIFY2(script.finished(), qPrintable(script.report()));
}

// Closing the main window closes its frames, newest first. The clean probe closes, then the dirty
// one asks to save, and Cancel stops the whole close. The second scripted answer lets the next
// close go through.
void MainWindowTest::closeAsksChildAndCancelKeepsRunning() {
    auto w = start("ZRN44HN");
    auto* probe = new RecordProbe;
    probe->dirty = true;
    w->documentArea()->addSubWindow(probe)->show();
    auto* clean = new RecordProbe;
    w->documentArea()->addSubWindow(clean)->show();

    vxtest::PromptScript script;
    script.message("2");  // Cancel the dirty window's save question
    QVERIFY(!w->close());
    QVERIFY(w->isVisible());
    QVERIFY(SystemConnection().isOpen());
    QCOMPARE(w->documentArea()->subWindowList().size(), 1);  // the newest, clean one closed first
    QCOMPARE(script.last().thaiText, state().MsgAskSave.thai);

    script.message("7");
    QVERIFY(w->close());
    // After a close that succeeds, the connection is not only closed but removed from Qt's list of
    // connections.
    QVERIFY(!QSqlDatabase::contains(kSystemConnection));
    QVERIFY2(script.finished(), qPrintable(script.report()));
}

// Without the system file, a plain OK box is shown. With a file that is not a database, a Yes/No
// box is shown. Both boxes have the caption MESSAGE.
void MainWindowTest::missingOrDamagedSystemDatabase_data() {
    QTest::addColumn<bool>("damaged");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("thai");
    QTest::newRow("missing") << false << int(BoxOk) << QString::fromUtf8("ไม่พบข้อข้อมูล Sys.mdb");
    QTest::newRow("damaged") << true << int(BoxYesNo)
                             << QString::fromUtf8("ข้อมูล Sys.mdb มีปัญหา กรุณาให้ทุกคนออกจากการทำงาน ่?");
}

// Start goes on after either message. The window shows with its edition's title while the system
// connection stays closed.
void MainWindowTest::missingOrDamagedSystemDatabase() {
    QFETCH(bool, damaged);
    QFETCH(int, kind);
    QFETCH(QString, thai);
    folder_ = std::make_unique<vxtest::TestProgramFolder>("ZRN44HN");
    QFile::remove(folder_->file("ZRN_System.MDB"));
    if (damaged) {
        QFile garbage(folder_->file("ZRN_System.MDB"));
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        // 4096 bytes of x make a file that exists but has no SQLite header.
        garbage.write(QByteArray(4096, 'x'));
    }
    vxtest::PromptScript script;
    script.message(damaged ? "6" : "1");
    FrmMain w("ZRN44HN", folder_->path());
    w.Start();
    QCOMPARE(script.last().boxKind, kind);
    QCOMPARE(script.last().thaiText, thai);
    QCOMPARE(script.last().caption, QString("MESSAGE"));
    QVERIFY(!SystemConnection().isOpen());
    QVERIFY(w.isVisible());
    QVERIFY(w.windowTitle().startsWith("Vexmir for Sub Hospital"));
    QVERIFY2(script.finished(), qPrintable(script.report()));
}

// Start makes the folders it needs without emptying one that already exists. A file put in
// SentData beforehand is still there afterwards, and Temp is made.
void MainWindowTest::existingFoldersAreLeftAlone() {
    folder_ = std::make_unique<vxtest::TestProgramFolder>("ZRN44HM");
    QDir().mkpath(folder_->file("SentData"));
    QFile kept(folder_->file("SentData/kept.zip"));
    QVERIFY(kept.open(QIODevice::WriteOnly));
    kept.close();
    FrmMain w("ZRN44HM", folder_->path());
    w.Start();
    QVERIFY(QFileInfo::exists(folder_->file("SentData/kept.zip")));
    QVERIFY(QFileInfo(folder_->file("Temp")).isDir());
}

void MainWindowTest::secondInstanceIsRefused() {
    folder_ = std::make_unique<vxtest::TestProgramFolder>("ZRN44HN");
    // Listed with hidden entries, so that a hidden lock file in the folder would show up in the
    // comparison.
    const QStringList files = QDir(folder_->path()).entryList(QDir::AllEntries | QDir::Hidden);
    {
        std::unique_ptr<QLockFile> first = ClaimSingleInstance(folder_->path());
        QVERIFY(first);
        // The lock is this machine's: nothing of it in the shared folder.
        QCOMPARE(QDir(folder_->path()).entryList(QDir::AllEntries | QDir::Hidden), files);
        QVERIFY(!first->fileName().startsWith(folder_->path()));
        // The folder reached through a link is the same program folder.
        QTemporaryDir links;
        QVERIFY(QFile::link(folder_->path(), links.filePath("program")));
        QVERIFY(!ClaimSingleInstance(links.filePath("program")));
        vxtest::PromptScript script;
        script.box("Ok");
        // With the lock held, StartProgram shows the information box, answered Ok, and returns no
        // window.
        RunningProgram second = StartProgram("ZRN44HN", folder_->path());
        QVERIFY(!second.window);
        QCOMPARE(script.last().text, QString("Already Running !"));
        QCOMPARE(script.last().icon, QString("information"));
        QVERIFY2(script.finished(), qPrintable(script.report()));
    }
    // The first lock was destroyed at the end of the block, so this start succeeds, shows its
    // window and has forms registered.
    RunningProgram program = StartProgram("ZRN44HN", folder_->path());
    QVERIFY(program.window);
    QVERIFY(program.window->isVisible());
    QVERIFY(FormRegistry::allKeys().size() > 0);
}

void MainWindowTest::onlyALivingHolderOfTheLockRefusesTheStart_data() {
    QTest::addColumn<bool>("living");       // the program that made the lock still runs
    // The record is split on newlines and indexed from 0, so 2 and 3 are its third and fourth
    // lines.
    QTest::addColumn<int>("line");          // of the lock's record: 2 host name, 3 machine id
    QTest::addColumn<QByteArray>("other");  // what that line records in place of this machine
    QTest::addColumn<QString>("told");      // the next start's first line
    // The first line that the next workstation reports when it is refused: a prompt line carrying
    // the box's text.
    const QString alreadyRunning = "prompt\tMessageBox\t-1\tAlready Running !";
    QTest::newRow("killed, another machine id")
        << false << 3 << QByteArray("0123456789abcdef0123456789abcdef") << "started";
    QTest::newRow("killed, another host name")
        << false << 2 << QByteArray("another-ward") << "started";
    QTest::newRow("living, another machine id")
        << true << 3 << QByteArray("0123456789abcdef0123456789abcdef") << alreadyRunning;
}

// A lock in the runtime folder is this machine's, whatever machine it records
// (its machine id was changed since, or its host renamed): the next start is
// refused while the program that made it runs, and runs once it was killed.
void MainWindowTest::onlyALivingHolderOfTheLockRefusesTheStart() {
    QFETCH(bool, living);
    QFETCH(int, line);
    QFETCH(QByteArray, other);
    QFETCH(QString, told);
    folder_ = std::make_unique<vxtest::TestProgramFolder>("ZRN44HN");
    const vxtest::Machine machine("ward-a");
    // A workstation process on the simulated machine ward-a starts the program, which holds its
    // lock in that machine's runtime folder. A row that is not living crashes it, leaving the lock
    // file behind with no holder.
    vxtest::ProgramWorkstation holder("ZRN44HN", folder_->path(), machine);
    QCOMPARE(holder.next(), QString("started"));
    if (!living) holder.crash();
    const QStringList locks =
        QDir(machine.runtime.path()).entryList({"*.lock"}, QDir::Files | QDir::Hidden);
    // Exactly one lock file must be there.
    QCOMPARE(locks.size(), 1);
    // Rewritten in place: a living holder keeps its kernel lock on this file.
    QFile lock(machine.runtime.filePath(locks.first()));
    QVERIFY(lock.open(QIODevice::ReadWrite));
    QList<QByteArray> record = lock.readAll().split('\n');
    // The record must have that line, and the line must not already hold the new value, or the
    // rewrite would test nothing.
    QVERIFY(record.size() > line);
    QVERIFY(record[line] != other);
    record[line] = other;
    // resize(0) and then seek(0) make the write start at the beginning of an empty file.
    QVERIFY(lock.resize(0) && lock.seek(0));
    QVERIFY(lock.write(record.join('\n')) > 0);
    lock.close();

    // A second workstation starts on the same machine and folder. Its first line is started when
    // the holder is gone, or the Already Running prompt while the holder lives.
    vxtest::ProgramWorkstation next("ZRN44HN", folder_->path(), machine);
    QCOMPARE(next.next(), told);
    if (!living) return;
    // Answering Ok ends the refused start, and the first holder must still be running afterwards.
    next.answer("Ok");
    QCOMPARE(next.next(), QString("ended"));
    QVERIFY(holder.running());
}

void MainWindowTest::unwritableFolderIsToldAndTheProgramEnds_data() {
    QTest::addColumn<QString>("folder");  // under the program folder; empty: itself
    QTest::newRow("program folder") << QString();
    QTest::newRow("Temp") << "Temp";
    QTest::newRow("SentData") << "SentData";
}

// A folder the program must write in and cannot: the clerk is told so, in the
// bilingual box, and the program ends before it opens anything; once the
// folder may be written it starts.
void MainWindowTest::unwritableFolderIsToldAndTheProgramEnds() {
    QFETCH(QString, folder);
    folder_ = std::make_unique<vxtest::TestProgramFolder>(kEditionMain);
    // The path that the message must name, with native separators.
    const QString unwritable = folder.isEmpty() ? folder_->path() : folder_->file(folder);
    if (folder.isEmpty()) {
        // The program folder itself is made read-only through makeUnwritable. The test is skipped
        // where that cannot be done.
        if (!makeUnwritable(unwritable, true)) QSKIP("no folder here can be made read-only");
    } else {
        // The subfolder is removed so that a link of the same name can take its place.
        QDir(unwritable).removeRecursively();
        // Files of /proc cannot be made, not even by the superuser.
        QVERIFY(QFile::link("/proc", unwritable));
    }
    {
        vxtest::PromptScript script;
        script.message("1");
        RunningProgram refused = StartProgram(kEditionMain, folder_->path());
        // Write access is given back at once, before any check below can fail and return, so that
        // the folder can still be removed afterwards.
        if (folder.isEmpty()) makeUnwritable(unwritable, false);
        QVERIFY2(script.finished(), qPrintable(script.report()));
        QVERIFY(!refused.window);
        // The start returns neither a window nor a lock.
        QVERIFY(!refused.lock);
        // Exactly one box is shown. Its text equals its Thai text, and both languages name the
        // folder on a line of its own.
        QCOMPARE(script.shown().size(), 1);
        QCOMPARE(script.last().boxKind, int(BoxOk));
        QCOMPARE(script.last().text, script.last().thaiText);
        QVERIFY2(script.last().thaiText.startsWith(
                     QString::fromUtf8("โปรแกรมไม่สามารถเขียนไฟล์ในโฟลเดอร์\n") +
                     QDir::toNativeSeparators(unwritable) + "\n"),
                 qPrintable(script.last().thaiText));
        QVERIFY(
            script.last().englishText.contains("\n" + QDir::toNativeSeparators(unwritable) + "\n"));
        QVERIFY(!SystemConnection().isOpen());
    }
    // Removing the link leaves the folder missing, so the next start has to create it.
    if (!folder.isEmpty()) QVERIFY(QFile::remove(unwritable));
    // A script with nothing queued means the second start may show no prompt.
    vxtest::PromptScript script;
    RunningProgram program = StartProgram(kEditionMain, folder_->path());
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QVERIFY(program.window);
}

// Start-up reads the Thai text support on a worker thread until this call:
// nothing may have written Thai text by then.
void MainWindowTest::beforeCaptionsRunsBeforeAnyThaiText() {
    folder_ = std::make_unique<vxtest::TestProgramFolder>("ZRN44HN");
    {
        // With the lock held, the start is refused. The hook still runs, and a count of 0 rather
        // than -1 shows that it ran before the Already Running box.
        std::unique_ptr<QLockFile> first = ClaimSingleInstance(folder_->path());
        vxtest::PromptScript script;
        script.box("Ok");
        qsizetype promptsBefore = -1;
        StartProgram("ZRN44HN", folder_->path(), [&] { promptsBefore = script.shown().size(); });
        QCOMPARE(promptsBefore, qsizetype(0));
    }
    QStringList titlesBefore;
    int calls = 0;
    // On a normal start, the hook runs exactly once, and the menu titles it collects must hold no
    // character of the Thai script. The File menu is Thai afterwards.
    RunningProgram program = StartProgram("ZRN44HN", folder_->path(), [&] {
        ++calls;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* w = qobject_cast<FrmMain*>(top))
                for (QAction* menu : w->menuBar()->actions()) titlesBefore << menu->text();
    });
    QCOMPARE(calls, 1);
    QVERIFY(!titlesBefore.isEmpty());
    for (const QString& title : titlesBefore)
        for (const QChar c : title) QVERIFY2(c.script() != QChar::Script_Thai, qPrintable(title));
    QCOMPARE(program.window->menuNamed("mnuFile")->title(), QString::fromUtf8("แฟ้มข้อมูล"));
}

int main(int argc, char** argv) {
    // When the arguments mark a workstation run, no test runs, and that run's result becomes the
    // exit code.
    if (vxtest::IsProgramWorkstation(argc, argv)) return vxtest::RunProgramWorkstation(argc, argv);
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);  // as QTEST_MAIN sets it
    MainWindowTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mainwindow.moc"
