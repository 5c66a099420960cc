#include "support/programworkstation.h"

#include "app/mainwindow/frmmain.h"
#include "app/startup.h"
#include "core/ui/prompt.h"
#include "exchange/transfer/transferfile.h"
#include "exchange/transfer/workowner.h"
#include "support/waits.h"

#include <QApplication>
#include <QLockFile>
#include <QProcessEnvironment>
#include <QTextStream>

#include <sys/prctl.h>

#include <csignal>
#include <cstring>

namespace vxtest {

namespace {

const char* const kWorkstationArgument = "--program-workstation";

QString oneLine(QString text) {
    return text.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), "\\n");
}

}  // namespace

ProgramWorkstation::ProgramWorkstation(const QString& edition, const QString& programFolder,
                                       const Machine& machine, const QString& runtimeFolder,
                                       std::optional<Clerk> clerk) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtimeFolder.isEmpty() ? machine.runtime.path() : runtimeFolder);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("LANG", "C.UTF-8");
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (clerk) RunAsClerk(process_, *clerk);
    process_.start(
        QCoreApplication::applicationFilePath(),
        {QString::fromLatin1(kWorkstationArgument), edition, programFolder, machine.name});
    process_.waitForStarted(kHangMs);
}

ProgramWorkstation::~ProgramWorkstation() {
    if (!running()) return;
    process_.closeWriteChannel();
    if (!process_.waitForFinished(kHangMs)) process_.kill();
}

QString NextLine(QProcess& process, QByteArray& pending) {
    while (!pending.contains('\n')) {
        if (!process.waitForReadyRead(kHangMs)) {
            pending += process.readAllStandardOutput();
            if (!pending.contains('\n')) return QString();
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
    process_.write(button.toUtf8() + '\n');
    process_.waitForBytesWritten(kHangMs);
}

QStringList ProgramWorkstation::startAnswering(const QString& button) {
    QStringList lines;
    for (;;) {
        const QString line = next();
        lines << line;
        if (!line.startsWith(QLatin1String("prompt\t"))) return lines;
        answer(button);
    }
}

QString ProgramWorkstation::makeWorkFolder(const QString& prefix) {
    answer(QStringLiteral("work ") + prefix);
    const QString line = next();
    return line.startsWith(QLatin1String("work\t")) ? line.mid(5) : QString();
}

void ProgramWorkstation::crash() {
    process_.kill();
    process_.waitForFinished(kHangMs);
}

void ProgramWorkstation::quit() {
    answer(QStringLiteral("quit"));
    process_.waitForFinished(kHangMs);
}

bool IsProgramWorkstation(int argc, char** argv) {
    return argc == 5 && std::strcmp(argv[1], kWorkstationArgument) == 0;
}

int RunProgramWorkstation(int argc, char** argv) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive the test
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    vx::SetWorkstationName(args[4]);
    QTextStream in(stdin);
    QTextStream out(stdout);
    vx::Prompt::setHandler([&](const vx::PromptRequest& request) {
        out << "prompt\t" << request.kind << '\t' << request.boxKind << '\t'
            << oneLine(request.text) << Qt::endl;
        vx::PromptAnswer answer;
        answer.button = in.readLine();
        return answer;
    });
    vx::RunningProgram program = vx::StartProgram(args[2], args[3]);
    out << (program.window ? "started" : "ended") << Qt::endl;
    if (!program.window) return 0;
    for (;;) {
        const QString command = in.readLine();
        if (command.isNull() || command == QLatin1String("quit")) break;
        if (command.startsWith(QLatin1String("work ")))
            out << "work\t" << vx::MakeWorkSubfolder(command.mid(5)) << Qt::endl;
    }
    return 0;
}

}  // namespace vxtest
