/*
 * Drives a small RecordWindow subclass, NoteWindow, through focus changes, typing and toolbar
 * commands. It checks the base window's field bookkeeping, its save question, and what it resets
 * and focuses after each answer. NoteWindow binds three controls with cleanup rules, counts resets
 * and list calls, and records each successful save as "code|notes". It can also refuse saves or
 * start a new record from exchange slot 1. Tests show the window active wherever focus matters,
 * script every prompt with PromptScript and check that each scripted answer was used.
 */
#include "core/forms/recordwindow.h"
#include "core/state/sharedstate.h"
#include "core/ui/msgbox.h"
#include "core/ui/statusbar.h"
#include "support/aftersave.h"
#include "support/promptscript.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMap>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>

using namespace vx;

namespace {

// A small record window: a code (required), notes and a kind.
class NoteWindow : public RecordWindow {
public:
    NoteWindow() {
        code = new QLineEdit(this);
        code->setObjectName("editCode");
        code->setGeometry(10, 60, 120, 22);
        notes = new QPlainTextEdit(this);
        notes->setObjectName("editNotes");
        notes->setGeometry(10, 90, 200, 40);
        kind = new QComboBox(this);
        kind->setObjectName("comboKind");
        kind->addItems({"one", "two"});
        kind->setGeometry(10, 200, 120, 22);
        resize(400, 300);
        // loadWindow comes last because it runs InitFieldIds and ResetForm, both of which use the
        // controls made above; the load test sees ids 0, 1, 2 and one reset right after
        // construction.
        loadWindow();
    }

    void InitFieldIds() override {
        // These three calls yield ids 0, 1 and 2, as loadRunsInOrderAndShowsHandledButtons checks.
        ids << NextControlNumber(0) << NextControlNumber(1) << NextControlNumber(1);
        // TrimCaps trims and upper-cases ("  ab  " becomes "AB"); the hint pair is shown while the
        // field has focus, and its Thai part appears in status panel 2.
        bindField(code, ids[0], "TrimCaps", {"Type the code", "ใส่รหัส"});
        // Trim keeps case but drops outer blanks: "  typed last  " is saved as "typed last".
        bindField(notes, ids[1], "Trim");
        bindField(kind, ids[2], "None");
    }
    void ResetForm() override {
        ++resets;
        code->clear();
        notes->clear();
        kind->setCurrentIndex(0);
    }
    bool SaveRecord(int& fieldId) override {
        // An empty code shows the incomplete-field message and returns the code's id, so the
        // caller puts focus back there.
        if (code->text().isEmpty()) {
            ShowMessage(BoxOk, state().MsgIncompleteField.english, state().MsgIncompleteField.thai);
            fieldId = ids[0];
            return false;
        }
        // A refused save returns false without any message, which
        // refusedSaveKeepsTheInputAndAsksNothing relies on.
        if (refuse) return false;
        saved << code->text() + "|" + notes->toPlainText();
        // A successful save clears the dirty flag itself, so commands after it see a clean screen.
        setDirty(false);
        return true;
    }
    bool StartNew(int& fieldId) override {
        return fromSlot ? NewFromSlot(fieldId) : NewAfterAsk(fieldId);
    }
    bool ShowRecordByKey(const QVariant& key) override {
        // An unknown key returns false and leaves the fields untouched; newFromSlot expects the
        // base window to clear them in that case.
        if (!records.contains(key.toString())) return false;
        code->setText(key.toString());
        notes->setPlainText(records.value(key.toString()));
        return true;
    }
    QSet<int> extraToolbarIndexes() const override { return {4, 5}; }
    bool growsMultiLineBoxes() const override { return true; }
    bool hasRowGrids() const override { return grids; }
    void ListRecords() override { ++lists; }

