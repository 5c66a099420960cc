#pragma once

#include "app/mainwindow/frmmain.h"
#include "support/promptscript.h"

#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

// The clerk's steps of File > New Database and of the year chooser, shared by
// the road tests of every edition.
namespace yearroad {

// Types the year into the new-year box, takes the confirmation, runs the command.
inline void createYear(vxtest::PromptScript& script, vx::FrmMain& window, const QString& year) {
    script.message("1", {year}).message("1");
    window.menuClicked("mnuFileItem", 1);
}

// Answers the year chooser by picking year and pressing OK.
inline void chooseYear(vxtest::PromptScript& script, const QString& year) {
    script.dialog([year](QDialog* d) {
        auto* list = d->findChild<QListWidget*>("GroupList");
        const QList<QListWidgetItem*> found = list->findItems(year, Qt::MatchExactly);
        QVERIFY2(!found.isEmpty(), qPrintable(year));
        list->setCurrentItem(found.first());
        d->findChild<QPushButton*>("BtnOK")->click();
    });
}

}  // namespace yearroad
