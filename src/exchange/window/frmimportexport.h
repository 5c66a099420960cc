#pragma once

#include "core/forms/recordwindow.h"
#include "exchange/merge/mainmerge.h"
#include "exchange/transfer/transferfile.h"
#include "exchange/window/exchangemodes.h"

#include <QDate>

#include <optional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace vx {

// The exchange window frmImportExport: one window class for every monthly
// exchange and every import of records from other platforms. The form key
// picks the mode (ExchangeMode) that decides the rows shown, the captions and
// the work OK runs. It keeps the paths of the transfer database and of the
// summary's report data file of its last piece of work and removes both when
// it closes.
class FrmImportExport : public RecordWindow {
    Q_OBJECT
public:
    explicit FrmImportExport(QWidget* parent = nullptr);
    ~FrmImportExport() override;

    const ExchangeMode* mode() const { return mode_; }

    // The inputs.
    QString monthText() const;
    QDate month() const;  // first day; invalid when the field names none
    QString fileText() const;
    TransferScope scope() const;
    QString hospitalCode() const;
    bool showRepeatLog() const;

    // What the work leaves behind.
    const QString& transferDatabasePath() const { return transferDatabase_; }
    void setTransferDatabasePath(const QString& path) { transferDatabase_ = path; }
    const QString& reportDataPath() const { return reportData_; }
    void setReportDataPath(const QString& path) { reportData_ = path; }
    const std::optional<OpenedNetworkFile>& openedFile() const { return opened_; }
    void setOpenedFile(const std::optional<OpenedNetworkFile>& file);
    void setOkEnabled(bool enabled);
    void enableReportButton();
    // Empties the file, month, hospital code, name and type.
    void clearFileFields();

    QProgressBar* progressBar() const { return progress_; }
    QLabel* progressCaption() const { return label1_; }

    void FocusField(int fieldId) override;
    // The toolbar's Print: the summary of the last file sent or opened.
    void PrintReport();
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
    bool SaveRecord(int& fieldId) override;
    bool StartNew(int& fieldId) override;
    void ExtraCommand(int index) override;
    void FieldLeft(int fieldId) override;
    QSet<int> extraToolbarIndexes() const override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    bool CheckRequiredFields(int& fieldId);
    void checkMonthYear();
    void lookUpHospital();
    void pickHospital();
    void scopeChosen();
    void removeWorkFiles();
    bool rowShown(QWidget* input) const;
    int placeRow(QLabel* label, QWidget* input, QWidget* button, int top);

    const ExchangeMode* mode_ = nullptr;
    QString transferDatabase_;
    QString reportData_;
    std::optional<OpenedNetworkFile> opened_;

    QLabel* labelMonth_ = nullptr;
    QLineEdit* editMonth_ = nullptr;
    QToolButton* btnMonthList_ = nullptr;
    QLabel* labelFile_ = nullptr;
    QLineEdit* editFile_ = nullptr;
    QPushButton* btnFileList_ = nullptr;
    QGroupBox* frameScope_ = nullptr;
    QRadioButton* optAll_ = nullptr;
    QRadioButton* optSupra_ = nullptr;
    QRadioButton* optSelect_ = nullptr;
    QLabel* labelCode_ = nullptr;
    QLineEdit* editCode_ = nullptr;
    QToolButton* btnCodeList_ = nullptr;
    QLabel* labelName_ = nullptr;
    QLabel* editName_ = nullptr;
    QLabel* labelType_ = nullptr;
    QLabel* editType_ = nullptr;
    QGroupBox* frameLastExport_ = nullptr;
    QCheckBox* chkLastExport_ = nullptr;
    QCheckBox* chkRepeatLog_ = nullptr;
    QPushButton* btnOk_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
    QPushButton* btnReport_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* label1_ = nullptr;
};

}  // namespace vx
