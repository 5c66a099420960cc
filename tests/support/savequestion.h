#pragma once

// The question a record window asks before a command drops what the clerk
// typed ("save first?"), as the tests drive it: each command that asks, each
// answer, and what the window and its table hold afterwards.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace vx {
class RecordWindow;
}

namespace vxtest {

class PromptScript;

// The window as the checks read it: its table's records, counted anew at each
// check, and the box of the record's key with what the test typed in it.
struct SaveQuestionWindow {
    vx::RecordWindow* window = nullptr;
    std::function<int()> stored;
    QString keyBox;
    QString typedKey;
};

class SaveQuestion {
public:
    // The test's table, a row per command and answer: Close, New, the
    // window's list command (toolbar button 4, named listName) and the New
    // button (command 0), each answered Yes, No and Cancel.
    static void addRows(const char* listName);

    // The command and answer of the row being run.
    SaveQuestion();

    bool yes() const;
    bool cancel() const;
    // Yes stored the record and left the window open: the test carries on.
    bool carriesOn() const;

    // Scripts the answer, and after Yes or No the list that the list command
    // then opens, closed without a choice; then gives the command.
    void ask(vx::RecordWindow* window, PromptScript& script) const;

    // After ask: the table holds one record after Yes and none otherwise;
    // unless the command closed the window, its key box still shows the typed
    // key where the typing is kept (Cancel, or No before the list) and is
    // empty otherwise, and the window is dirty only after Cancel. False with
    // report() saying what differed.
    bool answered(const SaveQuestionWindow& w);
    // After Yes: the box named box changed and saved again. The key is
    // required again (a message, answered OK) and the table still holds one
    // record. False with report() saying what differed.
    bool savesNoSecondRecord(const SaveQuestionWindow& w, PromptScript& script, const QString& box,
                             const QString& text);

    QString report() const;

private:
    void expect(const QString& what, const QVariant& actual, const QVariant& expected);

    int command_ = 0;
    QString answer_;
    QStringList wrong_;
};

}  // namespace vxtest
