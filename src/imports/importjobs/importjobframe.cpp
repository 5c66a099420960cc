/*
 * Runs import jobs, registered by form key, one at a time in a small fixed-size window holding a
 * progress bar and a label. RunImportJob opens a JobScope, which builds the window and raises the
 * running flag. It then hands the job an ImportProgress, which shows the window and lets the user
 * choose a file under the normal pointer. ImportProgress paints progress no more often than every
 * kPaintIntervalMs, dropping user input while it paints. The clock, and a watcher that sees each
 * paint, can be replaced through the setters at the end.
 */
#include "imports/importjobs/importjobframe.h"

#include "core/dispatch/formregistry.h"
#include "core/dispatch/windowhost.h"
#include "core/state/sharedstate.h"
#include "core/ui/prompt.h"
#include "core/ui/statusbar.h"
#include "core/ui/windowhelpers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace vx {

namespace {

constexpr int kPaintIntervalMs = 100;
constexpr int kWidthTwips = 4800;
constexpr int kHeightTwips = 1440;

std::function<qint64()>& clock() {
    static std::function<qint64()> now;
    return now;
}

// With no clock set, times come from one steady timer started on the first call, so only
// differences between them mean anything.
qint64 nowMs() {
    if (clock()) return clock()();
    static QElapsedTimer steady = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return steady.elapsed();
}

ImportProgressWatcher& watcher() {
    static ImportProgressWatcher instance;
    return instance;
}

QHash<QString, ImportJob>& jobs() {
    static QHash<QString, ImportJob> table;
    return table;
}

bool& running() {
    static bool flag = false;
    return flag;
}

QString waitText() {
    return state().LanguageFlag == 1 ? QStringLiteral("กรุณารอสักครู่ ....")
                                     : QStringLiteral("Please wait ....");
}

// Drops the user's input while the progress is painted, so that no command
// starts in the middle of a job.
class InputBlocker : public QObject {
public:
    InputBlocker() { qApp->installEventFilter(this); }
    ~InputBlocker() override { qApp->removeEventFilter(this); }

protected:
    // Mouse, key, wheel, touch and context-menu events are swallowed; a Close sent by the window
    // system is dropped, while one the program sends passes.
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
            case QEvent::Shortcut:
            case QEvent::Wheel:
            case QEvent::ContextMenu:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
                return true;
            case QEvent::Close:  // the user closing a window, not the program closing one
                return event->spontaneous();
            default:
                return false;
        }
    }
};

// "a|b|c|d" becomes the dialog's "a (b);;c (d)".
QString dialogFilter(const QString& filter) {
    // Parts are taken in pairs: "*.mdb|*.mdb" gives "*.mdb (*.mdb)", and an unpaired last part is
    // dropped.
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        entries.append(parts.at(i) + QStringLiteral(" (") + parts.at(i + 1) + QLatin1Char(')'));
    return entries.join(QStringLiteral(";;"));
}

// Restores the pointer and the status bar and closes the window on every path.
struct JobScope {
    explicit JobScope(const QString& key) : window(new FrmImportPatient(key)) {
        running() = true;
        ShowStatusMessage(waitText());
    }
    ~JobScope() {
        ShowStatusMessage(QString());
        SetBusyCursor(kPointerDefault);
        // A window shown in the MDI area lives inside a sub-window, so that frame is deleted,
        // taking the window with it; otherwise the window itself is deleted.
        QWidget* frame = window->parentWidget() ? window->parentWidget() : window;
        delete frame;
        running() = false;
    }
    JobScope(const JobScope&) = delete;
    JobScope& operator=(const JobScope&) = delete;
    FrmImportPatient* window;
};

}  // namespace

FrmImportPatient::FrmImportPatient(const QString& formKey)
    : formKey_(formKey), progressBar_(new QProgressBar(this)), label_(new QLabel(this)) {
    setObjectName(QStringLiteral("frmImportPatient"));
    WindowHost::setTag(this, formKey);
    setFixedSize(TwipsToPixels(kWidthTwips), TwipsToPixels(kHeightTwips));
    progressBar_->setObjectName(QStringLiteral("ProgressBar"));
    progressBar_->setTextVisible(false);
    // A range of 0 to 1 stands until setMaximum gives the real count.
    progressBar_->setRange(0, 1);
    progressBar_->setValue(0);
    label_->setObjectName(QStringLiteral("Label1"));
    label_->setAlignment(Qt::AlignCenter);
    label_->setText(waitText());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(progressBar_);
    layout->addWidget(label_);
}

