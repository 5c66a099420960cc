#include "support/savequestion.h"

#include "core/forms/recordwindow.h"
#include "core/ui/msgbox.h"
#include "core/ui/windowhelpers.h"
#include "support/entrytyping.h"
#include "support/promptscript.h"

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <utility>

namespace vxtest {

namespace {

// The toolbar's buttons by index, and the New button beside the fields.
enum Command { kNewButton = 0, kClose = 1, kSave = 2, kNew = 3, kList = 4 };

void give(vx::RecordWindow* window, int command) {
    if (command == kNewButton)
        window->newButton()->click();
    else
        vx::ToolbarButton(window->toolbarMenu(), command)->trigger();
}

}  // namespace

void SaveQuestion::addRows(const char* listName) {
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("answer");
    for (const auto& [name, command] : QList<std::pair<const char*, int>>{
             {"close", kClose}, {"new", kNew}, {listName, kList}, {"new button", kNewButton}})
        for (const auto& [answerName, answer] : QList<std::pair<const char*, QString>>{
                 {"yes", vx::kResultYes}, {"no", vx::kResultNo}, {"cancel", vx::kResultCancel}})
            QTest::addRow("%s %s", name, answerName) << command << answer;
}

SaveQuestion::SaveQuestion() {
    QFETCH(int, command);
    QFETCH(QString, answer);
    command_ = command;
    answer_ = answer;
}

bool SaveQuestion::yes() const {
    return answer_ == vx::kResultYes;
}

bool SaveQuestion::cancel() const {
    return answer_ == vx::kResultCancel;
}

bool SaveQuestion::carriesOn() const {
    return yes() && command_ != kClose;
}

void SaveQuestion::ask(vx::RecordWindow* window, PromptScript& script) const {
    script.message(answer_);
    if (command_ == kList && !cancel()) script.dialog([](QDialog* d) { d->reject(); });
    give(window, command_);
}

void SaveQuestion::expect(const QString& what, const QVariant& actual, const QVariant& expected) {
    if (actual != expected)
        wrong_ << QStringLiteral("%1: '%2', expected '%3'")
                      .arg(what, actual.toString(), expected.toString());
}

bool SaveQuestion::answered(const SaveQuestionWindow& w) {
    wrong_.clear();
    expect(QStringLiteral("records stored"), w.stored(), yes() ? 1 : 0);
    if (command_ == kClose && !cancel()) return wrong_.isEmpty();
    const bool kept = cancel() || (command_ == kList && answer_ == vx::kResultNo);
    const QLineEdit* key = findBox(w.window, w.keyBox);
    if (!key)
        wrong_ << QStringLiteral("no box %1").arg(w.keyBox);
    else
        expect(w.keyBox, key->text(), kept ? w.typedKey : QString());
    expect(QStringLiteral("dirty"), w.window->isDirty(), cancel());
    return wrong_.isEmpty();
}

bool SaveQuestion::savesNoSecondRecord(const SaveQuestionWindow& w, PromptScript& script,
                                       const QString& box, const QString& text) {
    wrong_.clear();
    typeAndLeave(w.window, box, text);
    script.message(vx::kResultOk);  // the key is required again: nothing is stored
    give(w.window, kSave);
    if (!script.finished()) wrong_ << script.report();
    expect(QStringLiteral("records stored"), w.stored(), 1);
    return wrong_.isEmpty();
}

QString SaveQuestion::report() const {
    return wrong_.join(QStringLiteral("; "));
}

}  // namespace vxtest
