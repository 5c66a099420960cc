/*
 * Adapts an FrmImportExport window to the ExchangeJobWindow interface, so a job reaches only these
 * calls. JobWindow forwards every override to the window it references; RunExchangeJob moves the
 * job into a callable that wraps the given window for that one call.
 */
#include "exchange/window/exchangejobwindow.h"

#include "exchange/window/frmimportexport.h"

namespace vx {

namespace {

class JobWindow final : public ExchangeJobWindow {
public:
    explicit JobWindow(FrmImportExport& window) : window_(window) {}
    QString fileText() const override { return window_.fileText(); }
    bool showRepeatLog() const override { return window_.showRepeatLog(); }
    QString transferDatabasePath() const override { return window_.transferDatabasePath(); }
    void setTransferDatabasePath(const QString& path) override {
        window_.setTransferDatabasePath(path);
    }
    void setOkEnabled(bool enabled) override { window_.setOkEnabled(enabled); }
    QProgressBar* progressBar() const override { return window_.progressBar(); }

private:
    FrmImportExport& window_;
};

}  // namespace

std::function<void(FrmImportExport&)> RunExchangeJob(ExchangeJob job) {
    return [job = std::move(job)](FrmImportExport& window) {
        // The wrapper holds a reference and lives only during the call; the job must not keep it
        // after returning.
        JobWindow jobWindow(window);
        job(jobWindow);
    };
}

}  // namespace vx
