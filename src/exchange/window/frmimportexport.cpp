/*
 * Runs the single exchange window: builds its controls, arranges them for the mode its form key
 * selects, and hands OK to that mode's run once the inputs pass their checks. SetFormKey looks
 * mode_ up with FindExchangeMode, ArrangeForMode hides every optional row and then places those of
 * the mode's layout, and SetCaptions picks the title; each treats a missing mode as a plain
 * import. The mode's run and fileChosen hooks read the inputs through the getters and leave
 * results through setOpenedFile, setTransferDatabasePath, setReportDataPath, setOkEnabled and
 * enableReportButton, and ResetForm restores inputs and OK for the next piece of work.
 */
#include "exchange/window/frmimportexport.h"

#include "core/data/sqlexec.h"
#include "core/dispatch/privileges.h"
#include "core/forms/codepicklists.h"
#include "core/forms/controls.h"
#include "core/pickers/folderpickerdialog.h"
#include "core/pickers/monthpickerdialog.h"
#include "core/pickers/popupplacement.h"
#include "core/picklist/picklist.h"
#include "core/ui/msgbox.h"
#include "core/ui/prompt.h"
#include "core/ui/statusbar.h"
#include "exchange/summary/exchangesummary.h"
#include "exchange/transfer/exchangemonth.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace vx {

namespace {

// The toolbar index of Print, offered and handled only outside the imports.
constexpr int kPrintButton = 6;
// Twips; the top of the first row in every layout.
constexpr int kFirstRowTop = 990;
constexpr int kGap = 30;
constexpr int kLabelLeft = 300;
constexpr int kWindowWidth = 6300;
// The three import layouts share the file row and get no Print.
bool isImport(ExchangeLayout layout) {
    return layout == ExchangeLayout::Import || layout == ExchangeLayout::ImportWithLog ||
           layout == ExchangeLayout::OldImport;
}

}  // namespace

FrmImportExport::FrmImportExport(QWidget* parent)
    : ExchangeWindow(QStringLiteral("frmImportExport"), kMonthId,
                     {kLabelLeft, 1800, 2200, 2600, kGap}, parent) {
    setWindowTitle(QStringLiteral("Import / Export"));
    // The controls come before loadWindow: the overrides below dereference these widgets without
    // null checks.
    buildControls();
    loadWindow();
}

void FrmImportExport::buildControls() {
    buildMonthRow();
    buildFileRow();
    buildScopeRows({TwipsRect(120, 120, 700, 255), TwipsRect(840, 120, 900, 255),
                    TwipsRect(1760, 120, 1800, 255)});
    frameLastExport_ = new QGroupBox(this);
    frameLastExport_->setObjectName(QStringLiteral("FrameLastExport"));
    // Disabled at build and never enabled in this file; only ResetForm unchecks it.
    chkLastExport_ =
        new QCheckBox(QStringLiteral("ส่งออกเฉพาะรายการที่แก้ไขหลังการส่งออกล่าสุด"), frameLastExport_);
    chkLastExport_->setObjectName(QStringLiteral("chkLastExportDate"));
    chkLastExport_->setGeometry(TwipsRect(120, 200, 5400, 255));
    chkLastExport_->setEnabled(false);
    chkRepeatLog_ = new QCheckBox(QStringLiteral("แสดงข้อมูลซ้ำใน Transfer Log"), this);
    chkRepeatLog_->setObjectName(QStringLiteral("ChkShowRepeatLog"));
    buildButtons(QStringLiteral("OK"));
    // The View Report button stays hidden; the report is reached through the toolbar's Print,
    // which calls viewReport.
    btnReport_->setVisible(false);
    btnReport_->setEnabled(false);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("ProgressBar1"));
    // Holds the central export's progress text; ArrangeForMode only positions it, and it stays
    // hidden until that export shows it.
    label1_ = MakeLabel(this, QStringLiteral("Label1"));
    label1_->setVisible(false);
    // Name and type are not marked, as a lookup fills them.
    markRequired({labelMonth_, labelFile_, labelCode_});

    connect(btnMonthList_, &QToolButton::clicked, this, [this] {
        int month = 0;
        int year = 0;
        const QPoint below = btnMonthList_->geometry().bottomLeft();
        // The month popup opens just below the month button; afterwards enterField is given the
        // box as if the user had entered it.
        editMonth_->setText(PickMonth(PopupTop(this, below.y()), PopupLeft(this, below.x()),
                                      editMonth_->text(), month, year));
        editMonth_->setFocus(Qt::OtherFocusReason);
        enterField(editMonth_);
    });
    connect(btnFileList_, &QPushButton::clicked, this, &FrmImportExport::chooseFile);
    connect(btnCodeList_, &QToolButton::clicked, this, &FrmImportExport::pickHospital);
    connect(btnOk_, &QPushButton::clicked, this, &FrmImportExport::pressOk);
    connect(btnCancel_, &QPushButton::clicked, this, [this] {
        // A running import's open transaction is abandoned before the window goes.
        if (InWriteTransaction(DataConnection())) RollbackWriteTransaction(DataConnection());
        closeFrame();
    });
}

