/*
 * Main window of the program. It holds a menu bar built from MainMenuDefs, a document area that
 * hosts the record windows, and a four-panel status bar fed through StatusPanels. The constructor
 * builds these and registers hooks; Start then sets up the shared state, opens the system database
 * and applies the edition's captions and hidden items. menuItem lookups by array and index work
 * only after buildMenus has filled items_. Every menu click passes through menuClicked, which
 * routes by array name to a command handler or opens the form key stored on the action.
 */
#include "app/mainwindow/frmmain.h"

#include "admin/firsttime/firsttime.h"
#include "app/mainwindow/editcommands.h"
#include "app/mainwindow/menudefs.h"
#include "app/windowregistration.h"
#include "core/data/connections.h"
#include "core/data/dataerror.h"
#include "core/data/recordlocks.h"
#include "core/data/sqlexec.h"
#include "core/data/systemdatabase.h"
#include "core/dispatch/dispatcher.h"
#include "core/dispatch/firsttimechoice.h"
#include "core/dispatch/privileges.h"
#include "core/dispatch/windowhost.h"
#include "core/files/reporthandoff.h"
#include "core/files/sharedfolder.h"
#include "core/ui/msgbox.h"
#include "core/ui/statusbar.h"
#include "exchange/transfer/transferfile.h"
#include "yeardata/yeardb/systemdb.h"
#include "yeardata/yeardb/yeardb.h"
#include "years/serviceyear/chooseyear.h"
#include "years/serviceyear/openyear.h"
#include "years/serviceyear/yearcreation.h"
#include "years/yearadmin/yearadmin.h"
#include "years/yearadmin/yearupgrade.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>

