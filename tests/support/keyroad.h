#pragma once

// A clerk at the keyboard: every key goes to whichever control has the focus,
// and the focus moves only by the keys themselves (Tab, Enter, the arrows).

#include <QString>
#include <QStringList>

class QWidget;

namespace vxtest {

class KeyRoad {
public:
    // The control that has the focus; nullptr when none.
    static QWidget* focused();
    // Its objectName, or "<none>".
    static QString focusedName();

    // Types text into the focused control, replacing what a box selected on entry.
    void type(const QString& text);
    void tab(int times = 1);
    void backTab();
    void enter();
    void up();
    void down();
    void escape();
    // Presses Tab until the control named name has the focus, at most limit
    // times; false when it never came (the road taken is in path()).
    bool tabTo(const QString& name, int limit = 80);
    // tabTo, then the text typed into it.
    bool typeAt(const QString& name, const QString& text, int limit = 80);

    // The names the focus stood on, one per key pressed since the last tabTo.
    const QStringList& path() const { return path_; }
    QString report() const;
    // The controls that held the focus after a key although the clerk cannot
    // see them (hidden, or covered by the toolbar: the New button).
    const QStringList& hiddenStops() const { return hidden_; }

private:
    void key(int key, int modifiers = 0);

    QStringList path_;
    QStringList hidden_;
};

}  // namespace vxtest
