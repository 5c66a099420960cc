#pragma once

#include "core/state/sharedstate.h"
#include "years/serviceyear/yearmenus.h"

#include <QHash>
#include <QMainWindow>
#include <QString>

class QAction;
class QLabel;
class QMdiArea;
class QMenu;

namespace vx {

// The program's main window: a document area holding every record, report and
// exchange window, the menu bar and the status bar MainStatusBar.
//
// Menus: each top-level menu is a QMenu named as the menu ("mnuFile"); each item
// of a control array is a QAction named "<array>_<index>" ("mnuFileItem_2");
// a submenu's QMenu is named as its array ("mnuEditErrorItem"). Separators are
// actions whose caption is "-". The design (English) caption of an item stays in
// its "englishCaption" property; the menu shows the Thai captions.
class FrmMain : public QMainWindow, public YearMenus {
    Q_OBJECT
public:
    // appFolder empty: the executable's folder.
    explicit FrmMain(const QString& editionCode, const QString& appFolder = QString());
    ~FrmMain() override;

    // The load: shared state, prompts, menus disabled, status bar, the system
    // database, the edition's title and menus, the Temp and SentData folders.
    void Start();

    bool CloseAllWindows();
    void OpenSystemDatabase();
    void InitPrompts();
    void ApplyEdition();
    void SetThaiMenuCaptions();
    void EnableMenus(bool enabled) override;
    void ShowMenusForYear(bool perVisitYear) override;
    void EnableMenuArray(const QString& array, bool enabled, int count);
    void PrintChronicDiseaseReport();
    void CreateNewGroup();

    // The item of a control array by index from 1; nullptr when there is none.
    QAction* menuItem(const QString& array, int index) const;
    QMenu* menuNamed(const QString& name) const;
    QMdiArea* documentArea() const { return mdi_; }
    const BilingualText& loginPrompt() const { return loginPrompt_; }
    // Runs a menu item's command as its click would.
    void menuClicked(const QString& array, int index);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildMenus();
    void buildStatusBar();
    QString windowTitleFor() const;

    void fileCommand(int index);
    void editCommand(int index);
    void usersCommand(int index);
    void editErrorCommand(int index);
    void importExportCommand(int index);
    void switchLanguage();
    void openKeyOf(const QString& array, int index);
    QString keyOf(const QString& array, int index) const;
    QWidget* activeControl() const;
    bool onlyMainWindowOpen() const;
    void refillWindowsMenu();

    QString edition_;
    QString appFolder_;
    QMdiArea* mdi_ = nullptr;
    QMenu* windowsMenu_ = nullptr;
    QHash<QString, QAction*> items_;
    QHash<QString, QMenu*> menus_;
    QList<QLabel*> panels_;
    BilingualText newYearPrompt_;
    BilingualText yearCreatedMessage_;
    BilingualText loginPrompt_;
};

}  // namespace vx