void FrmImportPatient::showCentred() {
    // A second call leaves the window where it is and does not set the hourglass again.
    if (isVisible()) return;
    // The hourglass from here on: the file dialog before it keeps the normal pointer.
    SetBusyCursor(kPointerHourglass);
    if (QMdiArea* area = WindowHost::area()) {
        QMdiSubWindow* sub =
            area->addSubWindow(this, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        sub->setWindowTitle(waitText());
        sub->adjustSize();
        const QSize room = area->viewport()->size();
        // Centred in the area's viewport, but never placed above or left of its corner when the
        // viewport is smaller than the window.
        sub->move(std::max((room.width() - sub->width()) / 2, 0),
                  std::max((room.height() - sub->height()) / 2, 0));
        sub->show();
    } else {
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        setWindowTitle(waitText());
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
        show();
    }
    // User input is left waiting while the window gets its first paint.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

ImportProgress::ImportProgress(FrmImportPatient& window) : window_(window) {}

const QString& ImportProgress::formKey() const {
    return window_.formKey();
}

QString ImportProgress::chooseFile(const QString& title, const QString& filter) {
    // A file is chosen under the normal pointer, also once the window stands.
    const bool busy = window_.isVisible();
    if (busy) SetBusyCursor(kPointerDefault);
    const QString path = ChooseOpenFile(title, state().AppFolder, dialogFilter(filter));
    if (busy) SetBusyCursor(kPointerHourglass);
    // A cancelled dialog and a path without a file suffix both return empty.
    if (path.isEmpty() || QFileInfo(path).suffix().isEmpty()) return QString();
    return path;
}

void ImportProgress::showWindow() {
    window_.showCentred();
}

void ImportProgress::hideBar() {
    window_.progressBar()->hide();
}

void ImportProgress::setMaximum(int maximum) {
    window_.progressBar()->setRange(0, std::max(maximum, 1));
    window_.progressBar()->setValue(0);
    value_ = 0;
}

void ImportProgress::report(int value, int percent) {
    value_ = value;
    percent_ = percent;
    const qint64 now = nowMs();
    // Values are always stored, but painting happens at most once per interval: reports at 0, 40
    // and 120 ms paint at 0 and 120. While lastPaint_ is negative, a report paints at once.
    if (lastPaint_ >= 0 && now - lastPaint_ < kPaintIntervalMs) return;
    lastPaint_ = now;
    paint();
}

void ImportProgress::finish() {
    value_ = window_.progressBar()->maximum();
    percent_ = 100;
    lastPaint_ = nowMs();
    paint();
}

void ImportProgress::paint() {
    QProgressBar* bar = window_.progressBar();
    // Values outside the bar's range are clamped, so the watcher sees the value actually shown.
    bar->setValue(std::clamp(value_, bar->minimum(), bar->maximum()));
    window_.label()->setText(QString::number(percent_) + QStringLiteral(" %"));
    if (watcher()) watcher()(window_, bar->value(), window_.label()->text());
    // The blocker exists only for this processEvents, so pending paints run while user input is
    // dropped.
    const InputBlocker blocker;
    QApplication::processEvents();
}

void RunImportJob(const QString& key, const ImportJob& job) {
    // A job started while another runs, or an empty job, does nothing.
    if (running() || !job) return;
    const JobScope scope(key);
    ImportProgress progress(*scope.window);
    job(progress);
}

bool ImportJobRunning() {
    return running();
}

void RegisterImportJob(const QString& key, ImportJob job) {
    jobs().insert(key, job);
    // The worker looks the job up when it runs, so registering the same key again replaces the
    // job.
    FormRegistry::registerWorker(key, [key] { RunImportJob(key, jobs().value(key)); });
}

void RegisterImportJobFrame() {
    FormRegistry::registerWorkerHost([](const QString& key, const FormRegistry::WorkerJob& job) {
        // A job registered here gets the progress window; otherwise the registry's job runs inside
        // the same frame without using it.
        const ImportJob own = jobs().value(key);
        if (own)
            RunImportJob(key, own);
        else
            RunImportJob(key, [&job](ImportProgress&) { job(); });
    });
}

void SetImportProgressClock(std::function<qint64()> now) {
    // An empty function returns to the steady timer.
    clock() = std::move(now);
}

void SetImportProgressWatcher(ImportProgressWatcher watcher) {
    vx::watcher() = std::move(watcher);
}

}  // namespace vx
