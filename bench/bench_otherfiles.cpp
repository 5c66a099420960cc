// Prints how fast rows of an Access (Jet) file reach SQLite:
//   - the whole reader on the real Jet 4 fixture: open, check, copy its table into
//     the temporary SQLite file (rows per second, and per file);
//   - a large table read once: libmdb cannot add pages to a Jet file, so the
//     benchmark writes one itself from the fixture, packing copies of its table's
//     rows into new data pages owned by the same table (a usage map of bitmap
//     pages lists them). The whole reader copies it into SQLite; beside it in the
//     same run, mdb-export (the library's own tool) writes the same table to CSV,
//     and plain prepared inserts write as many rows into SQLite;
//   - the peak memory while reading a table a tenth as large and after the
//     large one, which stays flat in the number of rows.
// Usage: bench_otherfiles [rows of the large table, default 300000] [the Jet 4
//        fixture, default tests/fixtures/jet/DateTestDatabase.mdb]

#include "core/data/dataerror.h"
#include "core/otherfiles/jetreader.h"
#include "core/otherfiles/otherdatafile.h"
#include "core/state/sharedstate.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <mdbtools.h>
#include <sqlite3.h>

#include <cstdio>

using namespace vx;

namespace {

constexpr int kPageSize = 4096;  // Jet 4
constexpr int kRowCountOffset = 12;
constexpr int kTableRowsOffset = 16;
constexpr int kUsageMapOffset = 55;
constexpr int kBitmapBits = (kPageSize - 4) * 8;
const char* const kTable = "DateTest";

[[noreturn]] void fail(const QString& what) {
    std::fprintf(stderr, "bench_otherfiles: %s\n", qPrintable(what));
    std::exit(1);
}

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

// Forgets the peak so far: the next reading is the peak from here on.
void resetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

long peakKilobytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

quint16 get16(const QByteArray& page, int at) {
    return qFromLittleEndian<quint16>(page.constData() + at);
}
quint32 get32(const QByteArray& page, int at) {
    return qFromLittleEndian<quint32>(page.constData() + at);
}
void put16(QByteArray& page, int at, quint16 value) {
    qToLittleEndian(value, page.data() + at);
}
void put32(QByteArray& page, int at, quint32 value) {
    qToLittleEndian(value, page.data() + at);
}

quint32 tableDefinitionPage(const QString& fixture) {
    MdbHandle* mdb = mdb_open(QFile::encodeName(fixture).constData(), MDB_NOFLAGS);
    if (!mdb) fail(QStringLiteral("libmdb cannot open ") + fixture);
    mdb_read_catalog(mdb, MDB_TABLE);
    MdbCatalogEntry* entry = mdb_get_catalogentry_by_name(mdb, kTable);
    const quint32 page = entry ? quint32(entry->table_pg) : 0;
    mdb_close(mdb);
    if (!page) fail(QStringLiteral("no table DateTest in ") + fixture);
    return page;
}

// Writes a copy of the fixture whose table holds about wanted rows: the fixture's
// data pages stay, and copies of their live rows fill new pages at the end.
qint64 writeLargeJetFile(const QString& fixture, const QString& path, qint64 wanted) {
    QFile in(fixture);
    if (!in.open(QIODevice::ReadOnly)) fail(QStringLiteral("cannot read ") + fixture);
    QByteArray file = in.readAll();
    const quint32 tdef = tableDefinitionPage(fixture);
    const auto page = [&](quint32 number) {
        return file.mid(qsizetype(number) * kPageSize, kPageSize);
    };

    QList<quint32> dataPages;
    QList<QByteArray> rows;
    const quint32 pages = quint32(file.size() / kPageSize);
    for (quint32 number = 1; number < pages; ++number) {
        const QByteArray data = page(number);
        if (data.at(0) != 0x01 || get32(data, 4) != tdef) continue;
        dataPages.append(number);
        int end = kPageSize;
        for (int row = 0; row < get16(data, kRowCountOffset); ++row) {
            const quint16 offset = get16(data, kRowCountOffset + 2 + 2 * row);
            const int start = offset & 0x1fff;
            if (!(offset & 0xc000)) rows.append(data.mid(start, end - start));
            end = start;
        }
    }
    if (rows.isEmpty()) fail(QStringLiteral("no rows of DateTest in ") + fixture);

    qint64 total = rows.size();
    QByteArray added;
    quint32 next = pages;
    QList<quint32> ownedPages = dataPages;
    qsizetype rowIndex = 0;
    while (total < wanted) {
        QByteArray data(kPageSize, '\0');
        data[0] = 0x01;
        data[1] = 0x01;
        put32(data, 4, tdef);
        int end = kPageSize;
        int count = 0;
        for (;;) {
            const QByteArray& row = rows.at(rowIndex % rows.size());
            const int header = kRowCountOffset + 2 + 2 * (count + 1);
            if (end - row.size() < header || total >= wanted) break;
            end -= int(row.size());
            std::memcpy(data.data() + end, row.constData(), size_t(row.size()));
            put16(data, kRowCountOffset + 2 + 2 * count, quint16(end));
            ++count;
            ++rowIndex;
            ++total;
        }
        put16(data, kRowCountOffset, quint16(count));
        put16(data, 2, quint16(end - (kRowCountOffset + 2 + 2 * count)));
        added += data;
        ownedPages.append(next++);
    }

    // The usage map becomes a list of bitmap pages, appended after the data.
    QList<quint32> bitmapPages;
    QByteArray bitmaps;
    const quint32 lastPage = ownedPages.last();
    for (quint32 first = 0; first <= lastPage; first += kBitmapBits) {
        QByteArray bitmap(kPageSize, '\0');
        bitmap[0] = 0x05;
        bitmap[1] = 0x01;
        for (quint32 owned : std::as_const(ownedPages))
            if (owned >= first && owned < first + kBitmapBits) {
                const quint32 bit = owned - first;
                bitmap[4 + bit / 8] = char(bitmap.at(4 + bit / 8) | (1 << (bit % 8)));
            }
        bitmapPages.append(next++);
        bitmaps += bitmap;
    }
    file += added;
    file += bitmaps;

    QByteArray definition = page(tdef);
    const quint32 mapPointer = get32(definition, kUsageMapOffset);
    QByteArray mapPage = page(mapPointer >> 8);
    const int mapRow = int(mapPointer & 0xff);
    const int mapStart = get16(mapPage, kRowCountOffset + 2 + 2 * mapRow) & 0x1fff;
    const int mapEnd =
        mapRow == 0 ? kPageSize : get16(mapPage, kRowCountOffset + 2 * mapRow) & 0x1fff;
    if ((mapEnd - mapStart - 1) / 4 < bitmapPages.size())
        fail(QStringLiteral("usage map too small"));
    std::memset(mapPage.data() + mapStart, 0, size_t(mapEnd - mapStart));
    mapPage[mapStart] = 0x01;
    for (int i = 0; i < bitmapPages.size(); ++i)
        put32(mapPage, mapStart + 1 + 4 * i, bitmapPages.at(i));
    file.replace(qsizetype(mapPointer >> 8) * kPageSize, kPageSize, mapPage);
    put32(definition, kTableRowsOffset, quint32(total));
    file.replace(qsizetype(tdef) * kPageSize, kPageSize, definition);

    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size())
        fail(QStringLiteral("cannot write ") + path);
    return total;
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
        file.requireTables({{QString::fromLatin1(kTable), {}}});
        rows += 6;
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf(
        "fixture table, whole reader: %d files, %lld rows in %.3f s: %.0f rows/s, %.2f ms "
        "a file\n",
        files, static_cast<long long>(rows), seconds, rows / seconds, seconds * 1000 / files);
}

