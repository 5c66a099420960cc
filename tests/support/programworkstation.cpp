/*
 * Runs the program in a child copy of the test executable and talks to it line by line. The test
 * side starts the child with a workstation argument, reads its stdout through NextLine, and writes
 * answers and commands to its stdin. In the child, RunProgramWorkstation writes each prompt to
 * stdout and waits for the answer line, then serves "work", "open" and "quit" commands. Both sides
 * must keep step, since each prompt blocks the child until a line arrives, and every wait is
 * capped at kHangMs so a hung child yields a bracketed silence text.
 */
#include "support/programworkstation.h"

#include "app/mainwindow/frmmain.h"
#include "app/startup.h"
#include "core/ui/prompt.h"
#include "exchange/transfer/transferfile.h"
#include "exchange/transfer/workowner.h"
#include "support/waits.h"

#include <QApplication>
#include <QDialog>
#include <QKeySequence>
#include <QLockFile>
#include <QProcessEnvironment>
#include <QTest>
#include <QTextStream>

#include <sys/prctl.h>

#include <csignal>
#include <cstring>

namespace vxtest {

namespace {

// Marks a child run; IsProgramWorkstation looks for it in argv[1].
const char* const kWorkstationArgument = "--program-workstation";

// What a test is shown where a child told no line.
QString silence(const QProcess& process) {
    // Checked in order: a failed start, then a child still running (the read only timed out), then
    // a kill or crash, otherwise a normal exit with its code.
    if (process.error() == QProcess::FailedToStart)
        return QStringLiteral("(no line: the process did not start: %1)")
            .arg(process.errorString());
    if (process.state() != QProcess::NotRunning)
        return QStringLiteral("(no line: the process was silent for %1 s)").arg(kHangMs / 1000);
    if (process.exitStatus() == QProcess::CrashExit)
        return QStringLiteral("(no line: the process was killed: %1)").arg(process.errorString());
    return QStringLiteral("(no line: the process ended with exit code %1)").arg(process.exitCode());
}

QString oneLine(QString text) {
    // Each prompt must fit on one tab-separated line, so a tab becomes a space and a newline
    // becomes a backslash followed by n.
    return text.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), "\\n");
}

// An answer as the test writes it: "key <key>" presses that key in a dialog
// (as "Return" or "Escape"), anything else is a button, then the texts typed
// into the box, tab-separated.
vx::PromptAnswer answerOf(const QString& line) {
    vx::PromptAnswer answer;
    if (line.startsWith(QLatin1String("key "))) {
        // Only the first key of the sequence is used; "key Escape" presses Escape on the dialog's
        // focused widget, or on the dialog itself when nothing has focus.
        const QKeyCombination key = QKeySequence::fromString(line.mid(4))[0];
        answer.drive = [key](QDialog* dialog) {
            QWidget* focused = dialog->focusWidget();
            QTest::keyClick(focused ? focused : dialog, key.key(), key.keyboardModifiers());
        };
        return answer;
    }
    // "Yes\tfirst\tsecond" gives button "Yes" and inputs first and second; a line without tabs is
    // all button with no inputs.
    QStringList fields = line.split(QLatin1Char('\t'));
    answer.button = fields.takeFirst();
    answer.inputs = fields;
    return answer;
}

}  // namespace

ProgramWorkstation::ProgramWorkstation(const QString& edition, const QString& programFolder,
                                       const Machine& machine, const QString& runtimeFolder,
                                       std::optional<Clerk> clerk) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // An empty runtimeFolder falls back to the machine's own temporary folder.
    env.insert("XDG_RUNTIME_DIR", runtimeFolder.isEmpty() ? machine.runtime.path() : runtimeFolder);
    // Offscreen lets the child build widgets without a display, and the UTF-8 locale matches how
    // its lines are read with fromUtf8.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("LANG", "C.UTF-8");
    process_.setProcessEnvironment(env);
    // Only stderr goes to the test's own; stdout stays piped for NextLine.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QStringList arguments{QString::fromLatin1(kWorkstationArgument), edition, programFolder,
                                machine.name};
    if (clerk)
        StartAsClerk(process_, *clerk, arguments);
    else
        process_.start(QCoreApplication::applicationFilePath(), arguments);
    // A failed start is not reported here; it shows up in the next line read, through silence().
    process_.waitForStarted(kHangMs);
}

ProgramWorkstation::~ProgramWorkstation() {
    if (!running()) return;
    // Closing stdin makes the child's readLine return null, which ends its command loop; only a
    // child still running after kHangMs is killed.
    process_.closeWriteChannel();
    if (!process_.waitForFinished(kHangMs)) process_.kill();
}

