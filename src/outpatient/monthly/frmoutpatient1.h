#pragma once

#include "core/forms/picklistplaces.h"
#include "core/forms/recordwindow.h"
#include "outpatient/monthly/monthlyrecord.h"

#include <array>
#include <optional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace vx {

// The monthly outpatient totals of one service hospital for one month
// ("FormOutpatient1"), the outpatient window of the years before per-visit
// recording. Every reset locks its boxes, so it finds, shows, deletes and saves
// again months already recorded.
class FrmOutpatient1 : public RecordWindow {
    Q_OBJECT
public:
    // Where the check for a month already recorded was started from.
    enum class CheckOrigin { MonthPicker, MonthBox, NetworkBox };

    explicit FrmOutpatient1(QWidget* parent = nullptr);

    // The checks a save runs on what the window shows; on failure the message
    // is shown and fieldId names the field to focus.
    bool ValidateMonth(int& fieldId);
    // Shows the month whose key the window shows, when it is stored.
    void LoadMonth();
    // Offers (or loads) a month already recorded under the key shown.
    void CheckRecordedMonth(CheckOrigin origin);
    void SumVisitors();
    void SumServiceFee();
    void SumPatientPaid();

    int currentLabRow() const { return currentLab_; }
    int currentServiceRow() const { return currentService_; }
    const QString& affiliation() const { return minis_; }
    const QString& region() const { return region_; }
    QString labCode(int row) const;
    QString serviceCode(int row) const;
    // What the window shows, as the record it would save.
    monthly::MonthlyRecord shownRecord() const;

protected:
    void PlaceWindow() override;
    void InitFieldIds() override;
    void SetCaptions() override;
    void SetFieldLengths() override;
    void ResetForm() override;
    bool SaveRecord(int& fieldId) override;
    void ListRecords() override;
    void DeleteRecord() override;
    QSet<int> extraToolbarIndexes() const override { return {4, 5}; }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct LabLine {
        QLabel* caption = nullptr;
        QLineEdit* patients = nullptr;
    };
    struct ServiceLine {
        QLabel* caption = nullptr;
        QLineEdit* patients = nullptr;
        QLineEdit* fee = nullptr;
        QLineEdit* paid = nullptr;
    };

    void buildControls();
    void buildHeader();
    void buildVisitorFrame();
    void buildLaboratoryFrame();
    void buildServiceFrame();
    QLineEdit* addBox(QWidget* parent, const QString& name, const QRect& place, bool number);
    QLabel* addPanel(QWidget* parent, const QString& name, const QRect& place);
    void bindSingle(QLineEdit* box, int fieldId, const QString& keyword,
                    std::function<void()> after = {});
    void bindRow(QLineEdit* box, int fieldId, const QString& keyword, int row, bool service,
                 std::function<void()> after = {});

    std::optional<QVariantList> pickHospital(HospitalTable table, QLineEdit* box,
                                             const QWidget* button);
    void applyEditionPresets();
    void setCurrentField(QLineEdit* box, int fieldId, const QString& keyword);
    void clearValues();
    void lockEverything();
    void showCodeRows();
    void showRecord(const monthly::MonthlyRecord& record);
    void showRows(const monthly::MonthlyRecord& record);
    void clearNetworkHospital();
    bool moveServiceRow(QLineEdit* box, int step);

    void leaveMonth();
    void leaveNetworkHospital();
    void warnNegative(QLineEdit* box, const QString& prefix, const QString& suffix);
    void pickMonth();
    void pickMainHospital();
    void pickNetworkHospital();

    QString minis_;
    QString region_;
    int currentLab_ = 0;
    int currentService_ = 0;
    std::array<QString, monthly::kLabRows> labCodes_;
    std::array<QString, monthly::kServiceRows> serviceCodes_;

    QLabel* labelMonth_ = nullptr;
    QLineEdit* editMonth_ = nullptr;
    QToolButton* btnMonthList_ = nullptr;
    QLabel* labelHospitalType_ = nullptr;
    QLabel* editHospitalType_ = nullptr;
    QLabel* labelMainHospital_ = nullptr;
    QLineEdit* editMainHospitalCode_ = nullptr;
    QToolButton* btnMainHospitalList_ = nullptr;
    QLabel* editMainHospitalName_ = nullptr;
    QLabel* labelNetworkHospital_ = nullptr;
    QLineEdit* editNetworkHospitalCode_ = nullptr;
    QToolButton* btnNetworkHospitalList_ = nullptr;
    QLabel* editNetworkHospitalName_ = nullptr;

    QGroupBox* frameVisitor_ = nullptr;
    QLabel* labelAllVisitor_ = nullptr;
    QLabel* editNumberOfAllVisitor_ = nullptr;
    QLabel* labelIllness_ = nullptr;
    QLineEdit* editNumberOfIllness_ = nullptr;
    QLabel* labelAccident_ = nullptr;
    QLineEdit* editNumberOfAccident_ = nullptr;
    QLabel* labelOtherService_ = nullptr;
    QLineEdit* editNumberOfOtherService_ = nullptr;

    QGroupBox* frameLaboratory_ = nullptr;
    QLabel* labelNumber_ = nullptr;
    std::array<LabLine, monthly::kLabRows> labs_{};

    QGroupBox* frameService_ = nullptr;
    QLabel* captionPatients_ = nullptr;
    QLabel* captionFee_ = nullptr;
    QLabel* captionPaid_ = nullptr;
    std::array<ServiceLine, monthly::kServiceRows> services_{};
    QLabel* labelTotal_ = nullptr;
    QLabel* editTotalServiceFee_ = nullptr;
    QLabel* editTotalPatientPaid_ = nullptr;
    QLabel* labelNet_ = nullptr;
    QLabel* editNet_ = nullptr;
};

}  // namespace vx
