#pragma once

#include "core/forms/recordwindow.h"
#include "reports/summary/sumreportprints.h"

#include <QList>
#include <QStringList>

class QCheckBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QScrollBar;

namespace vx {

// The service summaries and the chronic register by disease: the form key it
// is opened with decides which of the two it offers. It writes nothing.
class FrmQuerySumReport : public RecordWindow {
    Q_OBJECT
public:
    explicit FrmQuerySumReport(QWidget* parent = nullptr);

    bool chronicRegisterMode() const;
    // The option button chosen (0 to 7); -1 when none is.
    int chosenOption() const;
    // The ticked diseases, in list order.
    QList<TickedDisease> tickedDiseases() const;
    int topRow() const { return topRow_; }

    void PrintChronicRegister2();
    void PrintServiceSummary();

protected:
    void InitFieldIds() override {}
    void ArrangeForMode() override;
    void ResetForm() override {}
    bool SaveRecord(int& fieldId) override;
    bool savesRecords() const override { return false; }
    void ExtraCommand(int index) override;
    QSet<int> extraToolbarIndexes() const override { return {6}; }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static constexpr int kPageRows = 8;

    void buildServiceFrame();
    void buildDiseaseFrame();
    void LoadDiseaseList();
    void PaintRows();
    void tickClicked(int row, bool ticked);
    void scrolled(int value);

    QGroupBox* frameService_ = nullptr;
    QGroupBox* frame_ = nullptr;
    QList<QRadioButton*> options_;
    QList<QLabel*> numbers_;
    QList<QCheckBox*> boxes_;
    QList<QLabel*> names_;
    QScrollBar* scroll_ = nullptr;

    QStringList codes_;
    QList<quint8> ticks_;
    QStringList descriptions_;
    int rowCount_ = 0;
    int topRow_ = 0;
};

}  // namespace vx
