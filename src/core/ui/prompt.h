#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>

class QDialog;
class QWidget;

namespace vx {

// Every modal prompt of the system passes through this seam. In normal running
// the prompt is shown to the user; under test a script answers it and keeps a
// record of what would have been shown.
namespace PromptKind {
inline const QString ShowMessage = QStringLiteral("ShowMessage");  // the bilingual box
inline const QString MessageBox = QStringLiteral("MessageBox");    // the platform message box
inline const QString OpenFile = QStringLiteral("OpenFile");
inline const QString SaveFile = QStringLiteral("SaveFile");
inline const QString Folder = QStringLiteral("Folder");
inline const QString Input = QStringLiteral("Input");
inline const QString Dialog = QStringLiteral("Dialog");  // any other modal dialog
}  // namespace PromptKind

struct PromptRequest {
    QString kind;
    QString caption;      // window caption or dialog title
    QString text;         // the text the user reads (in the language shown)
    QString englishText;  // ShowMessage: both texts as given
    QString thaiText;
    int boxKind = -1;  // ShowMessage layout kind
    QString icon;      // "information", "warning" ("exclamation"), "critical", "question" or empty
    QStringList buttons;        // buttons offered, by name
    QVariantMap details;        // what else a test may want to see (filter, folder, lengths...)
    QDialog* dialog = nullptr;  // PromptKind::Dialog: the dialog, shown but not executed
};

struct PromptAnswer {
    QString button;  // ShowMessage: "1", "2", "6", "7" or "" (closed); MessageBox: "Ok", "Yes"...
    QStringList inputs;                   // texts typed into input boxes
    QVariant value;                       // chosen file or folder, picked date or month, ...
    std::function<void(QDialog*)> drive;  // PromptKind::Dialog: operate the dialog
};

namespace Prompt {

using Handler = std::function<PromptAnswer(const PromptRequest&)>;

// Shows request: by the installed test handler when there is one, otherwise by
// calling showInteractively.
PromptAnswer ask(const PromptRequest& request,
                 const std::function<PromptAnswer()>& showInteractively);

// Runs a modal dialog through the seam and returns its result code. Under test
// the dialog is shown without a nested event loop and the script operates it.
int execDialog(QDialog* dialog);

void setHandler(Handler handler);
bool scripted();

}  // namespace Prompt

// Whether the platform message box knows the icon name; empty means no icon.
bool IsMessageBoxIcon(const QString& icon);

// The platform message box. buttons are names among "Ok", "Cancel", "Yes", "No",
// "Retry", "Abort", "Ignore"; returns the name of the button pressed ("" when closed).
QString PlatformMessageBox(const QString& text, const QString& caption, const QString& icon,
                           const QStringList& buttons = {QStringLiteral("Ok")});

// File and folder choices; an empty text means no choice.
QString ChooseOpenFile(const QString& caption, const QString& folder, const QString& filter);
QString ChooseSaveFile(const QString& caption, const QString& folder, const QString& filter);
QString ChooseExistingFolder(const QString& caption, const QString& folder);

}  // namespace vx
