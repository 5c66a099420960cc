/*
 * Caps how many characters a plain text editor holds, on each path by which text enters it: typed
 * keys, input-method commits, and pastes or drops. Each path asks fitting how much of the incoming
 * text still fits. The current selection counts as free room, because the insertion replaces it. A
 * cap of 0 means no limit, and counts come from TextCharacters and LeftCharacters.
 */
#include "core/ui/limitedplaintextedit.h"

#include "core/data/fieldconvert.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextDocumentFragment>

#include <algorithm>

namespace vx {

namespace {

// What a key would type: its text, or a line break for Enter.
QString typedBy(const QKeyEvent& event) {
    // Enter counts as one line break, so it uses up room like any other character.
    if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) return QStringLiteral("\n");
    // Shortcut chords type nothing here, so they go on to the base class unchanged.
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return QString();
    const QString text = event.text();
    // Keys whose text holds control characters, such as Backspace, also give empty text and are
    // left to the base class.
    const bool printable = std::none_of(
        text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
    return printable ? text : QString();
}

}  // namespace

LimitedPlainTextEdit::LimitedPlainTextEdit(QWidget* parent) : QPlainTextEdit(parent) {}

void LimitedPlainTextEdit::setMaxCharacters(int characters) {
    // A negative cap becomes 0, which means no limit.
    max_ = std::max(characters, 0);
}

QString LimitedPlainTextEdit::fitting(const QString& text) const {
    if (max_ == 0) return text;
    // Example: with a cap of 10, 8 characters present and 3 selected, 5 are kept and 5 fit, so
    // pasting "abcdefg" inserts "abcde".
    const qsizetype kept =
        TextCharacters(toPlainText()) - TextCharacters(textCursor().selection().toPlainText());
    // When the text already exceeds the cap, the room is clamped to 0 and nothing is inserted.
    return LeftCharacters(text, std::max<qsizetype>(max_ - kept, 0));
}

void LimitedPlainTextEdit::insertFitting(const QString& text) {
    QTextCursor cursor = textCursor();
    cursor.insertText(fitting(text));
    // Writing the cursor back leaves the editor's caret after the inserted text.
    setTextCursor(cursor);
}

void LimitedPlainTextEdit::keyPressEvent(QKeyEvent* event) {
    const QString typed = isReadOnly() ? QString() : typedBy(*event);
    // The base class handles the key whenever the key's whole text fits; this code takes over only
    // when the text would be cut.
    if (typed.isEmpty() || fitting(typed).size() == typed.size())
        return QPlainTextEdit::keyPressEvent(event);
    insertFitting(typed);
    event->accept();
}

void LimitedPlainTextEdit::inputMethodEvent(QInputMethodEvent* event) {
    const QString fits = fitting(event->commitString());
    if (fits.size() == event->commitString().size()) return QPlainTextEdit::inputMethodEvent(event);
    // Rebuilds the event with the same preedit text and attributes but a trimmed commit string, so
    // the composition in progress keeps displaying.
    QInputMethodEvent cut(event->preeditString(), event->attributes());
    cut.setCommitString(fits, event->replacementStart(), event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&cut);
}

void LimitedPlainTextEdit::insertFromMimeData(const QMimeData* source) {
    // With no cap, in read-only mode, or for data without text, the base class handles the insert
    // unchanged.
    if (max_ == 0 || isReadOnly() || !source->hasText())
        return QPlainTextEdit::insertFromMimeData(source);
    insertFitting(source->text());
    ensureCursorVisible();
}

}  // namespace vx
