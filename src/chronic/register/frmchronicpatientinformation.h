/*
 * Declares the window that enters one chronic-patient registration: the shared patient controls
 * from ChronicPatientControls above a disease frame whose rows each carry a tick, a physician code
 * and a diagnosis date, with a scroll bar and a first shown row. The disease data lives in rows_,
 * apart from the per-row widgets in cells_, and screenRegistration gathers the screen back into a
 * ChronicRegistration. As a RecordWindow it overrides the form hooks for placing, field ids,
 * captions, lengths, reset, save, list and delete, and it filters events itself.
 */
#pragma once

#include "chronic/common/chronicpatientcontrols.h"
#include "chronic/register/registrationrecord.h"
#include "core/forms/recordwindow.h"

#include <QList>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QRadioButton;
class QScrollBar;
class QToolButton;

namespace vx {

// The chronic-patient register window ("FormChronicPatientInformation"): the
// main-hospital edition enters and keeps registrations, the network edition
// finds and shows them, the agency finds and corrects them.
class FrmChronicPatientInformation : public RecordWindow {
    Q_OBJECT
public:
    static constexpr int kVisibleRows = 8;

    explicit FrmChronicPatientInformation(QWidget* parent = nullptr);

    void FocusField(int fieldId) override;

    // The registration as the screen holds it.
    ChronicRegistration screenRegistration() const;
    // Hands out a reference to the member list, so the caller sees later changes to it and must
    // not keep it beyond the window's life.
    const QList<DiseaseRow>& diseaseRows() const { return rows_; }
    int topRow() const { return top_; }
    int currentRow() const { return currentRow_; }

    void SetTopRow(int topRow);
    void PaintRows(int first, int last);

protected:
    void PlaceWindow() override;
    void InitFieldIds() override;
    void SetFormKey() override;
    void SetCaptions() override;
    void SetFieldLengths() override;
    void ResetForm() override;
    bool SaveRecord(int& fieldId) override;
    void ListRecords() override;
    void DeleteRecord() override;
    QSet<int> extraToolbarIndexes() const override { return {4, 5}; }
    bool hasRowGrids() const override { return true; }
    EnterAsTabFilter::Scope enterAsTabScope() const override {
        return EnterAsTabFilter::Scope::AnyControl;
    }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The widgets of one shown disease row: its number, tick, disease name, physician code with
    // its pick button and name, and diagnosis date with its pick button; the methods taking
    // visibleRow address one entry of cells_.
    struct RowControls {
        QLabel* index;
        QCheckBox* tick;
        QLabel* name;
        QLineEdit* physicianCode;
        QToolButton* physicianButton;
        QLabel* physicianName;
        QLineEdit* diagnosisDate;
        QToolButton* dateButton;
    };

    void buildControls();
    void buildDiseaseFrame();
    void bindRowFields(int visibleRow);
    void arrangeEdition();
    void lockForViewing();

    void leaveCard();
    void leaveBirthDate();
    void leavePhysician(int visibleRow);
    void leaveDiagnosisDate(int visibleRow);
    void applyTick(int visibleRow, bool ticked, bool byUser);
    void moveRow(int visibleRow, int keyCode, int fieldId);

    void showInsuredPerson(const InsuredPerson& person);
    void clearPatient();
    void setSex(const QString& sex, bool lockKnown);
    bool CheckAlreadyRegistered();
    void LoadChronicRegistration();
    void showRegistration(const ChronicRegistration& registration);
    bool refuse(const RegistrationCheck& check, int& fieldId);
    void focusDiseaseCell(int row, int fieldId);

    void pickPatient();
    void pickPhysician(int visibleRow);
    void pickBirthDate();
    void pickDiagnosisDate(int visibleRow);
    void storeDiagnosisDate(int visibleRow, const QString& text);

    ChronicPatientControls patient_;
    QLabel* labelCardStart_ = nullptr;
    QLabel* labelCardExpiry_ = nullptr;
    QFrame* frame_ = nullptr;
    QLabel* headIndex_ = nullptr;
    QLabel* headName_ = nullptr;
    QLabel* headCode_ = nullptr;
    QLabel* headPhysician_ = nullptr;
    QLabel* headDate_ = nullptr;
    QScrollBar* scroll_ = nullptr;
    QList<RowControls> cells_;

    // The DiseaseRow data the screen stands for, kept apart from the widgets in cells_;
    // diseaseRows() returns it as it is.
    QList<DiseaseRow> rows_;
    int diseaseCount_ = 0;
    int top_ = 0;
    int currentRow_ = 0;
    bool painting_ = false;
    bool scrolling_ = false;
};

}  // namespace vx
