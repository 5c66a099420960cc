#pragma once

#include "core/forms/recordwindow.h"

#include <QStringList>

class QLabel;
class QLineEdit;

namespace vx {

// The user accounts of the open service year (table Users): name, password
// (stored only as a salted hash) and full name.
class FrmUsers : public RecordWindow {
    Q_OBJECT
public:
    explicit FrmUsers(QWidget* parent = nullptr);

    const QString& tableName() const { return table_; }
    const QStringList& fieldNames() const { return fields_; }

    // Fills the window from the account named in EdtUserName; nothing changes
    // when there is none.
    void LoadUser();
    void ListUsers();
    bool CheckUserFields(int& fieldId);
    bool SaveUser(int& fieldId);
    void DeleteUser();

protected:
    void PlaceWindow() override;
    void InitFieldIds() override;
    void SetFormKey() override;
    void SetCaptions() override;
    void ResetForm() override;
    bool SaveRecord(int& fieldId) override { return SaveUser(fieldId); }
    void ListRecords() override;
    void DeleteRecord() override { DeleteUser(); }
    bool StartNew(int& fieldId) override;
    bool ShowRecordByKey(const QVariant& key) override;
    void FieldLeft(int fieldId) override;
    QSet<int> extraToolbarIndexes() const override { return {4, 5}; }

private:
    bool showRefusal(const BilingualText& refusal);
    bool accountExists(const QString& userName, bool& exists);

    QLabel* lblUserName_;
    QLabel* lblPwd_;
    QLabel* lblConfirmPwd_;
    QLabel* lblFullName_;
    QLineEdit* edtUserName_;
    QLineEdit* edtPwd_;
    QLineEdit* edtConfirmPwd_;
    QLineEdit* edtFullName_;
    QString table_;
    QStringList fields_;
};

}  // namespace vx
