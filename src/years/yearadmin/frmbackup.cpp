/*
 * Backs up or restores the data file of a chosen service year, in one dialog whose mode comes from
 * exchange slot 1 and whose program folder comes from slot 2. The constructor builds the controls
 * in twips, sizes the form for its mode and reads the year list from the system database;
 * openDialog shows the dialog only when that list was read. OK first requires a plain year name,
 * then branches. A backup refuses agency mode and needs both the year's data and the add/delete
 * privilege, then writes into a new numbered folder under the chosen folder. A restore refuses a
 * year in use, stages and checks the chosen file in a held work folder inside the year folder,
 * asks before replacing existing data, may upgrade the file and swaps it in.
 */
#include "years/yearadmin/frmbackup.h"

#include "core/data/dataerror.h"
#include "core/data/sqlexec.h"
#include "core/data/systemdatabase.h"
#include "core/dispatch/privileges.h"
#include "core/files/heldworkfolder.h"
#include "core/files/sharedfolder.h"
#include "core/files/sharedpath.h"
#include "core/files/ziptool.h"
#include "core/state/sharedstate.h"
#include "core/ui/msgbox.h"
#include "core/ui/prompt.h"
#include "core/ui/windowhelpers.h"
#include "exchange/transfer/transferfile.h"
#include "exchange/transfer/workowner.h"
#include "yeardata/yearfile/yearcheck.h"
#include "yeardata/yearfile/yearfile.h"
#include "yeardata/yearfile/yearfileaccess.h"
#include "yeardata/yearfile/yearfileinuse.h"
#include "years/serviceyear/chooseyear.h"
#include "years/yearadmin/backupfiles.h"
#include "years/yearadmin/yearadmin.h"
#include "years/yearadmin/yearprivilege.h"
#include "years/yearadmin/yearupgrade.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QTreeView>

#include <memory>

namespace vx {

namespace {

// Sizes in twips, turned into pixels by TwipsRect and TwipsToPixels; kFrameTop is where the
// compression frame starts, and restore mode moves the buttons up to just below that point.
constexpr int kFormWidth = 6000;
constexpr int kBackupHeight = 4800;
constexpr int kButtonHeight = 375;
constexpr int kFrameTop = 3000;
// The same key and LevelAddDelete gate taking a backup, replacing existing data and restoring into
// an empty year.
const QString kDeleteGroupKey = QStringLiteral("FormDeleteGroup");

const QString kInfo = QStringLiteral("information");
const QString kError = QStringLiteral("critical");

QString appTitle() {
    const QString title = QGuiApplication::applicationDisplayName();
    // An empty display name falls back to the fixed title, so no box goes out without a caption.
    return title.isEmpty() ? QStringLiteral("Vexmir") : title;
}

void tell(const QString& text, const QString& icon, const QString& caption = appTitle()) {
    PlatformMessageBox(text, caption, icon);
}

// Turns native separators into '/' and adds one trailing slash, e.g. "D:\\Backups" gives
// "D:/Backups/" and "x/" stays "x/"; an empty folder stays empty.
QString withSlash(const QString& folder) {
    QString path = QDir::fromNativeSeparators(folder);
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    return path;
}

// The clerk is told the work folder's name, never the way the program holds it.
QString shownFor(QString text, const HeldWorkFolder& staging) {
    return ShownWithFolderName(std::move(text), staging.shownPath());
}

}  // namespace

FrmBackup::FrmBackup(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmBackup"));
    // Both slots are read and then cleared, so the values set for this opening do not stay in the
    // shared slots.
    mode_ = ExchangeSlot(1).toString();
    programFolder_ = withSlash(ExchangeSlot(2).toString());
    ExchangeSlot(1) = QString();
    ExchangeSlot(2) = QString();
    // The controls must exist before layoutForMode moves the buttons and before InitBackupNames
    // reads the chosen folder.
    buildControls();
    layoutForMode();
    InitBackupNames();
    yearListRead_ = LoadGroupList();
}

void FrmBackup::buildControls() {
    // Names each control and places it from twips, so all positions below are in the form's twip
    // grid.
    auto place = [this](QWidget* w, const char* name, int left, int top, int width, int height) {
        w->setObjectName(QString::fromLatin1(name));
        w->setGeometry(TwipsRect(left, top, width, height));
    };
    ttlSelectGroup_ = new QLabel(QStringLiteral("กลุ่มปีที่ใช้บริการ :"), this);
    place(ttlSelectGroup_, "TtlSelectGroup", 120, 240, 1900, 300);
    editGroupList_ = new QComboBox(this);
    editGroupList_->setEditable(false);
    place(editGroupList_, "editGroupList", 2100, 200, 3600, 330);
    ttlSelectFile_ = new QLabel(QStringLiteral("ไดร์ฟที่สำรองข้อมูล :"), this);
    place(ttlSelectFile_, "TtlSelectFile", 120, 660, 1900, 300);
    editPath_ = new QLabel(this);
    editPath_->setFrameShape(QFrame::Box);
    editPath_->setAutoFillBackground(true);
    QPalette white = editPath_->palette();
    white.setColor(QPalette::Window, Qt::white);
    editPath_->setPalette(white);
    place(editPath_, "editPath", 2100, 660, 3600, 300);

    folders_ = new QFileSystemModel(this);
    // Only folders and drives are listed, and the empty root path starts the model at the drives;
    // the tree hides every column except the name.
    folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    folders_->setRootPath(QString());
    directory_ = new QTreeView(this);
    directory_->setModel(folders_);
    for (int column = 1; column < folders_->columnCount(); ++column) directory_->hideColumn(column);
    directory_->setHeaderHidden(true);
    place(directory_, "Directory", 2100, 1020, 3600, 1860);
    // The boxed label follows the current folder, which is also what chosenFolder returns.
    connect(
        directory_->selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex& current) { editPath_->setText(folders_->filePath(current)); });
    // Starts at the process's current folder and keeps it in view while the model loads.
    setChosenFolder(QDir::currentPath());
    followChosenFolder();

