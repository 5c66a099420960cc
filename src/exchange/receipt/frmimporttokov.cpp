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

constexpr int kMonthId = 0;
constexpr int kFileId = 1;
constexpr int kCodeId = 2;
constexpr int kReceiveDateId = 3;
constexpr int kLabelLeft = 240;
constexpr int kLabelWidth = 1900;
constexpr int kInputLeft = 2200;
constexpr int kInputWidth = 2900;
constexpr int kRowHeight = 315;
const QColor kLightYellow(255, 255, 224);
const QColor kBlue(0, 0, 255);
const QString kReadConnection = QStringLiteral("ReceivedFileDescription");

void setColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
    QPalette p = widget->palette();
    p.setColor(role, colour);
    widget->setPalette(p);
}

QString pick(const QString& english, const QString& thai) {
    return state().LanguageFlag == 1 ? thai : english;
}

QLabel* displayField(QWidget* parent, const QString& name) {
    QLabel* label = MakeValuePanel(parent, name);
    label->setAutoFillBackground(true);
    setColour(label, QPalette::Window, kLightYellow);
    return label;
}

void placeRow(QLabel* label, QWidget* input, int top) {
    label->setGeometry(TwipsRect(kLabelLeft, top, kLabelWidth, kRowHeight));
    input->setGeometry(TwipsRect(kInputLeft, top, kInputWidth, kRowHeight));
}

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
    EnterOpensFile(QLineEdit* box, std::function<void()> open)
        : QObject(box), box_(box), open_(std::move(open)) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != box_ || event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        open_();
        return true;
    }

private:
    QLineEdit* box_;
    std::function<void()> open_;
};

}  // namespace

FrmImportToKov::FrmImportToKov(QWidget* parent) : RecordWindow(parent) {
    setObjectName(QStringLiteral("frmImportToKOV"));
    setWindowTitle(QStringLiteral("Import from Main Hospital"));
    buildControls();
    loadWindow();
    // A window of its own buttons: the record toolbar has nothing to do here.
    toolbarMenu()->setVisible(false);
    newButton()->setGeometry(0, 0, 0, 0);
    new EnterOpensFile(editFile_, [this] {
        editFile_->setText(editFile_->text().trimmed());
        if (QFileInfo(editFile_->text()).isFile()) OpenReceivedFile();
    });
    placeCentred(6360, 4710);
}

FrmImportToKov::~FrmImportToKov() {
    removeWorkFiles();
}

