/*
 * Carries out Cut, Copy and Paste on a given control. It reaches the text of a line edit, an
 * editable combo box's line edit, a QTextEdit or a QPlainTextEdit. Cut copies through
 * CopyFromControl and then replaces the selection with nothing, while Paste replaces the selection
 * with the clipboard's text. Any other kind of control counts as read-only with no selection, so
 * every command leaves it alone.
 */
#include "app/mainwindow/editcommands.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace vx {

namespace {

QLineEdit* lineEditOf(QWidget* control) {
    if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit;
    // A combo box that is not editable has no line edit, so it yields null and is treated like an
    // unknown control.
    if (auto* combo = qobject_cast<QComboBox*>(control)) return combo->lineEdit();
    return nullptr;
}

// A password box hides its text: its selection never reaches the clipboard.
QString selectedText(QWidget* control) {
    if (QLineEdit* edit = lineEditOf(control))
        return edit->echoMode() == QLineEdit::Normal ? edit->selectedText() : QString();
    if (auto* edit = qobject_cast<QTextEdit*>(control)) return edit->textCursor().selectedText();
    if (auto* edit = qobject_cast<QPlainTextEdit*>(control))
        return edit->textCursor().selectedText();
    return QString();
}

bool readOnly(QWidget* control) {
    if (QLineEdit* edit = lineEditOf(control)) return edit->isReadOnly();
    if (auto* edit = qobject_cast<QTextEdit*>(control)) return edit->isReadOnly();
    if (auto* edit = qobject_cast<QPlainTextEdit*>(control)) return edit->isReadOnly();
    // Unknown controls count as locked, so neither replaceSelection nor Paste ever changes them.
    return true;
}

void replaceSelection(QWidget* control, const QString& text) {
    if (readOnly(control)) return;
    if (QLineEdit* edit = lineEditOf(control)) {
        // insert replaces the current selection, or inserts at the cursor when nothing is
        // selected.
        edit->insert(text);
    } else if (auto* edit = qobject_cast<QTextEdit*>(control)) {
        edit->textCursor().insertText(text);
    } else if (auto* edit = qobject_cast<QPlainTextEdit*>(control)) {
        edit->textCursor().insertText(text);
    }
}

}  // namespace

void CopyFromControl(QWidget* control) {
    if (!control) return;
    const QString text = selectedText(control);
    // An empty selection leaves the clipboard's current text in place.
    if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

void CutFromControl(QWidget* control) {
    if (!control || selectedText(control).isEmpty()) return;
    CopyFromControl(control);
    replaceSelection(control, QString());
}

void PasteIntoControl(QWidget* control) {
    if (!control || readOnly(control)) return;
    replaceSelection(control, QApplication::clipboard()->text());
}

}  // namespace vx
