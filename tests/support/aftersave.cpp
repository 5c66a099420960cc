/*
 * Drives the after-save test rows. The constructor reads the running row's way and command,
 * saveFirst stores the first record, and listCancelled and commandAnsweredYes give commands over
 * the second. Each step queues its scripted answers on the PromptScript before it triggers the
 * toolbar command that raises them.
 */
#include "support/aftersave.h"

#include "core/forms/recordwindow.h"
#include "core/ui/msgbox.h"
#include "core/ui/windowhelpers.h"
#include "support/promptscript.h"

#include <QAction>
#include <QDialog>
#include <QTest>

#include <utility>

namespace vxtest {

namespace {

// These are toolbar command numbers, looked up by ToolbarButton in the window's toolbar menu.
enum Command { kClose = 1, kSave = 2, kNew = 3, kList = 4 };

void give(vx::RecordWindow* window, int command) {
    vx::ToolbarButton(window->toolbarMenu(), command)->trigger();
}

void closeTheList(PromptScript& script) {
    script.dialog([](QDialog* list) { list->reject(); });
}

}  // namespace

// Two ways times three commands make six rows, named like "saved, then close".
void AfterSave::addRows(const char* listName) {
    QTest::addColumn<bool>("firstByList");
    QTest::addColumn<int>("command");
    for (const auto& [way, byList] :
         QList<std::pair<const char*, bool>>{{"saved", false}, {"yes to the list", true}})
        for (const auto& [name, command] : QList<std::pair<const char*, int>>{
                 {"close", kClose}, {"new", kNew}, {listName, kList}})
            QTest::addRow("%s, then %s", way, name) << byList << command;
}

// QFETCH reads the running row, so this object must be built inside a test function fed by
// addRows.
AfterSave::AfterSave(bool listIsADialog) : listIsADialog_(listIsADialog) {
    QFETCH(bool, firstByList);
    QFETCH(int, command);
    firstByList_ = firstByList;
    command_ = command;
}

// When the first record is saved by the list, Yes answers the save-first question and a list
// dialog is then rejected; both answers are queued before the list command is given.
void AfterSave::saveFirst(vx::RecordWindow* window, PromptScript& script) const {
    if (!firstByList_) return give(window, kSave);
    script.message(vx::kResultYes);
    if (listIsADialog_) closeTheList(script);
    give(window, kList);
}

void AfterSave::listCancelled(vx::RecordWindow* window, PromptScript& script) const {
    script.message(vx::kResultCancel);
    give(window, kList);
}

// Only the list command opens a list to close; Close and New only ask their question.
void AfterSave::commandAnsweredYes(vx::RecordWindow* window, PromptScript& script) const {
    script.message(vx::kResultYes);
    if (command_ == kList && listIsADialog_) closeTheList(script);
    give(window, command_);
}

bool AfterSave::closes() const {
    return command_ == kClose;
}

}  // namespace vxtest
