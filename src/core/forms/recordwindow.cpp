#include "core/forms/recordwindow.h"

#include "core/ui/msgbox.h"
#include "core/ui/statusbar.h"
#include "core/values/multifunction.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>

namespace vx {

namespace {

bool isTextBox(const QWidget* control) {
    return qobject_cast<const QLineEdit*>(control) ||
           qobject_cast<const QPlainTextEdit*>(control) || qobject_cast<const QTextEdit*>(control);
}

QString boxText(const QWidget* control) {
    if (auto* line = qobject_cast<const QLineEdit*>(control)) return line->text();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(control)) return plain->toPlainText();
    if (auto* rich = qobject_cast<const QTextEdit*>(control)) return rich->toPlainText();
    return {};
}

void setBoxText(QWidget* control, const QString& text) {
    if (boxText(control) == text) return;
    if (auto* line = qobject_cast<QLineEdit*>(control)) line->setText(text);
    if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) plain->setPlainText(text);
    if (auto* rich = qobject_cast<QTextEdit*>(control)) rich->setPlainText(text);
}

void selectWholeText(QWidget* control, bool select) {
    if (auto* line = qobject_cast<QLineEdit*>(control)) {
        if (select) {
            line->selectAll();
        } else {
            line->deselect();
            line->setCursorPosition(0);
        }
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
        QTextCursor cursor = plain->textCursor();
        cursor.movePosition(QTextCursor::Start);
        if (select) cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        plain->setTextCursor(cursor);
    }
}

bool isMultiLine(const QWidget* control) {
    return qobject_cast<const QPlainTextEdit*>(control) || qobject_cast<const QTextEdit*>(control);
}

// A field on a tab page that is not shown cannot take the focus: its page, and
// the pages holding that page, are brought forward first.
void showPagesOf(QWidget* control) {
    for (QWidget* page = control; page && page->parentWidget(); page = page->parentWidget()) {
        auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
        if (auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr)
            tabs->setCurrentWidget(page);
    }
}

// Whether bringing control's pages forward hides the page holding focused.
bool hidesPageOf(const QWidget* control, const QWidget* focused) {
    for (const QWidget* page = control; page && page->parentWidget(); page = page->parentWidget()) {
        auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
        if (!stack || !qobject_cast<QTabWidget*>(stack->parentWidget())) continue;
        const QWidget* shown = stack->currentWidget();
        if (shown != page && shown && shown->isAncestorOf(focused)) return true;
    }
    return false;
}

// Focus that comes and goes with the window's activation (a prompt shown over
// it, another program) is no move between fields.
bool isActivationReason(Qt::FocusReason reason) {
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
}

}  // namespace

RecordWindow::RecordWindow(QWidget* parent) : QWidget(parent) {
    btnNew_ = new QPushButton(this);
    btnNew_->setObjectName(QStringLiteral("btnNew"));
    btnNew_->setGeometry(TwipsRect(0, 0, 450, 210));
    connect(btnNew_, &QPushButton::clicked, this, &RecordWindow::NewCommand);
    btnNew_->installEventFilter(this);

    toolbar_ = CreateToolbarMenu(this);
    toolbar_->move(0, 0);
    // The New button lies under the toolbar: it takes the focus but is not seen.
    toolbar_->setAutoFillBackground(true);
    toolbar_->raise();
    connect(toolbar_, &QToolBar::actionTriggered, this, &RecordWindow::onToolbar);
}

// The bound controls outlive this object's members by a little (QWidget deletes
// its children later), so they are let go here.
RecordWindow::~RecordWindow() {
    for (auto it = bindings_.cbegin(); it != bindings_.cend(); ++it) {
        it.key()->removeEventFilter(this);
        disconnect(it.key(), &QObject::destroyed, this, nullptr);
    }
    bindings_.clear();
    active_ = nullptr;
}

void RecordWindow::loadWindow() {
    PlaceWindow();
    InitFieldIds();
    SetFormKey();
    ArrangeForMode();
    const QSet<int> extra = extraToolbarIndexes();
    for (int index = 1; QAction* button = ToolbarButton(toolbar_, index); ++index)
        button->setVisible(index <= 3 || extra.contains(index));
    SetCaptions();
    toolbar_->resize(std::max(width(), toolbar_->sizeHint().width()),
                     toolbar_->sizeHint().height());
    EnterAsTabFilter::install(this, enterAsTabScope());
    SetFieldLengths();
    NewCommand();
}

void RecordWindow::SetFormKey() {
    key_ = state().LastFormKey;
}

void RecordWindow::SetCaptions() {
    SetupToolbar(toolbar_, state().LanguageFlag);
}

void RecordWindow::placeCentred(int widthTwips, int heightTwips) {
    resize(TwipsToPixels(widthTwips), TwipsToPixels(heightTwips));
    const QWidget* area = parentWidget();
    const QRect bounds =
        area ? area->rect() : (screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768));
    move(bounds.left() + std::max((bounds.width() - width()) / 2, 0),
         bounds.top() + std::max((bounds.height() - height()) / 2, 0));
}