    frameCompress_ = new QGroupBox(this);
    place(frameCompress_, "FrameCompress", 2100, kFrameTop, 3600, 700);
    optCompress_ = new QRadioButton(QStringLiteral("บีบอัดข้อมูล"), frameCompress_);
    place(optCompress_, "optCompress", 120, 250, 1600, 330);
    optNormal_ = new QRadioButton(QStringLiteral("ไม่บีบอัดข้อมูล"), frameCompress_);
    place(optNormal_, "optNormal", 1800, 250, 1700, 330);

    btnOk_ = new QPushButton(QStringLiteral("ตกลง"), this);
    place(btnOk_, "btnOk", 3300, 3900, 1150, kButtonHeight);
    btnCancel_ = new QPushButton(QStringLiteral("ปิด"), this);
    place(btnCancel_, "btnCancel", 4550, 3900, 1150, kButtonHeight);
    connect(btnOk_, &QPushButton::clicked, this, &FrmBackup::onOk);
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);

    drive_ = new QComboBox(this);
    drive_->setObjectName(QStringLiteral("Drive"));
    // The drive box is hidden and never filled here.
    drive_->hide();
}

void FrmBackup::layoutForMode() {
    int height = kBackupHeight;
    if (restoreMode()) {
        setWindowTitle(QStringLiteral("นำข้อมูลที่สำรองไว้มาใช้"));
        frameCompress_->hide();
        // Restore mode has no compression frame, so the buttons go to 3150 twips and the form
        // shrinks to 3150 + 375 + 540 = 4065 twips, against 4800 for a backup.
        const int top = kFrameTop + 150;
        btnOk_->move(btnOk_->x(), TwipsToPixels(top));
        btnCancel_->move(btnCancel_->x(), TwipsToPixels(top));
        height = top + kButtonHeight + 540;
    } else {
        setWindowTitle(QStringLiteral("สำรองข้อมูล"));
    }
    setFixedSize(TwipsToPixels(kFormWidth), TwipsToPixels(height));
    // The form is centred on the primary screen's available area, when there is one.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void FrmBackup::InitBackupNames() {
    editPath_->setText(chosenFolder());
    optCompress_->setChecked(true);
}

