#pragma once

#include "core/forms/recordwindow.h"
#include "reports/query/reportprints.h"

class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;

namespace vx {

// The report parameter window of fourteen modes: the form key it is opened
// with decides its caption, its rows, the amounts New puts into the amount
// boxes and the report Print produces. It writes nothing to the database.
class FrmQueryReport : public RecordWindow {
    Q_OBJECT
public:
    explicit FrmQueryReport(QWidget* parent = nullptr);

    // The parameter texts as Print reads them.
    QueryReportValues values() const;
    // The report Print asks for in this mode (no template name: nothing).
    ReportRequest printRequest() const;

    void Print();

protected:
    void InitFieldIds() override;
    void ArrangeForMode() override;
    void SetCaptions() override;
    void ResetForm() override;
    bool SaveRecord(int& fieldId) override;
    bool savesRecords() const override { return false; }
    void ExtraCommand(int index) override;
    QSet<int> extraToolbarIndexes() const override { return {6}; }
    bool event(QEvent* event) override;

private:
    void buildControls();
    QLineEdit* addBox(QWidget* parent, const QString& name, int left, int width);
    QLabel* addLabel(QWidget* parent, const QString& name, int left, int width, int top = 0);
    QToolButton* addPickButton(QWidget* parent, const QString& name, int left, int top = 0);
    void bindBoxes();
    void bindBox(QLineEdit* box, int id, const QString& keyword, std::function<void()> after = {});
    void checkServiceYear(QLineEdit* box);
    void lookUpHospital();
    void lookUpPatient(const QString& typed);
    void pickDate(QLineEdit* box, QWidget* button);
    void pickMonth();
    void pickHospital();
    void pickPatient();
    bool chronicMode() const;
    bool feeMode() const;
    void setHeightTwips(int twips);

    QWidget* frameMonth_ = nullptr;
    QWidget* frameDate_ = nullptr;
    QWidget* frameTr_ = nullptr;
    QWidget* frameOrder_ = nullptr;
    QWidget* frameSocialPaid_ = nullptr;
    QLabel* labelMonth_ = nullptr;
    QLabel* labelHospitalCode_ = nullptr;
    QLabel* labelTr_ = nullptr;
    QLabel* labelTo_ = nullptr;
    QLabel* labelCardNo_ = nullptr;
    QLabel* labelSocialPaid_ = nullptr;
    QLabel* labelTotalPaid_ = nullptr;
    QLabel* hospitalName_ = nullptr;
    QLabel* patientName_ = nullptr;
    QLineEdit* month_ = nullptr;
    QLineEdit* fromDate_ = nullptr;
    QLineEdit* toDate_ = nullptr;
    QLineEdit* hospitalCode_ = nullptr;
    QLineEdit* fromTrNo_ = nullptr;
    QLineEdit* toTrNo_ = nullptr;
    QLineEdit* cardNo_ = nullptr;
    QLineEdit* socialPaid_ = nullptr;
    QLineEdit* totalPaid_ = nullptr;
    QToolButton* btnHospitalList_ = nullptr;
    QToolButton* btnPatientList_ = nullptr;
    QRadioButton* optByDate_ = nullptr;
    QRadioButton* optByPatient_ = nullptr;
    QList<int> fieldIds_;
    bool loading_ = true;
};

}  // namespace vx
