#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QListWidget;

namespace vx {

class DataError;

// The year chooser: the service years of the system database, newest first,
// as years gives them. OK puts the chosen year into exchange slot 2 and hides the dialog; Cancel
// empties slot 1 and hides it.
class FrmOpenList : public QDialog {
    Q_OBJECT
public:
    explicit FrmOpenList(const QStringList& years, QWidget* parent = nullptr);

private:
    void choose();
    void cancel();
    void reject() override;

    QListWidget* list_;
};

// Tells the clerk that the system database is damaged, in the words of a start
// that finds it so: in Thai its reason and that everyone is to leave the
// program; english is the English text.
void SayDamagedSystemDatabase(const QString& english);

// Tells the clerk that the system database's list of service years could not
// be read, and why.
void SayYearListNotRead(const DataError& error);

// Shows frmOpenList and returns the chosen year in upper case; empty when the
// user cancelled or chose nothing. A list that cannot be read is never shown
// empty: the clerk is told why, and nothing is chosen. Clears exchange slots 1
// and 2.
QString ChooseServiceYear();

}  // namespace vx