    QList<int> ids;
    QLineEdit* code;
    QPlainTextEdit* notes;
    QComboBox* kind;
    int resets = 0;
    int lists = 0;
    bool refuse = false;
    bool fromSlot = false;
    bool grids = false;
    QStringList saved;
    QMap<QString, QString> records;
};

// Focus-in and focus-out events, which drive the field bookkeeping, arrive only in an active
// window; returns whether activation happened within the wait.
bool showActive(QWidget* w) {
    w->show();
    QApplication::setActiveWindow(w);
    return QTest::qWaitForWindowActive(w);
}

void typeInto(QWidget* box, const QString& text) {
    box->setFocus();
    auto* line = qobject_cast<QLineEdit*>(box);
    // Selecting the line edit's text first makes the typed text replace the old value instead of
    // being appended to it.
    if (line) line->selectAll();
    // The test keyboard knows only Latin-1 keys; other text is typed as input.
    if (line && std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0x7e; }))
        line->insert(text);
    else
        QTest::keyClicks(box, text);
}

QAction* toolbarButton(RecordWindow& w, int index) {
    return ToolbarButton(w.toolbarMenu(), index);
}

}  // namespace

class RecordWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void loadRunsInOrderAndShowsHandledButtons();
    void enteringAndLeavingSetTheFlags_data();
    void enteringAndLeavingSetTheFlags();
    void multiLineBoxGrowsWhileEdited();
    void closeAsksToSave_data();
    void closeAsksToSave();
    void saveQuestionOfEveryCommand_data();
    void saveQuestionOfEveryCommand();
    void yesFromTheListThenSaveStoresOnce();
    void pendingEditIsCommittedBeforeAToolbarCommand();
    void savedWindowStartsAfreshWithoutAQuestion();
    void recordTypedAfterASaveIsAskedAbout_data();
    void recordTypedAfterASaveIsAskedAbout();
    void changeMarkedByTheWindowEndsTheJustSavedFlag();
    void refusedSaveKeepsTheInputAndAsksNothing();
    void newTwiceOnAnUnchangedWindowAsksNothing();
    void newButtonPressedByTheDispatcherSeesThePendingEdit();
    void newFromSlot_data();
    void newFromSlot();
    void enterMovesOnExceptInMultiLineBoxes();
    void closeButtonClosesTheDocumentFrame();
    void focusFieldShowsTheTabPageOfTheField();
};

void RecordWindowTest::init() {
    InitMessages();
    InitGlobals(kEditionNetwork, QDir::tempPath());
    // formKey() reports this key, and clearing slot 1 stops a key from one test from feeding
    // NewFromSlot in another.
    state().LastFormKey = "FormNotes";
    ExchangeSlot(1) = QString();
}

void RecordWindowTest::loadRunsInOrderAndShowsHandledButtons() {
    ExchangeSlot(1) = "K1";
    NoteWindow w;
    QCOMPARE(w.ids, QList<int>({0, 1, 2}));
    QCOMPARE(w.formKey(), QString("FormNotes"));
    QCOMPARE(w.resets, 1);
    QCOMPARE(w.currentFieldId(), 0);
    QVERIFY(!w.isDirty());
    QStringList visible;
    // Walks the buttons from index 1 until toolbarButton returns null, keeping the visible ones in
    // order.
    for (int i = 1; QAction* b = toolbarButton(w, i); ++i)
        if (b->isVisible()) visible << b->objectName();
    QCOMPARE(visible, QStringList({"Close", "Save", "New", "Edit", "Delete"}));
    // Button 1 carries the Thai caption, padded with three spaces on each side.
    QCOMPARE(toolbarButton(w, 1)->text(), QString("   ออก   "));
    QVERIFY(w.findChild<QPushButton*>("btnNew"));
}

void RecordWindowTest::enteringAndLeavingSetTheFlags_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("dirty");
    // Whether the field is dirty depends on the cleaned value: "  ab  " cleans to "AB", the
    // remembered value, so it is not dirty, while "abc" becomes "ABC" and is. Thai text has no
    // case and the quote is kept.
    QTest::newRow("blanks and case only") << "  ab  "
                                          << "AB" << false;
    QTest::newRow("a real change") << "abc"
                                   << "ABC" << true;
    QTest::newRow("Thai and a quote") << " ก'ข "
                                      << "ก'ข" << true;
}

