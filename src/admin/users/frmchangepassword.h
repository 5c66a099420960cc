#pragma once

#include "core/forms/recordwindow.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace vx {

// The logged-in user replaces his own password: the current one once, the new
// one twice. OK saves and closes; Cancel closes (asking first about typed input).
class FrmChangePassword : public RecordWindow {
    Q_OBJECT
public:
    explicit FrmChangePassword(QWidget* parent = nullptr);

    bool isSaved() const { return saved_; }
    bool CheckPasswords(int& fieldId);
    bool SavePassword(int& fieldId);

    void FocusField(int fieldId) override;

protected:
    void PlaceWindow() override;
    void InitFieldIds() override;
    void SetCaptions() override;
    void ResetForm() override;
    bool SaveRecord(int& fieldId) override { return SavePassword(fieldId); }
    bool StartNew(int& fieldId) override;

private:
    void okClicked();
    bool readStoredPassword(QString& stored, bool& found);

    QLabel* lblUserName_;
    QLabel* dspUserName_;
    QLabel* lblOldPwd_;
    QLabel* lblNewPwd_;
    QLabel* lblConfirmPwd_;
    QLineEdit* edtOldPwd_;
    QLineEdit* edtNewPwd_;
    QLineEdit* edtConfirmPwd_;
    QPushButton* btnOk_;
    QPushButton* btnCancel_;
    bool saved_ = false;
};

}  // namespace vx
