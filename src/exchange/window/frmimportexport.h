#pragma once

#include "exchange/merge/mainmerge.h"
#include "exchange/transfer/transferfile.h"
#include "exchange/window/exchangemodes.h"
#include "exchange/window/exchangewindow.h"

#include <QDate>

#include <optional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QProgressBar;

namespace vx {

// The exchange window frmImportExport: one window class for every monthly
// exchange and every import of records from other platforms. The form key
// picks the mode (ExchangeMode) that decides the rows shown, the captions and
// the work OK runs. Its work database is the transfer database.
class FrmImportExport : public ExchangeWindow {
    Q_OBJECT
public:
    explicit FrmImportExport(QWidget* parent = nullptr);

    const ExchangeMode* mode() const { return mode_; }

    // The inputs.
    QString monthText() const;
    QDate month() const;  // first day; invalid when the field names none
    QString fileText() const;
    TransferScope scope() const;
    QString hospitalCode() const;
    bool showRepeatLog() const;

    // What the work leaves behind.
    const QString& transferDatabasePath() const { return workDatabase_; }
    void setTransferDatabasePath(const QString& path) { workDatabase_ = path; }
    const std::optional<OpenedNetworkFile>& openedFile() const { return opened_; }
    void setOpenedFile(const std::optional<OpenedNetworkFile>& file);
    void setOkEnabled(bool enabled);
    void enableReportButton();

    QProgressBar* progressBar() const { return progress_; }
    QLabel* progressCaption() const { return label1_; }

    // OK: the required inputs, then the mode's work.
    void pressOk();
    void chooseFile();

protected:
    void PlaceWindow() override {}
    void InitFieldIds() override;
    void SetFormKey() override;
    void ArrangeForMode() override;
    void SetCaptions() override;
    void ResetForm() override;
    void ExtraCommand(int index) override;
    void FieldLeft(int fieldId) override;
    QSet<int> extraToolbarIndexes() const override;

private:
    void buildControls();
    void checkMonthYear();
    void pickHospital();

    const ExchangeMode* mode_ = nullptr;
    std::optional<OpenedNetworkFile> opened_;

    QGroupBox* frameLastExport_ = nullptr;
    QCheckBox* chkLastExport_ = nullptr;
    QCheckBox* chkRepeatLog_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* label1_ = nullptr;
};

}  // namespace vx
