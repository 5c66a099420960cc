/*
 * Keeps user accounts in the Users table: a name, a password typed twice, and a full name. Leaving
 * the name box loads the account's name and full name, clears both password boxes and marks the
 * form clean; the stored password is not read back. Saving checks the boxes, then RunRecordSave
 * writes the row found by name, hashing the password only when one was typed. Deleting asks
 * AccountRemovalRefusal before the question and again inside the deletion, then removes the
 * UserPrivilege row and the account. table_ and fields_, set in SetFormKey, feed the existence
 * check.
 */
#include "admin/users/frmusers.h"

#include "admin/users/adminrules.h"
#include "core/data/dataaccess.h"
#include "core/data/dataerror.h"
#include "core/data/recordlocks.h"
#include "core/data/recordset.h"
#include "core/dispatch/privileges.h"
#include "core/forms/controls.h"
#include "core/forms/recordsave.h"
#include "core/pickers/popupplacement.h"
#include "core/picklist/picklist.h"
#include "core/security/passwordhash.h"
#include "core/ui/msgbox.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>

namespace vx {

namespace {

const QString kCaption = QStringLiteral("MESSAGE");
constexpr int kDeleteButton = 5;

// The ids also index fields_, so PasswordField and ConfirmField both map to the Password column.
enum FieldId : int { UserNameField = 0, PasswordField = 1, ConfirmField = 2, FullNameField = 3 };

}  // namespace

FrmUsers::FrmUsers(QWidget* parent) : RecordWindow(parent) {
    setObjectName(QStringLiteral("frmUsers"));
    lblUserName_ = MakeLabel(this, QStringLiteral("LblUserName"));
    edtUserName_ = MakeTextBox(this, QStringLiteral("EdtUserName"), 15);
    lblPwd_ = MakeLabel(this, QStringLiteral("LblPwd"));
    edtPwd_ = MakeTextBox(this, QStringLiteral("EdtPwd"), 15, QLineEdit::Password);
    lblConfirmPwd_ = MakeLabel(this, QStringLiteral("LblConfirmPwd"));
    edtConfirmPwd_ = MakeTextBox(this, QStringLiteral("EdtConfirmPwd"), 15, QLineEdit::Password);
    lblFullName_ = MakeLabel(this, QStringLiteral("LblFullName"));
    edtFullName_ = MakeTextBox(this, QStringLiteral("EdtFullName"), 50);

    const int top = toolbarMenu()->sizeHint().height() + TwipsToPixels(240);
    const int pitch = TwipsToPixels(435);
    const QList<QPair<QLabel*, QLineEdit*>> rows{{lblUserName_, edtUserName_},
                                                 {lblPwd_, edtPwd_},
                                                 {lblConfirmPwd_, edtConfirmPwd_},
                                                 {lblFullName_, edtFullName_}};
    for (int i = 0; i < rows.size(); ++i) {
        rows[i].first->setGeometry(TwipsToPixels(120), top + i * pitch, TwipsToPixels(2040),
                                   TwipsToPixels(315));
        // Only the full name box is wider than the rest.
        const int width = rows[i].second == edtFullName_ ? 5040 : 2400;
        rows[i].second->setGeometry(TwipsToPixels(2280), top + i * pitch, TwipsToPixels(width),
                                    TwipsToPixels(315));
    }
    loadWindow();
}

void FrmUsers::PlaceWindow() {
    placeCentred(7560, 3800);
}

void FrmUsers::InitFieldIds() {
    bindField(edtUserName_, UserNameField, QStringLiteral("TrimCaps"),
              {QStringLiteral("Input User Name"), QStringLiteral("ป้อน ชื่อ")});
    bindField(edtPwd_, PasswordField, QStringLiteral("TrimCaps"),
              {QStringLiteral("Input Password"), QStringLiteral("ป้อน รหัสผ่าน")});
    bindField(edtConfirmPwd_, ConfirmField, QStringLiteral("TrimCaps"),
              {QStringLiteral("Input Password Again"), QStringLiteral("ยืนยันรหัสผ่าน")});
    bindField(edtFullName_, FullNameField, QStringLiteral("Trim"),
              {QStringLiteral("Input Full Name"), QStringLiteral("ป้อนชื่อเต็มผู้ใช้")});
}

void FrmUsers::SetFormKey() {
    RecordWindow::SetFormKey();
    table_ = QStringLiteral("Users");
    // Ordered by field id; the password column appears twice because two boxes share it.
    fields_ = {QStringLiteral("UserName"), QStringLiteral("Password"), QStringLiteral("Password"),
               QStringLiteral("FullName")};
}

void FrmUsers::SetCaptions() {
    RecordWindow::SetCaptions();
    const int language = state().LanguageFlag == 1 ? 1 : 0;
    setWindowTitle(BilingualText{QStringLiteral("Users"), QStringLiteral("ผู้ใช้")}[language]);
    lblUserName_->setText(
        BilingualText{QStringLiteral("User Name : "), QStringLiteral("ชื่อผู้ใช้ :")}[language]);
    lblPwd_->setText(
        BilingualText{QStringLiteral("Password  : "), QStringLiteral("รหัสผ่าน :")}[language]);
    lblConfirmPwd_->setText(
        BilingualText{QStringLiteral("Type Again : "), QStringLiteral("ยืนยันรหัสผ่าน : ")}[language]);
    lblFullName_->setText(
        BilingualText{QStringLiteral("Full Name : "), QStringLiteral("ชื่อเต็มผู้ใช้:")}[language]);
}

void FrmUsers::ResetForm() {
    for (QLineEdit* box : {edtUserName_, edtPwd_, edtConfirmPwd_, edtFullName_}) box->clear();
}

// Every fresh start puts the user back on the name box, as the first field.
bool FrmUsers::StartNew(int& fieldId) {
    if (!NewFromSlot(fieldId)) return false;
    enterField(edtUserName_);
    return true;
}

bool FrmUsers::ShowRecordByKey(const QVariant& key) {
    // The key is normalised to the trimmed upper-case form of the name box; false when the lookup
    // fails or no such user exists.
    edtUserName_->setText(key.toString().trimmed().toUpper());
    bool exists = false;
    if (!accountExists(edtUserName_->text(), exists) || !exists) return false;
    LoadUser();
    return true;
}

void FrmUsers::FieldLeft(int fieldId) {
    if (fieldId == UserNameField) LoadUser();
}

void FrmUsers::LoadUser() {
    try {
        Recordset row;
        if (OpenRecordset(DataConnection(), row,
                          QStringLiteral("select UserName, FullName from Users where UserName = ?"),
                          {edtUserName_->text()}) == 0)
            return;
        edtUserName_->setText(GetFieldValue(row, QStringLiteral("UserName")).toString());
        edtFullName_->setText(GetFieldValue(row, QStringLiteral("FullName")).toString());
        edtPwd_->clear();
        edtConfirmPwd_->clear();
        setDirty(false);
        // The delete button is hidden for a supervisor account.
        ToolbarButton(toolbarMenu(), kDeleteButton)
            ->setVisible(!IsSupervisor(edtUserName_->text()));
    } catch (const DataError& error) {
        HandleDataError(error);
    }
}

// The return says whether the lookup worked and exists gives the answer; on a data error the
// message is shown and false is returned.
bool FrmUsers::accountExists(const QString& userName, bool& exists) {
    try {
        exists = RecordExists(table_, fields_.at(UserNameField), userName);
        return true;
    } catch (const DataError& error) {
        HandleDataError(error);
        return false;
    }
}

bool FrmUsers::CheckUserFields(int& fieldId) {
    auto refuse = [&](const BilingualText& message, int id) {
        ShowMessage(BoxOk, message.english, message.thai, kCaption);
        fieldId = id;
        return false;
    };
    // The order of the checks decides where focus goes: with the full name empty and the passwords
    // different, FullNameField is reported first.
    if (edtUserName_->text().isEmpty()) return refuse(state().MsgIncompleteField, UserNameField);
    if (edtFullName_->text().isEmpty()) return refuse(state().MsgIncompleteField, FullNameField);
    if (edtPwd_->text() != edtConfirmPwd_->text())
        return refuse(UserTexts::PasswordMismatch, ConfirmField);
    // Both boxes empty keep an existing password; a new account must have one.
    if (edtPwd_->text().isEmpty()) {
        bool exists = false;
        if (!accountExists(edtUserName_->text(), exists)) {
            fieldId = UserNameField;
            return false;
        }
        if (!exists) return refuse(UserTexts::EmptyPassword, PasswordField);
    }
    return true;
}

bool FrmUsers::SaveUser(int& fieldId) {
    if (!CheckUserFields(fieldId)) return false;
    const QString name = edtUserName_->text();
    const QString password = edtPwd_->text();
    const QString fullName = edtFullName_->text();
    RecordSave save;
    save.keyQuery = QStringLiteral("select * from Users where UserName = ?");
    save.keyValues = {name};
    save.privilegeKey = formKey();
    // Runs inside RunRecordSave with isNew set for an inserted row; an empty password leaves the
    // stored hash in place.
    save.writeFields = [&](Recordset& row, bool isNew) {
        SetFieldValue(row, QStringLiteral("UserName"), name);
        if (!password.isEmpty()) {
            const QString hashed = HashPassword(password);
            // An empty hash stops the save with a data error rather than storing an empty
            // password.
            if (hashed.isEmpty())
                RaiseDataError(DataErrorNumber::Unspecified,
                               QStringLiteral("The password could not be hashed."));
            SetFieldValue(row, QStringLiteral("Password"), hashed);
        } else if (isNew) {
            // The account was removed by someone else since the check.
            RaiseDataError(DataErrorNumber::Unspecified, UserTexts::EmptyPassword.english);
        }
        SetFieldValue(row, QStringLiteral("FullName"), fullName);
    };
    if (!RunRecordSave(save)) return false;
    setDirty(false);
    return true;
}

void FrmUsers::ListUsers() {
    // Goes through the shared list command, which ends in ListRecords.
    ListCommand();
}

void FrmUsers::ListRecords() {
    QVariantList row{QString(), QString()};
    const QList<QStringList> captions{{QStringLiteral("User Name"), QStringLiteral("ชื่อผู้ใช้")},
                                      {QStringLiteral("Full Name"), QStringLiteral("ชื่อเต็ม")}};
    const QPoint toolbar = toolbarMenu()->pos();
    const double left = double(PopupLeft(this, toolbar.x())) * kTwipsPerPixel;
    const double top = double(PopupTop(this, toolbar.y() + TwipsToPixels(500))) * kTwipsPerPixel;
    QString result;
    try {
        result = ShowPickList(false, QStringLiteral("select UserName,FullName From Users"),
                              {QStringLiteral("UserName"), QStringLiteral("FullName")}, row,
                              captions, true, 1, left, top, formKey(), edtUserName_->text());
    } catch (const PrivilegeError& error) {
        ShowPrivilegeError(error, kCaption);
        return;
    }
    // On cancel the name box keeps its text.
    if (result != kPickOk) return;
    edtUserName_->setText(row.value(0).toString());
    LoadUser();
}

bool FrmUsers::showRefusal(const BilingualText& refusal) {
    // Empty English text means no refusal; true only when a message was shown.
    if (refusal.english.isEmpty()) return false;
    ShowMessage(BoxOk, refusal.english, refusal.thai, kCaption);
    return true;
}

void FrmUsers::DeleteUser() {
    const QString name = edtUserName_->text().trimmed().toUpper();
    BilingualText refusal;
    try {
        refusal = AccountRemovalRefusal(name);
    } catch (const DataError& error) {
        HandleDataError(error);
        return;
    } catch (const PrivilegeError& error) {
        // A privilege error becomes a refusal with the same text in both languages.
        refusal = {error.text, error.text};
    }
    if (showRefusal(refusal)) return;
    if (ShowMessage(BoxYesNo, state().MsgConfirmDelete.english, state().MsgConfirmDelete.thai,
                    kCaption) != kResultYes)
        return;
    RecordDelete deletion;
    deletion.privilegeKey = formKey();
    deletion.remove = [&] {
        // Checked again inside the transaction: another workstation may have
        // changed the accounts since the question.
        const BilingualText late = AccountRemovalRefusal(name);
        // Raising aborts the deletion, so nothing is removed.
        if (!late.english.isEmpty()) RaiseDataError(DataErrorNumber::Unspecified, late.pick());
        // Privilege rows go first, then the account itself.
        DeleteQueryRows(QStringLiteral("select * from UserPrivilege where UserName = ?"), {name});
        DeleteQueryRows(QStringLiteral("select * from Users where UserName = ?"), {name});
    };
    if (!RunRecordDelete(deletion)) return;
    // After a deletion the form is emptied, marked clean and focus returns to the name box.
    ResetForm();
    setDirty(false);
    enterField(edtUserName_);
}

}  // namespace vx
