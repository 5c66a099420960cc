#include "app/startup.h"

#include "app/firstpaintexit.h"
#include "app/mainwindow/frmmain.h"
#include "app/mainwindow/singleinstance.h"
#include "app/mainwindow/writablefolders.h"
#include "app/startupwarmup.h"
#include "app/windowregistration.h"
#include "core/data/connections.h"
#include "core/data/heldpathvfs.h"
#include "core/files/sharedlocks.h"
#include "core/ui/prompt.h"
#include "exchange/transfer/transferfile.h"
#include "exchange/transfer/workowner.h"
#include "yeardata/schema/schemacolumnfacts.h"
#include "years/yearadmin/yearworkleftovers.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLockFile>
#include <QMessageBox>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>
#include <csignal>
#include <cstdlib>
#include <future>
#include <thread>

namespace vx {

namespace {

int terminationSockets[2] = {-1, -1};
constexpr int kSessionEndStepMs = 100;

void onTermination(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(terminationSockets[1], &byte, 1);
}

// The end of the session, step by step: every modal dialog or question that is
// open, or that the interrupted command shows next, is answered as Cancel; once
// the program is back in its main loop the main window gets its close request.
// A dialog that stays open after its Cancel (unsaved work it will not drop) ends
// the attempt, and the program stays open as after Cancel on a close question.
class SessionEnd : public QObject {
public:
    explicit SessionEnd(QWidget* window) : QObject(window), window_(window) {
        timer_.setInterval(kSessionEndStepMs);
        connect(&timer_, &QTimer::timeout, this, &SessionEnd::step);
    }

    void begin() {
        if (timer_.isActive()) return;
        cancelled_.clear();
        closing_ = false;
        timer_.start();
        step();
    }

private:
    void step() {
        if (QWidget* modal = QApplication::activeModalWidget()) return cancel(modal);
        if (closing_ || QThread::currentThread()->loopLevel() > 1) return;
        closing_ = true;
        window_->close();
        timer_.stop();
    }

    void cancel(QWidget* modal) {
        for (const QPointer<QWidget>& earlier : std::as_const(cancelled_))
            if (earlier == modal) return timer_.stop();
        cancelled_.append(modal);
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            // Escape presses the box's own Cancel (or No) button.
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(box, &escape);
            if (box->isVisible()) box->reject();
        } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
        } else {
            modal->close();
        }
    }

    QWidget* window_;
    QTimer timer_;
    QList<QPointer<QWidget>> cancelled_;
    bool closing_ = false;
};

// What the start learns outside this process before it shows anything.
struct StartChecks {
    std::unique_ptr<QLockFile> lock;
    QString unwritableFolder;
};

StartChecks checkBeforeStart(const QString& programFolder) {
    StartChecks checks;
    checks.lock = ClaimSingleInstance(programFolder);
    if (checks.lock) checks.unwritableFolder = UnwritableProgramFolder(programFolder);
    return checks;
}

}  // namespace

// The session ending (SIGTERM, SIGHUP) is a close request of the main window, so
// that child windows may still save and the connections close in order.
void CloseOnTermination(QWidget* window) {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, terminationSockets) != 0) return;
    auto* notifier = new QSocketNotifier(terminationSockets[0], QSocketNotifier::Read, window);
    auto* sessionEnd = new SessionEnd(window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [sessionEnd] {
        char byte = 0;
        [[maybe_unused]] const ssize_t read = ::read(terminationSockets[0], &byte, 1);
        sessionEnd->begin();
    });
    struct sigaction action = {};
    action.sa_handler = onTermination;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

RunningProgram StartProgram(const QString& editionCode, const QString& programFolder,
                            const std::function<void()>& beforeCaptions) {
    RunningProgram program;
    // Without the layer that opens every file safely, a FIFO or a link another
    // clerk puts beside a database could hang the program or lead it astray.
    if (!InstallHeldPathVfs()) {
        if (beforeCaptions) beforeCaptions();
        PlatformMessageBox(HeldPathVfsMissingText(), QStringLiteral("Vexmir"),
                           QStringLiteral("critical"));
        return program;
    }
    // The lock file and the write check touch the disk (the program folder may
    // be a network share): those waits fall while the window is built, which
    // touches nothing outside this process.
    std::future<StartChecks> pending =
        std::async(std::launch::async, checkBeforeStart, programFolder);
    RegisterSystemWindows();
    schema::InstallSchemaColumnFacts();
    auto window = std::make_unique<FrmMain>(editionCode, programFolder);
    StartChecks checks = pending.get();
    if (!checks.lock || !checks.unwritableFolder.isEmpty()) {
        window.reset();
        checks.lock.reset();
        if (beforeCaptions) beforeCaptions();
        if (checks.unwritableFolder.isEmpty())
            TellAlreadyRunning();
        else
            TellFolderNotWritable(checks.unwritableFolder);
        return program;
    }
    program.lock = std::move(checks.lock);
    program.window = std::move(window);
    if (beforeCaptions) beforeCaptions();
    program.window->Start();
    WarnWhenLocksStayLocal(programFolder);
    RemoveAbandonedWorkFolders(ExchangeWorkFolder());
    RemoveAbandonedYearWork(programFolder);
    program.window->setWindowState(Qt::WindowMaximized);
    return program;
}

int RunVexmir(int argc, char** argv, const QString& editionCode) {
    std::thread textSupport = WarmUpTextSupport();
    const auto join = [](std::thread& thread) {
        if (thread.joinable()) thread.join();
    };
    QApplication app(argc, argv);
    std::thread imagePlugins = WarmUpImagePlugins();
    std::thread sessionBus = WarmUpMissingSessionBus();
    RunningProgram program =
        StartProgram(editionCode, QApplication::applicationDirPath(), [&] { join(textSupport); });
    join(textSupport);
    join(imagePlugins);
    join(sessionBus);
    if (!program.window) return 0;
    if (qEnvironmentVariableIsSet("VEXMIR_EXIT_AT_FIRST_PAINT"))
        new ExitAtFirstPaint(
            program.window->windowHandle(), [lock = program.lock.get()] { lock->unlock(); },
            program.window.get());
    CloseOnTermination(program.window.get());
    return app.exec();
}

}  // namespace vx