namespace vx {

using namespace Qt::Literals::StringLiterals;

namespace {

// Property names under which each menu and action keeps its English caption, and each action keeps
// the form key that openKeyOf opens.
const char* const kEnglishCaption = "englishCaption";
const char* const kFormKey = "formKey";
const QString kVersionText = u"เวอร์ชัน 0.1"_s;

// Report submenus whose commands do nothing in the agency edition.
const QStringList kPatientReportArrays = {
    u"mnuReportOutpatientItem"_s, u"mnuReportOutpatient2Item"_s, u"mnuReportSterilizeItem"_s,
    u"mnuReportInpatientItem"_s, u"mnuReportChronicPatientItem"_s};

// A privilege row that is added on demand for an Edit Error menu item: its FormProperties ID, form
// key, UserPrivilege column and titles.
struct EditErrorRow {
    int id;
    QString name;
    QString column;
    QString thai;
    QString english;
};

// index is the item's position in the Edit Error menu, 1 to 4, and editErrorCommand checks that
// range before calling. For example, index 2 gives the ICD9CM row with ID -1302.
const EditErrorRow& editErrorRow(int index) {
    static const EditErrorRow rows[] = {
        {-1301, u"FormEditICD10"_s, u"Form14"_s, u"แก้ไขข้อมูลผิดพลาด ICD10"_s, u"Edit Error ICD10"_s},
        {-1302, u"FormEditICD9CM"_s, u"Form15"_s, u"แก้ไขข้อมูลผิดพลาด ICD9CM"_s,
         u"Edit Error ICD9CM"_s},
        {-1303, u"FormEditCauseCode"_s, u"Form14"_s, u"แก้ไขข้อมูลผิดพลาด Cause Code"_s,
         u"Edit Error Cause Code"_s},
        {-1304, u"FormEditSubCodeInvalid"_s, u"Form14"_s, u"แก้ไขข้อมูลผิดพลาด Network Hospital Code"_s,
         u"Edit Error Network Hospital Code"_s},
    };
    return rows[index - 1];
}

// Adds the privilege row of an Edit Error Transaction key when it is missing;
// false when the system database could not be reached or the clerk would not
// wait for another workstation's lock.
bool ensureFormPropertiesRow(const EditErrorRow& row) {
    // Looking the row up by Name first means a second click finds it and inserts nothing.
    // editErrorCommand reports any DataError raised here.
    return RunOnSystemDatabase([&row](const QSqlDatabase& system) {
        QSqlQuery found =
            ExecuteSql(system, u"SELECT ID FROM FormProperties WHERE Name = ?"_s, {row.name});
        if (found.next()) return;
        ExecuteSql(
            system,
            u"INSERT INTO FormProperties (ID, Name, FldName, TitleThai, TitleEnglish) VALUES (?, ?, ?, ?, ?)"_s,
            {row.id, row.name, row.column, row.thai, row.english});
    });
}

void showErrorNumber(const DataError& error) {
    // The error number goes before the description, so number 5 with description X reads "(5) X".
    // The same text is used for both languages.
    const QString text = u"("_s + QString::number(error.number()) + u") "_s + error.description();
    ShowMessage(BoxOk, text, text);
}

// The name the clerk knows the system database by.
const QString kSystemFileName = u"ZRN_System.MDB"_s;

void sayNewerLayout() {
    ShowMessage(BoxOk,
                u"The system database %1 has the layout of a newer version of the program. This "
                "version goes on using it as it is and does not change its layout; install the "
                "newer version on this workstation to work with everything it holds."_s.arg(
                    kSystemFileName),
                u"ฐานข้อมูลระบบ %1 มีโครงสร้างของโปรแกรมรุ่นที่ใหม่กว่ารุ่นนี้ โปรแกรมรุ่นนี้จะใช้งานไฟล์ตามที่เป็นอยู่ "
                "โดยไม่เปลี่ยนโครงสร้างของไฟล์ กรุณาติดตั้งโปรแกรมรุ่นใหม่ที่เครื่องนี้เพื่อใช้งานได้ครบถ้วน"_s.arg(
                    kSystemFileName));
}

void sayNotUpgraded(const DataError& error) {
    // A file that may only be read gets its own explanation, without the error's description.
    if (MayOnlyRead(SystemConnection())) {
        ShowMessage(
            BoxOk,
            u"The system database %1 may only be read, so it could not be brought to this "
            "version's layout. The program goes on with the file as it is; ask whoever "
            "looks after this computer to allow writing to it."_s.arg(kSystemFileName),
            u"ฐานข้อมูลระบบ %1 อ่านได้อย่างเดียว จึงปรับโครงสร้างให้ตรงกับโปรแกรมรุ่นนี้ไม่ได้ "
            "โปรแกรมจะใช้งานไฟล์ตามที่เป็นอยู่ กรุณาให้ผู้ดูแลเครื่องอนุญาตให้เขียนไฟล์นี้ได้"_s.arg(kSystemFileName));
        return;
    }
    ShowMessage(BoxOk,
                u"The system database %1 could not be brought to this version's layout and was "
                "left as it was: %2"_s.arg(kSystemFileName, error.description()),
                u"ปรับโครงสร้างฐานข้อมูลระบบ %1 ให้ตรงกับโปรแกรมรุ่นนี้ไม่ได้ ไฟล์ยังคงเหมือนเดิม: %2"_s.arg(
                    kSystemFileName, error.description()));
}

// A folder's system database outlives builds and may be shared with
// workstations of other versions: one older than this program gains what it
// lacks, one newer is used as it is. A lock is asked about as a save's is; on
// No the file stays as it is until the next start.
void bringSystemDatabaseUpToDate() {
    // Only a Newer result leads to a message; every other result stays silent.
    SystemLayoutFound found = SystemLayoutFound::Current;
    try {
        // A false result means the clerk would not wait for the lock, so the function returns
        // without any message.
        if (!RunWithLockRetry([&found] { found = UpgradeSystemDatabase(SystemConnection()); }))
            return;
    } catch (const DataError& error) {
        sayNotUpgraded(error);
        return;
    }
    if (found == SystemLayoutFound::Newer) sayNewerLayout();
}

void sayNotOpened(const DataError& error) {
    // A missing file, a damaged file and an unreadable file each get their own message; any other
    // error shows its number and description.
    switch (error.number()) {
        case DataErrorNumber::FileNotFound:
            ShowMessage(BoxOk, error.description(), u"ไม่พบข้อข้อมูล Sys.mdb"_s);
            return;
        case DataErrorNumber::Damaged:
            SayDamagedSystemDatabase(error.description());
            return;
        case DataErrorNumber::CannotRead:
            ShowMessage(BoxOk, error.description(), error.description());
            return;
        default:
            showErrorNumber(error);
    }
}

}  // namespace

FrmMain::FrmMain(const QString& editionCode, const QString& appFolder)
    : edition_(editionCode), appFolder_(appFolder) {
    setObjectName(u"frmMain"_s);
    mdi_ = new QMdiArea(this);
    mdi_->setObjectName(u"MDIArea"_s);
    mdi_->setBackground(palette().brush(QPalette::Dark));
    setCentralWidget(mdi_);
    // Registers the area with WindowHost; the destructor detaches it only while it is still the
    // registered area.
    WindowHost::attach(mdi_);
    // A window inside the document area is never activated as a window of its
    // own; its frame's activation is passed on, so that it refreshes its captions.
    connect(mdi_, &QMdiArea::subWindowActivated, this, [](QMdiSubWindow* sub) {
        if (!sub || !sub->widget()) return;
        QEvent activate(QEvent::WindowActivate);
        // The event is sent straight to the hosted widget and is handled before this call returns.
        QCoreApplication::sendEvent(sub->widget(), &activate);
    });
    buildMenus();
    buildStatusBar();
    // The year-admin code gets three callbacks: close all windows, disable the menus, and ask
    // whether only the main window is open.
    SetYearAdminHooks({[this] { return CloseAllWindows(); }, [this] { EnableMenus(false); },
                       [this] { return onlyMainWindowOpen(); }});
    // A year opened in this window without its own hospital asks for it.
    SetFirstTimeChoice(&RunFirstTimeDialog);
    // Lets other code reopen the system database through this window; the destructor clears this
    // hook again.
    SetSystemDatabaseOpener([this] { OpenSystemDatabase(); });
}

FrmMain::~FrmMain() {
    // Each hook that captures this is cleared before the window goes away, so no later call
    // reaches a destroyed window.
    SetSystemDatabaseOpener({});
    SetYearAdminHooks({});
    StatusPanels::attach({});
    if (WindowHost::area() == mdi_) WindowHost::attach(nullptr);
}

void FrmMain::buildMenus() {
    // A definition with a menuName starts a new top-level menu. Any other definition adds items to
    // a menu already made, found by its array name: either a top-level menu or a submenu created
    // by an earlier item. A submenu's items must therefore come after the item that creates it.
    for (const MenuArrayDef& def : MainMenuDefs()) {
        QMenu* menu = nullptr;
        if (!def.menuName.isEmpty()) {
            menu = menuBar()->addMenu(def.english);
            menu->setObjectName(def.menuName);
            menu->setProperty(kEnglishCaption, def.english);
            menus_.insert(def.menuName, menu);
        } else {
            menu = menus_.value(def.array);
        }
        for (const MenuItemDef& item : def.items) {
            const bool separator = item.english == QLatin1String("-");
            // A separator keeps its caption "-" as a property only: a text would
            // be drawn beside the line.
            auto* action = new QAction(separator ? QString() : item.english, menu);
            // The object name is built from the array and the index, and menuItem later finds the
            // action by that name.
            action->setObjectName(MenuItemName(def.array, item.index));
            action->setProperty(kEnglishCaption, item.english);
            action->setProperty(kFormKey, item.key);
            action->setSeparator(separator);
            if (!item.shortcut.isEmpty()) action->setShortcut(QKeySequence(item.shortcut));
            action->setVisible(!item.hidden);
            // An item with a submenu gets no triggered handler, because clicking it opens the
            // submenu.
            if (!item.submenu.isEmpty()) {
                auto* submenu = new QMenu(item.english, menu);
                submenu->setObjectName(item.submenu);
                action->setMenu(submenu);
                menus_.insert(item.submenu, submenu);
            } else if (!action->isSeparator()) {
                connect(
                    action, &QAction::triggered, this,
                    [this, array = def.array, index = item.index] { menuClicked(array, index); });
            }
            menu->addAction(action);
            items_.insert(action->objectName(), action);
        }
    }
    // The Options menu is hidden when it is built, but menuClicked still routes any mnuOptionsItem
    // action to switchLanguage.
    menuNamed(u"mnuOptions"_s)->menuAction()->setVisible(false);
    // EnableMenus later sets this item together with the rest of its array, because its range of 6
    // includes it.
    menuItem(u"mnuMaintainItem"_s, 6)->setEnabled(false);

    // The Windows menu is not part of MainMenuDefs; refillWindowsMenu fills it afresh each time it
    // is about to open.
    windowsMenu_ = menuBar()->addMenu(u"&Windows"_s);
    windowsMenu_->setObjectName(u"mnuWindows"_s);
    windowsMenu_->setProperty(kEnglishCaption, u"&Windows"_s);
    menus_.insert(windowsMenu_->objectName(), windowsMenu_);
    connect(windowsMenu_, &QMenu::aboutToShow, this, &FrmMain::refillWindowsMenu);
}

void FrmMain::buildStatusBar() {
    auto* bar = new QStatusBar(this);
    bar->setObjectName(u"MainStatusBar"_s);
    setStatusBar(bar);
    const QStringList names = {u"Group"_s, u"Msg"_s, u"User"_s, u"Date"_s};
    // Panels are numbered 1 to 4, as StatusPanels numbers them. Only panel 2, Msg, stretches to
    // take the spare width.
    for (int panel = 1; panel <= 4; ++panel) {
        auto* label = new QLabel(StatusPanels::text(panel), bar);
        label->setObjectName(names.at(panel - 1));
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        bar->addWidget(label, panel == 2 ? 1 : 0);
        panels_.append(label);
    }
    // The callback indexes panels_ by panel - 1, so it only accepts panel numbers 1 to 4.
    StatusPanels::attach(
        [this](int panel, const QString& text) { panels_.at(panel - 1)->setText(text); });
}

void FrmMain::refillWindowsMenu() {
    // clear deletes the previous entries together with their connections.
    windowsMenu_->clear();
    for (QMdiSubWindow* sub : mdi_->subWindowList(QMdiArea::CreationOrder)) {
        if (!sub->isVisible()) continue;
        QAction* action = windowsMenu_->addAction(sub->windowTitle());
        action->setCheckable(true);
        action->setChecked(sub == mdi_->activeSubWindow());
        // The guarded pointer skips a window that was closed after the menu was filled.
        connect(action, &QAction::triggered, mdi_, [this, sub = QPointer<QMdiSubWindow>(sub)] {
            if (sub) mdi_->setActiveSubWindow(sub);
        });
    }
}

bool FrmMain::onlyMainWindowOpen() const {
    // An open modal dialog also counts as an open window.
    if (QApplication::activeModalWidget()) return false;
    for (const QMdiSubWindow* sub : mdi_->subWindowList())
        if (sub->isVisible()) return false;
    return true;
}

QAction* FrmMain::menuItem(const QString& array, int index) const {
    return items_.value(MenuItemName(array, index));
}

QMenu* FrmMain::menuNamed(const QString& name) const {
    return menus_.value(name);
}

// InitGlobals must run before OpenSystemDatabase, which builds its path from state(). The menus
// start disabled.
void FrmMain::Start() {
    show();
    InitMessages();
    InitGlobals(edition_, appFolder_);
    InitPrompts();
    EnableMenus(false);
    SetStatusPanel(u"Date"_s, state().TodayText);
    OpenSystemDatabase();
    ApplyEdition();
    SetStatusPanel(u"Group"_s, state().CurrentServiceYear);
    SetStatusPanel(u"User"_s, state().CurrentUser);
    OpenExchangeWorkFolder();
    MakeSharedFolder(state().AppFolder + u"/SentData"_s);
    menuItem(u"mnuReportOutpatientItem"_s, 2)->setVisible(false);
    menuItem(u"mnuReportOutpatientItem"_s, 3)->setVisible(false);
}

void FrmMain::InitPrompts() {
    newYearPrompt_ = {u"Please Enter the New Service Year"_s,
                      u"บันทึกปีการให้บริการทางการแพทย์ ของผู้ประกันตน (พุทธศักราช)"_s};
    yearCreatedMessage_ = {
        u"' Is Already Set. Choose 'Open Service Year' And Continue Your Accounting Work."_s,
        u"กำหนดปีการให้บริการเรียบร้อยแล้ว"_s};
    loginPrompt_ = LoginPrompt();
}

// Runs at start and again at the first action that needs the file after it
// could not be opened. Another workstation's write that outlasts the wait is
// asked about as a save's lock is; No leaves the file closed until the next
// action that needs it.
void FrmMain::OpenSystemDatabase() {
    // DatabaseFolder is joined to the file name with no separator, so it must already end with
    // one.
    const QString path = state().DatabaseFolder + state().SystemDbFileName;
    try {
        if (!RunWithLockRetry([&path] { OpenSystemDatabaseFile(kSystemConnection, path); })) return;
    } catch (const DataError& error) {
        sayNotOpened(error);
        return;
    }
    // Only a file that was opened goes on to the layout check and upgrade.
    bringSystemDatabaseUpToDate();
}

QString FrmMain::windowTitleFor() const {
    const SharedState& s = state();
    // A LanguageFlag of 1 gives the Thai title followed by the version text; any other value gives
    // the English title.
    const bool thai = s.LanguageFlag == 1;
    if (s.isMain())
        return thai
                   ? u"Vexmir for Main Hospital  โปรแกรมบันทึกข้อมูลการรักษาผู้ประกันตน สำหรับโรงพยาบาลหลัก "_s +
                         kVersionText
                   : u"Vexmir for Main Hospital"_s;
    if (s.isAgency())
        return thai ? u"Vexmir for Head Office  โปรแกรมบันทึกข้อมูลการรักษาผู้ประกันตน สำหรับสำนักงานใหญ่ "_s +
                          kVersionText
                    : u"Vexmir for Head Office"_s;
    // An edition that is neither main nor agency falls through to the network title.
    return thai
               ? u"Vexmir for Sub Hospital  โปรแกรมบันทึกข้อมูลการรักษาผู้ประกันตน สำหรับโรงพยาบาลเครือข่าย "_s +
                     kVersionText
               : u"Vexmir for Network Hospital"_s;
}

void FrmMain::ApplyEdition() {
    setWindowTitle(windowTitleFor());
    // A visible menu bar measures all its captions again at each change; hidden
    // while they change, it lays itself out once, when shown again.
    QMenuBar* bar = menuBar();
    // The earlier hidden state is put back at the end, so a bar that was hidden before this call
    // stays hidden.
    const bool barHidden = bar->isHidden();
    bar->hide();
    SetThaiMenuCaptions();
    const SharedState& s = state();
    const auto hideItems = [this](const QString& array, std::initializer_list<int> indexes) {
        for (int index : indexes) menuItem(array, index)->setVisible(false);
    };
    // The network and agency editions hide items the main edition keeps. These are set again on
    // each call, after SetThaiMenuCaptions.
    if (s.isNetwork()) {
        hideItems(u"mnuMaintainItem"_s, {2, 3});
        hideItems(u"mnuImportExportItem"_s, {9, 10});
    } else if (s.isAgency()) {
        menuNamed(u"mnuMaintain"_s)->menuAction()->setVisible(false);
        hideItems(u"mnuImportExportItem"_s, {1, 2, 5, 7, 8, 9, 10});
    }
    bar->setHidden(barHidden);
}

// Thai captions come from MainMenuDefs, skipping separators and items with no Thai text, and a
// submenu's title follows its action's text. The import/export captions set afterwards replace
// those from the definitions, one set per edition.
void FrmMain::SetThaiMenuCaptions() {
    for (const MenuArrayDef& def : MainMenuDefs()) {
        if (!def.menuName.isEmpty()) menuNamed(def.menuName)->setTitle(def.thai);
        for (const MenuItemDef& item : def.items) {
            QAction* action = menuItem(def.array, item.index);
            if (item.thai.isEmpty() || action->isSeparator()) continue;
            action->setText(item.thai);
            if (QMenu* submenu = action->menu()) submenu->setTitle(item.thai);
        }
    }
    menuNamed(u"mnuWindows"_s)->setTitle(u"หน้าต่าง"_s);

    const QString ie = u"mnuImportExportItem"_s;
    const auto caption = [this, &ie](int index, const QString& thai) {
        menuItem(ie, index)->setText(thai);
    };
    const auto hide = [this, &ie](int index) { menuItem(ie, index)->setVisible(false); };
    const SharedState& s = state();
    if (s.isMain()) {
        caption(6, u"รับข้อมูลจากโรงพยาบาลเครือข่าย"_s);
        caption(7, u"ส่งรายงานถึงKOV"_s);
        caption(8, u"นำข้อมูลเข้าจากแหล่งอื่น"_s);
        // Item 8 carries a submenu, so the submenu's title is set along with the caption.
        menuItem(ie, 8)->menu()->setTitle(u"นำข้อมูลเข้าจากแหล่งอื่น"_s);
        caption(11, u"เตรียมข้อมูลสำหรับโรงพยาบาลเครือข่าย"_s);
        caption(12, u"ส่งข้อมูลทะเบียนโรคเรื้อรังสำหรับโรงพยาบาลเครือข่าย"_s);
    } else if (s.isNetwork()) {
        hide(6);
        caption(7, u"ส่งรายงานโรงพยาบาลหลัก"_s);
        caption(12, u"ปรับปรุงทะเบียนโรคเรื้อรังจากโรงพยาบาลหลัก"_s);
        hide(8);
        hide(11);
    } else if (s.isAgency()) {
        hide(1);
        caption(6, u"รับข้อมูลจากโรงพยาบาลหลัก"_s);
        hide(7);
        hide(8);
        hide(11);
        hide(12);
        menuNamed(u"mnuMaintain"_s)->menuAction()->setVisible(false);
    }
}

// count is the highest index tried. Indexes with no action are skipped, and so are separators.
void FrmMain::EnableMenuArray(const QString& array, bool enabled, int count) {
    for (int index = 1; index <= count; ++index) {
        QAction* action = menuItem(array, index);
        if (action && !action->isSeparator()) action->setEnabled(enabled);
    }
}

void FrmMain::EnableMenus(bool enabled) {
    const QString file = u"mnuFileItem"_s;
    // Items 8, 11 and 12 are available only while the other menus are off, the reverse of items 3
    // and 9. Item 5 is switched off either way.
    menuItem(file, 3)->setEnabled(enabled);
    menuItem(file, 9)->setEnabled(enabled);
    for (int index : {8, 11, 12}) menuItem(file, index)->setEnabled(!enabled);
    menuItem(file, 5)->setEnabled(false);
    EnableMenuArray(u"mnuUsersItem"_s, enabled, 7);
    EnableMenuArray(u"mnuEditItem"_s, enabled, 3);
    EnableMenuArray(u"mnuMaintainItem"_s, enabled, 6);
    EnableMenuArray(u"mnuTransactionItem"_s, enabled, 7);
    EnableMenuArray(u"mnuImportExportItem"_s, enabled, 14);
    EnableMenuArray(u"mnuReportItem"_s, enabled, 8);
}

// A per-visit year and the other kind of year each show the items the other one hides, in
// Transactions, Reports and the chronic patient reports.
void FrmMain::ShowMenusForYear(bool perVisitYear) {
    menuItem(u"mnuTransactionItem"_s, 2)->setVisible(perVisitYear);
    menuItem(u"mnuReportItem"_s, 2)->setVisible(perVisitYear);
    menuItem(u"mnuTransactionItem"_s, 1)->setVisible(!perVisitYear);
    menuItem(u"mnuTransactionItem"_s, 5)->setVisible(!perVisitYear);
    menuItem(u"mnuReportItem"_s, 1)->setVisible(!perVisitYear);
    menuItem(u"mnuReportChronicPatientItem"_s, 2)->setVisible(!perVisitYear);
}

bool FrmMain::CloseAllWindows() {
    // The list of visible windows is rebuilt after each close, because closing one window may
    // close or hide others. For example, with three windows open, the newest is closed, deferred
    // deletes run, and the loop starts again with two.
    for (;;) {
        QList<QMdiSubWindow*> open;
        for (QMdiSubWindow* sub : mdi_->subWindowList(QMdiArea::CreationOrder))
            if (sub->isVisible()) open.append(sub);
        if (open.isEmpty()) return true;
        QMdiSubWindow* newest = open.last();
        mdi_->setActiveSubWindow(newest);
        // If a window refuses to close, the loop stops and the windows still open stay open.
        if (!newest->close()) return false;
        // Running deferred deletes lets a window that deletes itself leave subWindowList before
        // the next pass.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void FrmMain::closeEvent(QCloseEvent* event) {
    if (!CloseAllWindows()) {
        event->ignore();
        return;
    }
    // The connections are closed only after every window has closed.
    CloseYearDataConnection();
    CloseConnection(kSystemConnection);
    event->accept();
}

void FrmMain::changeEvent(QEvent* event) {
    // The Date panel is written again from state().TodayText each time this window becomes active.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        SetStatusPanel(u"Date"_s, state().TodayText);
    QMainWindow::changeEvent(event);
}

QString FrmMain::keyOf(const QString& array, int index) const {
    const QAction* action = menuItem(array, index);
    // An unknown item, or an item defined without a key, gives an empty key, and openKeyOf then
    // does nothing.
    return action ? action->property(kFormKey).toString() : QString();
}

void FrmMain::openKeyOf(const QString& array, int index) {
    const QString key = keyOf(array, index);
    if (!key.isEmpty()) OpenFormByKey(key);
}

void FrmMain::menuClicked(const QString& array, int index) {
    if (array == QLatin1String("mnuFileItem")) return fileCommand(index);
    if (array == QLatin1String("mnuEditItem")) return editCommand(index);
    if (array == QLatin1String("mnuUsersItem")) return usersCommand(index);
    if (array == QLatin1String("mnuEditErrorItem")) return editErrorCommand(index);
    if (array == QLatin1String("mnuImportExportItem")) return importExportCommand(index);
    if (array == QLatin1String("mnuOptionsItem")) return switchLanguage();
    // In the agency edition the patient report submenus do nothing; in the other editions they
    // fall through to their form keys.
    if (kPatientReportArrays.contains(array) && state().isAgency()) return;
    // Item 5 of the chronic patient reports prints a report directly instead of opening a form.
    if (array == QLatin1String("mnuReportChronicPatientItem") && index == 5)
        return PrintChronicDiseaseReport();
    openKeyOf(array, index);
}

void FrmMain::fileCommand(int index) {
    // Backup and restore are given the program folder with a trailing slash.
    const QString programFolder = state().AppFolder + QLatin1Char('/');
    switch (index) {
        case 1:
            return CreateNewGroup();
        case 2:
            // Every window must close first; if one refuses, no year is opened.
            if (CloseAllWindows()) OpenServiceYear(*this, loginPrompt_);
            return;
        case 3:
            return DeleteServiceYear();
        case 9:
            return CompactServiceYear();
        case 11:
            return OpenBackupDialog(programFolder);
        case 12:
            return OpenRestoreDialog(programFolder);
        case 14:
            // Closing goes through closeEvent, which can still be refused by an open window.
            close();
            return;
        default:
            return;
    }
}

QWidget* FrmMain::activeControl() const {
    QMdiSubWindow* sub = mdi_->activeSubWindow();
    // While the main window is not active, activeSubWindow can be null, but currentSubWindow still
    // names the last active window.
    if (!sub) sub = mdi_->currentSubWindow();
    if (!sub || !sub->widget()) return nullptr;
    // The result is the focused control inside that window, or null when nothing there has focus.
    return sub->widget()->focusWidget();
}

void FrmMain::editCommand(int index) {
    QWidget* control = activeControl();
    switch (index) {
        case 1:
            return CutFromControl(control);
        case 2:
            return CopyFromControl(control);
        case 3:
            return PasteIntoControl(control);
        default:
            return;
    }
}

void FrmMain::usersCommand(int index) {
    if (index == 1) {
        try {
            // A PrivilegeError raised by the login is shown to the clerk instead of leaving the
            // menu handler.
            Login(loginPrompt_);
        } catch (const PrivilegeError& error) {
            ShowPrivilegeError(error);
        }
        return;
    }
    if (index == 2) return LogOut();
    openKeyOf(u"mnuUsersItem"_s, index);
}

void FrmMain::editErrorCommand(int index) {
    // Only items 1 to 4 have a privilege row to add; any other index does nothing.
    if (index < 1 || index > 4) return;
    try {
        // The form opens only once its privilege row exists; a false result leaves it closed
        // without a message.
        if (!ensureFormPropertiesRow(editErrorRow(index))) return;
    } catch (const DataError& error) {
        showErrorNumber(error);
        return;
    }
    openKeyOf(u"mnuEditErrorItem"_s, index);
}

void FrmMain::importExportCommand(int index) {
    const SharedState& s = state();
    QString key;
    switch (index) {
        case 6:
            // Items 6, 7 and 12 open a different form in each edition, and an edition without such
            // a form gets an empty key. For example, item 6 in the network edition opens nothing.
            key = s.isMain() ? u"FormMainImport"_s : s.isAgency() ? u"FormKOVImport"_s : QString();
            break;
        case 7:
            key = s.isMain()      ? u"FormMainExport"_s
                  : s.isNetwork() ? u"FormNetworkExport"_s
                                  : QString();
            break;
        case 12:
            key = s.isMain()      ? u"FormTransferChronicPatient"_s
                  : s.isNetwork() ? u"FormUpdateChronicPatient"_s
                                  : QString();
            break;
        default:
            // Every other item opens the key stored on its action.
            key = keyOf(u"mnuImportExportItem"_s, index);
            break;
    }
    if (!key.isEmpty()) OpenFormByKey(key);
}

void FrmMain::PrintChronicDiseaseReport() {
    const SharedState& s = state();
    // Does nothing in the agency edition, the same as menuClicked does for the patient reports
    // there.
    if (s.isAgency()) return;
    // The year's data file lies in a folder named after the year, under the program folder.
    const QString yearFile = s.AppFolder + QLatin1Char('/') + s.YearDbName + u"/ZRN_Data.mdb"_s;
    QVariantList dataFiles;
    // The report gets six data files: the year's file five times, then the system database file.
    for (int i = 0; i < 5; ++i) dataFiles << yearFile;
    dataFiles << s.AppFolder + s.SystemDbFileName;
    RunReport(u"ข้อมูลโรคเรื้อรัง"_s, s.ReportFolder + u"/ChronicDisease.rpt"_s, QString(), dataFiles,
              QString(), QVariantList{QString(), QString(), QString()}, QString());
}

void FrmMain::CreateNewGroup() {
    vx::CreateNewGroup({newYearPrompt_, yearCreatedMessage_});
}

void FrmMain::switchLanguage() {
    SharedState& s = state();
    // The flag switches between 1, which is Thai, and 0; any other value becomes 1.
    s.LanguageFlag = s.LanguageFlag == 1 ? 0 : 1;
    SetStatusPanel(u"Group"_s, s.CurrentServiceYear);
    SetStatusPanel(u"User"_s, s.CurrentUser);
    ApplyEdition();
    // Events posted by the caption changes are handled before the windows are cycled.
    QApplication::processEvents();
    const QList<QMdiSubWindow*> windows = mdi_->subWindowList(QMdiArea::CreationOrder);
    if (windows.isEmpty()) return;
    QPointer<QMdiSubWindow> active = mdi_->activeSubWindow();
    // Each record window writes its captions again when it is activated; a blank
    // window taken first makes every one of them pass through an activation.
    auto* dummy = new QWidget;
    dummy->setObjectName(u"Dummy"_s);
    QMdiSubWindow* dummyFrame = mdi_->addSubWindow(dummy, Qt::FramelessWindowHint);
    dummyFrame->setWindowTitle(u"Form1"_s);
    // A 6 by 6 frameless window is barely visible while it briefly holds the activation.
    dummyFrame->setGeometry(0, 0, 6, 6);
    dummyFrame->show();
    mdi_->setActiveSubWindow(dummyFrame);
    for (QMdiSubWindow* sub : windows)
        if (sub->isVisible()) mdi_->setActiveSubWindow(sub);
    // Deleting the frame removes it from the area. The window that was active before the switch is
    // then activated again, if it still exists.
    delete dummyFrame;
    if (active) mdi_->setActiveSubWindow(active);
}

}  // namespace vx
