// Prints how fast rows of an Access (Jet) file reach SQLite:
//   - the whole reader on the real Jet 4 fixture: open, check, copy its table into
//     the temporary SQLite file (rows per second, and per file);
//   - a larger table built by reading the fixture's rows many times through the
//     Jet reader into one SQLite table, beside plain prepared inserts of the same
//     rows on the same engine (the raw engine rate), and the ratio of the two;
//   - the peak memory after a tenth and after all of the larger table, which
//     stays flat in the number of rows.
// Usage: bench_otherfiles [path of DateTestDatabase.mdb] [rows of the larger table]

#include "core/otherfiles/jetreader.h"
#include "core/otherfiles/otherdatafile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>

using namespace vx;

namespace {

QString defaultFixture() {
    // This file lies in bench/, the fixture in tests/fixtures/jet/; a relative
    // source name is relative to the build folder, one above this program.
    QFileInfo source(QStringLiteral(__FILE__));
    if (source.isRelative())
        source.setFile(QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")),
                       QStringLiteral(__FILE__));
    return source.absoluteDir().filePath(
        QStringLiteral("../tests/fixtures/jet/DateTestDatabase.mdb"));
}

long peakKilobytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

struct Target {
    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;
    explicit Target(const QString& path) {
        sqlite3_open(QFile::encodeName(path).constData(), &db);
        sqlite3_exec(db,
                     "PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF; "
                     "CREATE TABLE t (a INTEGER, b TEXT, c TEXT, d TEXT, e TEXT, f TEXT); BEGIN",
                     nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?, ?, ?, ?, ?, ?)", -1, &insert, nullptr);
    }
    ~Target() {
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    void write(const QList<JetValue>& row) {
        for (int i = 0; i < row.size(); ++i) {
            const JetValue& value = row.at(i);
            if (value.kind == JetValue::Kind::Null)
                sqlite3_bind_null(insert, i + 1);
            else if (value.kind == JetValue::Kind::Integer)
                sqlite3_bind_int64(insert, i + 1, value.integer);
            else
                sqlite3_bind_text(insert, i + 1, value.bytes.constData(), int(value.bytes.size()),
                                  SQLITE_TRANSIENT);
        }
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
};

void wholeReader(const QString& fixture) {
    const int files = 200;
    QElapsedTimer timer;
    timer.start();
    qint64 rows = 0;
    for (int i = 0; i < files; ++i) {
        OtherDataFile file(fixture);
        file.requireTables({{QStringLiteral("DateTest"), {}}});
        rows += 6;
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf(
        "fixture table, whole reader: %d files, %lld rows in %.3f s: %.0f rows/s, %.2f ms "
        "a file\n",
        files, static_cast<long long>(rows), seconds, rows / seconds, seconds * 1000 / files);
}

void largerTable(const QString& fixture, const QString& folder, qint64 wanted) {
    const JetReader reader(fixture, OtherFileFormat::Jet4);
    QList<QList<JetValue>> sample;
    reader.readRows(QStringLiteral("DateTest"),
                    [&](const QList<JetValue>& row) { sample.append(row); });
    const qint64 passes = (wanted + sample.size() - 1) / sample.size();
    long peakAtTenth = 0;
    QElapsedTimer timer;
    timer.start();
    {
        Target target(QDir(folder).filePath(QStringLiteral("reader.db")));
        for (qint64 pass = 0; pass < passes; ++pass) {
            reader.readRows(QStringLiteral("DateTest"),
                            [&](const QList<JetValue>& row) { target.write(row); });
            if (pass == passes / 10) peakAtTenth = peakKilobytes();
        }
    }
    const double ours = timer.nsecsElapsed() / 1e9;
    timer.restart();
    {
        Target target(QDir(folder).filePath(QStringLiteral("plain.db")));
        for (qint64 pass = 0; pass < passes; ++pass)
            for (const QList<JetValue>& row : sample) target.write(row);
    }
    const double plain = timer.nsecsElapsed() / 1e9;
    const qint64 rows = passes * sample.size();
    std::printf(
        "larger table, %lld rows: Jet reader into SQLite %.0f rows/s (%.3f s); plain "
        "prepared inserts %.0f rows/s (%.3f s); ratio %.2f\n",
        static_cast<long long>(rows), rows / ours, ours, rows / plain, plain, plain / ours);
    std::printf("peak memory: %ld kB after a tenth of the rows, %ld kB after all\n", peakAtTenth,
                peakKilobytes());
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString fixture = argc > 1 ? QString::fromLocal8Bit(argv[1]) : defaultFixture();
    const qint64 rows = argc > 2 ? QByteArray(argv[2]).toLongLong() : 600000;
    if (!QFileInfo(fixture).isFile()) {
        std::fprintf(stderr, "no Jet fixture at %s\n", qPrintable(fixture));
        return 1;
    }
    QTemporaryDir folder;
    wholeReader(fixture);
    largerTable(fixture, folder.path(), rows);
    return 0;
}
