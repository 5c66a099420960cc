#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

namespace vx {

// The folders a user may start from in place of drive letters: the file-system
// root first, then every other mounted volume that can be read.
QStringList MountPoints();

// The folder picker (frmDirectoryList). OK puts the chosen folder into exchange
// slot 1 (a typed path that is not a folder is refused with a message and the
// window stays open); Cancel puts empty text there; closing the window leaves
// slot 1 empty. The caller copies slot 1 and empties it.
class FolderPickerDialog : public QDialog {
    Q_OBJECT
public:
    // startFolder empty: the current folder. drives: the entries of the drive list.
    explicit FolderPickerDialog(const QString& startFolder = QString(),
                                const QStringList& drives = MountPoints(),
                                QWidget* parent = nullptr);

    // The folder the folder list stands in.
    QString folderListPath() const { return path_; }

private:
    void openFolder(const QString& folder);
    void openItem(QListWidgetItem* item);
    void chooseDrive(int index);
    void showDriveOf(const QString& folder);
    void pressOk();
    void pressCancel();

    QLineEdit* editPath_ = nullptr;
    QListWidget* directory_ = nullptr;
    QComboBox* drive_ = nullptr;
    QString path_;
};

// Shows the folder picker modally where caller would stand centred on the screen
// (centred itself when there is no caller); the result is in exchange slot 1.
void ShowFolderPicker(const QWidget* caller = nullptr, const QString& startFolder = QString());

}  // namespace vx
