#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;
class QFileSystemModel;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTreeView;

namespace vx {

class HeldWorkFolder;

inline const QString kBackupMode = QStringLiteral("BackupData");
inline const QString kRestoreMode = QStringLiteral("RestoreData");

// The backup and restore dialog of a service year's data file. It takes its
// mode from exchange slot 1 and the program folder from slot 2 while it loads.
class FrmBackup : public QDialog {
    Q_OBJECT
public:
    explicit FrmBackup(QWidget* parent = nullptr);

    bool restoreMode() const { return mode_ == kRestoreMode; }
    // False when the system database's year list could not be read while the
    // dialog loaded: the clerk was told why, or would not wait for a lock.
    bool yearListRead() const { return yearListRead_; }
    // The folder the folder list shows (editPath's text).
    QString chosenFolder() const;
    void setChosenFolder(const QString& folder);
    // Adds file to zipFile (command "-add") or extracts zipFile into the
    // folder file ("-extract"), overwriting with option "-overwrite"; 0 when
    // it succeeded, else an error number.
    int MyZipFile(const QString& command, const QString& option, const QString& zipFile,
                  const QString& file);

private:
    void buildControls();
    void followChosenFolder();
    void layoutForMode();
    void InitBackupNames();
    bool LoadGroupList();
    void onOk();
    void backupChosenYear();
    void restoreChosenYear();
    bool CheckGroupChosen();
    bool GroupDataExists() const;
    bool GroupInUse(QString* cannotTell = nullptr) const;
    bool BackupGroup(QString* error);
    void RestoreGroup(const HeldWorkFolder& staging, int yearFolderFd, bool yearHadData);
    QString chosenDbName() const;
    QString groupFolder() const;
    QString groupDataFile() const;

    QString mode_;
    QString programFolder_;
    QStringList groupNames_;
    bool yearListRead_ = false;

    QLabel* ttlSelectGroup_ = nullptr;
    QComboBox* editGroupList_ = nullptr;
    QLabel* ttlSelectFile_ = nullptr;
    QLabel* editPath_ = nullptr;
    QTreeView* directory_ = nullptr;
    QFileSystemModel* folders_ = nullptr;
    QGroupBox* frameCompress_ = nullptr;
    QRadioButton* optCompress_ = nullptr;
    QRadioButton* optNormal_ = nullptr;
    QPushButton* btnOk_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
    QComboBox* drive_ = nullptr;
};

}  // namespace vx
