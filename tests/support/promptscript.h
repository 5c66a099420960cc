#pragma once

#include "core/ui/prompt.h"

#include <QList>
#include <QStringList>

#include <deque>

namespace vxtest {

// Scripts the answers to the prompts a test expects, in order, and keeps what
// each prompt showed. A prompt the script did not expect is recorded as a
// failure and answered with an empty answer (as if closed).
class PromptScript {
public:
    PromptScript();
    ~PromptScript();
    PromptScript(const PromptScript&) = delete;
    PromptScript& operator=(const PromptScript&) = delete;

    PromptScript& expect(const QString& kind, vx::PromptAnswer answer);
    // The bilingual box answered with a button code and the typed inputs.
    PromptScript& message(const QString& button, const QStringList& inputs = {});
    // The platform message box answered with a button name ("Ok", "Yes", ...).
    PromptScript& box(const QString& button = QStringLiteral("Ok"));
    PromptScript& openFile(const QString& path);
    PromptScript& saveFile(const QString& path);
    PromptScript& folder(const QString& path);
    // A modal dialog: drive operates it (fills controls, presses buttons).
    PromptScript& dialog(std::function<void(QDialog*)> drive);
    // Runs action when the prompt scripted last is shown, before it is answered
    // (what the world does while the user reads it).
    PromptScript& whenShown(std::function<void()> action);

    const QList<vx::PromptRequest>& shown() const { return shown_; }
    const vx::PromptRequest& last() const { return shown_.last(); }
    // Texts shown, in the language shown, one per prompt.
    QStringList texts() const;
    // True when every scripted answer was used and nothing unexpected came.
    bool finished() const;
    QString report() const;

private:
    vx::PromptAnswer answer(const vx::PromptRequest& request);

    struct Step {
        QString kind;
        vx::PromptAnswer answer;
        std::function<void()> action;
    };
    std::deque<Step> steps_;
    QList<vx::PromptRequest> shown_;
    QStringList failures_;
};

}  // namespace vxtest
