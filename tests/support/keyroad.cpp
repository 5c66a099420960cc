/*
 * Moves the keyboard focus as a clerk would: each key goes to whatever widget has the focus and
 * pending events are processed. The new focus is then logged in the path, and a hidden or covered
 * stop is also logged apart. tabTo resets the path and tabs until the named control holds the
 * focus, and report joins the path into a failure message.
 */
#include "support/keyroad.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace vxtest {

namespace {

// A control counts as unseen when it is hidden, when it is the New button, or when its name starts
// with SwitchTab.
bool unseen(const QWidget* w) {
    const QString name = w->objectName();
    return !w->isVisible() || name == QLatin1String("btnNew") ||
           name.startsWith(QLatin1String("SwitchTab"));
}

}  // namespace

QWidget* KeyRoad::focused() {
    return QApplication::focusWidget();
}

QString KeyRoad::focusedName() {
    QWidget* w = focused();
    return w ? w->objectName() : QStringLiteral("<none>");
}

// With no focused widget the key is dropped and nothing is logged.
void KeyRoad::key(int key, int modifiers) {
    QWidget* target = focused();
    if (!target) return;
    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // What the key set going runs before the next key, as in the event loop.
    QCoreApplication::processEvents();
    path_.append(focusedName());
    if (QWidget* now = focused(); now && unseen(now)) hidden_.append(now->objectName());
}

// Typing does not go through key(), so it adds nothing to the path, and it stops at once if the
// focus is lost.
void KeyRoad::type(const QString& text) {
    // Characters below 0x7f go in as key clicks; every other character, DEL included, goes in as a
    // text event with no key.
    for (const QChar c : text) {
        QWidget* target = focused();
        if (!target) return;
        // The test keyboard has Latin keys only; other letters come as a
        // keyboard method sends them, as text without a key.
        if (c.unicode() < 0x7f)
            QTest::keyClick(target, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void KeyRoad::tab(int times) {
    for (int i = 0; i < times; ++i) key(Qt::Key_Tab);
}

void KeyRoad::backTab() {
    key(Qt::Key_Backtab, Qt::ShiftModifier);
}

void KeyRoad::enter() {
    key(Qt::Key_Return);
}

void KeyRoad::up() {
    key(Qt::Key_Up);
}

void KeyRoad::down() {
    key(Qt::Key_Down);
}

void KeyRoad::escape() {
    key(Qt::Key_Escape);
}

// Stops early once the name has the focus; if the target is never reached with the default limit,
// 80 Tabs are logged.
bool KeyRoad::tabTo(const QString& name, int limit) {
    path_.clear();
    for (int i = 0; i < limit && focusedName() != name; ++i) tab();
    return focusedName() == name;
}

bool KeyRoad::typeAt(const QString& name, const QString& text, int limit) {
    if (!tabTo(name, limit)) return false;
    type(text);
    return true;
}

// Gives text such as "focus on boxName after a > b > c".
QString KeyRoad::report() const {
    return QStringLiteral("focus on %1 after %2")
        .arg(focusedName(), path_.join(QLatin1String(" > ")));
}

}  // namespace vxtest
