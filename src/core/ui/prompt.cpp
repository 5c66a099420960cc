/*
 * Routes every modal prompt through one switch. Prompt::ask answers a PromptRequest with the
 * installed handler when there is one, and otherwise runs the interactive lambda the caller
 * supplies. The handler is a function-local static shared by ask, execDialog, setHandler and
 * scripted, so installing it before prompts are raised makes the program scripted.
 * PlatformMessageBox and the file and folder choosers build their requests and pass a QMessageBox
 * or QFileDialog call as the interactive path, using two static tables to map names to platform
 * icons and buttons.
 */
#include "core/ui/prompt.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace vx {

namespace {

// Empty until setHandler stores one; created on first use.
Prompt::Handler& currentHandler() {
    static Prompt::Handler handler;
    return handler;
}

// The platform's icon names; "exclamation" is its other name for the warning.
const QList<QPair<QString, QMessageBox::Icon>>& iconNames() {
    static const QList<QPair<QString, QMessageBox::Icon>> names = {
        {QString(), QMessageBox::NoIcon},
        {QStringLiteral("information"), QMessageBox::Information},
        {QStringLiteral("warning"), QMessageBox::Warning},
        {QStringLiteral("exclamation"), QMessageBox::Warning},
        {QStringLiteral("critical"), QMessageBox::Critical},
        {QStringLiteral("question"), QMessageBox::Question},
    };
    return names;
}

// A linear search of the table. An unknown name is logged and shown with no icon instead of
// failing.
QMessageBox::Icon iconByName(const QString& icon) {
    for (const auto& [name, value] : iconNames())
        if (name == icon) return value;
    qWarning("unknown message box icon %s", qPrintable(icon));
    return QMessageBox::NoIcon;
}

const QList<QPair<QString, QMessageBox::StandardButton>>& buttonNames() {
    static const QList<QPair<QString, QMessageBox::StandardButton>> names = {
        {QStringLiteral("Ok"), QMessageBox::Ok},
        {QStringLiteral("Cancel"), QMessageBox::Cancel},
        {QStringLiteral("Yes"), QMessageBox::Yes},
        {QStringLiteral("No"), QMessageBox::No},
        {QStringLiteral("Retry"), QMessageBox::Retry},
        {QStringLiteral("Abort"), QMessageBox::Abort},
        {QStringLiteral("Ignore"), QMessageBox::Ignore},
    };
    return names;
}

}  // namespace

// The empty name counts as known, because the table's first entry maps it to no icon.
bool IsMessageBoxIcon(const QString& icon) {
    const auto& names = iconNames();
    return std::any_of(names.begin(), names.end(),
                       [&icon](const auto& name) { return name.first == icon; });
}

namespace Prompt {

PromptAnswer ask(const PromptRequest& request,
                 const std::function<PromptAnswer()>& showInteractively) {
    if (currentHandler()) return currentHandler()(request);
    // Pops one override level, so an hourglass set by SetBusyCursor does not stay over the prompt
    // the user must answer.
    QApplication::restoreOverrideCursor();
    return showInteractively();
}

int execDialog(QDialog* dialog) {
    // Without a handler the dialog runs its own nested event loop as usual.
    if (!currentHandler()) return dialog->exec();
    PromptRequest request;
    request.kind = PromptKind::Dialog;
    request.caption = dialog->windowTitle();
    request.details.insert(QStringLiteral("objectName"), dialog->objectName());
    request.dialog = dialog;
    // The result starts as Rejected, so a script that neither accepts nor rejects the dialog
    // yields Rejected.
    dialog->setResult(QDialog::Rejected);
    // show() rather than exec() keeps the handler and drive within this call, with no nested loop;
    // the dialog is hidden afterwards and its result read.
    dialog->show();
    const PromptAnswer answer = currentHandler()(request);
    // drive may be empty when the script only inspects the request.
    if (answer.drive) answer.drive(dialog);
    dialog->hide();
    return dialog->result();
}

void setHandler(Handler handler) {
    currentHandler() = std::move(handler);
}
bool scripted() {
    return static_cast<bool>(currentHandler());
}

}  // namespace Prompt

QString PlatformMessageBox(const QString& text, const QString& caption, const QString& icon,
                           const QStringList& buttons) {
    PromptRequest request;
    request.kind = PromptKind::MessageBox;
    request.caption = caption;
    request.text = text;
    request.icon = icon;
    request.buttons = buttons;
    return Prompt::ask(request,
                       [&] {
                           QMessageBox box(iconByName(icon), caption, text, QMessageBox::NoButton,
                                           QApplication::activeWindow());
                           // Buttons are added in table order, not in the order given; names
                           // outside the table are ignored.
                           for (const auto& [name, button] : buttonNames())
                               if (buttons.contains(name)) box.addButton(button);
                           // The code exec returns is matched back to a name; a code that matches
                           // no table entry leaves the name empty.
                           const int pressed = box.exec();
                           PromptAnswer answer;
                           for (const auto& [name, button] : buttonNames())
                               if (pressed == button) answer.button = name;
                           return answer;
                       })
        .button;
}

namespace {

// The shared path of the three choosers. The folder and filter go into details for a script to
// inspect, and the chosen path comes back in value; an empty QVariant becomes empty text, meaning
// no choice.
QString askForPath(const QString& kind, const QString& caption, const QString& folder,
                   const QString& filter, const std::function<QString()>& dialog) {
    PromptRequest request;
    request.kind = kind;
    request.caption = caption;
    request.details.insert(QStringLiteral("folder"), folder);
    request.details.insert(QStringLiteral("filter"), filter);
    return Prompt::ask(request,
                       [&] {
                           PromptAnswer answer;
                           answer.value = dialog();
                           return answer;
                       })
        .value.toString();
}

}  // namespace

QString ChooseOpenFile(const QString& caption, const QString& folder, const QString& filter) {
    return askForPath(PromptKind::OpenFile, caption, folder, filter, [&] {
        return QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, folder, filter);
    });
}

QString ChooseSaveFile(const QString& caption, const QString& folder, const QString& filter) {
    return askForPath(PromptKind::SaveFile, caption, folder, filter, [&] {
        return QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, folder, filter);
    });
}

QString ChooseExistingFolder(const QString& caption, const QString& folder) {
    // A folder choice has no filter, so empty text is recorded in its place.
    return askForPath(PromptKind::Folder, caption, folder, QString(), [&] {
        return QFileDialog::getExistingDirectory(QApplication::activeWindow(), caption, folder);
    });
}

}  // namespace vx
