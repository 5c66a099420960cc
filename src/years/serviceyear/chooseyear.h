#pragma once

#include <QDialog>
#include <QString>

class QListWidget;

namespace vx {

// The year chooser: the service years of the system database, newest first.
// OK puts the chosen year into exchange slot 2 and hides the dialog; Cancel
// empties slot 1 and hides it.
class FrmOpenList : public QDialog {
    Q_OBJECT
public:
    explicit FrmOpenList(QWidget* parent = nullptr);

private:
    void fillYears();
    void choose();
    void cancel();
    void reject() override;

    QListWidget* list_;
};

// Shows frmOpenList and returns the chosen year in upper case; empty when the
// user cancelled or chose nothing. Clears exchange slots 1 and 2.
QString ChooseServiceYear();

}  // namespace vx
