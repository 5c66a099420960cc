#pragma once

#include "exchange/window/exchangewindow.h"

#include <QDate>

class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;

namespace vx {

// The agency's receive window frmImportToKOV: opens a main hospital's central
// file, shows its month, hospital and scope and its summary, and receives it
// into the open year with the receive date and the On Time or Late choice.
// Its work database is the one extracted from the file.
class FrmImportToKov : public ExchangeWindow {
    Q_OBJECT
public:
    explicit FrmImportToKov(QWidget* parent = nullptr);

    const QString& receivedDatabasePath() const { return workDatabase_; }

    void FocusField(int fieldId) override;
    void OpenReceivedFile();
    void pressOk();

protected:
    void InitFieldIds() override;
    void SetCaptions() override;
    void ResetForm() override;
    void FieldLeft(int fieldId) override;

private:
    void buildControls();
    void chooseFile();
    void pickReceiveDate();
    void fileError();

    QDate month_;

    QLabel* labelReceiveDate_ = nullptr;
    QLineEdit* editReceiveDate_ = nullptr;
    QToolButton* btnDateList_ = nullptr;
    QRadioButton* optLate_ = nullptr;
    QRadioButton* optOnTime_ = nullptr;
};

}  // namespace vx
