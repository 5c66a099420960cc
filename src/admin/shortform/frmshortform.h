#pragma once

#include "core/forms/recordwindow.h"

#include <QStringList>

class QLabel;
class QLineEdit;

namespace vx {

// The code-and-name editor: physicians ("FormPhysician", table Doctor),
// hospital code conversions ("FormHospitalCodeTrans") and wards ("FormWard"),
// the mode chosen by the form key it is opened with.
class FrmShortForm : public RecordWindow {
    Q_OBJECT
public:
    struct Mode;

    explicit FrmShortForm(QWidget* parent = nullptr);

    const QString& tableName() const { return table_; }
    // Column names by field id: 0 the code, 1 the name.
    const QStringList& fieldNames() const { return fields_; }

    // Copies into this year's Doctor table the physicians of the data file at
    // sourcePath whose codes are not here yet, and tells the user how it went.
    void ImportDoctor_Data(const QString& sourcePath);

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
    void ExtraCommand(int index) override;
    bool StartNew(int& fieldId) override { return NewFromSlot(fieldId); }
    bool ShowRecordByKey(const QVariant& key) override;
    void FieldLeft(int fieldId) override;
    QSet<int> extraToolbarIndexes() const override;

private:
    const Mode& mode() const;
    bool isPhysicianMode() const;
    bool CheckRequiredFields(int& fieldId);
    bool LoadRow();
    bool physicianInUse(const QString& code);
    void ImportPhysicians();

    QLabel* labelCode_;
    QLabel* labelName_;
    QLineEdit* editCode_;
    QLineEdit* editName_;
    int codeId_ = 0;
    int nameId_ = 1;
    QString table_;
    QStringList fields_;
};

}  // namespace vx
