/*
 * Builds, places and checks the rows shared by the exchange windows, and holds the paths of the
 * work files the last piece of work left. A subclass calls the build methods once, then lays the
 * rows out with placeRow, which shows each widget it places; missingField, FocusField and the
 * scope handlers act only on what that layout leaves shown. The report-data path changes through
 * setReportDataPath and the work-database path through the subclass. removeWorkFiles runs on close
 * and again in the destructor, clearing both paths each time.
 */
#include "exchange/window/exchangewindow.h"

#include "core/forms/codepicklists.h"
#include "core/forms/controls.h"
#include "core/ui/msgbox.h"
#include "exchange/summary/exchangesummary.h"
#include "exchange/transfer/transferfile.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace vx {

namespace {

// The background of boxes that show values read rather than typed.
const QColor kLightYellow(255, 255, 224);
// The text colour of the labels of required rows.
const QColor kBlue(0, 0, 255);

}  // namespace

ExchangeWindow::ExchangeWindow(const QString& name, int firstField, const RowColumns& columns,
                               QWidget* parent)
    : RecordWindow(parent), firstField_(firstField), columns_(columns) {
    setObjectName(name);
}

ExchangeWindow::~ExchangeWindow() {
    // Covers destruction without a close event; after closeEvent both paths are already empty.
    removeWorkFiles();
}

QString ExchangeWindow::byLanguage(const QString& english, const QString& thai) {
    return BilingualText{english, thai}.pick();
}

void ExchangeWindow::setColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
    QPalette p = widget->palette();
    p.setColor(role, colour);
    widget->setPalette(p);
}

// Disabled so it cannot be typed in, and tinted light yellow like the hospital name and type
// panels.
void ExchangeWindow::showAsValue(QWidget* box) {
    box->setEnabled(false);
    box->setAutoFillBackground(true);
    setColour(box, QPalette::Base, kLightYellow);
}

void ExchangeWindow::markRequired(const QList<QLabel*>& labels) {
    for (QLabel* label : labels) setColour(label, QPalette::WindowText, kBlue);
}

// ---- building ----

void ExchangeWindow::buildMonthRow() {
    labelMonth_ = MakeLabel(this, QStringLiteral("LabelMonth"));
    editMonth_ = MakeTextBox(this, QStringLiteral("editMonth"), 7);
    btnMonthList_ = new QToolButton(this);
    btnMonthList_->setObjectName(QStringLiteral("btnMonthList"));
    btnMonthList_->setText(QStringLiteral("▾"));
    btnMonthList_->setFocusPolicy(Qt::NoFocus);
}

void ExchangeWindow::buildFileRow() {
    labelFile_ = MakeLabel(this, QStringLiteral("LabelFile"));
    editFile_ = MakeTextBox(this, QStringLiteral("editFile"));
    btnFileList_ = new QPushButton(QStringLiteral("..."), this);
    btnFileList_->setObjectName(QStringLiteral("btnFileList"));
}

// places needs at least three rectangles, in the order All, Supra, Select.
void ExchangeWindow::buildScopeRows(const QList<QRect>& places) {
    frameScope_ = new QGroupBox(this);
    frameScope_->setObjectName(QStringLiteral("FrameSelectHospital"));
    optAll_ =
        MakeOption(frameScope_, QStringLiteral("optAll"), QStringLiteral("All"), places.at(0));
    optSupra_ =
        MakeOption(frameScope_, QStringLiteral("optSupra"), QStringLiteral("Supra"), places.at(1));
    optSelect_ = MakeOption(frameScope_, QStringLiteral("optSelect"),
                            QStringLiteral("Select Hospital :"), places.at(2));
    // The group keeps the three options exclusive; only the option turned on calls scopeChosen, so
    // each change runs it once.
    auto* scopes = new QButtonGroup(this);
    for (QRadioButton* option : {optAll_, optSupra_, optSelect_}) {
        scopes->addButton(option);
        connect(option, &QRadioButton::toggled, this, [this](bool on) {
            if (on) scopeChosen();
        });
    }
    // The hospital's name and type are read, never typed.
    const auto shownValue = [this](const QString& name) {
        // A QLabel paints its Window colour only with autoFillBackground set.
        QLabel* label = MakeValuePanel(this, name);
        label->setAutoFillBackground(true);
        setColour(label, QPalette::Window, kLightYellow);
        return label;
    };
    labelCode_ = MakeLabel(this, QStringLiteral("LabelHospitalCode"));
    editCode_ = MakeTextBox(this, QStringLiteral("editHospitalCode"), 10);
    // An empty rectangle: the subclass's layout places the button later.
    btnCodeList_ = MakePickButton(this, QStringLiteral("btnMainHospitalList"), QRect());
    labelName_ = MakeLabel(this, QStringLiteral("LabelHospitalName"));
    editName_ = shownValue(QStringLiteral("editHospitalName"));
    labelType_ = MakeLabel(this, QStringLiteral("LabelHospitalType"));
    editType_ = shownValue(QStringLiteral("editHospitalType"));
}

void ExchangeWindow::buildButtons(const QString& okText) {
    btnOk_ = new QPushButton(okText, this);
    btnOk_->setObjectName(QStringLiteral("btnOk"));
    btnCancel_ = new QPushButton(QStringLiteral("Close"), this);
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    btnReport_ = new QPushButton(QStringLiteral("View Report"), this);
    btnReport_->setObjectName(QStringLiteral("btnReport"));
    // OK and Close are left for the subclass to connect.
    connect(btnReport_, &QPushButton::clicked, this, &ExchangeWindow::viewReport);
}