void FrmImportExport::InitFieldIds() {
    // Only month and code are bound to field ids, so FieldLeft sees only those; the file box is
    // filled by chooseFile.
    bindField(editMonth_, kMonthId, QStringLiteral("MONTH"));
    bindField(editCode_, kCodeId, QStringLiteral("TRIMCAPS"));
}

void FrmImportExport::SetFormKey() {
    RecordWindow::SetFormKey();
    // nullptr for an unregistered key; every user of mode_ checks for that.
    mode_ = FindExchangeMode(formKey());
}

void FrmImportExport::ArrangeForMode() {
    // Every optional widget is hidden first so a mode shows only its own rows; OK, View Report and
    // Label1 are not in this list.
    for (QWidget* w : std::initializer_list<QWidget*>{
             labelMonth_, editMonth_, btnMonthList_, labelFile_, editFile_, btnFileList_,
             frameScope_, labelCode_, editCode_, btnCodeList_, labelName_, editName_, labelType_,
             editType_, frameLastExport_, chkRepeatLog_, btnCancel_, progress_})
        w->setVisible(false);
    // A missing mode arranges as a plain import.
    const ExchangeLayout layout = mode_ ? mode_->layout : ExchangeLayout::Import;
    int top = kFirstRowTop;
    int okTop = 0;
    switch (layout) {
        case ExchangeLayout::NetworkExport:
            top = placeRow(labelMonth_, editMonth_, btnMonthList_, top);
            top = placeRow(labelFile_, editFile_, btnFileList_, top);
            // Trace: month row at 990, file row at 1335, next top 1680, OK at 1980; height
            // 1980+375+720 = 3075, with the progress bar at 2775.
            okTop = top + 300;
            break;
        case ExchangeLayout::CentralExport:
            top = placeRow(labelMonth_, editMonth_, btnMonthList_, top);
            top = placeRow(labelFile_, editFile_, btnFileList_, top);
            // The frame spans 1680 to 2175; the code box stands to its right at x 4000, on the
            // options' line, with its picker at 5330.
            frameScope_->setGeometry(TwipsRect(kLabelLeft, top, 3700, 495));
            frameScope_->setVisible(true);
            editCode_->setGeometry(TwipsRect(kLabelLeft + 3700, top + 120, 1300, kRowHeight));
            btnCodeList_->setGeometry(
                TwipsRect(kLabelLeft + 5000 + kGap, top + 120, 400, kRowHeight));
            editCode_->setVisible(true);
            btnCodeList_->setVisible(true);
            // Next top 1680+495+30 = 2205: name at 2205, type at 2550, last-export frame at 2895,
            // OK at 2895+615+30 = 3540.
            top += 495 + kGap;
            top = placeRow(labelName_, editName_, nullptr, top);
            top = placeRow(labelType_, editType_, nullptr, top);
            frameLastExport_->setGeometry(TwipsRect(kLabelLeft, top, 5700, 615));
            frameLastExport_->setVisible(true);
            okTop = top + 615 + kGap;
            break;
        case ExchangeLayout::NetworkMerge:
            top = placeRow(labelFile_, editFile_, btnFileList_, top);
            top = placeRow(labelMonth_, editMonth_, nullptr, top);
            // The scope frame's band stays empty between the month and the code.
            top += 495 + kGap;
            top = placeRow(labelCode_, editCode_, nullptr, top);
            top = placeRow(labelName_, editName_, nullptr, top);
            top = placeRow(labelType_, editType_, nullptr, top);
            // Month and code come from the opened file, so they are shown as values and their
            // labels drop the blue of a required row.
            showAsValue(editMonth_);
            showAsValue(editCode_);
            for (QLabel* label : {labelMonth_, labelCode_})
                setColour(label, QPalette::WindowText, palette().color(QPalette::WindowText));
            editName_->setEnabled(false);
            okTop = top + 300;
            break;
        case ExchangeLayout::Import:
        case ExchangeLayout::ImportWithLog:
        case ExchangeLayout::OldImport:
            top = placeRow(labelFile_, editFile_, btnFileList_, top);
            if (layout == ExchangeLayout::ImportWithLog) {
                // The check box keeps a fixed top of 1400, just under the file row, which ends at
                // 1305; OK moves down 600 instead of 300 to clear it: 1335+600 = 1935.
                chkRepeatLog_->setGeometry(TwipsRect(kLabelLeft, 1400, 4000, 255));
                chkRepeatLog_->setVisible(true);
            }
            okTop = top + (layout == ExchangeLayout::ImportWithLog ? 600 : 300);
            // Cancel appears only here; the exports and the merge show neither Cancel nor Close.
            btnCancel_->setVisible(layout != ExchangeLayout::OldImport);
            btnCancel_->setText(QStringLiteral("Cancel"));
            break;
    }
    btnOk_->setGeometry(TwipsRect(4500, okTop, 1200, 375));
    btnCancel_->setGeometry(TwipsRect(3200, okTop, 1200, 375));
    btnReport_->setGeometry(TwipsRect(1900, okTop, 1200, 375));
    // Leaves 720 twips below OK, of which the progress bar fills the last 300.
    const int height = okTop + 375 + 720;
    progress_->setGeometry(TwipsRect(0, height - 300, kWindowWidth, 300));
    label1_->setGeometry(TwipsRect(kLabelLeft, okTop, 3000, 255));
    placeCentred(kWindowWidth, height);
}

