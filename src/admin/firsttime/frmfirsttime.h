#pragma once

#include "core/forms/recordwindow.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;

namespace vx {

class FirstTimeForm;

// The first-time choice of this hospital: a modal dialog around its record
// form. It ends when the form is closed (after its save question) or has
// saved.
class FrmFirstTime : public QDialog {
    Q_OBJECT
public:
    explicit FrmFirstTime(QWidget* parent = nullptr);
    FirstTimeForm* form() const { return form_; }
    // Ends the dialog; the form has already agreed to close.
    void finish();

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    FirstTimeForm* form_;
    bool finishing_ = false;
};

// The contents of frmFirstTime, on the record-window framework.
class FirstTimeForm : public RecordWindow {
    Q_OBJECT
public:
    explicit FirstTimeForm(FrmFirstTime* dialog);

    // Saves the chosen hospital's rows; on a failed check fieldId names the
    // field to focus. True when the rows were committed.
    bool SaveFirstTimeHospital(int& fieldId);
    // Shows the national list's details of the code in the code box.
    void ShowHospitalDetails();
    int thisHospitalFieldId() const { return thisId_; }

protected:
    void InitFieldIds() override;
    void SetCaptions() override;
    void ResetForm() override;
    bool SaveRecord(int& fieldId) override { return SaveFirstTimeHospital(fieldId); }
    void ExtraCommand(int index) override;
    void FieldLeft(int fieldId) override;
    QSet<int> extraToolbarIndexes() const override { return {8}; }
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    QLabel* addLabel(const QString& name, int left, int top, int width);
    bool CheckRequiredFields(int& fieldId);
    void lookUpMainHospital();
    void pickMainHospital();
    void pickThisHospital();
    void leaveForManualEntry();
    void onToolbarButton(QAction* action);
    void afterToolbar(int index);
    void lockAfterSave();

    FrmFirstTime* dialog_;
    QString hospitalType_;
    int mainId_ = 0;
    int thisId_ = 1;

    QLabel* labelType_ = nullptr;
    QRadioButton* optMain_ = nullptr;
    QRadioButton* optSub_ = nullptr;
    QRadioButton* optSupra_ = nullptr;
    QLabel* labelMain_ = nullptr;
    QLineEdit* editMainCode_ = nullptr;
    QToolButton* btnMainList_ = nullptr;
    QLabel* editMainName_ = nullptr;
    QLabel* labelThis_ = nullptr;
    QLineEdit* editThisCode_ = nullptr;
    QToolButton* btnThisList_ = nullptr;
    QLabel* editShortName_ = nullptr;
    struct Detail {
        QLabel* caption;
        QLabel* value;
    };
    Detail fullName_{}, regiment_{}, address_{}, district_{}, province_{}, telephone_{}, fax_{},
        account_{};
};

}  // namespace vx
