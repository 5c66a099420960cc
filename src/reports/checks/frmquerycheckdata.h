#pragma once

#include "core/files/reporthandoff.h"
#include "core/forms/recordwindow.h"

#include <QList>

class QRadioButton;

namespace vx {

// The incomplete-data check window: creates the check views the open year
// lacks when it opens, and prints the chosen check.
class FrmQueryCheckData : public RecordWindow {
    Q_OBJECT
public:
    explicit FrmQueryCheckData(QWidget* parent = nullptr);

    void CheckViewExists();
    void PrintIncompleteReport();
    // The option button chosen (0 to 11) and the report Print asks for.
    int chosenOption() const;
    ReportRequest printRequest() const;

protected:
    void InitFieldIds() override {}
    void PlaceWindow() override;
    void ResetForm() override {}
    bool SaveRecord(int& fieldId) override;
    bool savesRecords() const override { return false; }
    void ExtraCommand(int index) override;
    QSet<int> extraToolbarIndexes() const override { return {6}; }

private:
    QList<QRadioButton*> options_;
};

}  // namespace vx