// Seconds of the whole reader copying the table of path into its SQLite copy,
// which must hold rows rows.
double readerSeconds(const QString& path, qint64 rows) {
    QElapsedTimer timer;
    timer.start();
    OtherDataFile file(path);
    file.requireTables({{QString::fromLatin1(kTable), {}}});
    const double seconds = timer.nsecsElapsed() / 1e9;
    QSqlQuery count(file.openConnection(QStringLiteral("BenchCount")));
    if (!count.exec(QStringLiteral("SELECT count(*) FROM DateTest")) || !count.next() ||
        count.value(0).toLongLong() != rows)
        fail(QStringLiteral("the copy of ") + path + QStringLiteral(" lacks rows"));
    return seconds;
}

// Seconds of mdb-export writing the table of path to a CSV file, which must hold
// rows records (each begins with its IDCol); negative when the tool is not
// installed.
double exportSeconds(const QString& path, const QString& csv, qint64 rows) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("mdb-export"));
    if (tool.isEmpty()) return -1;
    QProcess process;
    process.setStandardOutputFile(csv);
    QElapsedTimer timer;
    timer.start();
    process.start(tool, {path, QString::fromLatin1(kTable)});
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        fail(QStringLiteral("mdb-export failed on ") + path);
    const double seconds = timer.nsecsElapsed() / 1e9;
    QFile written(csv);
    written.open(QIODevice::ReadOnly);
    qint64 records = 0;
    while (!written.atEnd()) {
        const QByteArray line = written.readLine();
        const qsizetype comma = line.indexOf(',');
        bool number = false;
        if (comma > 0) line.left(comma).toLongLong(&number);
        if (number) ++records;
    }
    if (records != rows) fail(QStringLiteral("mdb-export wrote too few rows of ") + path);
    return seconds;
}