QSet<int> FrmImportExport::extraToolbarIndexes() const {
    // A null mode gets Print.
    if (mode_ && isImport(mode_->layout)) return {};
    return {kPrintButton};
}

void FrmImportExport::SetCaptions() {
    RecordWindow::SetCaptions();
    // Otherwise the "Import / Export" title set in the constructor stays.
    if (mode_ && (state().LanguageFlag == 1 || !mode_->caption.english.isEmpty()))
        setWindowTitle(mode_->caption.pick());
    showRowCaptions();
}

void FrmImportExport::ResetForm() {
    resetScope();
    editMonth_->clear();
    editFile_->clear();
    // The file box is never typed in; chooseFile fills it.
    editFile_->setEnabled(false);
    // Enables OK again after a run that turned it off.
    btnOk_->setEnabled(true);
    progress_->setVisible(false);
    chkRepeatLog_->setChecked(true);
    chkLastExport_->setChecked(false);
    // workDatabase_ and reportData_ are left as they are; removeWorkFiles takes them when the
    // window closes.
    opened_.reset();
    setDirty(false);
}

// The toolbar's Print: the summary of the last file sent or opened.
void FrmImportExport::ExtraCommand(int index) {
    if (index == kPrintButton) viewReport();
}

void FrmImportExport::FieldLeft(int fieldId) {
    // checkMonthYear may clear the month.
    if (fieldId == kMonthId) checkMonthYear();
    if (fieldId == kCodeId) lookUpHospital();
}

QString FrmImportExport::monthText() const {
    return editMonth_->text();
}
QDate FrmImportExport::month() const {
    // ReadShownMonthText gives an invalid date for text that names no month.
    return ReadShownMonthText(editMonth_->text());
}
QString FrmImportExport::fileText() const {
    return editFile_->text();
}
TransferScope FrmImportExport::scope() const {
    // Supra is tested before Select; with neither checked the scope is All.
    if (optSupra_->isChecked()) return TransferScope::Supra;
    if (optSelect_->isChecked()) return TransferScope::One;
    return TransferScope::All;
}
QString FrmImportExport::hospitalCode() const {
    return editCode_->text();
}
bool FrmImportExport::showRepeatLog() const {
    return chkRepeatLog_->isChecked();
}

void FrmImportExport::setOpenedFile(const std::optional<OpenedNetworkFile>& file) {
    opened_ = file;
    // A failed open empties every row, the chosen file included, so OK then stops at the empty
    // month.
    if (!file) return clearFileFields();
    editMonth_->setText(ShownMonthText(file->month));
    editCode_->setText(file->description.subHospitalCode);
    editName_->setText(file->description.subHospitalName);
    editType_->setText(file->description.hospitalType);
}

void FrmImportExport::setOkEnabled(bool enabled) {
    btnOk_->setEnabled(enabled);
}

void FrmImportExport::enableReportButton() {
    btnReport_->setEnabled(true);
}

void FrmImportExport::checkMonthYear() {
    const QString text = editMonth_->text();
    // An empty month passes here; OK's check catches it.
    if (text.isEmpty()) return;
    const QDate chosen = ReadShownMonthText(text);
    // Example: with ServiceYearNumber 2005, a month in 2004 is refused and cleared, as is text
    // that names no month.
    if (chosen.isValid() && chosen.year() == state().ServiceYearNumber) return;
    PlatformMessageBox(QStringLiteral("วันที่จะต้องอยู่ในปีการใช้บริการ"), QStringLiteral("ZRN"),
                       QStringLiteral("information"));
    editMonth_->clear();
}

