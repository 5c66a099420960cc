/*
 * Lets the logged-in user replace his own password. The window hides its toolbar and New button
 * and shows the user name, three masked boxes and OK and Cancel buttons. OK commits the field
 * being edited, and SavePassword then runs CheckPasswords, which reads the stored hash, verifies
 * the old password and compares the two new entries. Only after that does SavePassword write the
 * new hash to the user's Users row. A refusal hands back the field id to focus; the window closes
 * only when a successful write has set saved_, which StartNew clears again.
 */
#include "admin/users/frmchangepassword.h"

#include "admin/users/adminrules.h"
#include "core/data/dataaccess.h"
#include "core/data/dataerror.h"
#include "core/data/recordlocks.h"
#include "core/data/recordset.h"
#include "core/forms/controls.h"
#include "core/forms/recordsave.h"
#include "core/security/passwordhash.h"
#include "core/ui/msgbox.h"
#include "core/ui/statusbar.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>

namespace vx {

namespace {

const QString kCaption = QStringLiteral("MESSAGE");
const QString kUserQuery = QStringLiteral("select * from Users where UserName = ?");

// There is no field 0; id 1 is the old password box.
enum FieldId : int { OldField = 1, NewField = 2, ConfirmField = 3 };

QLineEdit* makePasswordBox(QWidget* parent, const QString& name) {
    return MakeTextBox(parent, name, 15, QLineEdit::Password);
}

}  // namespace

FrmChangePassword::FrmChangePassword(QWidget* parent) : RecordWindow(parent) {
    setObjectName(QStringLiteral("frmChangePassword"));
    toolbarMenu()->hide();
    newButton()->hide();
    lblUserName_ = MakeLabel(this, QStringLiteral("LblUserName"));
    dspUserName_ = MakeValuePanel(this, QStringLiteral("DspUserName"));
    lblOldPwd_ = MakeLabel(this, QStringLiteral("LblOldPwd"));
    edtOldPwd_ = makePasswordBox(this, QStringLiteral("EdtOldPwd"));
    lblNewPwd_ = MakeLabel(this, QStringLiteral("LblNewPwd"));
    edtNewPwd_ = makePasswordBox(this, QStringLiteral("EdtNewPwd"));
    lblConfirmPwd_ = MakeLabel(this, QStringLiteral("LblConfirmPwd"));
    edtConfirmPwd_ = makePasswordBox(this, QStringLiteral("EdtConfirmPwd"));
    btnOk_ = new QPushButton(QStringLiteral("OK"), this);
    btnOk_->setObjectName(QStringLiteral("BtnOK"));
    btnCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel_->setObjectName(QStringLiteral("BtnCancel"));

    // Rows start at 240 and are 435 apart, so the confirm row starts at 240 + 3*435 = 1545, above
    // the buttons at 2100.
    const int pitch = 435;
    const QList<QPair<QLabel*, QWidget*>> rows{{lblUserName_, dspUserName_},
                                               {lblOldPwd_, edtOldPwd_},
                                               {lblNewPwd_, edtNewPwd_},
                                               {lblConfirmPwd_, edtConfirmPwd_}};
    for (int i = 0; i < rows.size(); ++i) {
        rows[i].first->setGeometry(TwipsRect(240, 240 + i * pitch, 1800, 315));
        rows[i].second->setGeometry(TwipsRect(2100, 240 + i * pitch, 2400, 315));
    }
    btnOk_->setGeometry(TwipsRect(1500, 2100, 1200, 375));
    btnCancel_->setGeometry(TwipsRect(2820, 2100, 1200, 375));
    connect(btnOk_, &QPushButton::clicked, this, &FrmChangePassword::okClicked);
    connect(btnCancel_, &QPushButton::clicked, this, &FrmChangePassword::closeFrame);
    loadWindow();
}

void FrmChangePassword::PlaceWindow() {
    resize(TwipsToPixels(4900), TwipsToPixels(2900));
    PlaceChildWindow(this, QStringLiteral("Mid"));
}

void FrmChangePassword::InitFieldIds() {
    bindField(edtOldPwd_, OldField, QStringLiteral("TrimCaps"),
              {QStringLiteral("Input Password"), QStringLiteral("ป้อน รหัสผ่าน")});
    bindField(edtNewPwd_, NewField, QStringLiteral("TrimCaps"),
              {QStringLiteral("Input New Password"), QStringLiteral("ป้อน รหัสผ่านใหม่")});
    bindField(edtConfirmPwd_, ConfirmField, QStringLiteral("TrimCaps"),
              {QStringLiteral("Confirm New Password"), QStringLiteral("ยืนยันรหัสผ่านใหม่")});
}

void FrmChangePassword::SetCaptions() {
    RecordWindow::SetCaptions();
    // Only LanguageFlag 1 picks Thai here; any other value shows English.
    const int language = state().LanguageFlag == 1 ? 1 : 0;
    setWindowTitle(
        BilingualText{QStringLiteral("Change Password"), QStringLiteral("เปลี่ยนรหัสผู้ใช้")}[language]);
    lblUserName_->setText(
        BilingualText{QStringLiteral("User Name : "), QStringLiteral("ชื่อผู้ใช้ :")}[language]);
    lblOldPwd_->setText(
        BilingualText{QStringLiteral("Old Password:"), QStringLiteral("รหัสผ่านเก่า :")}[language]);
    lblNewPwd_->setText(
        BilingualText{QStringLiteral("New Password:"), QStringLiteral("รหัสผ่านใหม่ :")}[language]);
    lblConfirmPwd_->setText(
        BilingualText{QStringLiteral("Type Again:"), QStringLiteral("ยืนยันรหัสผ่าน : ")}[language]);
}

void FrmChangePassword::ResetForm() {
    // Shows the logged-in user, which is the name every query in this window looks up.
    dspUserName_->setText(state().CurrentUser);
    for (QLineEdit* box : {edtOldPwd_, edtNewPwd_, edtConfirmPwd_}) box->clear();
}

bool FrmChangePassword::StartNew(int& fieldId) {
    if (!NewAfterAsk(fieldId)) return false;
    saved_ = false;
    enterField(edtOldPwd_);
    return true;
}

// The window has no field 0: the first password box stands for it.
void FrmChangePassword::FocusField(int fieldId) {
    RecordWindow::FocusField(fieldId < OldField ? OldField : fieldId);
}

// found says whether the user row exists, and stored is empty when it does not. The return value
// is RunWriteStep's result, so false means the read itself failed.
bool FrmChangePassword::readStoredPassword(QString& stored, bool& found) {
    return RunWriteStep([&] {
        Recordset row;
        found = OpenRecordset(DataConnection(), row, kUserQuery, {dspUserName_->text()}) > 0;
        stored = found ? GetFieldValue(row, QStringLiteral("Password")).toString() : QString();
    });
}

bool FrmChangePassword::CheckPasswords(int& fieldId) {
    auto refuse = [&](const BilingualText& message, int id) {
        ShowMessage(BoxOk, message.english, message.thai, kCaption);
        fieldId = id;
        return false;
    };
    QString stored;
    bool found = false;
    // A failed read refuses with no message of its own and puts focus on the old password.
    if (!readStoredPassword(stored, found)) {
        fieldId = OldField;
        return false;
    }
    const QString quoted = QLatin1Char('"') + dspUserName_->text() + QLatin1Char('"');
    if (!found)
        return refuse({QStringLiteral("User ") + quoted + QStringLiteral(" Not Found"),
                       QStringLiteral("ไม่พบผู้ใช้ชื่อ ") + quoted + QStringLiteral(" ในระบบ")},
                      OldField);
    // Checks run in this order: user found, old password against the stored hash, new equal to
    // confirm, then new not empty. If both new boxes are empty, for example, the match check
    // passes and the empty check stops the save with focus on the new box.
    if (!VerifyPassword(edtOldPwd_->text(), stored))
        return refuse({QStringLiteral("Password Incorrect"),
                       QStringLiteral("คุณใส่รหัสผ่านไม่ถูกต้อง กรุณาใส่รหัสผ่านอีกครั้ง")},
                      OldField);
    if (edtNewPwd_->text() != edtConfirmPwd_->text())
        return refuse(UserTexts::PasswordMismatch, ConfirmField);
    if (edtNewPwd_->text().isEmpty()) return refuse(UserTexts::EmptyPassword, NewField);
    return true;
}

bool FrmChangePassword::SavePassword(int& fieldId) {
    if (!CheckPasswords(fieldId)) return false;
    // The password is hashed before the write step. An empty hash raises a data error inside the
    // step, so it fails the same way a database error would.
    const QString hashed = HashPassword(edtNewPwd_->text());
    bool found = false;
    ShowStatusMessage(QStringLiteral("Saving.......please wait."));
    const bool written = RunWriteStep([&] {
        if (hashed.isEmpty())
            RaiseDataError(DataErrorNumber::Unspecified,
                           QStringLiteral("The password could not be hashed."));
        Recordset row;
        // The row is read again instead of relying on the earlier check; if it has gone, nothing
        // is written and the save counts as failed.
        found = OpenRecordset(DataConnection(), row, kUserQuery, {dspUserName_->text()}) > 0;
        if (!found) return;
        SetFieldValue(row, QStringLiteral("Password"), hashed);
        row.update();
    });
    // The saving status is cleared only on failure; on success it stays while the completion box
    // is shown.
    if (!written || !found) {
        ShowStatusMessage(QString());
        return false;
    }
    setDirty(false);
    PlatformMessageBox(QStringLiteral("Saving.......Completed."), windowTitle(),
                       QStringLiteral("information"), {QStringLiteral("Ok")});
    saved_ = true;
    return true;
}

void FrmChangePassword::okClicked() {
    SetBusyCursor(kPointerHourglass);
    commitPendingField();
    // After commitPendingField, the field in use is the default focus, and SavePassword replaces
    // it with the field that refused.
    int fieldId = currentFieldId();
    SavePassword(fieldId);
    FocusField(fieldId);
    SetBusyCursor(kPointerDefault);
    // Closes only after a successful save; otherwise the window stays open with focus on the
    // refused field.
    if (saved_) closeFrame();
}

}  // namespace vx
