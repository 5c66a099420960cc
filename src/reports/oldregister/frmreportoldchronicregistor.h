#pragma once

#include "core/files/reporthandoff.h"

#include <QWidget>

class QLineEdit;

namespace vx {

// The report of the chronic-patient register kept in an old program's data
// file, printed straight from that file without importing it. The window drives
// the preview itself; no runner dialog.
class FrmReportOldChronicRegistor : public QWidget {
    Q_OBJECT
public:
    explicit FrmReportOldChronicRegistor(QWidget* parent = nullptr);

    QString fileText() const;
    void chooseFile();
    // Previews the register of the file named in the file box; an empty box does
    // nothing. A failing run is told and the window stays.
    void showReport();

protected:
    bool event(QEvent* event) override;

private:
    void closeFrame();
    QLineEdit* editFile_ = nullptr;
    QString dialogFileName_;
};

// The request that prints the register of the old program's file at path.
ReportRequest OldChronicRegistorRequest(const QString& path);

}  // namespace vx
