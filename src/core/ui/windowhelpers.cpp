/*
 * Helpers shared by the data-entry windows: twip conversion, the application-wide pointer, the
 * keyed toolbar with bilingual captions and cached style images, centring of child windows, Enter
 * as Tab, a 16-bit field counter and record paging. Toolbar buttons are found by their objectName
 * key, not by position, and separators are skipped when counting. Both forms of Enter as Tab end
 * in sendTab. The counter and the scroll bar reject values outside 16 bits through checkShort,
 * which throws std::overflow_error.
 */
#include "core/ui/windowhelpers.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QHash>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

#include <limits>
#include <stdexcept>

namespace vx {

int TwipsToPixels(int twips) {
    // Rounds to the nearest pixel: 800 twips give 53.33, so 53; 10 give 0.67, so 1.
    return qRound(static_cast<double>(twips) / kTwipsPerPixel);
}

int PixelsToTwips(int pixels) {
    // An exact product, so twips to pixels and back can differ by up to 7 twips: 8 becomes 1
    // pixel, then 15.
    return pixels * kTwipsPerPixel;
}

QRect TwipsRect(int left, int top, int width, int height) {
    // Each value is rounded separately, so the right edge can be a pixel away from rounding left
    // plus width.
    return {TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height)};
}

namespace {

// Codes without a case (0, 1, 4, negatives and anything above 15) give the plain arrow.
Qt::CursorShape cursorShape(int pointerCode) {
    switch (pointerCode) {
        case 2:
            return Qt::CrossCursor;
        case 3:
            return Qt::IBeamCursor;
        case 5:
        case 15:
            return Qt::SizeAllCursor;
        case 6:
            return Qt::SizeBDiagCursor;
        case 7:
            return Qt::SizeVerCursor;
        case 8:
            return Qt::SizeFDiagCursor;
        case 9:
            return Qt::SizeHorCursor;
        case 10:
            return Qt::UpArrowCursor;
        case kPointerHourglass:
            return Qt::WaitCursor;
        case 12:
            return Qt::ForbiddenCursor;
        case 13:
            return Qt::BusyCursor;
        case 14:
            return Qt::WhatsThisCursor;
        default:
            return Qt::ArrowCursor;
    }
}

// The range is -32768 to 32767 inclusive. Taking a 64-bit value lets callers check a sum before
// narrowing it.
void checkShort(qint64 value) {
    if (value > std::numeric_limits<qint16>::max() || value < std::numeric_limits<qint16>::min())
        throw std::overflow_error("Overflow");
}

struct ToolbarCaption {
    QString key;
    QString thai;
    QString english;
};

const QList<ToolbarCaption>& toolbarCaptions() {
    static const QList<ToolbarCaption> captions = {
        {QStringLiteral("Close"), QStringLiteral("   ออก   "), QStringLiteral("   Close   ")},
        {QStringLiteral("Save"), QStringLiteral("บันทึก"), QStringLiteral("Save")},
        {QStringLiteral("New"), QStringLiteral("เพิ่มใหม่"), QStringLiteral("New")},
        {QStringLiteral("Edit"), QStringLiteral("แก้ไข"), QStringLiteral("Edit")},
        {QStringLiteral("Delete"), QStringLiteral("ลบข้อมูล"), QStringLiteral("Delete")},
        {QStringLiteral("Print"), QStringLiteral("พิมพ์"), QStringLiteral("Print")},
        {QStringLiteral("Copy"), QStringLiteral("คัดลอก"), QStringLiteral("Copy")},
        {QStringLiteral("Import"), QStringLiteral("นำเข้า"), QStringLiteral("Import")},
        {QStringLiteral("Help"), QStringLiteral("ช่วยเหลือ"), QStringLiteral("Help")},
    };
    return captions;
}

const QString kSearchKey = QStringLiteral("Search");

// Separators are skipped, so indexes count buttons only.
QList<QAction*> buttons(const QToolBar* toolbar) {
    QList<QAction*> list;
    for (QAction* action : toolbar->actions())
        if (!action->isSeparator()) list.append(action);
    return list;
}

QAction* buttonByKey(const QList<QAction*>& list, const QString& key) {
    for (QAction* action : list)
        if (action->objectName() == key) return action;
    return nullptr;
}

// Gives control the Tab key, as the keyboard would. Multi-line boxes take Tab as
// a character, so for this one key they are told to pass the focus on instead.
void sendTab(QWidget* control) {
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    auto* plain = qobject_cast<QPlainTextEdit*>(control);
    auto* rich = qobject_cast<QTextEdit*>(control);
    auto tabMovesFocus = [&](bool on) {
        if (plain) plain->setTabChangesFocus(on);
        if (rich) rich->setTabChangesFocus(on);
    };
    // Only boxes that keep Tab as a character are switched, and they are switched back afterwards,
    // so a box already set to move focus is left alone.
    const bool keepsTab =
        (plain && !plain->tabChangesFocus()) || (rich && !rich->tabChangesFocus());
    if (keepsTab) tabMovesFocus(true);
    // sendEvent is synchronous, so the setting is restored only after the control has handled the
    // Tab.
    QCoreApplication::sendEvent(control, &tab);
    if (keepsTab) tabMovesFocus(false);
}

}  // namespace

