#pragma once
// The clerk's steps in the backup and restore dialog, shared by its tests.

#include "years/yearadmin/frmbackup.h"

#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <functional>

namespace yeartest {

// Chooses the year and folder in the dialog, and the plain form when asked,
// then presses OK.
inline std::function<void(QDialog*)> press(const QString& year, const QString& folder,
                                           bool compressed = true) {
    return [=](QDialog* d) {
        auto* dialog = qobject_cast<vx::FrmBackup*>(d);
        QVERIFY(dialog);
        auto* years = d->findChild<QComboBox*>("editGroupList");
        years->setCurrentIndex(years->findText(year));
        dialog->setChosenFolder(folder);
        if (!compressed) d->findChild<QRadioButton*>("optNormal")->setChecked(true);
        d->findChild<QPushButton*>("btnOk")->click();
    };
}

}  // namespace yeartest
