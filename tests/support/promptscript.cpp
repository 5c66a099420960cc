/*
 * Answers the program's prompts from a queue the test scripts in advance. The constructor installs
 * answer() as the prompt handler, and expect() and its shorthands append steps. Each prompt pops
 * the next step, checks its kind and returns its answer. Failures are collected rather than
 * raised, so a test checks finished() and shows report() at the end.
 */
#include "support/promptscript.h"

namespace vxtest {

PromptScript::PromptScript() {
    // The handler captures this, so the script must not move or be copied while it is installed;
    // the destructor clears it.
    vx::Prompt::setHandler([this](const vx::PromptRequest& request) { return answer(request); });
}

PromptScript::~PromptScript() {
    // The handler is cleared outright, not restored to any earlier one.
    vx::Prompt::setHandler({});
}

PromptScript& PromptScript::expect(const QString& kind, vx::PromptAnswer answer) {
    steps_.push_back({kind, std::move(answer), {}});
    return *this;
}

PromptScript& PromptScript::message(const QString& button, const QStringList& inputs) {
    vx::PromptAnswer a;
    a.button = button;
    a.inputs = inputs;
    return expect(vx::PromptKind::ShowMessage, a);
}

PromptScript& PromptScript::box(const QString& button) {
    vx::PromptAnswer a;
    a.button = button;
    return expect(vx::PromptKind::MessageBox, a);
}

PromptScript& PromptScript::openFile(const QString& path) {
    vx::PromptAnswer a;
    a.value = path;
    return expect(vx::PromptKind::OpenFile, a);
}

PromptScript& PromptScript::saveFile(const QString& path) {
    vx::PromptAnswer a;
    a.value = path;
    return expect(vx::PromptKind::SaveFile, a);
}

PromptScript& PromptScript::folder(const QString& path) {
    vx::PromptAnswer a;
    a.value = path;
    return expect(vx::PromptKind::Folder, a);
}

PromptScript& PromptScript::dialog(std::function<void(QDialog*)> drive) {
    vx::PromptAnswer a;
    a.drive = std::move(drive);
    return expect(vx::PromptKind::Dialog, a);
}

PromptScript& PromptScript::whenShown(std::function<void()> action) {
    // Attaches to the step added last; before any expect() it does nothing.
    if (!steps_.empty()) steps_.back().action = std::move(action);
    return *this;
}

QStringList PromptScript::texts() const {
    QStringList list;
    for (const auto& request : shown_) list.append(request.text);
    return list;
}

bool PromptScript::finished() const {
    return steps_.empty() && failures_.isEmpty();
}

QString PromptScript::report() const {
    QStringList lines = failures_;
    // Steps still queued are listed after the recorded failures, one "never shown: <kind>" line
    // each.
    for (const auto& step : steps_) lines.append(QStringLiteral("never shown: ") + step.kind);
    return lines.join(QLatin1Char('\n'));
}

vx::PromptAnswer PromptScript::answer(const vx::PromptRequest& request) {
    // Every request is kept first, unexpected ones included, so texts() and last() cover all
    // prompts.
    shown_.append(request);
    const QString what = request.kind + QStringLiteral(" \"") + request.caption +
                         QStringLiteral("\": ") + request.text;
    if (steps_.empty()) {
        failures_.append(QStringLiteral("unexpected prompt ") + what);
        return {};
    }
    Step step = std::move(steps_.front());
    steps_.pop_front();
    // A prompt of the wrong kind still uses up its step, so it is reported here and not again as
    // never shown; its action does not run.
    if (step.kind != request.kind) {
        failures_.append(QStringLiteral("expected ") + step.kind + QStringLiteral(", shown ") +
                         what);
        return {};
    }
    // An unknown icon is recorded, but the prompt still gets its scripted action and answer.
    if (!vx::IsMessageBoxIcon(request.icon))
        failures_.append(QStringLiteral("unknown icon \"") + request.icon +
                         QStringLiteral("\" on ") + what);
    // The action runs before the answer goes back, so whatever it changes is in place when the
    // program continues past the prompt.
    if (step.action) step.action();
    return step.answer;
}

}  // namespace vxtest