void SetBusyCursor(int pointerCode) {
    if (pointerCode == kPointerDefault) {
        while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
        return;
    }
    const QCursor cursor(cursorShape(pointerCode));
    // Replacing an existing override instead of pushing a new one keeps repeated calls from
    // growing the stack.
    if (QApplication::overrideCursor())
        QApplication::changeOverrideCursor(cursor);
    else
        QApplication::setOverrideCursor(cursor);
}

QToolBar* CreateToolbarMenu(QWidget* parent, bool withSearch) {
    auto* toolbar = new QToolBar(parent);
    toolbar->setObjectName(QStringLiteral("ToolbarMenu"));
    toolbar->setMovable(false);
    // Small images keep the toolbar within the band the windows leave for it
    // above their first row of controls.
    toolbar->setIconSize(QSize(16, 16));
    // English captions go in first; SetupToolbar later sets the images and the chosen language.
    for (const ToolbarCaption& caption : toolbarCaptions())
        toolbar->addAction(caption.english)->setObjectName(caption.key);
    // Search has no caption and is found by its key.
    if (withSearch) toolbar->addAction(QString())->setObjectName(kSearchKey);
    return toolbar;
}

QAction* ToolbarButton(const QToolBar* toolbar, int index) {
    const QList<QAction*> list = buttons(toolbar);
    // Indexes count from 1; 0, negatives and indexes past the end give nullptr.
    return index >= 1 && index <= list.size() ? list.at(index - 1) : nullptr;
}

int ToolbarButtonIndex(const QToolBar* toolbar, const QAction* button) {
    // indexOf gives -1 for an action not on the toolbar, so adding 1 turns it into 0.
    return static_cast<int>(buttons(toolbar).indexOf(button)) + 1;
}

namespace {

QIcon styleImage(const QStyle* style, const QString& key) {
    // The theme's icon is used when it has one, and the style's standard icon otherwise.
    auto themed = [style](const char* name, QStyle::StandardPixmap fallback) {
        return QIcon::fromTheme(QLatin1String(name), style->standardIcon(fallback));
    };
    if (key == QLatin1String("Close")) return style->standardIcon(QStyle::SP_DialogCloseButton);
    if (key == QLatin1String("Save")) return style->standardIcon(QStyle::SP_DialogSaveButton);
    if (key == QLatin1String("New")) return style->standardIcon(QStyle::SP_FileIcon);
    if (key == QLatin1String("Edit")) return style->standardIcon(QStyle::SP_FileDialogDetailedView);
    if (key == QLatin1String("Delete")) return style->standardIcon(QStyle::SP_TrashIcon);
    if (key == QLatin1String("Print")) return themed("document-print", QStyle::SP_ComputerIcon);
    if (key == QLatin1String("Copy")) return themed("edit-copy", QStyle::SP_FileLinkIcon);
    if (key == QLatin1String("Import")) return style->standardIcon(QStyle::SP_DialogOpenButton);
    if (key == QLatin1String("Help")) return style->standardIcon(QStyle::SP_DialogHelpButton);
    if (key == kSearchKey) return style->standardIcon(QStyle::SP_FileDialogContentsView);
    if (key == QLatin1String("lt")) return style->standardIcon(QStyle::SP_ArrowLeft);
    // Unknown keys give a null icon, which is cached like any other.
    return {};
}

struct StyleImages {
    // QPointer becomes null when its style is destroyed, so the cache never matches a deleted
    // style and is refilled.
    QPointer<QStyle> style;
    QHash<QString, QIcon> images;
};

StyleImages& styleImages() {
    static StyleImages cache;
    return cache;
}

// The images go with the application that read them.
void forgetStyleImages() {
    // Registered as a post routine, it runs when the application object is destroyed and releases
    // the icons with it.
    styleImages() = {};
}

// A button given the image it shows already is left as it is: each new image
// makes the toolbar lay its buttons out again.
void setImage(QAction* button, const QIcon& image) {
    // Compared by cacheKey. Copies of the same cached QIcon share a key, so an image that has not
    // changed causes no relayout.
    if (button->icon().cacheKey() != image.cacheKey()) button->setIcon(image);
}

}  // namespace