void FrmImportToKov::buildControls() {
    labelFile_ = MakeLabel(this, QStringLiteral("LabelFile"));
    editFile_ = MakeTextBox(this, QStringLiteral("editFile"));
    btnFileList_ = new QPushButton(QStringLiteral("..."), this);
    btnFileList_->setObjectName(QStringLiteral("btnFileList"));
    placeRow(labelFile_, editFile_, 300);
    btnFileList_->setGeometry(TwipsRect(kInputLeft + kInputWidth + 60, 300, 400, kRowHeight));

    labelMonth_ = MakeLabel(this, QStringLiteral("LabelMonth"));
    editMonth_ = MakeTextBox(this, QStringLiteral("editMonth"), 7);
    editMonth_->setEnabled(false);
    editMonth_->setReadOnly(true);
    editMonth_->setAutoFillBackground(true);
    setColour(editMonth_, QPalette::Base, kLightYellow);
    btnMonthList_ = new QToolButton(this);
    btnMonthList_->setObjectName(QStringLiteral("btnMonthList"));
    btnMonthList_->setVisible(false);
    placeRow(labelMonth_, editMonth_, 675);

    frameScope_ = new QGroupBox(this);
    frameScope_->setObjectName(QStringLiteral("FrameSelectHospital"));
    frameScope_->setGeometry(TwipsRect(kLabelLeft, 1050, 5800, 495));
    frameScope_->setEnabled(false);
    optAll_ = MakeOption(frameScope_, QStringLiteral("optAll"), QStringLiteral("All"),
                         TwipsRect(120, 150, 900, 255));
    optSupra_ = MakeOption(frameScope_, QStringLiteral("optSupra"), QStringLiteral("Supra"),
                           TwipsRect(1200, 150, 1100, 255));
    optSelect_ = MakeOption(frameScope_, QStringLiteral("optSelect"),
                            QStringLiteral("Select Hospital :"), TwipsRect(2500, 150, 2400, 255));
    auto* scopes = new QButtonGroup(this);
    for (QRadioButton* option : {optAll_, optSupra_, optSelect_}) {
        scopes->addButton(option);
        connect(option, &QRadioButton::toggled, this, [this](bool on) {
            if (on) scopeChosen();
        });
    }

    labelCode_ = MakeLabel(this, QStringLiteral("LabelHospitalCode"));
    editCode_ = MakeTextBox(this, QStringLiteral("editHospitalCode"), 10);
    editCode_->setReadOnly(true);
    btnCodeList_ = MakePickButton(this, QStringLiteral("btnMainHospitalList"), QRect());
    btnCodeList_->setVisible(false);
    placeRow(labelCode_, editCode_, 1605);
    labelName_ = MakeLabel(this, QStringLiteral("LabelHospitalName"));
    editName_ = displayField(this, QStringLiteral("editHospitalName"));
    placeRow(labelName_, editName_, 1980);
    labelType_ = MakeLabel(this, QStringLiteral("LabelHospitalType"));
    editType_ = displayField(this, QStringLiteral("editHospitalType"));
    placeRow(labelType_, editType_, 2355);

    labelReceiveDate_ = MakeLabel(this, QStringLiteral("LabelReceiveDate"));
    editReceiveDate_ = MakeTextBox(this, QStringLiteral("editReceiveDate"), 10);
    btnDateList_ = MakePickButton(this, QStringLiteral("btnDateList"), QRect());
    placeRow(labelReceiveDate_, editReceiveDate_, 2730);
    btnDateList_->setGeometry(TwipsRect(kInputLeft + kInputWidth + 60, 2730, 400, kRowHeight));

    auto* timing = new QButtonGroup(this);
    optLate_ = MakeOption(this, QStringLiteral("optLate"), QStringLiteral("Late"),
                          TwipsRect(kInputLeft, 3105, 2400, 255));
    optOnTime_ = MakeOption(this, QStringLiteral("optOnTime"), QStringLiteral("On Time"),
                            TwipsRect(kInputLeft, 3405, 2400, 255));
    timing->addButton(optLate_);
    timing->addButton(optOnTime_);

    btnOk_ = new QPushButton(QStringLiteral("Ok"), this);
    btnOk_->setObjectName(QStringLiteral("btnOk"));
    btnOk_->setGeometry(TwipsRect(4860, 3900, 1200, 375));
    btnCancel_ = new QPushButton(QStringLiteral("Close"), this);
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    btnCancel_->setGeometry(TwipsRect(3540, 3900, 1200, 375));
    btnReport_ = new QPushButton(QStringLiteral("View Report"), this);
    btnReport_->setObjectName(QStringLiteral("btnReport"));
    btnReport_->setGeometry(TwipsRect(2220, 3900, 1200, 375));
    for (QLabel* label : {labelFile_, labelReceiveDate_})
        setColour(label, QPalette::WindowText, kBlue);

    connect(btnFileList_, &QPushButton::clicked, this, &FrmImportToKov::chooseFile);
    connect(btnDateList_, &QToolButton::clicked, this, &FrmImportToKov::pickReceiveDate);
    connect(btnOk_, &QPushButton::clicked, this, &FrmImportToKov::pressOk);
    connect(btnCancel_, &QPushButton::clicked, this, &FrmImportToKov::closeFrame);
    connect(btnReport_, &QPushButton::clicked, this, &FrmImportToKov::viewReport);
}

void FrmImportToKov::InitFieldIds() {
    bindField(editMonth_, kMonthId, QStringLiteral("MONTH"));
    bindField(editFile_, kFileId, QStringLiteral("TRIM"));
    bindField(editCode_, kCodeId, QStringLiteral("TRIMCAPS"));
    bindField(editReceiveDate_, kReceiveDateId, QStringLiteral("DATE"));
}

void FrmImportToKov::SetCaptions() {
    setWindowTitle(
        pick(QStringLiteral("Import from Main Hospital"), QStringLiteral("รับข้อมูลจากโรงพยาบาลหลัก")));
    labelFile_->setText(pick(QStringLiteral("File Name :"), QStringLiteral("ชื่อไฟล์ :")));
    labelMonth_->setText(pick(QStringLiteral("Month :"), QStringLiteral("เดือน :")));
    labelCode_->setText(pick(QStringLiteral("Hospital Code :"), QStringLiteral("รหัสโรงพยาบาล :")));
    labelName_->setText(pick(QStringLiteral("Hospital Name :"), QStringLiteral("ชื่อโรงพยาบาล :")));
    labelType_->setText(
        pick(QStringLiteral("Hospital Type :"), QStringLiteral("ประเภทโรงพยาบาล :")));
    labelReceiveDate_->setText(
        pick(QStringLiteral("Receive Date :"), QStringLiteral("วันที่รับข้อมูล :")));
    optLate_->setText(pick(QStringLiteral("Late"), QStringLiteral("ส่งสาย")));
    optOnTime_->setText(pick(QStringLiteral("On Time"), QStringLiteral("ส่งตรงเวลา")));
}

void FrmImportToKov::ResetForm() {
    optAll_->setChecked(true);
    optOnTime_->setChecked(true);
    editCode_->setEnabled(false);
    btnCodeList_->setEnabled(false);
    editCode_->clear();
    editName_->clear();
    editType_->clear();
    editReceiveDate_->clear();
    setDirty(false);
}

bool FrmImportToKov::StartNew(int& fieldId) {
    ResetForm();
    fieldId = kFileId;
    return true;
}

bool FrmImportToKov::SaveRecord(int& fieldId) {
    Q_UNUSED(fieldId);
    return false;
}

