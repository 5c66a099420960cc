// Times the start of the network edition until its main window's first paint,
// beside an empty maximised main window with a document area (bench_emptywindow,
// Qt Widgets only) started the same way in the same run. Each start is timed
// from just before the process is started to the monotonic time the program
// prints when its first paint arrives (it then ends at once); the two programs
// take turns, so a change in the machine's load falls on both. The network
// edition runs from a fresh program folder holding the built templates, as on a
// first start. Prints both medians and their ratio; asserts nothing.
// Needs a display (bench/run.sh starts Xvfb when none is set).
// Usage: bench_startup [runs, default 7]

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr int kStartTimeoutMs = 30000;

[[noreturn]] void fail(const QString& what) {
    std::fprintf(stderr, "bench_startup: %s\n", qPrintable(what));
    std::exit(1);
}

qint64 monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Milliseconds from the start of program to the first paint it reports.
double timeStart(const QString& program, const QString& folder) {
    QProcess process;
    process.setProgram(program);
    process.setWorkingDirectory(folder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VEXMIR_EXIT_AT_FIRST_PAINT"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const qint64 started = monotonicNs();
    process.start();
    if (!process.waitForFinished(kStartTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        fail(program + QStringLiteral(" did not paint its window"));
    }
    bool ok = false;
    const qint64 painted = process.readAllStandardOutput().trimmed().toLongLong(&ok);
    if (!ok || process.exitCode() != 0) fail(program + QStringLiteral(" reported no paint"));
    return double(painted - started) / 1e6;
}

void copyFile(const QString& from, const QString& to) {
    QFile::remove(to);
    if (!QFile::copy(from, to)) fail(QStringLiteral("cannot copy ") + from);
}

// A program folder as the build leaves it: the executable, its database
// templates and report templates.
QString makeProgramFolder(const QString& binFolder, const QString& folder) {
    const QDir bin(binFolder);
    const QDir target(folder);
    for (const QString& name :
         bin.entryList({QStringLiteral("*.MDB"), QStringLiteral("*.mdb")}, QDir::Files))
        copyFile(bin.filePath(name), target.filePath(name));
    target.mkpath(QStringLiteral("Report"));
    const QDir reports(bin.filePath(QStringLiteral("Report")));
    for (const QString& name : reports.entryList(QDir::Files))
        copyFile(reports.filePath(name), target.filePath(QStringLiteral("Report/") + name));
    const QString program = target.filePath(QStringLiteral("vexmir"));
    copyFile(bin.filePath(QStringLiteral("vexmir")), program);
    return program;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 7;
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        fail(QStringLiteral("no display (run it under Xvfb)"));
    const QString benchFolder = QCoreApplication::applicationDirPath();
    const QString empty = benchFolder + QStringLiteral("/bench_emptywindow");
    QTemporaryDir folder;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        // Qt wants a private runtime folder; without one it warns at every start.
        const QString runtime = folder.filePath(QStringLiteral("runtime"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    }
    const QString vexmir =
        makeProgramFolder(benchFolder + QStringLiteral("/../bin"), folder.path());

    // One start of each first, untimed: the libraries and fonts reach the page cache.
    timeStart(empty, folder.path());
    timeStart(vexmir, folder.path());
    std::vector<double> emptyTimes, vexmirTimes;
    for (int run = 0; run < runs; ++run) {
        emptyTimes.push_back(timeStart(empty, folder.path()));
        vexmirTimes.push_back(timeStart(vexmir, folder.path()));
    }
    const double emptyMedian = median(emptyTimes);
    const double vexmirMedian = median(vexmirTimes);
    std::printf("start to first paint, median of %d runs:\n", runs);
    std::printf("  empty main window with a document area %8.1f ms\n", emptyMedian);
    std::printf("  network edition                        %8.1f ms\n", vexmirMedian);
    std::printf("  ratio                                  %8.2fx\n", vexmirMedian / emptyMedian);
    return 0;
}
