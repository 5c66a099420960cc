/*
 * Declares the agency report window, a RecordWindow that saves no records: SaveRecord is
 * overridden and savesRecords() returns false. Toolbar index 6 is its one extra command. values()
 * gathers the typed fields into AgencyReportValues, CheckRequiredFields reports a failing field
 * through its out parameter, and Print produces the report. Each lookup box is wired through
 * bindBox, whose callback receives the text as typed.
 */
#pragma once

#include "core/forms/recordwindow.h"
#include "reports/agency/agencyprints.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;

namespace vx {

// The agency's report and data-check window: the form key it is opened with
// decides its caption, the fields it shows and the report Print produces.
class FrmQueryKOVReport : public RecordWindow {
    Q_OBJECT
public:
    explicit FrmQueryKOVReport(QWidget* parent = nullptr);

    AgencyReportValues values() const;
    bool CheckRequiredFields(int& fieldId);
    void Print();

protected:
    void InitFieldIds() override;
    void ArrangeForMode() override;
    void SetCaptions() override;
    // Empty: the window holds no record to clear.
    void ResetForm() override {}
    bool SaveRecord(int& fieldId) override;
    bool savesRecords() const override { return false; }
    void ExtraCommand(int index) override;
    // Index 6 is the only extra toolbar command, and ExtraCommand receives that index.
    QSet<int> extraToolbarIndexes() const override { return {6}; }
    bool event(QEvent* event) override;

private:
    void buildControls();
    // Ties a box to its field id, keyword and Thai prompt; after is called with the text as it was
    // typed, before any formatting.
    void bindBox(QLineEdit* box, int id, const QString& keyword, const QString& thaiPrompt,
                 std::function<void(const QString& typed)> after);
    void checkServiceYear();
    // A typed text that is no month was emptied by its formatting: say so.
    bool refuseNoMonth(const QString& typed);
    void tellRefused(const QString& english, const QString& thai);
    // Fills the name label beside a code box from the result of the given SQL for the code.
    void lookUp(QLineEdit* box, QLabel* name, const QString& sql, const QString& code);
    void pickMonth();
    void pickFromList(QLineEdit* box, QLabel* name, QToolButton* button, const QString& sql,
                      const QStringList& fields, const QList<QStringList>& captions);

    QWidget* frameTr_ = nullptr;
    QWidget* frameOrder_ = nullptr;
    QWidget* frameRegion_ = nullptr;
    QWidget* frameChronic_ = nullptr;
    // Widgets that make up one row of the form, held as a list so the row's members can be reached
    // together.
    QList<QWidget*> monthRow_;
    QList<QWidget*> hospitalRow_;
    QList<QWidget*> cardRow_;
    QLabel* labelMonth_ = nullptr;
    QLineEdit* month_ = nullptr;
    QLineEdit* hospitalCode_ = nullptr;
    QLabel* hospitalName_ = nullptr;
    QLineEdit* fromTrNo_ = nullptr;
    QLineEdit* toTrNo_ = nullptr;
    QLineEdit* cardNo_ = nullptr;
    QLabel* patientName_ = nullptr;
    QLineEdit* regionCode_ = nullptr;
    QLabel* regionName_ = nullptr;
    QCheckBox* onTime_ = nullptr;
    QRadioButton* chronic0_ = nullptr;
    QRadioButton* chronic1_ = nullptr;
    // Field ids in the order set up by InitFieldIds; CheckRequiredFields and SaveRecord report a
    // failing field through their int& out parameter.
    QList<int> fieldIds_;
    bool loading_ = true;
};

}  // namespace vx
