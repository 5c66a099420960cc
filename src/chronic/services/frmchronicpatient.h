#pragma once

#include "chronic/common/chronicpatientcontrols.h"
#include "chronic/services/servicerecord.h"
#include "core/forms/recordwindow.h"

class QLabel;
class QLineEdit;
class QRadioButton;
class QTableWidget;
class QToolButton;
class QPushButton;

namespace vx {

class RowGrid;

// The chronic services window ("FormChronicPatient") of the years that kept
// chronic services by hand: it finds a stored service, shows it, saves it
// again and deletes it. Every reset leaves its boxes read-only and its buttons
// disabled, so nothing can be typed here; new services come through the
// service record's operations.
class FrmChronicPatient : public RecordWindow {
    Q_OBJECT
public:
    explicit FrmChronicPatient(QWidget* parent = nullptr);

    bool isEditing() const { return editing_; }
    RowGrid* diagnosisGrid() const { return grid_; }
    // The service as the window holds it.
    ChronicService screenService() const;

    void FocusField(int fieldId) override;

protected:
    void PlaceWindow() override;
    void InitFieldIds() override;
    void SetCaptions() override;
    void SetFieldLengths() override;
    void ResetForm() override;
    bool SaveRecord(int& fieldId) override;
    void ListRecords() override;
    void DeleteRecord() override;
    void FieldLeft(int fieldId) override;
    QSet<int> extraToolbarIndexes() const override { return {4, 5}; }
    bool hasRowGrids() const override { return true; }

private:
    void buildControls();
    void presetEdition();
    void makeReadOnly();
    void setupDiseaseGrid();
    void fillDiseaseGrid(const QString& card);
    void LoadChronicPayment();
    void showStoredService(const QString& card);
    void showPatient(const RegisteredPatient& patient);
    void clearPatient();
    void leaveField(int fieldId);
    void lookUpMainHospital();
    void lookUpServiceHospital();
    void lookUpCard(const QString& card);
    void leaveServiceDate();
    void leaveAmount(QLineEdit* box, const QString& label);
    void setTotal(const QString& text);
    bool refuse(ServiceGap gap, int& fieldId);

    QLabel* labelTrNo_ = nullptr;
    QLabel* editTrNo_ = nullptr;
    ChronicPatientControls patient_;
    QLabel* labelAdmit_ = nullptr;
    QLineEdit* editAdmit_ = nullptr;
    QToolButton* btnAdmit_ = nullptr;
    QLabel* labelMedical_ = nullptr;
    QLineEdit* editMedical_ = nullptr;
    QLabel* labelOther_ = nullptr;
    QLineEdit* editOther_ = nullptr;
    QLabel* labelTotal_ = nullptr;
    QLabel* editTotal_ = nullptr;
    QLabel* headCode_ = nullptr;
    QLabel* headDescription_ = nullptr;
    RowGrid* grid_ = nullptr;
    QList<QPushButton*> rowButtons_;
    QTableWidget* gridDisease_ = nullptr;

    bool editing_ = false;
};

}  // namespace vx