bool FrmBackup::LoadGroupList() {
    bool read = false;
    try {
        read = RunOnSystemDatabase([this](const QSqlDatabase& system) {
            // The combo and groupNames_ are cleared and filled together, so combo index i always
            // names groupNames_[i]; chosenDbName relies on that pairing.
            editGroupList_->clear();
            groupNames_.clear();
            QSqlQuery query = ExecuteSql(system, QStringLiteral("SELECT DBName FROM GroupList"));
            while (query.next()) {
                const QString name = query.value(0).toString();
                editGroupList_->addItem(name);
                groupNames_ << name;
            }
            // A query failure found after the rows is thrown as a DataError, and the catch below
            // tells the clerk through SayYearListNotRead while read stays false.
            if (query.lastError().isValid()) throw DataErrorFromSql(system, query.lastError());
        });
    } catch (const DataError& error) {
        SayYearListNotRead(error);
    }
    // No year is preselected, so OK asks for one until the clerk picks it.
    editGroupList_->setCurrentIndex(-1);
    return read;
}

QString FrmBackup::chosenFolder() const {
    return folders_->filePath(directory_->currentIndex());
}

void FrmBackup::setChosenFolder(const QString& folder) {
    const QModelIndex index = folders_->index(QDir(folder).absolutePath());
    directory_->setCurrentIndex(index);
    directory_->scrollTo(index);
    editPath_->setText(folders_->filePath(index));
}

// The model reads folders in the background, and each folder on the way to the
// chosen one pushes it down as its rows arrive: it is brought back into view
// until the user moves in the list.
void FrmBackup::followChosenFolder() {
    auto following = std::make_shared<bool>(true);
    const auto stop = [following] { *following = false; };
    connect(directory_->verticalScrollBar(), &QAbstractSlider::actionTriggered, this, stop);
    connect(directory_, &QTreeView::expanded, this, stop);
    connect(directory_, &QTreeView::collapsed, this, stop);
    connect(directory_->selectionModel(), &QItemSelectionModel::currentChanged, this, stop);
    const auto bringIntoView = [this, following] {
        if (!*following) return;
        QTimer::singleShot(0, this, [this, following] {
            if (*following) directory_->scrollTo(directory_->currentIndex());
        });
    };
    connect(folders_, &QFileSystemModel::rowsInserted, this, bringIntoView);
    connect(folders_, &QFileSystemModel::layoutChanged, this, bringIntoView);
}

QString FrmBackup::chosenDbName() const {
    const int index = editGroupList_->currentIndex();
    // The bounds check turns the -1 of "nothing chosen" into an empty name.
    return index >= 0 && index < groupNames_.size() ? groupNames_.at(index) : QString();
}

QString FrmBackup::groupFolder() const {
    // For example, programFolder_ "/srv/prog/" and year "Y1" give "/srv/prog/Y1/".
    return programFolder_ + chosenDbName() + QLatin1Char('/');
}

QString FrmBackup::groupDataFile() const {
    return groupFolder() + kYearDataFile;
}

bool FrmBackup::CheckGroupChosen() {
    // A year must be both non-empty and plain before any path is built from it; otherwise the
    // clerk is asked to choose one.
    if (!chosenDbName().isEmpty() && IsPlainYearName(chosenDbName())) return true;
    tell(QStringLiteral("กรุณาเลือกปีการใช้บริการ"), kInfo, QStringLiteral("Back Up"));
    return false;
}

bool FrmBackup::GroupDataExists() const {
    // isFile means a missing path or a folder in its place both count as no data.
    return QFileInfo(groupDataFile()).isFile();
}

bool FrmBackup::GroupInUse(QString* cannotTell) const {
    return IsYearFileInUse(groupDataFile(), cannotTell);
}

void FrmBackup::onOk() {
    // The busy cursor lasts for the whole operation, message boxes included.
    BusyCursor busy;
    if (!CheckGroupChosen()) return;
    if (restoreMode())
        restoreChosenYear();
    else
        backupChosenYear();
}

void FrmBackup::backupChosenYear() {
    // The agency's years live on the database server and are backed up there.
    if (state().isAgency()) {
        tell(QStringLiteral("ฐานข้อมูลของปีที่ให้บริการอยู่บนเครื่องแม่ข่าย\n"
                            "กรุณาสำรองข้อมูลที่เครื่องแม่ข่ายฐานข้อมูล"),
             kInfo);
        return;
    }
    if (!GroupDataExists()) {
        tell(QStringLiteral("ไม่มีข้อมูลในปีใช้บริการที่เลือก"), kError);
        return;
    }
    // A copy carries every user and patient of the year: only who may restore
    // the year may take one.
    if (!CheckYearFilePrivilege(groupDataFile(), kDeleteGroupKey, LevelAddDelete)) return;
    QString error;
    if (BackupGroup(&error))
        tell(QStringLiteral("สำรองข้อมูลเรียบร้อยแล้ว"), kInfo);
    else
        tell(QStringLiteral("ไม่สามารถสำรองข้อมูลได้\n") + error, kError);
}