void FrmImportExport::pickHospital() {
    // Set before the pick list opens.
    state().PopupContext = QStringLiteral("HospitalList");
    QVariantList row;
    QString result;
    const QPoint at = btnCodeList_->geometry().bottomLeft();
    try {
        // The list leaves out main hospitals; a row returns code, name, type and regiment in that
        // order, and only the first three are used. The popup's place is passed in twips.
        result = ShowPickList(
            false,
            QStringLiteral("SELECT SubHospital.SubHospitalCode, SubHospital.FullName, "
                           "SubHospital.HospitalType, Regiment.Description FROM SubHospital "
                           "LEFT JOIN Regiment ON SubHospital.RegimentCode = Regiment.RegimentCode "
                           "WHERE SubHospital.HospitalType <> 'MAIN'"),
            {QStringLiteral("SubHospitalCode"), QStringLiteral("FullName"),
             QStringLiteral("HospitalType"), QStringLiteral("Description")},
            row,
            {{QStringLiteral("Code"), QStringLiteral("รหัส")},
             {QStringLiteral("Hospital Name"), QStringLiteral("ชื่อโรงพยาบาล")},
             {QStringLiteral("Hospital Type"), QStringLiteral("ประเภท")},
             {QStringLiteral("Regiment"), QStringLiteral("สังกัด")}},
            true, 3, double(PopupLeft(this, at.x())) * kTwipsPerPixel,
            double(PopupTop(this, at.y())) * kTwipsPerPixel, QStringLiteral("FormTemp"),
            editCode_->text());
    } catch (const PrivilegeError& error) {
        // A privilege refusal shows its message and leaves the boxes as they were.
        ShowPrivilegeError(error, QStringLiteral("MESSAGE"));
        return;
    }
    // Only a confirmed pick changes the boxes.
    if (result != kPickOk) return;
    editCode_->setText(row.value(0).toString());
    editName_->setText(row.value(1).toString());
    editType_->setText(row.value(2).toString());
}

void FrmImportExport::chooseFile() {
    if (!mode_) return;
    // Without a filter the folder picker runs; its choice is read from ExchangeSlot(1), which is
    // then emptied.
    if (mode_->fileFilter.isEmpty()) {
        ShowFolderPicker(this, state().AppFolder);
        editFile_->setText(ExchangeSlot(1).toString());
        ExchangeSlot(1) = QVariant();
        return;
    }
    QString filter = mode_->fileFilter;
    const qsizetype bar = filter.indexOf(QLatin1Char('|'));
    // "Description|pattern" as the dialog reads it; a description that already
    // names the pattern is the pattern the dialog uses.
    if (bar >= 0) {
        const QString pattern = filter.mid(bar + 1);
        const QString description = filter.left(bar);
        // Example: "Zip File (*.zip)|*.zip" gives the description "Zip File (*.zip)", which
        // contains "*.zip" and is used as is; "Text|*.txt" would become "Text (*.txt)".
        filter = description.contains(pattern)
                     ? description
                     : description + QStringLiteral(" (") + pattern + QLatin1Char(')');
    }
    const QString chosen =
        ChooseOpenFile(QStringLiteral("Select Source File"), state().AppFolder, filter);
    // A cancelled dialog keeps the previous file.
    if (!chosen.isEmpty()) editFile_->setText(chosen);
    QApplication::processEvents();
    // fileChosen runs only for an existing regular file, which can be a file kept from an earlier
    // choice when the dialog was cancelled.
    if (!editFile_->text().isEmpty() && QFileInfo(editFile_->text()).isFile() && mode_->fileChosen)
        mode_->fileChosen(*this);
}

void FrmImportExport::pressOk() {
    // Commits an edit still in progress so that its value counts before the rows are tested.
    commitPendingField();
    const int missing = missingField();
    if (missing >= 0) {
        refuseIncomplete();
        // Moves the focus to the first empty row.
        return FocusField(missing);
    }
    if (!mode_ || !mode_->run) return;
    // The imports from other platforms run without the hourglass so that their
    // Cancel can be pressed; the old program's import keeps it.
    const bool cancellable =
        mode_->layout == ExchangeLayout::Import || mode_->layout == ExchangeLayout::ImportWithLog;
    // The cursor is set back to default after run returns, whatever the layout, since run does its
    // work before returning.
    if (!cancellable) SetBusyCursor(kPointerHourglass);
    ShowStatusMessage(
        byLanguage(QStringLiteral("Please wait ...."), QStringLiteral("กรุณารอสักครู่ ....")));
    mode_->run(*this);
    SetBusyCursor(kPointerDefault);
    ShowStatusMessage(QString());
    // FocusField skips a hidden or disabled month, so the import and merge layouts leave the focus
    // where it is.
    FocusField(kMonthId);
}

}  // namespace vx