double plainSeconds(const QString& fixture, const QString& path, qint64 rows) {
    const JetReader reader(fixture, OtherFileFormat::Jet4);
    QList<QList<JetValue>> sample;
    reader.readRows(QString::fromLatin1(kTable),
                    [&](const QList<JetValue>& row) { sample.append(row); });
    QElapsedTimer timer;
    timer.start();
    Target target(path);
    for (qint64 row = 0; row < rows; ++row) target.write(sample.at(row % sample.size()));
    return timer.nsecsElapsed() / 1e9;
}

void largeTable(const QString& fixture, const QString& folder, qint64 wanted) {
    const QDir dir(folder);
    const QString tenth = dir.filePath(QStringLiteral("tenth.mdb"));
    const QString large = dir.filePath(QStringLiteral("large.mdb"));
    const qint64 tenthRows = writeLargeJetFile(fixture, tenth, wanted / 10);
    const qint64 rows = writeLargeJetFile(fixture, large, wanted);
    resetPeak();
    readerSeconds(tenth, tenthRows);
    const long peakAtTenth = peakKilobytes();
    const double reader = readerSeconds(large, rows);
    const long peakAtAll = peakKilobytes();
    const double tool = exportSeconds(large, dir.filePath(QStringLiteral("large.csv")), rows);
    const double plain = plainSeconds(fixture, dir.filePath(QStringLiteral("plain.db")), rows);
    std::printf("large table, %lld rows (%.1f MB Jet file), read once:\n",
                static_cast<long long>(rows), QFileInfo(large).size() / 1e6);
    std::printf("  Jet reader into SQLite   %9.0f rows/s (%.3f s)\n", rows / reader, reader);
    if (tool > 0)
        std::printf("  mdb-export to CSV        %9.0f rows/s (%.3f s)\n", rows / tool, tool);
    else
        std::printf("  mdb-export to CSV        not installed\n");
    std::printf("  plain prepared inserts   %9.0f rows/s (%.3f s)\n", rows / plain, plain);
    if (tool > 0) std::printf("  reader / mdb-export      %9.2fx\n", tool / reader);
    std::printf("  reader / plain inserts   %9.2fx\n", plain / reader);
    std::printf("peak memory: %ld kB after a table of %lld rows, %ld kB after %lld rows\n",
                peakAtTenth, static_cast<long long>(tenthRows), peakAtAll,
                static_cast<long long>(rows));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const qint64 rows = argc > 1 ? QByteArray(argv[1]).toLongLong() : 300000;
    const QString fixture = argc > 2 ? QString::fromLocal8Bit(argv[2]) : defaultFixture();
    if (!QFileInfo(fixture).isFile()) fail(QStringLiteral("no Jet fixture at ") + fixture);
    QTemporaryDir folder;
    state().AppFolder = folder.path();
    try {
        wholeReader(fixture);
        largeTable(fixture, folder.path(), rows);
    } catch (const DataError& error) {
        fail(error.description());
    }
    return 0;
}