// Example with columns {300, 1800, 2200, 2600, 30} and top 990: the label stands at x 300, the
// input at 2200 and the button at 2200+2600+30 = 4830, 400 wide; the next top is 990+315+30 =
// 1335. A null button is skipped.
int ExchangeWindow::placeRow(QLabel* label, QWidget* input, QWidget* button, int top) {
    const RowColumns& c = columns_;
    label->setGeometry(TwipsRect(c.labelLeft, top, c.labelWidth, kRowHeight));
    input->setGeometry(TwipsRect(c.inputLeft, top, c.inputWidth, kRowHeight));
    if (button)
        button->setGeometry(TwipsRect(c.inputLeft + c.inputWidth + c.gap, top, 400, kRowHeight));
    for (QWidget* w : {static_cast<QWidget*>(label), input, button})
        if (w) w->setVisible(true);
    return top + kRowHeight + c.gap;
}

void ExchangeWindow::showRowCaptions() {
    labelMonth_->setText(byLanguage(QStringLiteral("Month :"), QStringLiteral("เดือน :")));
    labelFile_->setText(byLanguage(QStringLiteral("File Name :"), QStringLiteral("ชื่อไฟล์ :")));
    labelCode_->setText(
        byLanguage(QStringLiteral("Hospital Code :"), QStringLiteral("รหัสโรงพยาบาล :")));
    labelName_->setText(
        byLanguage(QStringLiteral("Hospital Name :"), QStringLiteral("ชื่อโรงพยาบาล :")));
    labelType_->setText(
        byLanguage(QStringLiteral("Hospital Type :"), QStringLiteral("ประเภทโรงพยาบาล :")));
}

// ---- the rows ----

void ExchangeWindow::resetScope() {
    // Checking All fires scopeChosen only if All was not already checked, so the boxes are cleared
    // and disabled here as well.
    optAll_->setChecked(true);
    editCode_->setEnabled(false);
    btnCodeList_->setEnabled(false);
    editCode_->clear();
    editName_->clear();
    editType_->clear();
}

// Select opens the code box and its picker and keeps the current values; All or Supra clears them,
// since those scopes name no hospital.
void ExchangeWindow::scopeChosen() {
    const bool select = optSelect_->isChecked();
    editCode_->setEnabled(select);
    btnCodeList_->setEnabled(select);
    if (select) return;
    editCode_->clear();
    editName_->clear();
    editType_->clear();
}

void ExchangeWindow::clearFileFields() {
    // The name and type are QLabels, so they are cleared outside the QLineEdit list.
    for (QLineEdit* box : {editMonth_, editFile_, editCode_}) box->clear();
    editName_->clear();
    editType_->clear();
}

void ExchangeWindow::lookUpHospital() {
    LookUpHospital(editCode_, editName_, editType_);
}

int ExchangeWindow::missingField() const {
    // isHidden rather than isVisible: a row the layout hid is skipped, while a placed row counts
    // even before the window is on screen. The order is month, file, code, whatever the rows'
    // places; the code counts only under Select.
    if (!editMonth_->isHidden() && editMonth_->text().isEmpty()) return kMonthId;
    if (!editFile_->isHidden() && editFile_->text().isEmpty()) return kFileId;
    if (!frameScope_->isHidden() && optSelect_->isChecked() && editCode_->text().isEmpty())
        return kCodeId;
    return -1;
}

// Returns false whatever happens.
bool ExchangeWindow::refuseIncomplete() {
    ShowMessage(BoxOk, state().MsgIncompleteField.english, state().MsgIncompleteField.thai);
    return false;
}

void ExchangeWindow::FocusField(int fieldId) {
    // Any id other than file or code falls to the month box. A hidden or disabled target, such as
    // a month read from a network file, leaves the focus where it is.
    QWidget* target = fieldId == kFileId ? editFile_ : fieldId == kCodeId ? editCode_ : editMonth_;
    if (target->isVisible() && target->isEnabled()) target->setFocus(Qt::OtherFocusReason);
}

// ---- the work ----

bool ExchangeWindow::StartNew(int& fieldId) {
    // ResetForm is virtual, so the subclass's reset runs; the field returned is the one given to
    // the constructor.
    ResetForm();
    fieldId = firstField_;
    return true;
}

bool ExchangeWindow::SaveRecord(int& fieldId) {
    // Nothing is saved here; the work runs from OK.
    Q_UNUSED(fieldId);
    return false;
}

void ExchangeWindow::setReportDataPath(const QString& path) {
    // A new path removes the previous report data first; setting the same path again keeps it.
    if (path != reportData_) RemoveReportData(reportData_);
    reportData_ = path;
}

void ExchangeWindow::viewReport() {
    // Empty until a piece of work builds a summary.
    if (reportData_.isEmpty()) return;
    ShowExchangeReport(reportData_);
}

void ExchangeWindow::removeWorkFiles() {
    // Both paths are emptied after removal, so the destructor's call after closeEvent passes empty
    // paths.
    RemoveReportData(reportData_);
    RemoveTransferFiles(workDatabase_);
    reportData_.clear();
    workDatabase_.clear();
}

void ExchangeWindow::closeEvent(QCloseEvent* event) {
    // The work files go before the close is accepted; the close is never refused.
    removeWorkFiles();
    event->accept();
}

}  // namespace vx
