#include "app/mainwindow/frmmain.h"
#include "app/startup.h"
#include "core/data/connections.h"
#include "support/testenv.h"
#include "support/waits.h"

#include <QDialog>
#include <QLockFile>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <unistd.h>
#include <csignal>
#include <functional>

using namespace vx;

namespace {

// A dialog holding work it will not drop: Cancel leaves it open.
class StubbornDialog : public QDialog {
public:
    void reject() override {
        ++refusals;
        if (onRefusal) onRefusal();
    }
    int refusals = 0;
    std::function<void()> onRefusal;
};

void endSession() {
    ::kill(::getpid(), SIGTERM);
}

}  // namespace

// The session's end (SIGTERM) while a command waits in a modal dialog.
class SessionEndTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void openDialogsAreCancelledThenProgramCloses();
    void dialogKeepingItsWorkKeepsProgramOpen();

private:
    std::unique_ptr<vxtest::TestProgramFolder> folder_;
    RunningProgram program_;
};

void SessionEndTest::cleanup() {
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGHUP, SIG_DFL);
    program_ = {};
    CloseConnection(kDataConnection);
    CloseConnection(kSystemConnection);
    folder_.reset();
}

void SessionEndTest::openDialogsAreCancelledThenProgramCloses() {
    folder_ = std::make_unique<vxtest::TestProgramFolder>();
    program_ = StartProgram("ZRN44HN", folder_->path());
    QVERIFY(program_.window);
    CloseOnTermination(program_.window.get());

    QList<int> results;
    bool windowOpenAfterDialogs = false;
    // A command shows a dialog, and after its Cancel one more question.
    QTimer::singleShot(0, program_.window.get(), [&] {
        QDialog first(program_.window.get());
        QTimer::singleShot(0, &first, endSession);
        results << first.exec();
        QMessageBox second(QMessageBox::Question, "Vexmir", "Go on?",
                           QMessageBox::Ok | QMessageBox::Cancel, program_.window.get());
        results << second.exec();
        windowOpenAfterDialogs = program_.window->isVisible();
    });
    QTRY_VERIFY_WITH_TIMEOUT(results.size() == 2 && !program_.window->isVisible(), vxtest::kHangMs);
    QCOMPARE(results.at(0), int(QDialog::Rejected));
    QCOMPARE(results.at(1), int(QMessageBox::Cancel));
    QVERIFY(windowOpenAfterDialogs);  // closed only once the command had ended
    QVERIFY(!QSqlDatabase::contains(kSystemConnection));
}

void SessionEndTest::dialogKeepingItsWorkKeepsProgramOpen() {
    folder_ = std::make_unique<vxtest::TestProgramFolder>();
    program_ = StartProgram("ZRN44HN", folder_->path());
    QVERIFY(program_.window);
    CloseOnTermination(program_.window.get());

    StubbornDialog dialog;
    int refusalsSeen = -1;
    QTimer::singleShot(0, &dialog, endSession);
    // Long after the session's end took its steps, the user finishes the work.
    // Counted from the Cancel, however late the signal arrives: the steps'
    // timer, started before it, falls due before this one.
    dialog.onRefusal = [&] {
        QTimer::singleShot(1000, &dialog, [&] {
            refusalsSeen = dialog.refusals;
            dialog.accept();
        });
    };
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(refusalsSeen, 1);
    QTest::qWait(400);
    QVERIFY(program_.window->isVisible());
}

QTEST_MAIN(SessionEndTest)
#include "tst_sessionend.moc"