bool FrmBackup::BackupGroup(QString* error) {
    // What a killed backup of this workstation left here holds the year's
    // data under no name a clerk knows.
    RemoveAbandonedBackups(chosenFolder());
    const BackupFolder backup = NewBackupFolder(chosenFolder(), chosenDbName());
    if (!backup.isValid()) {
        *error =
            ThaiThenEnglish(QStringLiteral("ไม่สามารถสร้างโฟลเดอร์สำรองข้อมูลใน ") + chosenFolder(),
                            QStringLiteral("No backup folder could be made in ") + chosenFolder());
        return false;
    }
    // The compression choice comes from the radio button, and the folder is finished only after
    // the copy succeeds.
    if (BackupYearFile(groupDataFile(), backup, optCompress_->isChecked(), error)) {
        FinishBackupFolder(backup);
        return true;
    }
    // Nothing of a failed backup stays behind: its numbered folder goes too.
    RemoveBackupFolder(backup);
    return false;
}

int FrmBackup::MyZipFile(const QString& command, const QString& option, const QString& zipFile,
                         const QString& file) {
    // Only "-overwrite", in any letter case, overwrites; the int is 0 on success and 1 on failure.
    const bool overwrite = option.compare(QLatin1String("-overwrite"), Qt::CaseInsensitive) == 0;
    return RunZipTool(command, overwrite, zipFile, file) ? 0 : 1;
}

void FrmBackup::restoreChosenYear() {
    // The agency's years live on the database server: a data file put into the
    // year folder would never be read, and calling that a restore would mislead.
    if (state().isAgency()) {
        tell(QStringLiteral("ฐานข้อมูลของปีที่ให้บริการอยู่บนเครื่องแม่ข่าย\n"
                            "โปรแกรมจึงไม่มีการนำข้อมูลสำรองมาใช้ในรุ่นนี้"),
             kInfo);
        return;
    }
    // The in-use check comes before any folder or file is made for the restore; an undecidable
    // check shows its own reason instead.
    if (QString cannotTell; GroupInUse(&cannotTell)) {
        tell(!cannotTell.isEmpty()
                 ? cannotTell
                 : QStringLiteral("ข้อมูลกลุ่มปีการใช้บริการที่จะนำข้อมูลสำรองมาแทนที่ถูกใช้งานอยู่\n"
                                  "                   กรุณาให้ทุกคนออกจากโปรแกรมก่อน"),
             kInfo);
        return;
    }
    const QString from = withSlash(chosenFolder());
    // A restore source is either the plain data file or its zip in the chosen folder.
    if (!QFileInfo(from + kYearDataFile).isFile() && !QFileInfo(from + kYearZipFile).isFile()) {
        tell(QStringLiteral("ไม่มีไฟล์ ") + kYearDataFile + QStringLiteral(" หรือ ") + kYearZipFile +
                 QStringLiteral("อยู่ในไดร์ฟที่เลือก"),
             kError);
        return;
    }
    const auto fail = [](const QString& text) { tell(text, kError, QStringLiteral("Error")); };
    QString problem;
    // The year folder is opened for the whole restore, and its descriptor later leads the swap; a
    // failure with no reason falls back to the "cannot create" text.
    const FolderHandle yearFolder = OpenSharedFolder(groupFolder(), true, &problem);
    if (!yearFolder.isValid()) {
        fail(problem.isEmpty()
                 ? ThaiThenEnglish(QStringLiteral("ไม่สามารถสร้างโฟลเดอร์ ") + groupFolder(),
                                   QStringLiteral("Cannot create the folder ") + groupFolder())
                 : problem);
        return;
    }
    // Told before anything is made in the folder.
    if (const QString unwritable = UnwritableYearPath(groupDataFile()); !unwritable.isEmpty()) {
        const BilingualText text = RestoreNotWritableText(unwritable);
        ShowMessage(BoxOk, text.english, text.thai);
        return;
    }
    // Named for this process while it lives, so a later start removes it
    // after a crash; no other clerk may enter it.
    const HeldWorkFolder staging = HeldWorkFolder::makeIn(yearFolder.fd(), groupFolder().chopped(1),
                                                          QStringLiteral(".restore"), &problem);
    if (!staging.isValid()) {
        fail(WorkFolderUnwritableText(groupFolder()));
        return;
    }
    // The file is checked before anyone is asked to replace a year with it.
    QString error;
    // An empty staged path means staging failed, with error set.
    const QString staged = StageRestoreFile(chosenFolder(), staging, &error);
    if (staged.isEmpty()) {
        fail(error);
        return;
    }
    if (const QString unfit = RestoreFileProblem(staged, chosenFolder(), chosenDbName());
        !unfit.isEmpty()) {
        fail(shownFor(unfit, staging));
        return;
    }
    // hadData decides whose privilege counts: the existing year's file here, or the staged file in
    // RestoreGroup when the year is still empty.
    const bool hadData = GroupDataExists();
    if (hadData) {
        if (!CheckYearFilePrivilege(groupDataFile(), kDeleteGroupKey, LevelAddDelete)) return;
        // Any answer but "Ok", closing the box included, leaves the year file as it is.
        if (PlatformMessageBox(QStringLiteral("มีข้อมูลกลุ่มปีการใช้บริการอยู่แล้ว\n"
                                              "ต้องการแทนที่ข้อมูลนั้นหรือไม่?"),
                               appTitle(), kInfo,
                               {QStringLiteral("Ok"), QStringLiteral("Cancel")}) !=
            QLatin1String("Ok"))
            return;
    }
    RestoreGroup(staging, yearFolder.fd(), hadData);
}

