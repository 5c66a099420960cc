#pragma once

// What a clerk sees of a report window: the controls the toolbar covers, and,
// with VX_SHOTS naming a folder, the window as drawn, saved as a PNG there.

#include "core/forms/recordwindow.h"
#include "support/captionfit.h"

#include <QDir>
#include <QPushButton>
#include <QToolBar>

namespace reporttest {

// "objectName" of each shown control of w that reaches under its toolbar; the
// New button, which lies there on purpose, is left out.
inline QStringList underToolbar(const vx::RecordWindow* w) {
    const int bottom = w->toolbarMenu()->geometry().bottom();
    QStringList covered;
    for (QWidget* child : w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child == w->toolbarMenu() || !child->isVisibleTo(w)) continue;
        if (child->objectName() == QLatin1String("btnNew")) continue;
        if (child->y() <= bottom) covered << child->objectName();
    }
    return covered;
}

// What reads wrong in w: controls under its toolbar, captions cut short and
// shown controls reaching outside the window; empty when the window reads well.
inline QStringList misfits(const vx::RecordWindow* w) {
    QStringList found;
    for (const QString& name : underToolbar(w)) found << QStringLiteral("under toolbar: ") + name;
    for (const QString& caption : vxtest::cutCaptions(w))
        found << QStringLiteral("cut: ") + caption;
    for (QWidget* child : w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (child->isVisibleTo(w) && child != w->toolbarMenu() &&
            !w->rect().contains(child->geometry()))
            found << QStringLiteral("outside: ") + child->objectName();
    return found;
}

inline void saveShot(QWidget* w, const QString& name) {
    const QString folder = qEnvironmentVariable("VX_SHOTS");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    w->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

}  // namespace reporttest
