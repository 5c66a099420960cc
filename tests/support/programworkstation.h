#pragma once

#include "support/clerks.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <optional>

namespace vxtest {

// The next line a child process prints, reading on into pending. When it
// ends, or stays silent for the hang limit, without one: a text in brackets
// that says so and why (it did not start, its exit code), which a test shows
// where it expected a line.
QString NextLine(QProcess& process, QByteArray& pending);

// A machine of the hospital, as a test makes it on this one: its name (the
// workstation name its programs' work carries) and its local place for the
// program's instance lock (the user's runtime folder there).
struct Machine {
    explicit Machine(const QString& machineName) : name(machineName) {}
    QString name;
    QTemporaryDir runtime;
};

// The program started on a machine, on a program folder that other machines
// share: the test program started again with the arguments below, which runs
// the program's own start (StartProgram) on the folder as that machine. Each
// prompt it shows is told on its output as one line, "prompt", its kind, its
// box kind and its text (a dialog's caption), tab-separated, and waits for
// answer(): a button with the texts typed into the box after it, tab-separated,
// or "key <key>" to press in a dialog (as "Return" or "Escape"); the start's
// end is told as "started" or "ended" (the program ended at once). A started
// program then keeps running until quit() or crash().
class ProgramWorkstation {
public:
    // Run as the clerk when one is given (its runtimeFolder must be its own).
    ProgramWorkstation(const QString& edition, const QString& programFolder, const Machine& machine,
                       const QString& runtimeFolder = QString(),
                       std::optional<Clerk> clerk = std::nullopt);
    ~ProgramWorkstation();
    ProgramWorkstation(const ProgramWorkstation&) = delete;
    ProgramWorkstation& operator=(const ProgramWorkstation&) = delete;

    // The next line the program tells; why not in brackets when it tells none.
    QString next();
    void answer(const QString& button);
    // Lines told until the start's end, each prompt answered with button.
    QStringList startAnswering(const QString& button);
    // Runs File > Open Database, answering its prompts with answers in turn
    // (see answer()); the lines told, the last "opened" and the year the
    // program then calls open, or what came in place of the next prompt.
    QStringList openYearAnswering(const QStringList& answers);
    // A piece of work in progress in Temp, marked as this program's, as an
    // export ("export"), a merge ("open") or a package ("package") keeps it.
    QString makeWorkFolder(const QString& prefix);
    // Killed at once, as a crash or a power cut ends it.
    void crash();
    void quit();
    bool running() const { return process_.state() != QProcess::NotRunning; }

private:
    QProcess process_;
    QByteArray pending_;
};

// For the test program's main(), first of all: true when started as a program
// workstation, which RunProgramWorkstation then runs. One started as a clerk
// has taken the clerk (TakeClerkFromArguments) when this returns.
bool IsProgramWorkstation(int& argc, char** argv);
int RunProgramWorkstation(int argc, char** argv);

}  // namespace vxtest