void FrmImportToKov::FocusField(int fieldId) {
    QWidget* target = fieldId == kFileId          ? editFile_
                      : fieldId == kCodeId        ? editCode_
                      : fieldId == kReceiveDateId ? editReceiveDate_
                                                  : editMonth_;
    if (target->isVisible() && target->isEnabled()) target->setFocus(Qt::OtherFocusReason);
}

void FrmImportToKov::FieldLeft(int fieldId) {
    if (fieldId == kCodeId) lookUpHospital();
}

void FrmImportToKov::chooseFile() {
    const QString chosen = ChooseOpenFile(QStringLiteral("Select Source File"), state().AppFolder,
                                          QStringLiteral("Zip File (*.zip)"));
    if (chosen.isEmpty()) return;
    editFile_->setText(chosen);
    QApplication::processEvents();
    if (QFileInfo(chosen).isFile()) OpenReceivedFile();
}

void FrmImportToKov::OpenReceivedFile() {
    std::optional<ExtractedTransfer> extracted =
        ExtractTransferFile(editFile_->text(), ExchangeWorkFolder());
    if (!extracted) return fileError();
    TransferDescription description;
    QDate month;
    try {
        description = readDescription(extracted->databasePath);
        month = MonthOfDescription(description.month);
        if (!month.isValid()) RaiseDataError(DataErrorNumber::Damaged, QStringLiteral("no month"));
        // The window holds the report file from before its copy, so that a
        // failed summary leaves nothing behind once the window closes.
        BuildImportSummary(extracted->databasePath, month,
                           [this](const QString& path) { reportData_ = path; });
    } catch (const DataError&) {
        RemoveTransferFiles(extracted->databasePath);
        return fileError();
    }
    // The last file opened replaces the one before; its extraction goes with it.
    RemoveTransferFiles(receivedDatabase_);
    receivedDatabase_ = extracted->databasePath;
    month_ = month;
    editMonth_->setText(ShownMonthText(month));
    const QString scope = description.description;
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
}

void FrmImportToKov::clearFileFields() {
    for (QLineEdit* box : {editFile_, editMonth_, editCode_}) box->clear();
    editName_->clear();
    editType_->clear();
    month_ = QDate();
}

void FrmImportToKov::scopeChosen() {
    const bool select = optSelect_->isChecked();
    editCode_->setEnabled(select);
    btnCodeList_->setEnabled(select);
    if (select) return;
    editCode_->clear();
    editName_->clear();
    editType_->clear();
}

void FrmImportToKov::lookUpHospital() {
    LookUpHospital(editCode_, editName_, editType_);
}

void FrmImportToKov::pickReceiveDate() {
    const QPoint below = btnDateList_->geometry().bottomLeft();
    const QString chosen =
        PickDate(editReceiveDate_->text(), PopupTop(this, below.y()), PopupLeft(this, below.x()));
    editReceiveDate_->setFocus(Qt::OtherFocusReason);
    enterField(editReceiveDate_);
    editReceiveDate_->setText(chosen);
}

bool FrmImportToKov::CheckRequiredFields(int& fieldId) {
    fieldId = -1;
    if (editMonth_->text().isEmpty())
        fieldId = kMonthId;
    else if (editFile_->text().isEmpty())
        fieldId = kFileId;
    else if (optSelect_->isChecked() && editCode_->text().isEmpty())
        fieldId = kCodeId;
    else if (editReceiveDate_->text().isEmpty())
        fieldId = kReceiveDateId;
    if (fieldId < 0) return true;
    ShowMessage(BoxOk, state().MsgIncompleteField.english, state().MsgIncompleteField.thai);
    return false;
}

void FrmImportToKov::pressOk() {
    commitPendingField();
    int fieldId = kFileId;
    if (!CheckRequiredFields(fieldId)) return FocusField(fieldId);
    if (month_.year() != state().ServiceYearNumber) {
        PlatformMessageBox(pick(QStringLiteral("Must be import data as a same year."),
                                QStringLiteral("ข้อมูลที่นำเข้าต้องเป็นข้อมูลปีเดียวกับฐานข้อมูลปีที่เปิดอยู่")),
                           QString(), QStringLiteral("information"));
        return;
    }
    if (ImportReceivedData(receivedDatabase_, editReceiveDate_->text(), optLate_->isChecked()))
        btnOk_->setEnabled(false);
}

void FrmImportToKov::viewReport() {
    if (reportData_.isEmpty()) return;
    ShowExchangeReport(reportData_);
}

void FrmImportToKov::removeWorkFiles() {
    if (!reportData_.isEmpty() && QFile::exists(reportData_)) QFile::remove(reportData_);
    RemoveTransferFiles(receivedDatabase_);
    reportData_.clear();
    receivedDatabase_.clear();
}

void FrmImportToKov::closeEvent(QCloseEvent* event) {
    setDirty(false);
    removeWorkFiles();
    event->accept();
}

}  // namespace vx