void FrmBackup::RestoreGroup(const HeldWorkFolder& staging, int yearFolderFd, bool yearHadData) {
    const auto fail = [&staging](const QString& text) {
        tell(shownFor(text, staging), kError, QStringLiteral("Error"));
    };
    // Every step below works on the staged copy; the year file changes only at the swap.
    const QString staged = staging.filePath(kYearDataFile);
    QString error;
    if (YearMayBeUpgraded(chosenDbName())) {
        tell(QStringLiteral("ข้อมูลชุดนี้ เป็นข้อมูลก่อน ปี 2548\n"
                            "ระบบจะทำการเปลี่ยนแปลงโครงสร้างบางส่วน"),
             kInfo, QStringLiteral("ZRN"));
        const bool older = !CheckYearFile(staged).current();
        // The staged file is upgraded when it is not current or lacks the v_Inpatient query; a
        // failed upgrade stops the restore before the swap.
        if ((older ||
             !ObjectExists(staged, QStringLiteral("Queries"), QStringLiteral("v_Inpatient"))) &&
            !UpgradeYearDatabase(staged, &error)) {
            fail(error);
            return;
        }
    }
    // A year without data has no users of its own yet: whoever restores must
    // hold the privilege in the data brought in.
    if (!yearHadData && !CheckYearFilePrivilege(staged, kDeleteGroupKey, LevelAddDelete)) return;
    // The swap goes through the held year folder's descriptor, not by looking up the folder's name
    // again.
    if (!SwapInRestoredFile(staging, yearFolderFd, groupDataFile(), &error)) {
        fail(error);
        return;
    }
    tell(QStringLiteral("นำข้อมูลที่สำรองไว้ขึ้นมาใช้เรียบร้อยแล้ว"), kInfo);
}

namespace {

// As the year chooser does, the dialog is never shown with a list it could not
// read: the clerk was told why, or would not wait for another workstation.
void openDialog(const QString& mode, const QString& folder) {
    // The slots are set right before construction, because the constructor reads them and then
    // clears them.
    ExchangeSlot(1) = mode;
    ExchangeSlot(2) = folder;
    FrmBackup dialog;
    // A dialog whose list could not be read is destroyed without being shown.
    if (dialog.yearListRead()) Prompt::execDialog(&dialog);
}

}  // namespace

void OpenBackupDialog(const QString& folder) {
    openDialog(kBackupMode, folder);
}

void OpenRestoreDialog(const QString& folder) {
    openDialog(kRestoreMode, folder);
}

}  // namespace vx
