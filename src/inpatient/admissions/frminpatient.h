#pragma once

#include "core/forms/patiententrywindow.h"
#include "inpatient/admissions/admissionchecks.h"
#include "inpatient/admissions/admissionrecord.h"

class QLabel;
class QLineEdit;
class QToolButton;

namespace vx {

// The inpatient window ("FormInpatient"): one admission's header above four
// pages (the stay, the diagnoses, the surgeries and the 17 fee rows). Each
// field's rules run when it is left; Save checks the screen in order and
// writes the admission; Edit lists the stored admissions and loads one; Delete
// marks the loaded admission deleted. A stay already stored is offered for
// loading when its key fields are typed again.
class FrmInpatient : public PatientEntryWindow {
    Q_OBJECT
public:
    explicit FrmInpatient(QWidget* parent = nullptr);

    bool causeRequired() const { return causeRequired_; }

    void FocusField(int fieldId) override;
    void LoadTransaction() override;
    // The grid commands: add a row at the end, insert one at the current row,
    // delete the current row.
    void AddRow(int grid);
    void InsertRow(int grid);
    void DeleteRow(int grid);

protected:
    void InitFieldIds() override;
    void SetCaptions() override;
    void SetFieldLengths() override;
    void ResetForm() override;
    bool SaveRecord(int& fieldId) override;
    void ListRecords() override;
    void DeleteRecord() override;
    void FieldLeft(int fieldId) override;
    void pageOpened(int page) override;
    // Enter goes on as Tab from the physician's "..." button too.
    EnterAsTabFilter::Scope enterAsTabScope() const override {
        return EnterAsTabFilter::Scope::AnyControl;
    }

private:
    // Grid columns: diagnoses (code, description, type, type description) and
    // surgeries (code, description, date, surgeon, surgeon name).
    enum { ColCode = 0, ColDescription = 1, ColType = 2, ColSurgeryDate = 2, ColSurgeon = 3 };

    // The controls: the header and its four pages.
    void buildHeader();
    void buildStayPage(QWidget* page);
    void buildDiagnosisPage(QWidget* page);
    void buildSurgeryPage(QWidget* page);
    void buildFeePage(QWidget* page);
    void buildRowButtons(QWidget* parent, int grid, const QPoint& at);

    void applyEditionPresets();
    void setTransferOpen(bool open);
    void setStay(const QString& text);

    admissions::AdmissionScreen screen() const;
    admissions::AdmissionRecord recordFromScreen() const;
    void showRecord(const admissions::AdmissionRecord& record);
    void showStored(bool found, const admissions::AdmissionRecord& record);

    // Field rules; a query error is reported and the rule goes no further.
    void leaveNetworkHospital();
    void leaveCard();
    void leaveStayDate(bool outDate);
    void leaveKeyText(QLineEdit* box);
    void leaveCode(int fieldId);
    void leaveMainDiagnosis();
    void leaveExtCause();
    void leaveDistributionType();
    void lookUpCell(int grid, int row, int column);
    bool checkDuplicate();

    struct CodeField {
        QLineEdit* box;
        QLabel* name;
        QString lookup;
    };
    CodeField codeField(int fieldId) const;
    PickListSource headerPickList(int fieldId) const;
    void connectPick(QToolButton* button, int fieldId);
    void pickHeader(int fieldId, const QWidget* button);
    void showPicked(int fieldId, const QVariantList& row);
    void pickDate(int index);
    void pickCell(int grid, int column, int line);
    void pickSurgeryDate(int line);

    bool causeRequired_ = false;
    bool duplicateLoaded_ = false;

    QLabel* editCardInspireDate_ = nullptr;
    QLabel* editCardExpireDate_ = nullptr;
    QLineEdit* editAdmitNo_ = nullptr;
    QLineEdit* editOutDate_ = nullptr;
    QToolButton* btnDateList_[3] = {nullptr, nullptr, nullptr};
    QLabel* editNumberOfDays_ = nullptr;
    QLineEdit* editWardCode_ = nullptr;
    QLabel* editWardName_ = nullptr;
    QLineEdit* editDistributionStatusCode_ = nullptr;
    QLabel* editDistributionStatusName_ = nullptr;
    QLineEdit* editDistributionTypeCode_ = nullptr;
    QLabel* editDistributionTypeName_ = nullptr;
    QLabel* labelTransfer_ = nullptr;
    QLineEdit* editPhysicianPatientCode_ = nullptr;
    QLabel* editPhysicianPatientName_ = nullptr;
    QLineEdit* editMainDiagnosisCode_ = nullptr;
    QLabel* editMainDescription_ = nullptr;
    QLineEdit* editExtCauseCode_ = nullptr;
    QLabel* editCauseDescription_ = nullptr;
};

}  // namespace vx
