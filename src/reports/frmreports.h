#pragma once

#include "core/files/reporthandoff.h"

#include <QDialog>

class QLabel;

namespace vx {

// The report runner dialog. While it is built it takes the request that
// RunReport parked in exchange slot 1 (then clears the slots). Preview and
// Printer run the request again each time they are pressed; a failure is told
// in a critical message box "(number)description" and the dialog stays open.
class frmReports : public QDialog {
    Q_OBJECT
public:
    explicit frmReports(QWidget* parent = nullptr);

    void setTitleText(const QString& text);       // label TtlMessage
    void setReportFileText(const QString& text);  // label ReportName

    const ReportRequest& request() const { return request_; }

    // Destination 0 the preview window, 1 the default printer.
    void PrintReportTo(int destination);

private:
    void LoadReportParameters();
    void buildLayout();
    void centreOnScreen();

    QLabel* title_ = nullptr;
    QLabel* reportName_ = nullptr;
    ReportRequest request_;
};

// Shows the runner dialog for a request: the runner RunReport calls.
void ShowReportRunner(const ReportRequest& request);

}  // namespace vx
