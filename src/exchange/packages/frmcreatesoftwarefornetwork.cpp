/*
 * Collects a destination folder and, in start-package mode, a network hospital code, then builds
 * the matching package. The mode comes from formKey(). ArrangeForMode shows the hospital frame for
 * the start key and hides it for the chronic key. CheckRequiredFields and FocusField skip the code
 * while the frame is hidden. The code field is bound with TRIMCAPS: leaving it runs
 * lookUpHospital, which fills the name and type or clears all three, and the pick list fills them
 * directly. pressOk calls CreateNetworkStartPackage or TransferChronicRegister and clears the
 * fields only after a successful build.
 */
#include "exchange/packages/frmcreatesoftwarefornetwork.h"

#include "core/data/dataaccess.h"
#include "core/dispatch/privileges.h"
#include "core/forms/controls.h"
#include "core/pickers/folderpickerdialog.h"
#include "core/pickers/popupplacement.h"
#include "core/picklist/picklist.h"
#include "core/ui/msgbox.h"
#include "exchange/packages/chronicregisterpackage.h"
#include "exchange/packages/networkstartpackage.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

namespace vx {

using namespace Qt::Literals::StringLiterals;

namespace {

// Field ids used by CheckRequiredFields and FocusField; only the code id is bound to a control by
// InitFieldIds.
constexpr int kFolderId = 0;
constexpr int kCodeId = 1;
// The form keys the window is opened under; under any other key, Ok builds nothing.
const QString kStartKey = u"FormCreateNetworkSoftware"_s;
const QString kChronicKey = u"FormTransferChronicPatient"_s;
// Background of the read-only name and type panels.
const QColor kPaleYellow(255, 255, 224);

QString pick(const QString& english, const QString& thai) {
    return state().LanguageFlag == 1 ? thai : english;
}

// autoFillBackground is needed for a label to paint its palette's Window colour.
QLabel* displayField(QWidget* parent, const QString& name, const QRect& place) {
    QLabel* label = MakeValuePanel(parent, name, place);
    label->setAutoFillBackground(true);
    QPalette p = label->palette();
    p.setColor(QPalette::Window, kPaleYellow);
    label->setPalette(p);
    return label;
}

}  // namespace

// The toolbar menu and New button are hidden because the window keeps no record: SaveRecord always
// returns false.
FrmCreateSoftwareForNetwork::FrmCreateSoftwareForNetwork(QWidget* parent) : RecordWindow(parent) {
    setObjectName(u"frmCreateSoftwareForNetwork"_s);
    setWindowTitle(u"Create Software for Network Hospital"_s);
    buildControls();
    loadWindow();
    toolbarMenu()->hide();
    newButton()->hide();
}

// Geometry is in twips through TwipsRect, and the frame's children are placed relative to the
// frame. The folder box is disabled, so a folder can only come from the picker.
void FrmCreateSoftwareForNetwork::buildControls() {
    labelFile_ = MakeLabel(this, u"LabelFile"_s, TwipsRect(240, 240, 2100, 315));
    editFile_ = MakeTextBox(this, u"editFile"_s);
    editFile_->setGeometry(TwipsRect(2400, 240, 3700, 315));
    editFile_->setEnabled(false);
    btnFileList_ = new QPushButton(u"..."_s, this);
    btnFileList_->setObjectName(u"btnFileList"_s);
    btnFileList_->setGeometry(TwipsRect(6150, 240, 420, 315));

    frameHospital_ = new QFrame(this);
    frameHospital_->setObjectName(u"FrameHospital"_s);
    frameHospital_->setFrameShape(QFrame::NoFrame);
    frameHospital_->setGeometry(TwipsRect(0, 600, 6900, 1100));
    labelCode_ =
        MakeLabel(frameHospital_, u"LabelNetworkHospitalCode"_s, TwipsRect(240, 0, 2100, 315));
    editCode_ = MakeTextBox(frameHospital_, u"editNetworkHospitalCode"_s, 10);
    editCode_->setGeometry(TwipsRect(2400, 0, 1500, 315));
    btnCodeList_ =
        MakePickButton(frameHospital_, u"btnNetworkHospitalList"_s, TwipsRect(3950, 0, 420, 315));
    editName_ =
        displayField(frameHospital_, u"editNetworkHospitalName"_s, TwipsRect(2400, 360, 4170, 315));
    labelType_ = MakeLabel(frameHospital_, u"LabelHospitalType"_s, TwipsRect(240, 720, 2100, 315));
    editType_ =
        displayField(frameHospital_, u"editHospitalType"_s, TwipsRect(2400, 720, 1500, 315));

    btnOk_ = new QPushButton(this);
    btnOk_->setObjectName(u"btnOk"_s);
    btnOk_->setGeometry(TwipsRect(3960, 1800, 1200, 375));
    btnCancel_ = new QPushButton(this);
    btnCancel_->setObjectName(u"btnCancel"_s);
    btnCancel_->setGeometry(TwipsRect(5280, 1800, 1200, 375));

    connect(btnFileList_, &QPushButton::clicked, this, &FrmCreateSoftwareForNetwork::chooseFolder);
    connect(btnCodeList_, &QToolButton::clicked, this, &FrmCreateSoftwareForNetwork::pickHospital);
    connect(btnOk_, &QPushButton::clicked, this, &FrmCreateSoftwareForNetwork::pressOk);
    connect(btnCancel_, &QPushButton::clicked, this, [this] { closeFrame(); });
}

void FrmCreateSoftwareForNetwork::InitFieldIds() {
    bindField(editCode_, kCodeId, u"TRIMCAPS"_s);
}

// Only the two known keys change the frame's visibility; the window is centred at 6900 by 2505
// twips either way.
void FrmCreateSoftwareForNetwork::ArrangeForMode() {
    if (formKey() == kStartKey) frameHospital_->setVisible(true);
    if (formKey() == kChronicKey) frameHospital_->setVisible(false);
    placeCentred(6900, 2505);
}

bool FrmCreateSoftwareForNetwork::buildsStartPackage() const {
    return formKey() == kStartKey;
}

void FrmCreateSoftwareForNetwork::SetCaptions() {
    RecordWindow::SetCaptions();
    setWindowTitle(
        pick(u"Create Software for Network Hospital"_s, u"เตรียมข้อมูลสำหรับโรงพยาบาลเครือข่าย"_s));
    labelFile_->setText(pick(u"Destination Directory :"_s, u"เลือกไดเร็กทอรี่ :"_s));
    labelCode_->setText(pick(u"Network Hospital Code :"_s, u"โรงพยาบาลเครือข่าย :"_s));
    labelType_->setText(pick(u"Hospital Type :"_s, u"ประเภทโรงพยาบาล :"_s));
    btnOk_->setText(pick(u"Ok"_s, u"ตกลง"_s));
    btnCancel_->setText(pick(u"Cancel"_s, u"ยกเลิก"_s));
}

// Also clears the display panels and marks the window clean.
void FrmCreateSoftwareForNetwork::ResetForm() {
    editFile_->clear();
    editCode_->clear();
    editName_->clear();
    editType_->clear();
    setDirty(false);
}

// A new entry starts at the code field; FocusField ignores that id while the frame is hidden.
bool FrmCreateSoftwareForNetwork::StartNew(int& fieldId) {
    ResetForm();
    fieldId = kCodeId;
    return true;
}

// Nothing is saved here; the packages are built by pressOk.
bool FrmCreateSoftwareForNetwork::SaveRecord(int& fieldId) {
    Q_UNUSED(fieldId);
    return false;
}

// The folder id focuses the picker button, because the folder box itself is disabled.
void FrmCreateSoftwareForNetwork::FocusField(int fieldId) {
    if (fieldId == kFolderId) return btnFileList_->setFocus(Qt::OtherFocusReason);
    if (fieldId == kCodeId && !frameHospital_->isHidden())
        editCode_->setFocus(Qt::OtherFocusReason);
}

void FrmCreateSoftwareForNetwork::FieldLeft(int fieldId) {
    if (fieldId == kCodeId) lookUpHospital();
}

// An empty code, or one with no non-'MAIN' SubHospital row, clears code, name and type; the
// required check then stops Ok in start mode.
void FrmCreateSoftwareForNetwork::lookUpHospital() {
    const QString code = editCode_->text();
    if (!code.isEmpty() && LoadCurrentRow(u"SELECT FullName, HospitalType FROM SubHospital "
                                          u"WHERE HospitalType <> 'MAIN' AND SubHospitalCode = ?"_s,
                                          {code})) {
        editName_->setText(state().CurrentRow.value(0).toString());
        editType_->setText(state().CurrentRow.value(1).toString());
        return;
    }
    editCode_->clear();
    editName_->clear();
    editType_->clear();
}

// The picker returns its choice through ExchangeSlot(1), which is read and then reset, so a later
// call does not see an old choice; a null slot empties the box.
void FrmCreateSoftwareForNetwork::chooseFolder() {
    ShowFolderPicker(this, state().AppFolder);
    editFile_->setText(ExchangeSlot(1).toString());
    ExchangeSlot(1) = QVariant();
}

// The list holds only non-'MAIN' hospitals with their regiment. It opens at the pick button's
// position, which is offset by the frame's position and converted to twips. A privilege error is
// shown and leaves the fields as they were.
void FrmCreateSoftwareForNetwork::pickHospital() {
    state().PopupContext = u"HospitalList"_s;
    QVariantList row;
    QString result;
    const QPoint at = btnCodeList_->geometry().topLeft() + frameHospital_->pos();
    try {
        result = ShowPickList(
            false,
            u"SELECT SubHospital.SubHospitalCode, SubHospital.FullName, "
            u"SubHospital.HospitalType, Regiment.Description FROM SubHospital "
            u"LEFT JOIN Regiment ON SubHospital.RegimentCode = Regiment.RegimentCode "
            u"WHERE SubHospital.HospitalType <> 'MAIN'"_s,
            {u"SubHospitalCode"_s, u"FullName"_s, u"HospitalType"_s, u"Description"_s}, row,
            {{u"Hospital Code"_s, u"รหัส"_s},
             {u"Hospital Name"_s, u"ชื่อโรงพยาบาล"_s},
             {u"Hospital Type"_s, u"ประเภท"_s},
             {u"Regiment"_s, u"สังกัด"_s}},
            true, 3, double(PopupLeft(this, at.x())) * kTwipsPerPixel,
            double(PopupTop(this, at.y())) * kTwipsPerPixel, u"FormTemp"_s, editCode_->text());
    } catch (const PrivilegeError& error) {
        ShowPrivilegeError(error, u"MESSAGE"_s);
        return;
    }
    // Focus returns to the code before the result is checked; only an upper-cased result equal to
    // kPickOk copies code, name and type.
    editCode_->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    if (result.toUpper() != kPickOk) return;
    editCode_->setText(row.value(0).toString());
    editName_->setText(row.value(1).toString());
    editType_->setText(row.value(2).toString());
}

// The folder is checked first, so with both fields empty the folder is the one reported; -1 means
// every required field is filled.
bool FrmCreateSoftwareForNetwork::CheckRequiredFields(int& fieldId) {
    fieldId = -1;
    if (editFile_->text().isEmpty())
        fieldId = kFolderId;
    else if (!frameHospital_->isHidden() && editCode_->text().isEmpty())
        fieldId = kCodeId;
    if (fieldId < 0) return true;
    ShowMessage(BoxOk, state().MsgIncompleteField.english, state().MsgIncompleteField.thai,
                u"MESSAGE"_s);
    return false;
}

// The pending field is committed before the required check runs.
void FrmCreateSoftwareForNetwork::pressOk() {
    commitPendingField();
    int fieldId = kFolderId;
    if (!CheckRequiredFields(fieldId)) return FocusField(fieldId);
    bool done = false;
    if (formKey() == kStartKey)
        done = CreateNetworkStartPackage(editFile_->text(), editCode_->text());
    else if (formKey() == kChronicKey)
        done = TransferChronicRegister(editFile_->text());
    // A failed build keeps the entries for another attempt.
    if (done) ResetForm();
}

}  // namespace vx
