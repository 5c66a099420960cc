#pragma once

#include <QObject>
#include <QRect>
#include <QString>

class QAction;
class QIcon;
class QScrollBar;
class QToolBar;
class QWidget;

namespace vx {

// Places and sizes of windows are designed in twips; the screen has 15 to a pixel.
constexpr int kTwipsPerPixel = 15;
int TwipsToPixels(int twips);
int PixelsToTwips(int pixels);
QRect TwipsRect(int left, int top, int width, int height);

// Mouse pointer codes of SetBusyCursor.
constexpr int kPointerDefault = 0;
constexpr int kPointerHourglass = 11;

// Sets the pointer of every window: 11 the hourglass before long work, 0 the
// default after it. Calls do not nest; 0 always gives the normal pointer back.
void SetBusyCursor(int pointerCode);

// The hourglass for the length of a scope, given back on every path.
struct BusyCursor {
    BusyCursor() { SetBusyCursor(kPointerHourglass); }
    ~BusyCursor() { SetBusyCursor(kPointerDefault); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// The toolbar of data-entry and parameter windows: buttons keyed "Close", "Save",
// "New", "Edit", "Delete", "Print", "Copy", "Import", "Help" (index 1 to 9) and,
// with withSearch, "Search" (10). A button's key is its action's objectName.
QToolBar* CreateToolbarMenu(QWidget* parent, bool withSearch = false);
// Button by index from 1; nullptr when there is none.
QAction* ToolbarButton(const QToolBar* toolbar, int index);
// Index from 1 of a button, 0 when it is not on the toolbar.
int ToolbarButtonIndex(const QToolBar* toolbar, const QAction* button);
// The toolbar image of a key (the button keys and "lt").
QIcon ToolbarImage(const QString& key);
// Images and captions of the keyed buttons; languageFlag 1 Thai, anything else English.
void SetupToolbar(QToolBar* toolbar, int languageFlag);

// Centres child in its parent's area (an MDI subwindow in the MDI area) for mode
// "Mid", keeping it at least 10 twips from the top and left edges. Its size is kept.
// Set on a window that asked to be centred before it had a place to be centred in.
inline constexpr const char* kCentreInHost = "centreInHost";
void PlaceChildWindow(QWidget* child, const QString& mode = QStringLiteral("Mid"));

// Enter (character 13) becomes Tab for the focused control: the focus moves on
// and keyChar becomes 0 so that the Enter is dropped. Other characters pass.
void EnterAsTab(int& keyChar);

// The same rule as an event filter over a window or a control and everything in
// it. SingleLineOnly leaves Enter alone except in single-line boxes, combo boxes
// and spin boxes, so that it still breaks lines in multi-line boxes.
class EnterAsTabFilter : public QObject {
    Q_OBJECT
public:
    enum class Scope { AnyControl, SingleLineOnly };
    // Filters the keys of scope and its children; owned by scope.
    static EnterAsTabFilter* install(QWidget* scope, Scope mode = Scope::AnyControl);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    EnterAsTabFilter(QWidget* scope, Scope mode);
    QWidget* scope_;
    Scope mode_;
};

// The program-wide field-id counter: step 0 resets it and returns 0; any other
// step adds it and returns the sum. A sum outside 16 bits throws
// std::overflow_error and leaves the counter as it was.
int NextControlNumber(int step);

// Paging through rows: with more rows than rowsPerPage the bar's maximum is
// rows - rowsPerPage, its single step 1 and page step rowsPerPage; otherwise
// the maximum is 0 and the steps are kept. A maximum outside 16 bits throws
// std::overflow_error.
void SetupRecordScrollBar(QScrollBar* bar, int rowsPerPage, int rows);

}  // namespace vx
