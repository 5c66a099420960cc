#pragma once

// A record typed after a save, as the tests of the windows that keep the
// just-saved flag drive it: a first record is saved, with Save or with the list
// command answered Yes to "save first?" (its list then closed without a
// choice); a second record is typed; a command that would drop it (Close, New,
// the list command) must ask about it, and Yes stores it beside the first.

namespace vx {
class RecordWindow;
}

namespace vxtest {

class PromptScript;

class AfterSave {
public:
    // The test's table, a row per way of saving the first record and command
    // given over the second; listName names the list command (toolbar 4).
    static void addRows(const char* listName);

    // The way and the command of the row being run; listIsADialog says whether
    // the window's list command shows a list to close.
    explicit AfterSave(bool listIsADialog = true);

    // Saves the record the window shows, the row's way.
    void saveFirst(vx::RecordWindow* window, PromptScript& script) const;
    // The list command answered Cancel: the typing is kept.
    void listCancelled(vx::RecordWindow* window, PromptScript& script) const;
    // The row's command, its question answered Yes; a list it then opens is
    // closed without a choice.
    void commandAnsweredYes(vx::RecordWindow* window, PromptScript& script) const;
    // The row's command closes the window.
    bool closes() const;

private:
    bool listIsADialog_ = true;
    bool firstByList_ = false;
    int command_ = 0;
};

}  // namespace vxtest
