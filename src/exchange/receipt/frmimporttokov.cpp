/*
 * Lets the user pick a zipped central file, extracts it to the exchange work folder, reads its
 * description through a short-lived read-only connection, builds its import summary, and shows the
 * file's month, scope and hospital as values that cannot be typed. OpenReceivedFile sets
 * workDatabase_, reportData_ and month_, which pressOk reads later. pressOk checks the file and
 * receive date, refuses a month outside the open service year, and passes the extracted database,
 * the date text and the Late choice to ImportReceivedData. A file that opens replaces the previous
 * extraction and summary; a file that fails removes only its own.
 */
#include "exchange/receipt/frmimporttokov.h"

#include "core/data/connections.h"
#include "core/data/dataerror.h"
#include "core/forms/codepicklists.h"
#include "core/forms/controls.h"
#include "core/pickers/calendardialog.h"
#include "core/pickers/popupplacement.h"
#include "core/ui/msgbox.h"
#include "core/ui/prompt.h"
#include "exchange/receipt/centralreceipt.h"
#include "exchange/summary/exchangesummary.h"
#include "exchange/transfer/exchangemonth.h"
#include "exchange/transfer/transferfile.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QToolButton>

namespace vx {

namespace {

// Field id of the receive date box. It is handled here by FocusField, and pressOk substitutes it
// when the box is blank.
constexpr int kReceiveDateId = 3;
// Twips positions shared by the base window's row layout and this window's own placements.
constexpr int kLabelLeft = 240;
constexpr int kInputLeft = 2200;
constexpr int kGap = 60;
const QString kReadConnection = QStringLiteral("ReceivedFileDescription");

// The connection is closed on both paths, and any failure is rethrown unchanged, so a DataError
// still reaches OpenReceivedFile's handler.
TransferDescription readDescription(const QString& databasePath) {
    SqliteOpenOptions readOnly;
    readOnly.readOnly = true;
    TransferDescription row;
    try {
        row =
            ReadTransferDescription(OpenSqliteConnection(kReadConnection, databasePath, readOnly));
    } catch (...) {
        CloseConnection(kReadConnection);
        throw;
    }
    CloseConnection(kReadConnection);
    return row;
}

// Enter in the file box opens the file instead of moving on: watched before
// the window's Enter-as-Tab rule, which watches the whole application too.
class EnterOpensFile : public QObject {
public:
    // Parented to the box, so it goes when the box does. Being installed on qApp after loadWindow,
    // it is called before the earlier application-wide filter.
    EnterOpensFile(QLineEdit* box, std::function<void()> open)
        : QObject(box), box_(box), open_(std::move(open)) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Returning false passes every other event, and every other object's events, on untouched.
        if (watched != box_ || event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        open_();
        // Consuming the key keeps the Enter-as-Tab rule from also moving focus.
        return true;
    }

private:
    QLineEdit* box_;
    std::function<void()> open_;
};

}  // namespace

FrmImportToKov::FrmImportToKov(QWidget* parent)
    : ExchangeWindow(QStringLiteral("frmImportToKOV"), kFileId,
                     {kLabelLeft, 1900, kInputLeft, 2900, kGap}, parent) {
    setWindowTitle(QStringLiteral("Import from Main Hospital"));
    buildControls();
    loadWindow();
    // A window of its own buttons: the record toolbar has nothing to do here.
    toolbarMenu()->setVisible(false);
    newButton()->setGeometry(0, 0, 0, 0);
    // The text is trimmed before the check. Enter on a path that is not an existing file does
    // nothing, and it still does not move on.
    new EnterOpensFile(editFile_, [this] {
        editFile_->setText(editFile_->text().trimmed());
        if (QFileInfo(editFile_->text()).isFile()) OpenReceivedFile();
    });
    placeCentred(6360, 4710);
}

void FrmImportToKov::buildControls() {
    buildFileRow();
    // placeRow returns the top of the next row, so each row below is stacked from 300.
    int top = placeRow(labelFile_, editFile_, btnFileList_, 300);

    // The month, the scope and the hospital are the file's: shown, not typed.
    buildMonthRow();
    // These three rows show the opened file's values, so their pick buttons are hidden.
    showAsValue(editMonth_);
    editMonth_->setReadOnly(true);
    btnMonthList_->setVisible(false);
    top = placeRow(labelMonth_, editMonth_, nullptr, top);

    buildScopeRows({TwipsRect(120, 150, 900, 255), TwipsRect(1200, 150, 1100, 255),
                    TwipsRect(2500, 150, 2400, 255)});
    frameScope_->setGeometry(TwipsRect(kLabelLeft, top, 5800, 495));
    // The options are disabled, so they only show the scope read from the file.
    frameScope_->setEnabled(false);
    editCode_->setReadOnly(true);
    btnCodeList_->setVisible(false);
    // The scope frame is placed by hand, so the next row starts below its 495 height plus the gap.
    // For example, a frame at top T puts the code row at T + 555.
    top = placeRow(labelCode_, editCode_, nullptr, top + 495 + kGap);
    top = placeRow(labelName_, editName_, nullptr, top);
    top = placeRow(labelType_, editType_, nullptr, top);

    labelReceiveDate_ = MakeLabel(this, QStringLiteral("LabelReceiveDate"));
    editReceiveDate_ = MakeTextBox(this, QStringLiteral("editReceiveDate"), 10);
    btnDateList_ = MakePickButton(this, QStringLiteral("btnDateList"), QRect());
    top = placeRow(labelReceiveDate_, editReceiveDate_, btnDateList_, top);

    // The group makes Late and On Time exclusive; ResetForm selects On Time.
    auto* timing = new QButtonGroup(this);
    optLate_ = MakeOption(this, QStringLiteral("optLate"), QStringLiteral("Late"),
                          TwipsRect(kInputLeft, top, 2400, 255));
    optOnTime_ = MakeOption(this, QStringLiteral("optOnTime"), QStringLiteral("On Time"),
                            TwipsRect(kInputLeft, top + 300, 2400, 255));
    timing->addButton(optLate_);
    timing->addButton(optOnTime_);

    buildButtons(QStringLiteral("Ok"));
    // The buttons run right to left, 1320 apart, so each 1200-wide button leaves a 120 gap.
    btnOk_->setGeometry(TwipsRect(4860, 3900, 1200, 375));
    btnCancel_->setGeometry(TwipsRect(3540, 3900, 1200, 375));
    btnReport_->setGeometry(TwipsRect(2220, 3900, 1200, 375));
    markRequired({labelFile_, labelReceiveDate_});

    connect(btnFileList_, &QPushButton::clicked, this, &FrmImportToKov::chooseFile);
    connect(btnDateList_, &QToolButton::clicked, this, &FrmImportToKov::pickReceiveDate);
    connect(btnOk_, &QPushButton::clicked, this, &FrmImportToKov::pressOk);
    connect(btnCancel_, &QPushButton::clicked, this, &FrmImportToKov::closeFrame);
}

void FrmImportToKov::InitFieldIds() {
    bindField(editMonth_, kMonthId, QStringLiteral("MONTH"));
    bindField(editFile_, kFileId, QStringLiteral("TRIM"));
    bindField(editCode_, kCodeId, QStringLiteral("TRIMCAPS"));
    bindField(editReceiveDate_, kReceiveDateId, QStringLiteral("DATE"));
}

void FrmImportToKov::SetCaptions() {
    setWindowTitle(byLanguage(QStringLiteral("Import from Main Hospital"),
                              QStringLiteral("รับข้อมูลจากโรงพยาบาลหลัก")));
    showRowCaptions();
    labelReceiveDate_->setText(
        byLanguage(QStringLiteral("Receive Date :"), QStringLiteral("วันที่รับข้อมูล :")));
    optLate_->setText(byLanguage(QStringLiteral("Late"), QStringLiteral("ส่งสาย")));
    optOnTime_->setText(byLanguage(QStringLiteral("On Time"), QStringLiteral("ส่งตรงเวลา")));
}

void FrmImportToKov::ResetForm() {
    resetScope();
    optOnTime_->setChecked(true);
    editReceiveDate_->clear();
    setDirty(false);
}

void FrmImportToKov::FocusField(int fieldId) {
    // Other ids go to the base window. The date box takes focus only when it is visible and
    // enabled.
    if (fieldId != kReceiveDateId) return ExchangeWindow::FocusField(fieldId);
    if (editReceiveDate_->isVisible() && editReceiveDate_->isEnabled())
        editReceiveDate_->setFocus(Qt::OtherFocusReason);
}

void FrmImportToKov::FieldLeft(int fieldId) {
    if (fieldId == kCodeId) lookUpHospital();
}

void FrmImportToKov::chooseFile() {
    const QString chosen = ChooseOpenFile(QStringLiteral("Select Source File"), state().AppFolder,
                                          QStringLiteral("Zip File (*.zip)"));
    if (chosen.isEmpty()) return;
    editFile_->setText(chosen);
    // Lets the box show the chosen path before the extraction, which may take a while, runs.
    QApplication::processEvents();
    if (QFileInfo(chosen).isFile()) OpenReceivedFile();
}

void FrmImportToKov::OpenReceivedFile() {
    std::optional<ExtractedTransfer> extracted =
        ExtractTransferFile(editFile_->text(), ExchangeWorkFolder());
    // An archive that cannot be extracted shows the file error and leaves the current file's state
    // as it was.
    if (!extracted) return fileError();
    TransferDescription description;
    QDate month;
    // The new summary's file is known before its copy is made, so that a
    // failed build leaves nothing of it behind.
    QString summary;
    try {
        description = readDescription(extracted->databasePath);
        month = MonthOfDescription(description.month);
        // An unreadable month is raised as damage, so the same handler below cleans up this
        // extraction.
        if (!month.isValid()) RaiseDataError(DataErrorNumber::Damaged, QStringLiteral("no month"));
        BuildImportSummary(extracted->databasePath, month,
                           [&summary](const QString& path) { summary = path; });
    } catch (const DataError&) {
        // Both this file's partial summary and its extraction are removed; the previously opened
        // file is not touched.
        RemoveReportData(summary);
        RemoveTransferFiles(extracted->databasePath);
        return fileError();
    }
    // The last file opened replaces the one before; its extraction and its
    // summary go with it.
    RemoveTransferFiles(workDatabase_);
    RemoveReportData(reportData_);
    workDatabase_ = extracted->databasePath;
    reportData_ = summary;
    month_ = month;
    editMonth_->setText(ShownMonthText(month));
    const QString scope = description.description;
    // "ALL" and "SUPRA" select their options. Any other description selects the single-hospital
    // scope, the only one that fills the code, name and type.
    if (scope == QLatin1String("ALL"))
        optAll_->setChecked(true);
    else if (scope == QLatin1String("SUPRA"))
        optSupra_->setChecked(true);
    else
        optSelect_->setChecked(true);
    if (optSelect_->isChecked()) {
        editCode_->setText(description.subHospitalCode);
        editName_->setText(description.subHospitalName);
        editType_->setText(description.hospitalType);
    }
}

void FrmImportToKov::fileError() {
    PlatformMessageBox(QStringLiteral("File error ...."), QString(), QString());
    clearFileFields();
    // An invalid QDate's year is 0, so pressOk's year check refuses until another file opens.
    month_ = QDate();
}

void FrmImportToKov::pickReceiveDate() {
    // The calendar pops up just under the pick button's bottom-left corner, converted to window
    // coordinates.
    const QPoint below = btnDateList_->geometry().bottomLeft();
    const QString chosen =
        PickDate(editReceiveDate_->text(), PopupTop(this, below.y()), PopupLeft(this, below.x()));
    // The box is focused and entered before its text is set, so the picked date lands as an edit
    // of that field.
    editReceiveDate_->setFocus(Qt::OtherFocusReason);
    enterField(editReceiveDate_);
    editReceiveDate_->setText(chosen);
}

void FrmImportToKov::pressOk() {
    // The field being edited is committed first, so its value counts in the checks below.
    commitPendingField();
    int missing = missingField();
    // missingField gives a negative id when nothing required is missing. A blank receive date is
    // then caught here as well.
    if (missing < 0 && editReceiveDate_->text().isEmpty()) missing = kReceiveDateId;
    if (missing >= 0) {
        refuseIncomplete();
        return FocusField(missing);
    }
    // Only a file whose month falls in the open service year is received.
    if (month_.year() != state().ServiceYearNumber) {
        PlatformMessageBox(byLanguage(QStringLiteral("Must be import data as a same year."),
                                      QStringLiteral("ข้อมูลที่นำเข้าต้องเป็นข้อมูลปีเดียวกับฐานข้อมูลปีที่เปิดอยู่")),
                           QString(), QStringLiteral("information"));
        return;
    }
    // Ok is disabled only once the receipt has committed. A refused or rolled-back receipt leaves
    // it enabled for another try.
    if (ImportReceivedData(workDatabase_, editReceiveDate_->text(), optLate_->isChecked()))
        btnOk_->setEnabled(false);
}

}  // namespace vx