// The style decodes its image files each time it is asked, and every window's
// toolbar asks at each activation: the images are read once per style.
QIcon ToolbarImage(const QString& key) {
    StyleImages& cache = styleImages();
    QStyle* style = QApplication::style();
    // The first call, or a different or destroyed style, empties the cache and registers the
    // clean-up for application exit.
    if (cache.style != style) {
        cache.images.clear();
        cache.style = style;
        qAddPostRoutine(forgetStyleImages);
    }
    auto found = cache.images.constFind(key);
    // insert returns an iterator to the new entry, so both the hit and the miss end at the same
    // return.
    if (found == cache.images.constEnd()) found = cache.images.insert(key, styleImage(style, key));
    return *found;
}

void SetupToolbar(QToolBar* toolbar, int languageFlag) {
    const QList<QAction*> list = buttons(toolbar);
    const bool thai = languageFlag == 1;
    for (const ToolbarCaption& caption : toolbarCaptions()) {
        QAction* button = buttonByKey(list, caption.key);
        // A missing key is logged and skipped, so a toolbar lacking some buttons still gets the
        // rest.
        if (!button) {
            qWarning("SetupToolbar: no button keyed %s", qPrintable(caption.key));
            continue;
        }
        setImage(button, ToolbarImage(caption.key));
        button->setText(thai ? caption.thai : caption.english);
    }
    // Search gets an image only when there are exactly ten buttons, the nine keyed ones plus
    // Search; it keeps its empty caption.
    if (list.size() == 10)
        if (QAction* search = buttonByKey(list, kSearchKey))
            setImage(search, ToolbarImage(kSearchKey));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    for (QAction* button : list)
        if (QWidget* widget = toolbar->widgetForAction(button))
            widget->setMinimumWidth(TwipsToPixels(800));
}

void PlaceChildWindow(QWidget* child, const QString& mode) {
    // Any other mode leaves the window where it is.
    if (mode != QLatin1String("Mid")) return;
    const QWidget* area = child->parentWidget();
    if (!area) {
        // Not in the main window yet: the window host centres it when it adds it.
        child->setProperty(kCentreInHost, true);
        return;
    }
    // 10 twips round to 1 pixel. A child wider than its area, such as 900 in 800, would get -50
    // and is held at 1 instead.
    const int least = TwipsToPixels(10);
    const int top = std::max((area->height() - child->height()) / 2, least);
    const int left = std::max((area->width() - child->width()) / 2, least);
    child->move(left, top);
}

void EnterAsTab(int& keyChar) {
    // Only 13 is handled; any other code returns with keyChar unchanged.
    if (keyChar != 13) return;
    keyChar = 0;
    // With nothing focused the Enter is still dropped, since keyChar is already 0.
    if (QWidget* focus = QApplication::focusWidget()) sendTab(focus);
}

EnterAsTabFilter::EnterAsTabFilter(QWidget* scope, Scope mode)
    : QObject(scope), scope_(scope), mode_(mode) {}

EnterAsTabFilter* EnterAsTabFilter::install(QWidget* scope, Scope mode) {
    auto* filter = new EnterAsTabFilter(scope, mode);
    // Key presses go to the focused control first, so the whole application is
    // watched and only the controls inside scope are acted on.
    qApp->installEventFilter(filter);
    return filter;
}

bool EnterAsTabFilter::eventFilter(QObject* watched, QEvent* event) {
    // Returning false lets every other event pass on unchanged.
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    // Ctrl or Alt with Enter keeps its own meaning; Shift does not stop the conversion.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    auto* control = qobject_cast<QWidget*>(watched);
    // The filter sees every object in the application, so controls outside scope are passed over.
    if (!control || (control != scope_ && !scope_->isAncestorOf(control))) return false;
    if (mode_ == Scope::SingleLineOnly && !qobject_cast<QLineEdit*>(control) &&
        !qobject_cast<QComboBox*>(control) && !qobject_cast<QAbstractSpinBox*>(control))
        return false;
    sendTab(control);
    // Returning true consumes the Enter, so the control never receives it.
    return true;
}

int NextControlNumber(int step) {
    static int counter = 0;
    // Step 0 resets the counter even after a failed step.
    if (step == 0) return counter = 0;
    // The sum is taken in 64 bits so checkShort sees the true value: at 32767 a step of 1 gives
    // 32768, which throws before counter is assigned, so counter keeps 32767.
    const qint64 next = qint64{counter} + step;
    checkShort(next);
    return counter = static_cast<int>(next);
}

void SetupRecordScrollBar(QScrollBar* bar, int rowsPerPage, int rows) {
    // When the rows fit in one page there is no scrolling range, and the steps are left as they
    // were.
    if (rows <= rowsPerPage) {
        bar->setMaximum(0);
        return;
    }
    // For example, 25 rows with 10 per page give a maximum of 15, so the last page starts at row
    // 15 and shows rows 15 to 24.
    const qint64 maximum = qint64{rows} - rowsPerPage;
    checkShort(maximum);
    bar->setMaximum(static_cast<int>(maximum));
    bar->setSingleStep(1);
    bar->setPageStep(rowsPerPage);
}

}  // namespace vx