QVariant RecordWindow::controlValue(const QWidget* control) {
    if (isTextBox(control)) return boxText(control);
    if (auto* combo = qobject_cast<const QComboBox*>(control)) return combo->currentIndex();
    const QMetaProperty user = control->metaObject()->userProperty();
    return user.isValid() ? user.read(control) : QVariant();
}

void RecordWindow::FieldEnter(QWidget* control, int fieldId, const QString& keyword,
                              const BilingualText& prompt) {
    ShowStatusMessage(prompt[state().LanguageFlag == 0 ? 0 : 1]);
    currentField_ = fieldId;
    if (isTextBox(control)) {
        growBox(control, true);
        selectWholeText(control, true);
        remembered_ = MultiFunction(keyword, boxText(control));
    } else {
        remembered_ = controlValue(control);
    }
    changed_ = false;
}

void RecordWindow::FieldLeave(QWidget* control, const QString& keyword) {
    QVariant value;
    if (isTextBox(control)) {
        value = MultiFunction(keyword, boxText(control));
        setBoxText(control, value.toString());
        selectWholeText(control, false);
        growBox(control, false);
    } else {
        value = controlValue(control);
    }
    if (value != remembered_) {
        changed_ = true;
        setDirty(true);
    }
}

void RecordWindow::setDirty(bool dirty) {
    dirty_ = dirty;
    if (dirty) justSaved_ = false;
}

void RecordWindow::growBox(QWidget* control, bool entering) {
    if (!growsMultiLineBoxes() || !isMultiLine(control)) return;
    auto* frame = static_cast<QFrame*>(control);
    if (entering && !grownHeights_.contains(control)) {
        grownHeights_.insert(control, control->height());
        control->raise();
        frame->setFrameShape(QFrame::Box);
        control->resize(control->width(), control->height() * 3);
    } else if (!entering && grownHeights_.contains(control)) {
        control->resize(control->width(), grownHeights_.take(control));
        frame->setFrameShape(QFrame::NoFrame);
    }
}

void RecordWindow::bindField(QWidget* control, int fieldId, const QString& keyword,
                             const BilingualText& prompt) {
    bindField(
        control, fieldId,
        [this, control, fieldId, keyword, prompt] {
            FieldEnter(control, fieldId, keyword, prompt);
            return true;
        },
        [this, control, fieldId, keyword] {
            FieldLeave(control, keyword);
            FieldLeft(fieldId);
        });
    setFieldTarget(fieldId, [control] { return control; });
}

void RecordWindow::bindField(QWidget* control, int fieldId, std::function<bool()> enter,
                             std::function<void()> leave) {
    bindings_.insert(control, Binding{fieldId, std::move(enter), std::move(leave)});
    control->installEventFilter(this);
    connect(control, &QObject::destroyed, this, [this, control] {
        bindings_.remove(control);
        grownHeights_.remove(control);
    });
}

void RecordWindow::setFieldTarget(int fieldId, std::function<QWidget*()> target) {
    targets_.insert(fieldId, std::move(target));
}

void RecordWindow::enterField(QWidget* control) {
    if (active_ == control) return;
    commitPendingField();
    const auto binding = bindings_.constFind(control);
    if (binding == bindings_.constEnd()) return;
    if (binding->enter()) active_ = control;
}

// A window that keeps nothing closes without its last field's leave, which
// could only check (and complain about) a value about to be dropped.
void RecordWindow::settlePendingFieldForClose() {
    if (savesRecords())
        commitPendingField();
    else
        active_ = nullptr;
}

void RecordWindow::commitPendingField() {
    if (!active_) return;
    QWidget* control = active_;
    active_ = nullptr;
    const auto binding = bindings_.constFind(control);
    if (binding != bindings_.constEnd()) binding->leave();
}

// The New button is never seen: Tab running past the last field onto it gives
// the focus straight back to the field the clerk was in. Commands park the
// focus there on purpose (OtherFocusReason) and move it on themselves.
//
// The platform also parks the focus there when it hides the control that had
// it (a page brought forward): the hand-back waits until the move that hid it
// is done, and only the focus still on the button goes back.
void RecordWindow::handBackFromNewButton(Qt::FocusReason reason) {
    if (focusing_) return;
    if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason &&
        reason != Qt::MouseFocusReason && reason != Qt::ShortcutFocusReason)
        return;
    QTimer::singleShot(0, this, [this] {
        if (QApplication::focusWidget() == btnNew_) FocusField(currentField_);
    });
}

bool RecordWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == btnNew_ && event->type() == QEvent::FocusIn) {
        handBackFromNewButton(static_cast<QFocusEvent*>(event)->reason());
        return QWidget::eventFilter(watched, event);
    }
    auto* control = qobject_cast<QWidget*>(watched);
    if (!control || !bindings_.contains(control)) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (!(isActivationReason(reason) && active_ == control)) enterField(control);
    } else if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (!isActivationReason(reason) && active_ == control) commitPendingField();
    }
    return QWidget::eventFilter(watched, event);
}

