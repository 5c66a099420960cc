#pragma once

#include "core/state/sharedstate.h"
#include "core/ui/windowhelpers.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>

class QPushButton;
class QToolBar;

namespace vx {

// The base of every record window: how it loads, how its fields are entered
// and left, how its toolbar commands and its close request run, and how it
// asks to save before its contents are replaced or closed.
//
// A window builds its controls in its constructor and calls loadWindow() as the
// constructor's last statement; the host (dispatcher or test) shows it.
//
// Fields are bound to ids with bindField(). The base watches their focus and
// runs the enter handler when a field takes the focus and the leave handler
// when it gives it up. A field whose leave has not run yet is pending:
// commitPendingField() runs its leave at once, and every toolbar command, the
// New button and the close request start with it, so a command always sees the
// last edit (a window that saves nothing drops it at closing instead).
class RecordWindow : public QWidget {
    Q_OBJECT
public:
    explicit RecordWindow(QWidget* parent = nullptr);
    ~RecordWindow() override;

    const QString& formKey() const { return key_; }
    int currentFieldId() const { return currentField_; }
    bool isDirty() const { return dirty_; }
    // Any change marked here ends the just-saved flag: what was typed after a
    // save is the clerk's and is asked about.
    void setDirty(bool dirty);
    bool isChanged() const { return changed_; }
    // Set by a successful save in windows with row grids; it lets the next
    // toolbar command treat the screen as clean, and lasts only while nothing
    // on the screen changes.
    bool justSaved() const { return justSaved_; }
    const QVariant& rememberedValue() const { return remembered_; }

    QToolBar* toolbarMenu() const { return toolbar_; }
    QPushButton* newButton() const { return btnNew_; }

    // Enter handler: prompt in the status bar, current field, remembered value
    // (formatted by keyword), changed flag cleared.
    void FieldEnter(QWidget* control, int fieldId, const QString& keyword,
                    const BilingualText& prompt);
    // Leave handler: formats the value by keyword and sets the changed and dirty
    // flags when it differs from the remembered value.
    void FieldLeave(QWidget* control, const QString& keyword);
    // Puts the focus on the field of the id; nothing when it cannot take it.
    virtual void FocusField(int fieldId);
    // Runs the leave handling of the field still being edited, if any.
    void commitPendingField();
    // The field still being edited; nullptr when none.
    QWidget* pendingField() const { return active_; }

    bool AskToSave(int& fieldId);
    bool NewAfterAsk(int& fieldId);
    bool NewFromSlot(int& fieldId);
    void NewCommand();
    void SaveCommand();
    void ListCommand();
    void DeleteCommand();
    void ConfirmUnload(bool& cancel);
    // A toolbar button by index: 1 Close, 2 Save, 3 New, 4 list, 5 Delete, 6 to 8
    // the window's own; an index the window does not handle does nothing.
    void ToolbarCommand(int index);

    // The value of a control as the framework compares it: a combo box's
    // selected index, a text box's text, any other control's user property.
    static QVariant controlValue(const QWidget* control);

    // Binds a control to a field id with the standard enter and leave handlers.
    void bindField(QWidget* control, int fieldId, const QString& keyword,
                   const BilingualText& prompt = {});
    // Binds a control with its own handlers. enter returns false when the field
    // refused the focus (it is then not pending).
    void bindField(QWidget* control, int fieldId, std::function<bool()> enter,
                   std::function<void()> leave);
    // Where FocusField puts the focus for an id bound to several controls.
    void setFieldTarget(int fieldId, std::function<QWidget*()> target);
    // Runs the enter handler of a bound control as if it had taken the focus.
    void enterField(QWidget* control);

protected:
    // The field the next command focuses; a reset sets its first field.
    void setCurrentFieldId(int fieldId) { currentField_ = fieldId; }

    // The load, in order: PlaceWindow, InitFieldIds, SetFormKey, ArrangeForMode,
    // SetCaptions, SetFieldLengths, then the New command.
    void loadWindow();

    virtual void PlaceWindow() {}
    virtual void InitFieldIds() = 0;
    virtual void SetFormKey();
    virtual void ArrangeForMode() {}
    virtual void SetCaptions();
    virtual void SetFieldLengths() {}
    virtual void ResetForm() = 0;
    // The window's save routine: checks, then the save; true when saved. On a
    // failed check fieldId names the field to focus.
    virtual bool SaveRecord(int& fieldId) = 0;
    // The list routine's body, run once AskToSave allowed it.
    virtual void ListRecords() {}
    virtual void DeleteRecord() {}
    // Toolbar indexes 6, 7 and 8.
    virtual void ExtraCommand(int index) { Q_UNUSED(index); }
    // The New command's body: NewAfterAsk unless the window says otherwise.
    virtual bool StartNew(int& fieldId) { return NewAfterAsk(fieldId); }
    // NewFromSlot: shows the record whose key is key; false when there is none.
    virtual bool ShowRecordByKey(const QVariant& key) {
        Q_UNUSED(key);
        return false;
    }
    // The window's own work after the standard leave handler of a field.
    virtual void FieldLeft(int fieldId) { Q_UNUSED(fieldId); }
    // The toolbar indexes beyond 1, 2 and 3 the window handles.
    virtual QSet<int> extraToolbarIndexes() const { return {}; }
    // Whether the window stores what is typed into it. A window that stores
    // nothing (report parameters, a file to send) never asks to save first:
    // its New, list and close go ahead whatever was typed.
    virtual bool savesRecords() const { return true; }
    // Whether a successful Save command starts a new record; a window whose save
    // reloads its own contents says no.
    virtual bool startsNewAfterSave() const { return true; }
    // Windows with row grids keep the just-saved flag.
    virtual bool hasRowGrids() const { return false; }
    // Multi-line boxes grow to three times their height while being edited.
    virtual bool growsMultiLineBoxes() const { return false; }
    virtual EnterAsTabFilter::Scope enterAsTabScope() const {
        return EnterAsTabFilter::Scope::SingleLineOnly;
    }

    // Runs move (a page brought forward) as FocusField does, so that the focus
    // the platform parks meanwhile on the New button stays there for the caller
    // to move on.
    void whileMovingFocus(const std::function<void()>& move);

    // Size in twips, centred on the screen (or in the host's area).
    void placeCentred(int widthTwips, int heightTwips);

    // Closes the window with its frame in the document area (asking to save).
    void closeFrame();

    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void settlePendingFieldForClose();
    struct Binding {
        int fieldId = 0;
        std::function<bool()> enter;
        std::function<void()> leave;
    };
    bool saveAndFinish(int& fieldId);
    void handBackFromNewButton(Qt::FocusReason reason);
    void onToolbar(QAction* action);
    void growBox(QWidget* control, bool entering);

    QString key_;
    int currentField_ = 0;
    QVariant remembered_;
    bool changed_ = false;
    bool dirty_ = false;
    bool justSaved_ = false;
    bool focusing_ = false;

    QToolBar* toolbar_ = nullptr;
    QPushButton* btnNew_ = nullptr;
    QHash<QWidget*, Binding> bindings_;
    QHash<int, std::function<QWidget*()>> targets_;
    QPointer<QWidget> active_;
    QHash<QWidget*, int> grownHeights_;
};

}  // namespace vx
