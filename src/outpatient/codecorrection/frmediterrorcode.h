#pragma once

#include "core/forms/recordwindow.h"
#include "outpatient/codecorrection/errorquery.h"
#include "outpatient/codecorrection/referenceproblem.h"

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace vx {

class RowGrid;

namespace codecorrection {
class ReferenceCodes;
}

// The code-correction window: lists the per-visit records whose codes the
// service year's reference code file lacks (ICD-10 diagnoses, ICD-9-CM
// procedures, external causes, or network hospitals, by form key), lets the
// clerk type or pick a valid code for each listed row and writes them; in the
// network-code mode it removes the listed visits instead. It also adds or drops
// the code relation of its detail table and exports its list as CSV.
class FrmEditErrorCode : public RecordWindow {
    Q_OBJECT
public:
    explicit FrmEditErrorCode(QWidget* parent = nullptr);
    ~FrmEditErrorCode() override;

    const codecorrection::ModeFacts& facts() const { return *facts_; }
    const QList<codecorrection::ErrorRow>& errorRows() const { return rows_; }
    RowGrid* grid() const { return grid_; }
    int codeFieldId() const { return codeField_; }
    // Why the check cannot run now (the reference code file or the list could
    // not be read); none while it can.
    const std::optional<codecorrection::ReferenceProblem>& problem() const { return problem_; }

    // Lists the mode's rows again with the filters shown; typed codes are dropped.
    // A reference code file or list that cannot be read is told, shown in place
    // of the list, and leaves Save, Delete, Export and the filters disabled
    // until a listing succeeds.
    void LoadErrorRows();
    // The save's first check: every listed row of a code mode needs a code.
    bool CheckRequiredFields(int& fieldId);
    void CreateCodeRelation();
    void DropCodeRelation();
    void ExportErrorRowsCsv(const QString& path);

protected:
    void PlaceWindow() override;
    void InitFieldIds() override;
    void ArrangeForMode() override;
    void SetCaptions() override;
    void ResetForm() override;
    bool SaveRecord(int& fieldId) override;
    void DeleteRecord() override;
    QSet<int> extraToolbarIndexes() const override;
    bool startsNewAfterSave() const override { return false; }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void buildFilters();
    void buildGrid();
    QLineEdit* addFilter(const QString& box, const QString& label, const QString& button,
                         const QString& name, int top);
    std::optional<codecorrection::ReferenceProblem> openReference();
    void showProblem(const std::optional<codecorrection::ReferenceProblem>& problem);
    void tellProblem() const;
    codecorrection::ErrorFilters filters() const;
    void showRows();
    void checkReferenceCode(int row);
    bool confirmRemoval();

    void leaveMainHospital();
    void leaveNetworkHospital();
    void leaveCard();
    void pickHospital(bool main);
    void pickPatient();
    void pickCode(int line);
    void exportList();

    const codecorrection::ModeFacts* facts_ = nullptr;
    std::unique_ptr<codecorrection::ReferenceCodes> reference_;
    std::optional<codecorrection::ReferenceProblem> problem_;
    QList<codecorrection::ErrorRow> rows_;
    int codeField_ = -1;

    QLineEdit* editMainHospitalCode_ = nullptr;
    QLabel* editMainHospitalName_ = nullptr;
    QLineEdit* editNetworkHospitalCode_ = nullptr;
    QLabel* editNetworkHospitalName_ = nullptr;
    QLabel* editHospitalType_ = nullptr;
    QLineEdit* editCardNo_ = nullptr;
    QLabel* editInpatientName_ = nullptr;
    QPushButton* btnCreateRelation_ = nullptr;
    QPushButton* btnDeleteRelation_ = nullptr;
    QPushButton* btnExport_ = nullptr;
    QLabel* problemNotice_ = nullptr;
    QList<QWidget*> filterControls_;
    RowGrid* grid_ = nullptr;
    QList<QToolButton*> codeButtons_;
    QHash<QString, QLabel*> captioned_;
};

}  // namespace vx
