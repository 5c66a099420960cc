/*
 * Builds a modal folder browser whose list, path box and drive list openFolder keeps in step, and
 * hands its answer back through exchange slot 1. path_ holds the folder shown, and every move goes
 * through openFolder: the start, a list row or a drive choice. openFolder refills the list,
 * rewrites the path box and picks the drive that holds the folder. OK reads the path box, not the
 * list, so typed text wins. ShowFolderPicker centres and runs the dialog, and the caller reads
 * slot 1 afterwards.
 */
#include "core/pickers/folderpickerdialog.h"

#include "core/pickers/popupplacement.h"
#include "core/state/sharedstate.h"
#include "core/ui/msgbox.h"
#include "core/ui/prompt.h"
#include "core/ui/windowhelpers.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStorageInfo>

namespace vx {

namespace {

// The first list row of any folder except the root; activating it opens the parent.
const QString kParentEntry = QStringLiteral("..");

// A folder counts only if it can be listed and entered; targets that fail this are passed over.
bool readableFolder(const QString& folder) {
    const QFileInfo info(folder);
    return info.isDir() && info.isReadable() && info.isExecutable();
}

}  // namespace

// Root first, then the other valid, ready and readable volumes, each once, sorted without case:
// for example "/", "/media/Backup", "/mnt/data".
QStringList MountPoints() {
    const QString root = QDir::rootPath();
    QStringList points{root};
    QStringList others;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        const QString path = volume.rootPath();
        if (!volume.isValid() || !volume.isReady() || path == root) continue;
        if (readableFolder(path) && !others.contains(path)) others.append(path);
    }
    others.sort(Qt::CaseInsensitive);
    return points + others;
}

FolderPickerDialog::FolderPickerDialog(const QString& startFolder, const QStringList& drives,
                                       QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmDirectoryList"));
    setWindowTitle(QStringLiteral("Select Directory"));
    setModal(true);
    setFixedSize(TwipsToPixels(4680), TwipsToPixels(3195));

    editPath_ = new QLineEdit(this);
    editPath_->setObjectName(QStringLiteral("editPath"));
    editPath_->setGeometry(TwipsRect(300, 300, 3000, 315));
    directory_ = new QListWidget(this);
    directory_->setObjectName(QStringLiteral("Directory"));
    directory_->setGeometry(TwipsRect(300, 750, 3000, 1890));
    drive_ = new QComboBox(this);
    drive_->setObjectName(QStringLiteral("Drive"));
    drive_->setGeometry(TwipsRect(300, 2790, 3000, 315));
    drive_->addItems(drives);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setGeometry(TwipsRect(3600, 300, 900, 360));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setGeometry(TwipsRect(3600, 750, 900, 360));
    // Neither is the window's default or cancel button.
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);

    // itemActivated comes from a double-click or Enter on a row. activated comes only from a
    // user's choice in the drive list, not from setCurrentIndex in showDriveOf, so showDriveOf
    // cannot set off chooseDrive.
    connect(directory_, &QListWidget::itemActivated, this, &FolderPickerDialog::openItem);
    connect(drive_, &QComboBox::activated, this, &FolderPickerDialog::chooseDrive);
    connect(ok, &QPushButton::clicked, this, &FolderPickerDialog::pressOk);
    connect(cancel, &QPushButton::clicked, this, &FolderPickerDialog::pressCancel);

    // Closing by the close box hands back no folder.
    ExchangeSlot(1) = QString();
    const QString start = startFolder.isEmpty() ? QDir::currentPath() : startFolder;
    // A start folder that cannot be read falls back to the root.
    openFolder(readableFolder(start) ? start : QDir::rootPath());
}

void FolderPickerDialog::openFolder(const QString& folder) {
    // Kept absolute and cleaned, so showDriveOf's prefix test and the '..' step work on one form.
    path_ = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    directory_->clear();
    const QDir dir(path_);
    if (!dir.isRoot()) directory_->addItem(kParentEntry);
    // Subfolders only, without . and .., sorted by name without case and in locale order.
    directory_->addItems(dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot,
                                       QDir::Name | QDir::IgnoreCase | QDir::LocaleAware));
    editPath_->setText(QDir::toNativeSeparators(path_));
    showDriveOf(path_);
}

void FolderPickerDialog::openItem(QListWidgetItem* item) {
    if (!item) return;
    const QDir dir(path_);
    // '..' goes to the folder that holds path_; any other row is a child of path_. A folder that
    // cannot be entered is ignored without a message.
    const QString target = item->text() == kParentEntry ? QFileInfo(path_).dir().absolutePath()
                                                        : dir.filePath(item->text());
    if (readableFolder(target)) openFolder(target);
}

// Picks the drive entry with the longest root containing the folder. With "/" and "/media/usb"
// listed, "/media/usb/docs" matches both, and the longer one wins.
void FolderPickerDialog::showDriveOf(const QString& folder) {
    int best = -1;
    int bestLength = -1;
    for (int i = 0; i < drive_->count(); ++i) {
        QString root = QDir::cleanPath(drive_->itemText(i));
        const bool holds =
            root == folder ||
            folder.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
        if (holds && root.length() > bestLength) {
            best = i;
            bestLength = static_cast<int>(root.length());
        }
    }
    // With no match, the drive list keeps its current entry.
    if (best >= 0) drive_->setCurrentIndex(best);
}

void FolderPickerDialog::chooseDrive(int index) {
    const QString root = drive_->itemText(index);
    if (readableFolder(root)) {
        openFolder(root);
        return;
    }
    // A drive that cannot be read sends the list to the root before the message, so the dialog
    // never stands on it.
    openFolder(QDir::rootPath());
    PlatformMessageBox(QStringLiteral("Device error ...."), QString(), QString());
}

void FolderPickerDialog::pressOk() {
    const QString typed = editPath_->text().trimmed();
    // Relative text is resolved from the folder shown: with path_ /home/a, "docs" gives
    // /home/a/docs. An absolute path stands as typed, after cleaning.
    const QString folder =
        typed.isEmpty() ? QString() : QDir::cleanPath(QDir(path_).absoluteFilePath(typed));
    // This only checks that the path is a folder, not that it can be read.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        ShowMessage(
            BoxOk,
            QStringLiteral("\"%1\" is not a folder. Please choose an existing folder.").arg(typed),
            QStringLiteral("\"%1\" ไม่ใช่โฟลเดอร์ที่มีอยู่ กรุณาเลือกโฟลเดอร์ใหม่").arg(typed),
            QStringLiteral("Select Directory"));
        // Focus and selection go back to the path box so the text can be retyped at once.
        editPath_->setFocus();
        editPath_->selectAll();
        return;
    }
    ExchangeSlot(1) = QDir::toNativeSeparators(folder);
    accept();
}

void FolderPickerDialog::pressCancel() {
    ExchangeSlot(1) = QString();
    reject();
}

// The picker is centred as if it had the caller's frame size. On a 1920x1080 screen at 0,0 with an
// 800x600 caller, it goes to 560,240. Without a caller it uses its own size and the screen at 0,0.
void ShowFolderPicker(const QWidget* caller, const QString& startFolder) {
    FolderPickerDialog picker(startFolder, MountPoints(), QApplication::activeWindow());
    const QSize standing = caller ? caller->frameGeometry().size() : picker.size();
    const QRect screen = ScreenGeometryAt(caller ? caller->frameGeometry().center() : QPoint(0, 0));
    picker.move(screen.x() + (screen.width() - standing.width()) / 2,
                screen.y() + (screen.height() - standing.height()) / 2);
    Prompt::execDialog(&picker);
}

}  // namespace vx