void RecordWindowTest::enteringAndLeavingSetTheFlags() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(bool, dirty);
    NoteWindow w;
    w.code->setText("AB");
    QVERIFY(showActive(&w));
    // Focusing notes first gives the code box a real focus-in, which remembers "AB", shows its
    // hint and selects its text.
    w.notes->setFocus();
    w.code->setFocus();
    QCOMPARE(w.rememberedValue(), QVariant("AB"));
    QCOMPARE(StatusPanels::text(2), QString("ใส่รหัส"));
    QCOMPARE(w.code->selectedText(), QString("AB"));
    typeInto(w.code, typed);
    w.notes->setFocus();
    QCOMPARE(w.code->text(), shown);
    QCOMPARE(w.isChanged(), false);  // cleared by entering the notes
    QCOMPARE(w.isDirty(), dirty);
    QCOMPARE(StatusPanels::text(2), QString());
    QCOMPARE(w.currentFieldId(), 1);

    // A combo box compares its selected index.
    w.kind->setFocus();
    // The combo's index moves from 0 to 1 while it has focus; leaving it then marks the window
    // dirty.
    w.kind->setCurrentIndex(1);
    w.code->setFocus();
    QVERIFY(w.isDirty());
}

void RecordWindowTest::multiLineBoxGrowsWhileEdited() {
    NoteWindow w;
    QVERIFY(showActive(&w));
    const int height = w.notes->height();
    w.notes->setFocus();
    // While edited, the multi-line box is three times its height, and it returns to that height
    // when focus leaves.
    QCOMPARE(w.notes->height(), height * 3);
    w.code->setFocus();
    QCOMPARE(w.notes->height(), height);
}

void RecordWindowTest::closeAsksToSave_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("incompleteShown");
    QTest::newRow("cancel keeps it open") << "2" << false << false;
    QTest::newRow("no closes unsaved") << "7" << true << false;
    // Yes with an empty code makes SaveRecord show the incomplete-field message, answered "1", and
    // the window stays open.
    QTest::newRow("yes with an empty code stays") << "6" << false << true;
}

void RecordWindowTest::closeAsksToSave() {
    QFETCH(QString, answer);
    QFETCH(bool, closed);
    QFETCH(bool, incompleteShown);
    NoteWindow w;
    QVERIFY(showActive(&w));
    // Only the notes are typed, so the code stays empty, and a Yes answer reaches SaveRecord's
    // incomplete branch.
    typeInto(w.notes, "remember me");
    vxtest::PromptScript script;
    script.message(answer);
    if (incompleteShown) script.message("1");
    // close() returns whether the window actually closed, which the answer decides.
    QCOMPARE(w.close(), closed);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.shown().first().thaiText, state().MsgAskSave.thai);
    QCOMPARE(script.shown().first().caption, QString("MESSAGE"));
    if (incompleteShown) QCOMPARE(script.last().thaiText, state().MsgIncompleteField.thai);
    QVERIFY(w.saved.isEmpty());
    if (closed) return;
    QCOMPARE(w.notes->toPlainText(), QString("remember me"));
    // After the incomplete message, focus goes to the code via the field id SaveRecord returned;
    // otherwise it returns to the notes, where the clerk was.
    QCOMPARE(QApplication::focusWidget(),
             incompleteShown ? static_cast<QWidget*>(w.code) : w.notes);
    QVERIFY(w.isDirty());
}

void RecordWindowTest::saveQuestionOfEveryCommand_data() {
    QTest::addColumn<int>("command");  // a toolbar index, or 0 for the New button
    QTest::addColumn<QString>("answer");
    const QList<std::pair<const char*, int>> commands{
        {"close", 1}, {"new", 3}, {"list", 4}, {"new button", 0}};
    const QList<std::pair<const char*, QString>> answers{
        {"yes", kResultYes}, {"no", kResultNo}, {"cancel", kResultCancel}};
    // Four commands times three answers make twelve rows, named like "close yes".
    for (const auto& [commandName, command] : commands)
        for (const auto& [answerName, answer] : answers)
            QTest::addRow("%s %s", commandName, answerName) << command << answer;
}

