#pragma once

#include "admin/hospitals/hospitalrecords.h"
#include "core/forms/recordwindow.h"

class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;

namespace vx {

class LimitedPlainTextEdit;

// The hospital window: this hospital's own row ("FormThisHospital"), the
// hospital entered at first-time set-up ("FormMainHospitalFirstTime"), and a
// main hospital's network ("FormNetworkHospital") and supra
// ("FormSupraHospital") hospitals, the mode chosen by the form key.
class FrmThisHospital : public RecordWindow {
    Q_OBJECT
public:
    enum class Mode { ThisHospital, FirstTime, Network, Supra };

    explicit FrmThisHospital(QWidget* parent = nullptr);

    Mode mode() const { return mode_; }
    const QString& hospitalType() const { return hospitalType_; }
    const QString& yearMainHospitalCode() const { return mainCode_; }
    bool savedOnce() const { return saved_; }

    void FocusField(int fieldId) override;

protected:
    void PlaceWindow() override;
    void InitFieldIds() override;
    // The address box comes to the front three times as tall while edited.
    bool growsMultiLineBoxes() const override { return true; }
    void SetFormKey() override;
    void ArrangeForMode() override;
    void SetCaptions() override;
    void SetFieldLengths() override;
    void ResetForm() override;
    bool SaveRecord(int& fieldId) override;
    bool StartNew(int& fieldId) override;
    void ListRecords() override;
    void DeleteRecord() override;
    void ExtraCommand(int index) override;
    void FieldLeft(int fieldId) override;
    QSet<int> extraToolbarIndexes() const override;

private:
    struct CodeField {
        QLineEdit* code;
        QToolButton* button;
        QLabel* name;
        CodeTable table;
    };

    void buildControls();
    QLineEdit* addBox(const QString& name, const QRect& place);
    QRadioButton* addOption(const QString& name, const QString& text, int left);
    void placeWindowControls();
    void paintReadOnly(QWidget* control);

    void LoadHospital(const HospitalDetails& row);
    void loadOwnHospital();
    void showNationalHospital(const HospitalDetails& row);
    // The row's fields, its code shown as code.
    void showHospitalFields(const HospitalDetails& row, const QString& code);
    void clearHospitalFields();
    void lookUpNationalCode();
    void lookUpCodeName(const CodeField& field);
    void pickCode(const CodeField& field);
    void pickNationalHospital();
    void handOverToFirstTime();
    void newFromPickList();
    bool CheckRequiredFields(int& fieldId);
    bool ConfirmOverwrite();
    QString codeToStore() const;
    void selectTypeOption(const QString& type);
    bool isNetworkOrSupra() const { return mode_ == Mode::Network || mode_ == Mode::Supra; }
    // First-time mode of the network edition in a year that has its main
    // hospital: the row entered is this hospital's own network row.
    bool entersOwnNetworkRow() const { return state().isNetwork() && !mainCode_.isEmpty(); }
    void afterToolbar(QAction* action);

    Mode mode_ = Mode::ThisHospital;
    QString mainCode_;
    QString hospitalType_;
    QString type2_;
    bool saved_ = false;
    bool keepSavedRow_ = false;

    QLabel* labelType_ = nullptr;
    QRadioButton* optMain_ = nullptr;
    QRadioButton* optSub_ = nullptr;
    QRadioButton* optSupra_ = nullptr;
    QLabel* labelCode_ = nullptr;
    QLineEdit* editCode_ = nullptr;
    QToolButton* btnCode_ = nullptr;
    QLabel* labelFullName_ = nullptr;
    QLineEdit* editFullName_ = nullptr;
    QLabel* labelRegiment_ = nullptr;
    QLabel* labelAddress_ = nullptr;
    LimitedPlainTextEdit* editAddress_ = nullptr;
    QLabel* labelDistrict_ = nullptr;
    QLabel* labelProvince_ = nullptr;
    QLabel* labelTelephone_ = nullptr;
    QLineEdit* editTelephone_ = nullptr;
    QLabel* labelFax_ = nullptr;
    QLineEdit* editFax_ = nullptr;
    QLabel* labelMain_ = nullptr;
    QLineEdit* editMainCode_ = nullptr;
    QLabel* editMainName_ = nullptr;
    QLineEdit* editShortName_ = nullptr;
    CodeField regiment_{};
    CodeField district_{};
    CodeField province_{};

    int codeId_ = 0;
    int shortId_ = 1;
    int fullId_ = 2;
    int regimentId_ = 3;
    int addressId_ = 4;
    int districtId_ = 5;
    int provinceId_ = 6;
    int telephoneId_ = 7;
    int faxId_ = 8;
};

}  // namespace vx
