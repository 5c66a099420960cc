#pragma once

#include <QString>

#include <functional>

class QProgressBar;

namespace vx {

class FrmImportExport;

// What work another module runs from the exchange window may ask of it: the
// chosen file and options, the extracted work file the window removes when it
// closes, OK and the progress bar. The work never sees the window itself.
class ExchangeJobWindow {
public:
    virtual ~ExchangeJobWindow() = default;
    virtual QString fileText() const = 0;
    virtual bool showRepeatLog() const = 0;
    virtual QString transferDatabasePath() const = 0;
    virtual void setTransferDatabasePath(const QString& path) = 0;
    virtual void setOkEnabled(bool enabled) = 0;
    virtual QProgressBar* progressBar() const = 0;
};

using ExchangeJob = std::function<void(ExchangeJobWindow&)>;

// The run of an exchange mode (ExchangeMode::run) that hands job the window
// through ExchangeJobWindow.
std::function<void(FrmImportExport&)> RunExchangeJob(ExchangeJob job);

}  // namespace vx
