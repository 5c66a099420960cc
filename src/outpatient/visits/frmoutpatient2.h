#pragma once

#include "core/forms/patiententrywindow.h"
#include "outpatient/visits/visitchecks.h"
#include "outpatient/visits/visitrecord.h"

class QFrame;
class QLabel;
class QLineEdit;
class QToolButton;

namespace vx {

// The per-visit outpatient window: outpatient visits ("FormOutpatient2") or
// sterilization visits ("FormSterilize"), the mode chosen by the form key. The
// header fields, the diagnosis and procedure grids and the fee rows are typed
// or picked; each field's rules run when it is left; Save checks the screen and
// writes the visit; Edit lists the mode's visits and loads one; Delete marks the
// loaded visit deleted.
class FrmOutpatient2 : public PatientEntryWindow {
    Q_OBJECT
public:
    explicit FrmOutpatient2(QWidget* parent = nullptr);

    visits::VisitMode mode() const { return mode_; }
    const QString& sterilizeCode() const { return sterilizeCode_; }

    void FocusField(int fieldId) override;
    void LoadTransaction() override;

protected:
    void InitFieldIds() override;
    void ArrangeForMode() override;
    void SetCaptions() override;
    void SetFieldLengths() override;
    void ResetForm() override;
    bool SaveRecord(int& fieldId) override;
    void ListRecords() override;
    void DeleteRecord() override;
    void FieldLeft(int fieldId) override;

private:
    void buildHeader();
    void buildVisitPage(QWidget* page);
    void buildSurgeryPage(QWidget* page);
    void buildFeePage(QWidget* page);
    void bindTimeBox(QLineEdit* box, int fieldId);

    void applyEditionPresets();
    void setSex(const QString& sex, bool lockOptions);
    void paintSurgeryDates();

    visits::VisitScreen screen() const;
    visits::VisitRecord recordFromScreen() const;
    void showRecord(const visits::VisitRecord& record);
    void showStored(bool found, const visits::VisitRecord& record);

    // Field rules; a query error is reported and the rule goes no further.
    void leaveMainHospital();
    void leaveNetworkHospital();
    void leaveCard();
    void leaveAdmitDate();
    void leaveTime(QLineEdit* box, int limit, int fieldId);
    void lookUpCell(int grid, int row, int column);
    void checkChronicRegistration(const QString& disease);
    void computeNumOfService();
    bool checkDuplicate();
    bool repeatVisit();

    void pickHospital(int which);
    void pickPatient();
    void pickDate(int index);
    void pickCell(int grid, int column, int line);

    visits::VisitMode mode_ = visits::VisitMode::Visit;
    QString sterilizeCode_;

    QFrame* frameHeader_ = nullptr;
    QLabel* editNumOfService_ = nullptr;
    QLineEdit* editHour_ = nullptr;
    QLineEdit* editMin_ = nullptr;
    QToolButton* btnDateList_[2] = {nullptr, nullptr};
};

}  // namespace vx
