#pragma once

#include "core/forms/recordwindow.h"

#include <QDate>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace vx {

// The agency's receive window frmImportToKOV: opens a main hospital's central
// file, shows its month, hospital and scope and its summary, and receives it
// into the open year with the receive date and the On Time or Late choice.
// It keeps the paths of its last extracted database and report data file and
// removes both when it closes.
class FrmImportToKov : public RecordWindow {
    Q_OBJECT
public:
    explicit FrmImportToKov(QWidget* parent = nullptr);
    ~FrmImportToKov() override;

    const QString& receivedDatabasePath() const { return receivedDatabase_; }
    const QString& reportDataPath() const { return reportData_; }

    void FocusField(int fieldId) override;
    void OpenReceivedFile();
    void pressOk();
    void viewReport();

protected:
    void InitFieldIds() override;
    void SetCaptions() override;
    void ResetForm() override;
    bool SaveRecord(int& fieldId) override;
    bool StartNew(int& fieldId) override;
    void FieldLeft(int fieldId) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void chooseFile();
    void pickReceiveDate();
    void scopeChosen();
    void lookUpHospital();
    void fileError();
    void clearFileFields();
    bool CheckRequiredFields(int& fieldId);
    void removeWorkFiles();

    QString receivedDatabase_;
    QString reportData_;
    QDate month_;

    QLabel* labelFile_ = nullptr;
    QLineEdit* editFile_ = nullptr;
    QPushButton* btnFileList_ = nullptr;
    QLabel* labelMonth_ = nullptr;
    QLineEdit* editMonth_ = nullptr;
    QToolButton* btnMonthList_ = nullptr;
    QGroupBox* frameScope_ = nullptr;
    QRadioButton* optAll_ = nullptr;
    QRadioButton* optSupra_ = nullptr;
    QRadioButton* optSelect_ = nullptr;
    QLabel* labelCode_ = nullptr;
    QLineEdit* editCode_ = nullptr;
    QToolButton* btnCodeList_ = nullptr;
    QLabel* labelName_ = nullptr;
    QLabel* editName_ = nullptr;
    QLabel* labelType_ = nullptr;
    QLabel* editType_ = nullptr;
    QLabel* labelReceiveDate_ = nullptr;
    QLineEdit* editReceiveDate_ = nullptr;
    QToolButton* btnDateList_ = nullptr;
    QRadioButton* optLate_ = nullptr;
    QRadioButton* optOnTime_ = nullptr;
    QPushButton* btnOk_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
    QPushButton* btnReport_ = nullptr;
};

}  // namespace vx