void RecordWindow::FocusField(int fieldId) {
    const auto target = targets_.constFind(fieldId);
    if (target == targets_.constEnd()) return;
    QWidget* control = (*target)();
    // Bringing a page forward hides the control that had the focus; the focus
    // the platform parks on the New button meanwhile is not handed back.
    const QScopedValueRollback<bool> moving(focusing_, true);
    // A page hidden while it holds the focus hands it to the first stop of
    // the page coming forward, whose own rules may send it further: it waits
    // on the New button instead when the field can take it.
    if (control && control->isEnabled() && hidesPageOf(control, QApplication::focusWidget()))
        btnNew_->setFocus(Qt::OtherFocusReason);
    if (control) showPagesOf(control);
    if (control && control->isEnabled() && control->isVisibleTo(this))
        control->setFocus(Qt::OtherFocusReason);
}

void RecordWindow::whileMovingFocus(const std::function<void()>& move) {
    const QScopedValueRollback<bool> moving(focusing_, true);
    move();
}

bool RecordWindow::AskToSave(int& fieldId) {
    if (!dirty_ || !savesRecords()) return true;
    const QString answer = ShowMessage(BoxYesNoCancel, state().MsgAskSave.english,
                                       state().MsgAskSave.thai, QStringLiteral("MESSAGE"));
    if (answer == kResultYes) return saveAndFinish(fieldId);
    if (answer == kResultNo) {
        dirty_ = false;
        return true;
    }
    return false;
}

bool RecordWindow::NewAfterAsk(int& fieldId) {
    if (!AskToSave(fieldId)) return false;
    ResetForm();
    dirty_ = false;
    return true;
}

bool RecordWindow::NewFromSlot(int& fieldId) {
    // Read before the question: a save answered Yes starts a new record itself.
    const QVariant key = ExchangeSlot(1);
    if (!AskToSave(fieldId)) return false;
    // A key with no row clears the window, so that nothing of the previous
    // record stays on screen looking saved.
    if (key.isNull() || key.toString().isEmpty() || !ShowRecordByKey(key)) ResetForm();
    ExchangeSlot(1) = QString();
    dirty_ = false;
    return true;
}

void RecordWindow::NewCommand() {
    commitPendingField();
    int fieldId = currentField_;
    const bool started = StartNew(fieldId);
    FocusField(started ? currentField_ : fieldId);
}

// Every save that succeeds, whether Save or a save question started it, ends
// the same way: the window starts afresh, so the stored record never stays on
// screen without what identifies it. A save that did not happen leaves the
// window as it was, with its input and its unsaved-changes flag.
bool RecordWindow::saveAndFinish(int& fieldId) {
    if (!SaveRecord(fieldId)) return false;
    int newId = currentField_;
    if (startsNewAfterSave()) StartNew(newId);
    if (hasRowGrids()) justSaved_ = true;
    fieldId = currentField_;
    return true;
}

void RecordWindow::SaveCommand() {
    int fieldId = currentField_;
    saveAndFinish(fieldId);
    FocusField(fieldId);
}

void RecordWindow::ListCommand() {
    int fieldId = currentField_;
    if (!AskToSave(fieldId)) return FocusField(fieldId);
    ListRecords();
    FocusField(currentField_);
}

void RecordWindow::DeleteCommand() {
    DeleteRecord();
    FocusField(currentField_);
}

void RecordWindow::ConfirmUnload(bool& cancel) {
    SetBusyCursor(kPointerHourglass);
    int fieldId = currentField_;
    if (AskToSave(fieldId)) {
        ShowStatusMessage(QString());
        cancel = false;
    } else {
        FocusField(fieldId);
        cancel = true;
    }
    SetBusyCursor(kPointerDefault);
}

void RecordWindow::onToolbar(QAction* action) {
    ToolbarCommand(ToolbarButtonIndex(toolbar_, action));
}

void RecordWindow::ToolbarCommand(int index) {
    if (index < 1 || (index > 3 && !extraToolbarIndexes().contains(index))) return;
    SetBusyCursor(kPointerHourglass);
    if (hasRowGrids()) {
        if (justSaved_) dirty_ = false;
        justSaved_ = false;
    }
    if (index == 1)
        settlePendingFieldForClose();
    else
        commitPendingField();
    btnNew_->setFocus(Qt::OtherFocusReason);
    switch (index) {
        case 1:
            closeFrame();
            break;
        case 2:
            SaveCommand();
            break;
        case 3:
            NewCommand();
            break;
        case 4:
            ListCommand();
            break;
        case 5:
            DeleteCommand();
            break;
        default:
            ExtraCommand(index);
            break;
    }
    SetBusyCursor(kPointerDefault);
}

// Inside the document area the frame is closed, which asks this window; closing
// only this window would leave its empty frame behind.
void RecordWindow::closeFrame() {
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->close();
    else
        close();
}

void RecordWindow::closeEvent(QCloseEvent* event) {
    settlePendingFieldForClose();
    btnNew_->setFocus(Qt::OtherFocusReason);
    bool cancel = false;
    ConfirmUnload(cancel);
    if (cancel)
        event->ignore();
    else
        event->accept();
}

bool RecordWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) SetCaptions();
    return QWidget::event(event);
}

}  // namespace vx