// Whatever command asks the save question, Yes stores the record once and the
// window starts afresh, No drops the edits, Cancel keeps them where they were.
void RecordWindowTest::saveQuestionOfEveryCommand() {
    QFETCH(int, command);
    QFETCH(QString, answer);
    NoteWindow w;
    QVERIFY(showActive(&w));
    typeInto(w.code, "k7");
    typeInto(w.notes, "ask me");
    const int resetsBefore = w.resets;
    vxtest::PromptScript script;
    script.message(answer);
    if (command == 0)
        w.newButton()->click();
    else
        toolbarButton(w, command)->trigger();
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().thaiText, state().MsgAskSave.thai);
    const bool yes = answer == kResultYes;
    const bool cancel = answer == kResultCancel;
    QCOMPARE(w.saved, yes ? QStringList({"K7|ask me"}) : QStringList());
    // Only Close (index 1) hides the window, and only when it is not cancelled.
    QCOMPARE(w.isVisible(), command != 1 || cancel);
    // The list runs after Yes or No; Cancel stops the command itself.
    QCOMPARE(w.lists, command == 4 && !cancel ? 1 : 0);
    QCOMPARE(w.isDirty(), cancel);
    // Cancel always keeps the input. No keeps it for Close and the list, but the New commands (3
    // and 0) reset; Yes always resets. For example, "list no" keeps "K7" with no reset, while "new
    // no" clears and resets.
    const bool keptOnScreen = cancel || (answer == kResultNo && command != 3 && command != 0);
    QCOMPARE(w.code->text(), keptOnScreen ? QString("K7") : QString());
    QCOMPARE(w.resets > resetsBefore, !keptOnScreen);
    // The focus goes back to the field the clerk was in (this window's reset
    // names no first field).
    if (w.isVisible()) QCOMPARE(QApplication::focusWidget(), w.notes);
}

// A clerk answers Yes to the list's question, cancels the list and carries on:
// the saved record is gone from the screen, so a second Save stores no copy.
void RecordWindowTest::yesFromTheListThenSaveStoresOnce() {
    NoteWindow w;
    QVERIFY(showActive(&w));
    typeInto(w.code, "k8");
    vxtest::PromptScript script;
    script.message(kResultYes);
    toolbarButton(w, 4)->trigger();
    typeInto(w.notes, "later");
    // Yes had cleared the saved record from the screen, so this Save finds the code empty and
    // shows the incomplete-field message, answered "1".
    script.message("1");  // the code is required again
    toolbarButton(w, 2)->trigger();
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(w.saved, QStringList({"K8|"}));
    // The message returns the code's field id, so focus lands there.
    QCOMPARE(QApplication::focusWidget(), w.code);
}

void RecordWindowTest::pendingEditIsCommittedBeforeAToolbarCommand() {
    NoteWindow w;
    w.code->setText("K1");
    QVERIFY(showActive(&w));
    w.notes->setFocus();
    typeInto(w.notes, "  typed last  ");
    // No focus change and no event processing: the toolbar command itself
    // finishes the field being edited.
    QCOMPARE(w.pendingField(), static_cast<QWidget*>(w.notes));
    // The notes edit is still pending: the window is not dirty until the Save command itself
    // commits that field.
    QVERIFY(!w.isDirty());
    toolbarButton(w, 2)->trigger();
    // The committed notes went through Trim before SaveRecord read them.
    QCOMPARE(w.saved, QStringList({"K1|typed last"}));
}

void RecordWindowTest::savedWindowStartsAfreshWithoutAQuestion() {
    NoteWindow w;
    QVERIFY(showActive(&w));
    typeInto(w.code, "k2");
    vxtest::PromptScript script;  // nothing may be asked
    // An untouched screen after a successful save needs no question, so the save then resets the
    // window without any prompt.
    toolbarButton(w, 2)->trigger();
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(w.saved, QStringList({"K2|"}));
    QCOMPARE(w.code->text(), QString());
    QVERIFY(!w.isDirty());
    // The reset after saving leaves focus on the code box.
    QCOMPARE(QApplication::focusWidget(), w.code);
}

