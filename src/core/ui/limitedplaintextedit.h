#pragma once

#include <QPlainTextEdit>

namespace vx {

// A multi-line text box with a line box's maximum length: it takes no more
// typed, pasted or dropped characters than its column holds, counted as the
// column counts them (TextCharacters). Typing stops at the limit, and a paste
// is cut to what fits, never inside a character. Text the program sets is
// shown whole: a stored value is never cut on the screen.
class LimitedPlainTextEdit : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit LimitedPlainTextEdit(QWidget* parent = nullptr);

    // 0 takes any length.
    void setMaxCharacters(int characters);
    int maxCharacters() const { return max_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    // The part of text that fits in place of the selection.
    QString fitting(const QString& text) const;
    // Puts the part of text that fits in place of the selection.
    void insertFitting(const QString& text);

    int max_ = 0;
};

}  // namespace vx
