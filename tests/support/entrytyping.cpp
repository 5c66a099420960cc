/*
 * Acts on record windows as a clerk would: it finds boxes and shown text by objectName, types into
 * a box and leaves it, and queues a pick-list answer on a PromptScript.
 */
#include "support/entrytyping.h"

#include "core/forms/recordwindow.h"
#include "support/promptscript.h"

#include <QAbstractItemView>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>

namespace vxtest {

QLineEdit* findBox(QWidget* window, const QString& name) {
    auto* box = window->findChild<QLineEdit*>(name);
    if (!box) qWarning("no box %s", qPrintable(name));
    return box;
}

QString shownText(QWidget* window, const QString& name) {
    if (auto* label = window->findChild<QLabel*>(name)) return label->text();
    if (auto* box = window->findChild<QLineEdit*>(name)) return box->text();
    return QStringLiteral("<none>");
}

// The name must name an existing box, since the box found is used at once.
void typeAndLeave(vx::RecordWindow* window, const QString& name, const QString& text) {
    QLineEdit* box = findBox(window, name);
    box->setFocus();
    box->selectAll();
    // Only non-empty all-ASCII text is typed key by key. Anything else, empty text included, goes
    // in by insert, which replaces the selection just made.
    const bool latin =
        std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 128; });
    if (latin && !text.isEmpty())
        QTest::keyClicks(box, text);
    else
        box->insert(text);
    // Moving the focus to the New button is what leaves the box.
    window->newButton()->setFocus();
}

// The answer runs when the next dialog shows: it selects row 0 of the TableData view and clicks
// BtnOk.
void pickFirstRow(PromptScript& script) {
    script.dialog([](QDialog* list) {
        auto* grid = list->findChild<QAbstractItemView*>(QStringLiteral("TableData"));
        grid->setCurrentIndex(grid->model()->index(0, 0));
        list->findChild<QPushButton*>(QStringLiteral("BtnOk"))->click();
    });
}

}  // namespace vxtest