void RecordWindowTest::recordTypedAfterASaveIsAskedAbout_data() {
    vxtest::AfterSave::addRows("list");
}

// The just-saved flag covers only a screen nobody touched since the save: a
// second record typed after it is asked about, and Yes stores it too.
void RecordWindowTest::recordTypedAfterASaveIsAskedAbout() {
    const vxtest::AfterSave after(false);
    NoteWindow w;
    w.grids = true;
    QVERIFY(showActive(&w));
    vxtest::PromptScript script;
    typeInto(w.code, "k1");
    after.saveFirst(&w, script);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(w.saved, QStringList({"K1|"}));
    QVERIFY(w.justSaved());
    QVERIFY(!w.isDirty());

    // Typing a second record and moving focus marks the window dirty, which ends the just-saved
    // flag.
    typeInto(w.code, "k2");
    typeInto(w.notes, "second");
    w.kind->setFocus();
    QVERIFY(w.isDirty());
    QVERIFY(!w.justSaved());
    after.listCancelled(&w, script);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // Cancelling the list keeps the second record's input on screen and still dirty.
    QVERIFY(w.isDirty());
    QCOMPARE(w.code->text(), QString("K2"));

    after.commandAnsweredYes(&w, script);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // The Yes answer stores the second record as well, after the first.
    QCOMPARE(w.saved, QStringList({"K1|", "K2|second"}));
    QCOMPARE(w.isVisible(), !after.closes());
}

// A change the window marks itself (an option, a grid row) ends the flag too.
void RecordWindowTest::changeMarkedByTheWindowEndsTheJustSavedFlag() {
    NoteWindow w;
    w.grids = true;
    QVERIFY(showActive(&w));
    typeInto(w.code, "k1");
    toolbarButton(w, 2)->trigger();
    QVERIFY(w.justSaved());
    // Marking the window dirty directly ends the flag just like typing does, so New below asks the
    // save question.
    w.setDirty(true);
    QVERIFY(!w.justSaved());
    vxtest::PromptScript script;
    script.message(kResultCancel);
    toolbarButton(w, 3)->trigger();
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // Cancel leaves the window dirty.
    QVERIFY(w.isDirty());
}

void RecordWindowTest::refusedSaveKeepsTheInputAndAsksNothing() {
    NoteWindow w;
    QVERIFY(showActive(&w));
    w.refuse = true;
    typeInto(w.code, "k3");
    vxtest::PromptScript script;
    toolbarButton(w, 2)->trigger();
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // A refused save leaves the typed code on screen and the window dirty, with no prompt and
    // focus on the code.
    QCOMPARE(w.code->text(), QString("K3"));
    QVERIFY(w.isDirty());
    QCOMPARE(QApplication::focusWidget(), w.code);
}

void RecordWindowTest::newTwiceOnAnUnchangedWindowAsksNothing() {
    NoteWindow w;
    QVERIFY(showActive(&w));
    vxtest::PromptScript script;
    toolbarButton(w, 3)->trigger();
    toolbarButton(w, 3)->trigger();
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // No question is asked on either New; resets reach 3, one from loading plus one for each New.
    QCOMPARE(w.resets, 3);
}

void RecordWindowTest::newButtonPressedByTheDispatcherSeesThePendingEdit() {
    NoteWindow w;
    QVERIFY(showActive(&w));
    typeInto(w.code, "k4");
    vxtest::PromptScript script;
    // The code's edit is still pending when the button is clicked; the question still appears, and
    // answering "2", the answer of the close test's cancel row, keeps "K4" and the focus on the
    // code.
    script.message("2");
    w.newButton()->click();
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(w.code->text(), QString("K4"));
    QCOMPARE(QApplication::focusWidget(), w.code);
}