QString NextLine(QProcess& process, QByteArray& pending) {
    // Reads until a whole line is buffered. On a timeout it still takes whatever arrived last, and
    // returns the silence text only if that holds no newline either. Output after the first
    // newline stays in pending for the next call.
    while (!pending.contains('\n')) {
        if (!process.waitForReadyRead(kHangMs)) {
            pending += process.readAllStandardOutput();
            if (!pending.contains('\n')) return silence(process);
            break;
        }
        pending += process.readAllStandardOutput();
    }
    const qsizetype end = pending.indexOf('\n');
    const QString line = QString::fromUtf8(pending.left(end));
    pending.remove(0, end + 1);
    return line;
}

QString ProgramWorkstation::next() {
    return NextLine(process_, pending_);
}

void ProgramWorkstation::answer(const QString& button) {
    // One line per answer or command, as the child's readLine takes it.
    process_.write(button.toUtf8() + '\n');
    process_.waitForBytesWritten(kHangMs);
}

QStringList ProgramWorkstation::startAnswering(const QString& button) {
    QStringList lines;
    for (;;) {
        const QString line = next();
        lines << line;
        // Stops at the first line that is not a prompt, normally "started" or "ended", and keeps
        // it as the last entry.
        if (!line.startsWith(QLatin1String("prompt\t"))) return lines;
        answer(button);
    }
}

QString ProgramWorkstation::makeWorkFolder(const QString& prefix) {
    answer(QStringLiteral("work ") + prefix);
    const QString line = next();
    // The child replies "work\t<path>", with an empty path when no held folder was found; any
    // other line, such as a silence text, also gives an empty string.
    return line.startsWith(QLatin1String("work\t")) ? line.mid(5) : QString();
}

QStringList ProgramWorkstation::openYearAnswering(const QStringList& answers) {
    answer(QStringLiteral("open"));
    QStringList lines;
    // Answers are spent only while prompts keep coming; the first other line ends the list early.
    // Otherwise the final next() reads what follows the last answer, normally "opened\t<year>".
    for (const QString& given : answers) {
        lines << next();
        if (!lines.constLast().startsWith(QLatin1String("prompt\t"))) return lines;
        answer(given);
    }
    return lines << next();
}

void ProgramWorkstation::crash() {
    // The wait reaps the killed child so running() turns false.
    process_.kill();
    process_.waitForFinished(kHangMs);
}

void ProgramWorkstation::quit() {
    answer(QStringLiteral("quit"));
    process_.waitForFinished(kHangMs);
}

bool IsProgramWorkstation(int& argc, char** argv) {
    TakeClerkFromArguments(argc, argv);
    // With the clerk's arguments taken out, five remain: executable, flag, edition, program folder
    // and machine name, in the order the constructor passes them.
    return argc == 5 && std::strcmp(argv[1], kWorkstationArgument) == 0;
}

int RunProgramWorkstation(int argc, char** argv) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive the test
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    vx::SetWorkstationName(args[4]);
    QTextStream in(stdin);
    QTextStream out(stdout);
    // Each prompt blocks here: it is written and flushed by endl, then the test's reply line is
    // parsed by answerOf. A dialog is named by its caption, every other prompt by its text.
    vx::Prompt::setHandler([&](const vx::PromptRequest& request) {
        out << "prompt\t" << request.kind << '\t' << request.boxKind << '\t'
            << oneLine(request.kind == vx::PromptKind::Dialog ? request.caption : request.text)
            << Qt::endl;
        return answerOf(in.readLine());
    });
    vx::RunningProgram program = vx::StartProgram(args[2], args[3]);
    // This line ends the start for startAnswering; on "ended" StartProgram gave no window, and the
    // child exits at once.
    out << (program.window ? "started" : "ended") << Qt::endl;
    if (!program.window) return 0;
    for (;;) {
        const QString command = in.readLine();
        // A null line means stdin was closed, as the destructor does, and ends the loop just like
        // "quit".
        if (command.isNull() || command == QLatin1String("quit")) break;
        if (command.startsWith(QLatin1String("work "))) {
            const vx::HeldWorkFolder* held =
                vx::HeldWorkFolderAt(vx::MakeWorkSubfolder(command.mid(5)));
            out << "work\t" << (held ? held->shownPath() : QString()) << Qt::endl;
        }
        if (command == QLatin1String("open")) {
            // The same click as File > Open Database; any prompts it raises reach the test through
            // the handler above before "opened" is written with whatever year the state then
            // holds.
            program.window->menuClicked(QStringLiteral("mnuFileItem"), 2);
            out << "opened\t" << vx::state().CurrentServiceYear << Qt::endl;
        }
    }
    return 0;
}

}  // namespace vxtest
