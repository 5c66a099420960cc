#pragma once

#include "core/forms/recordwindow.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace vx {

// The main hospital's window that makes the packages of its network
// hospitals: under "FormCreateNetworkSoftware" the start package of the
// network hospital chosen, under "FormTransferChronicPatient" the chronic
// register package (the hospital frame hidden). It holds no record and stays
// open after a build, its fields cleared.
class FrmCreateSoftwareForNetwork : public RecordWindow {
    Q_OBJECT
public:
    explicit FrmCreateSoftwareForNetwork(QWidget* parent = nullptr);

    void FocusField(int fieldId) override;
    // Ok: the required fields, then the build of the window's mode.
    void pressOk();
    bool buildsStartPackage() const;

protected:
    void InitFieldIds() override;
    void ArrangeForMode() override;
    void SetCaptions() override;
    void ResetForm() override;
    bool SaveRecord(int& fieldId) override;
    bool savesRecords() const override { return false; }
    bool StartNew(int& fieldId) override;
    void FieldLeft(int fieldId) override;

private:
    void buildControls();
    bool CheckRequiredFields(int& fieldId);
    void chooseFolder();
    void pickHospital();
    void lookUpHospital();

    QLabel* labelFile_ = nullptr;
    QLineEdit* editFile_ = nullptr;
    QPushButton* btnFileList_ = nullptr;
    QFrame* frameHospital_ = nullptr;
    QLabel* labelCode_ = nullptr;
    QLineEdit* editCode_ = nullptr;
    QToolButton* btnCodeList_ = nullptr;
    QLabel* editName_ = nullptr;
    QLabel* labelType_ = nullptr;
    QLabel* editType_ = nullptr;
    QPushButton* btnOk_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
};

}  // namespace vx