void RecordWindowTest::newFromSlot_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("notes");
    QTest::newRow("a key with a row shows it") << "R1"
                                               << "R1"
                                               << "first";
    QTest::newRow("a key without a row clears") << "R9"
                                                << ""
                                                << "";
    QTest::newRow("no key clears") << ""
                                   << ""
                                   << "";
}

void RecordWindowTest::newFromSlot() {
    QFETCH(QString, key);
    QFETCH(QString, code);
    QFETCH(QString, notes);
    NoteWindow w;
    w.fromSlot = true;
    w.records.insert("R1", "first");
    w.code->setText("OLD");
    w.notes->setPlainText("stale");
    // The window is never shown here, since NewFromSlot needs no focus; it reads slot 1 and leaves
    // it empty afterwards.
    ExchangeSlot(1) = key;
    w.newButton()->click();
    // A known key shows its record; an unknown or empty key leaves both fields cleared, and the
    // window is not dirty in any row.
    QCOMPARE(w.code->text(), code);
    QCOMPARE(w.notes->toPlainText(), notes);
    QCOMPARE(ExchangeSlot(1), QVariant(QString()));
    QVERIFY(!w.isDirty());
}

void RecordWindowTest::enterMovesOnExceptInMultiLineBoxes() {
    NoteWindow w;
    QVERIFY(showActive(&w));
    w.code->setFocus();
    // Return in a line edit moves focus to the next field, while in the multi-line notes box it
    // inserts a newline and keeps focus.
    QTest::keyClick(w.code, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), w.notes);
    QTest::keyClicks(w.notes, "a");
    QTest::keyClick(w.notes, Qt::Key_Return);
    QTest::keyClicks(w.notes, "b");
    QCOMPARE(w.notes->toPlainText(), QString("a\nb"));
    QCOMPARE(QApplication::focusWidget(), w.notes);
}

void RecordWindowTest::closeButtonClosesTheDocumentFrame() {
    QMdiArea area;
    auto* w = new NoteWindow;
    // Both the window and its MDI frame delete themselves on close; QPointer shows whether the
    // frame is gone.
    w->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QMdiSubWindow> frame = area.addSubWindow(w);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    area.show();
    frame->show();
    QVERIFY(QTest::qWaitForWindowActive(&area));
    typeInto(w->code, "k5");
    {
        vxtest::PromptScript script;
        script.message("2");
        toolbarButton(*w, 1)->trigger();
        QVERIFY2(script.finished(), qPrintable(script.report()));
    }
    // Flushing deferred deletes makes a closed frame disappear now; after answering "2" the frame
    // must still exist and be visible.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(frame && frame->isVisible());
    {
        vxtest::PromptScript script;
        script.message("7");
        toolbarButton(*w, 1)->trigger();
        QVERIFY2(script.finished(), qPrintable(script.report()));
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // After "7" the Close button closed the whole frame, not only the inner window, so the area
    // has no subwindows left.
    QVERIFY(frame.isNull());
    QVERIFY(area.subWindowList().isEmpty());
}

void RecordWindowTest::focusFieldShowsTheTabPageOfTheField() {
    NoteWindow w;
    auto* tabs = new QTabWidget(&w);
    tabs->setGeometry(220, 40, 170, 200);
    auto* first = new QWidget;
    auto* second = new QWidget;
    tabs->addTab(first, "first");
    tabs->addTab(second, "second");
    auto* onSecond = new QLineEdit(second);
    // A field bound outside InitFieldIds, on the second tab page, which is hidden at first.
    w.bindField(onSecond, 7, "Trim");
    QVERIFY(showActive(&w));
    QCOMPARE(tabs->currentIndex(), 0);
    // FocusField switches to the tab page holding the field before focusing it, and the field's id
    // becomes the current one.
    w.FocusField(7);
    QCOMPARE(tabs->currentIndex(), 1);
    QCOMPARE(QApplication::focusWidget(), onSecond);
    QCOMPARE(w.currentFieldId(), 7);
}

QTEST_MAIN(RecordWindowTest)
#include "tst_recordwindow.moc"
