#include "app/startup.h"

#include "app/firstpaintexit.h"
#include "app/mainwindow/frmmain.h"
#include "app/mainwindow/singleinstance.h"
#include "app/windowregistration.h"
#include "exchange/transfer/transferfile.h"
#include "exchange/transfer/workowner.h"
#include "yeardata/schema/schemacolumnfacts.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLockFile>
#include <QMessageBox>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <dlfcn.h>
#include <sys/socket.h>
#include <unistd.h>
#include <csignal>
#include <cstdlib>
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

// The font configuration and libthai's word-break dictionary are read on the
// first measure of text and of Thai text (the menu captions), on the way to the
// first paint. Each is one shared instance, which Qt then finds ready: reading
// them on a worker thread while the application connects to the display and the
// main window is built hides that time. fontconfig loads its configuration
// safely from two threads; libthai's shared breaker is made before any Thai text
// is measured (StartProgram's beforeCaptions waits for it).
std::thread warmUpThaiText() {
    return std::thread([] {
        if (auto fcInit = reinterpret_cast<int (*)()>(dlsym(RTLD_DEFAULT, "FcInit"))) fcInit();
        void* thai = dlopen("libthai.so.0", RTLD_NOW);
        if (!thai) return;
        using FindBreaks = int (*)(void*, const unsigned char*, int*, size_t);
        if (auto findBreaks = reinterpret_cast<FindBreaks>(dlsym(thai, "th_brk_find_breaks"))) {
            // "สวัสดี" in TIS-620; no breaker given: libthai's shared one is made.
            const unsigned char text[] = {0xca, 0xc7, 0xd1, 0xca, 0xb4, 0xd5, 0};
            int breaks[8];
            findBreaks(nullptr, text, breaks, 8);
        }
        // The library stays loaded: Qt resolves the same functions from it.
    });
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
    program.lock = ClaimSingleInstance(programFolder);
    if (!program.lock) {
        if (beforeCaptions) beforeCaptions();
        TellAlreadyRunning();
        return program;
    }
    RegisterSystemWindows();
    schema::InstallSchemaColumnFacts();
    program.window = std::make_unique<FrmMain>(editionCode, programFolder);
    if (beforeCaptions) beforeCaptions();
    program.window->Start();
    RemoveAbandonedWorkFolders(ExchangeWorkFolder());
    program.window->setWindowState(Qt::WindowMaximized);
    return program;
}

int RunVexmir(int argc, char** argv, const QString& editionCode) {
    std::thread warmUp = warmUpThaiText();
    const auto joinWarmUp = [&warmUp] {
        if (warmUp.joinable()) warmUp.join();
    };
    QApplication app(argc, argv);
    RunningProgram program =
        StartProgram(editionCode, QApplication::applicationDirPath(), joinWarmUp);
    joinWarmUp();
    if (!program.window) return 0;
    if (qEnvironmentVariableIsSet("VEXMIR_EXIT_AT_FIRST_PAINT"))
        new ExitAtFirstPaint(
            program.window->windowHandle(), [lock = program.lock.get()] { lock->unlock(); },
            program.window.get());
    CloseOnTermination(program.window.get());
    return app.exec();
}

}  // namespace vx
