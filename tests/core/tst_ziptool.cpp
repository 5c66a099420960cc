/*
 * Tests the zip helpers: RunZipTool in add and extract modes, ExtractZipEntry for one named entry,
 * the entry size limit from ZipEntryLimitBytes, and the same refusals in ExtractTransferFile. Zips
 * come from the tool itself or from makeZip over libzip, which can write entries the tool never
 * would; entryNames lists a zip's entries and everythingIn every path under a folder, which is how
 * the tests prove a refusal left nothing on disk. init sets file-wait pauses to zero with a sleep
 * that does nothing before each test, and cleanup restores them, so waits in the code under test
 * cost no time.
 */
#include "core/files/filewait.h"
#include "core/files/ziptool.h"
#include "core/state/sharedstate.h"
#include "exchange/transfer/transferfile.h"
#include "support/waits.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <zip.h>

using namespace vx;
using namespace std::chrono_literals;

namespace {

// One entry for makeZip: name is stored as given, and when link is set the entry is marked a Unix
// symbolic link whose target is content.
struct Entry {
    QByteArray name;
    QByteArray content;
    bool link = false;
};

// Builds a zip with libzip directly, so that entries the runner would never
// write (hostile names, links) can be made.
bool makeZip(const QString& path, const QList<Entry>& entries) {
    int error = 0;
    zip_t* archive =
        zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) return false;
    for (const Entry& entry : entries) {
        // With freep 0, libzip neither copies nor frees the buffer, so entry contents must outlive
        // zip_close; when zip_file_add fails the source is not taken over and has to be freed
        // here.
        zip_source_t* source =
            zip_source_buffer(archive, entry.content.constData(), entry.content.size(), 0);
        const zip_int64_t index =
            zip_file_add(archive, entry.name.constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            zip_discard(archive);
            return false;
        }
        // The file mode goes in the upper 16 bits of the Unix external attributes, so S_IFLNK |
        // 0777 makes readers see a symbolic link.
        if (entry.link)
            zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0,
                                             ZIP_OPSYS_UNIX, (S_IFLNK | 0777u) << 16);
    }
    // libzip writes the entries only at zip_close, so its result decides whether the zip exists.
    return zip_close(archive) == 0;
}

// Names come back in stored order; a zip that cannot be opened gives an empty list, so a
// comparison with expected names also fails when no zip exists.
QStringList entryNames(const QString& path) {
    QStringList names;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, nullptr);
    if (!archive) return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i)
        names.append(QString::fromUtf8(zip_get_name(archive, static_cast<zip_uint64_t>(i), 0)));
    zip_discard(archive);
    return names;
}

// A failed QVERIFY here only returns from this helper: QTest records the failure, and the calling
// test carries on.
void writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// An unreadable file gives an empty array, so content comparisons fail instead of crashing.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every path below folder, files and folders.
QStringList everythingIn(const QString& folder) {
    QStringList found;
    QDir dir(folder);
    // QDir::System also lists broken symbolic links, so a link an extraction created is found even
    // when its target does not exist.
    for (const QFileInfo& info :
         dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
        found.append(info.fileName());
        // Links to folders are listed but not entered, so what lies beyond a link is never counted
        // as inside the folder.
        if (info.isDir() && !info.isSymLink())
            for (const QString& inner : everythingIn(info.filePath()))
                found.append(info.fileName() + '/' + inner);
    }
    return found;
}

// Multi-byte UTF-8 content, so a round trip shows the bytes come back unchanged.
const QByteArray kThaiContent = QStringLiteral("ข้อมูลผู้ป่วยนอก ปี 2567\nบรรทัดที่สอง").toUtf8();

}  // namespace

class ZipToolTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        SetFileWaitPauses(0ms, [](std::chrono::milliseconds) {});
    }
    void cleanup() { ResetFileWaitPauses(); }
    void addThenExtractRoundTrips_data();
    void addThenExtractRoundTrips();
    void addedEntryIsPlainDeflate();
    void addOverwriteReplacesTheEntry();
    void extractOverwriteReplacesTheFile();
    void hostileZipExtractsNothing_data();
    void hostileZipExtractsNothing();
    void linkInsideTargetDoesNotLeadOut();
    void unreadableZipFails_data();
    void unreadableZipFails();
    void missingInputStartsNothing();
    void singleEntryExtraction();
    void singleEntryRefusals_data();
    void singleEntryRefusals();
    void singleEntryChosenByCase_data();
    void singleEntryChosenByCase();
    void entryBeyondTheLimitIsNeverWritten();
    void repeatedEntryRefusedByName_data();
    void repeatedEntryRefusedByName();
};

// The upper-case row shows modes are matched without regard to case; the Thai row shows entry
// names keep non-ASCII characters.
void ZipToolTest::addThenExtractRoundTrips_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("addMode");
    QTest::addColumn<QString>("extractMode");
    QTest::newRow("plain name") << "ZRN_Data.mdb"
                                << "-add"
                                << "-extract";
    QTest::newRow("thai name") << QStringLiteral("ข้อมูลส่งออก.txt") << "-add"
                               << "-extract";
    QTest::newRow("modes in upper case") << "Backup.mdb"
                                         << "-ADD"
                                         << "-EXTRACT";
}

void ZipToolTest::addThenExtractRoundTrips() {
    QFETCH(QString, fileName);
    QFETCH(QString, addMode);
    QFETCH(QString, extractMode);
    QTemporaryDir dir;
    const QString source = dir.filePath("source/" + fileName);
    const QString zip = dir.filePath("out/package.zip");
    QDir().mkpath(dir.filePath("out"));
    writeFile(source, kThaiContent);

    // error starts non-empty, so the next check shows that a successful run clears it.
    QString error = "left from before";
    QVERIFY(RunZipTool(addMode, true, zip, source, &error));
    QVERIFY(error.isEmpty());
    QCOMPARE(entryNames(zip), QStringList{fileName});  // stored without its folder

    // target/year does not exist yet, so extraction has to create the whole path.
    QVERIFY(RunZipTool(extractMode, true, zip, dir.filePath("target/year")));
    QCOMPARE(readFile(dir.filePath("target/year/" + fileName)), kThaiContent);
    // Only the one entry lands in the target, with no other files or folders left next to it.
    QCOMPARE(everythingIn(dir.filePath("target/year")), QStringList{fileName});
}

// Other programs and the standard unzip must read what the tool writes.
void ZipToolTest::addedEntryIsPlainDeflate() {
    QTemporaryDir dir;
    const QString source = dir.filePath("ZRN_Transfer.mdb");
    const QString zip = dir.filePath("package.zip");
    // 64 pages of 4096 zero bytes (262144 in all), each opened by a 9-byte tag such as TRN100000,
    // compress well, so deflate must bring the entry below a tenth of its size.
    QByteArray pages(64 * 4096, '\0');
    for (int page = 0; page < 64; ++page)
        pages.replace(page * 4096, 9, "TRN" + QByteArray::number(100000 + page));
    writeFile(source, pages);
    QVERIFY(RunZipTool("-add", true, zip, source));

    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(zip).constData(), ZIP_RDONLY, &code);
    QVERIFY(archive);
    zip_stat_t stat;
    zip_stat_init(&stat);
    QCOMPARE(zip_stat_index(archive, 0, 0, &stat), 0);
    zip_discard(archive);
    QCOMPARE(stat.comp_method, zip_uint16_t(ZIP_CM_DEFLATE));
    QCOMPARE(stat.size, zip_uint64_t(pages.size()));
    QVERIFY(stat.comp_size < stat.size / 10);

    // Where no unzip program is installed the rest is skipped; unzip -tq tests every entry quietly
    // and exits with 0 only when all pass.
    if (QStandardPaths::findExecutable("unzip").isEmpty()) QSKIP("no unzip program");
    QProcess unzip;
    unzip.start("unzip", {"-tq", zip});
    QVERIFY(unzip.waitForFinished(vxtest::kHangMs));
    QCOMPARE(unzip.exitCode(), 0);
}

// With overwrite false, adding a name already in the zip fails and keeps the first content; with
// true the entry is replaced where it was, still before note.txt, which stays as it was.
void ZipToolTest::addOverwriteReplacesTheEntry() {
    QTemporaryDir dir;
    const QString source = dir.filePath("ZRN_Data.mdb");
    const QString other = dir.filePath("note.txt");
    const QString zip = dir.filePath("ZRN_Data.zip");
    writeFile(source, "first");
    writeFile(other, "kept");
    QVERIFY(RunZipTool("-add", true, zip, source));
    QVERIFY(RunZipTool("-add", true, zip, other));

    writeFile(source, "second");
    QVERIFY(!RunZipTool("-add", false, zip, source));
    QVERIFY(RunZipTool("-extract", true, zip, dir.filePath("a")));
    QCOMPARE(readFile(dir.filePath("a/ZRN_Data.mdb")), QByteArray("first"));

    QVERIFY(RunZipTool("-add", true, zip, source));
    QCOMPARE(entryNames(zip), (QStringList{"ZRN_Data.mdb", "note.txt"}));
    QVERIFY(RunZipTool("-extract", true, zip, dir.filePath("b")));
    QCOMPARE(readFile(dir.filePath("b/ZRN_Data.mdb")), QByteArray("second"));
    QCOMPARE(readFile(dir.filePath("b/note.txt")), QByteArray("kept"));
}

// With overwrite false one existing file fails the whole extraction: the old file keeps its
// content and even Report/a.rpt, which clashes with nothing, is not written, so clashes are found
// before any file is written.
void ZipToolTest::extractOverwriteReplacesTheFile() {
    QTemporaryDir dir;
    const QString zip = dir.filePath("in.zip");
    QVERIFY(makeZip(zip, {{"ZRN_Data.mdb", "new"}, {"Report/a.rpt", "layout"}}));
    const QString existing = dir.filePath("target/ZRN_Data.mdb");
    writeFile(existing, "old and longer");

    QVERIFY(!RunZipTool("-extract", false, zip, dir.filePath("target")));
    QCOMPARE(readFile(existing), QByteArray("old and longer"));
    QVERIFY(!QFile::exists(dir.filePath("target/Report/a.rpt")));

    QVERIFY(RunZipTool("-extract", true, zip, dir.filePath("target")));
    QCOMPARE(readFile(existing), QByteArray("new"));
    QCOMPARE(readFile(dir.filePath("target/Report/a.rpt")), QByteArray("layout"));
}

// Each row names an entry that would land outside the target: through .., with a backslash, as an
// absolute path or behind a drive letter, plus one entry marked as a link.
void ZipToolTest::hostileZipExtractsNothing_data() {
    QTest::addColumn<QByteArray>("badName");
    QTest::addColumn<bool>("link");
    QTest::newRow("parent folder") << QByteArray("../evil") << false;
    QTest::newRow("parent inside path") << QByteArray("sub/../../evil") << false;
    QTest::newRow("backslash parent") << QByteArray("..\\evil") << false;
    QTest::newRow("absolute path") << QByteArray("/OUTSIDE/evil") << false;
    QTest::newRow("drive letter") << QByteArray("C:/evil") << false;
    QTest::newRow("link") << QByteArray("evil") << true;
}

// The bad entry comes after a good one: the whole zip is refused before any
// file is written.
void ZipToolTest::hostileZipExtractsNothing() {
    QFETCH(QByteArray, badName);
    QFETCH(bool, link);
    QTemporaryDir dir;
    const QString outside = dir.filePath("outside");
    QVERIFY(QDir().mkpath(outside));
    // The /OUTSIDE placeholder becomes the real outside folder, so an absolute-path entry would
    // aim at a folder the test checks afterwards.
    badName.replace("/OUTSIDE", QFile::encodeName(outside));
    const QString zip = dir.filePath("hostile.zip");
    // The bad entry's content is a path to outside/evil, which becomes the link target when the
    // entry is a link.
    QVERIFY(makeZip(zip, {{"good.txt", "good"}, {badName, outside.toUtf8() + "/evil", link}}));
    const QString target = dir.filePath("work/target");

    QString error;
    QVERIFY(!RunZipTool("-extract", true, zip, target, &error));
    QVERIFY2(error.startsWith("refused entry"), qPrintable(error));
    QCOMPARE(everythingIn(target), QStringList());
    QCOMPARE(everythingIn(outside), QStringList());
    // work must stay empty, so the target folder is not even created for a refused zip.
    QCOMPARE(everythingIn(dir.filePath("work")), QStringList());
    QVERIFY(!QFile::exists(dir.filePath("evil")));
}

// target/Temp is a link to outside, so writing Temp/evil would put a file in outside; the
// extraction must fail and outside stay empty.
void ZipToolTest::linkInsideTargetDoesNotLeadOut() {
    QTemporaryDir dir;
    const QString outside = dir.filePath("outside");
    const QString target = dir.filePath("target");
    QVERIFY(QDir().mkpath(outside));
    QVERIFY(QDir().mkpath(target));
    QVERIFY(QFile::link(outside, target + "/Temp"));
    const QString zip = dir.filePath("in.zip");
    QVERIFY(makeZip(zip, {{"Temp/evil", "x"}}));

    QVERIFY(!RunZipTool("-extract", true, zip, target));
    QCOMPARE(everythingIn(outside), QStringList());
}

// The cut and crc rows are markers: the test builds a real zip and then halves it or corrupts its
// compressed data. The last row is a zip with no entries, which extraction must also refuse.
void ZipToolTest::unreadableZipFails_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("not a zip") << QByteArray("this is not a zip file at all");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("cut short") << QByteArray("cut");  // filled in below
    QTest::newRow("bad checksum") << QByteArray("crc");
    QTest::newRow("no entries") << QByteArray("PK\x05\x06") + QByteArray(18, '\0');
}

void ZipToolTest::unreadableZipFails() {
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString zip = dir.filePath("broken.zip");
    if (content == "cut" || content == "crc") {
        // 20000 repeated bytes plus the Thai text give a zip large enough that halving it cuts
        // into the entry and its directory.
        QVERIFY(makeZip(zip, {{"ZRN_Data.mdb", QByteArray(20000, 'a') + kThaiContent}}));
        QByteArray whole = readFile(zip);
        if (content == "cut") {
            whole.truncate(whole.size() / 2);
        } else {
            const qsizetype data =
                whole.indexOf("ZRN_Data.mdb") + 12;  // compressed data follows the name
            // Flipping bits five bytes into the compressed data leaves every header readable, so
            // only decompression or the CRC check can catch it.
            whole[data + 5] = static_cast<char>(whole[data + 5] ^ 0x55);
        }
        content = whole;
    }
    writeFile(zip, content);
    const QString target = dir.filePath("target");

    QString error;
    QVERIFY(!RunZipTool("-extract", true, zip, target, &error));
    // The message must end in ": " followed by the zip's native path, so it names the file that
    // failed.
    QVERIFY2(error.endsWith(": " + QDir::toNativeSeparators(zip)), qPrintable(error));
    QVERIFY(!QFile::exists(target + "/ZRN_Data.mdb"));
    error.clear();
    // Each broken zip must make single-entry extraction fail too, with a reason and no file
    // written.
    QVERIFY(!ExtractZipEntry(zip, "ZRN_Data.mdb", target, true, &error));
    QVERIFY2(!error.isEmpty(), "no reason given");
    QVERIFY(!QFile::exists(target + "/ZRN_Data.mdb"));
}

// A missing source fails before anything starts: the error gives its native path and no zip is
// created. Extracting from a zip that does not exist creates no target, and an unknown mode such
// as -list fails even with a real source.
void ZipToolTest::missingInputStartsNothing() {
    QTemporaryDir dir;
    const QString zip = dir.filePath("out.zip");
    QString error;
    QVERIFY(!RunZipTool("-add", true, zip, dir.filePath("missing.mdb"), &error));
    QCOMPARE(error, "no such file: " + QDir::toNativeSeparators(dir.filePath("missing.mdb")));
    QVERIFY(!QFile::exists(zip));
    QVERIFY(!RunZipTool("-extract", true, zip, dir.filePath("target")));
    QVERIFY(!QFile::exists(dir.filePath("target")));

    writeFile(dir.filePath("a.mdb"), "a");
    QVERIFY(!RunZipTool("-list", true, zip, dir.filePath("a.mdb")));
    QVERIFY(!QFile::exists(zip));
}

void ZipToolTest::singleEntryExtraction() {
    QTemporaryDir dir;
    const QString zip = dir.filePath("ZRN_Data.zip");
    // The wanted file is stored only under another case, next to an unrelated entry and one that
    // climbs out; only that one entry is written, under the wanted name, and the others are
    // ignored.
    QVERIFY(makeZip(zip, {{"readme.txt", "r"}, {"ZRN_DATA.MDB", kThaiContent}, {"../evil", "e"}}));
    const QString target = dir.filePath("first run");
    writeFile(target + "/ZRN_Data.mdb", "stale");

    // With overwrite false an existing file makes the call fail and keeps its stale content.
    QVERIFY(!ExtractZipEntry(zip, "ZRN_Data.mdb", target, false));
    QCOMPARE(readFile(target + "/ZRN_Data.mdb"), QByteArray("stale"));
    QVERIFY(ExtractZipEntry(zip, "ZRN_Data.mdb", target));
    QCOMPARE(readFile(target + "/ZRN_Data.mdb"), kThaiContent);
    QCOMPARE(everythingIn(target), QStringList{"ZRN_Data.mdb"});
    QVERIFY(!QFile::exists(dir.filePath("evil")));
}

// Only a top-level entry of the wanted name is taken; a wanted name that climbs or has a folder is
// refused outright, and so is an entry of the right name marked as a link.
void ZipToolTest::singleEntryRefusals_data() {
    QTest::addColumn<QList<QByteArray>>("names");
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<bool>("link");
    QTest::newRow("missing") << QList<QByteArray>{"other.mdb"} << "ZRN_Data.mdb" << false;
    QTest::newRow("only in a folder")
        << QList<QByteArray>{"sub/ZRN_Data.mdb"} << "ZRN_Data.mdb" << false;
    QTest::newRow("wanted name climbs")
        << QList<QByteArray>{"../ZRN_Data.mdb"} << "../ZRN_Data.mdb" << false;
    QTest::newRow("wanted name has a folder")
        << QList<QByteArray>{"sub/ZRN_Data.mdb"} << "sub/ZRN_Data.mdb" << false;
    QTest::newRow("entry is a link") << QList<QByteArray>{"ZRN_Data.mdb"} << "ZRN_Data.mdb" << true;
}

void ZipToolTest::singleEntryRefusals() {
    QFETCH(QList<QByteArray>, names);
    QFETCH(QString, wanted);
    QFETCH(bool, link);
    QTemporaryDir dir;
    const QString zip = dir.filePath("in.zip");
    QList<Entry> entries;
    // When link is set, the content is the link target, a path far outside the test folder.
    for (const QByteArray& name : names) entries.append({name, "/etc/passwd", link});
    QVERIFY(makeZip(zip, entries));
    const QString target = dir.filePath("work/target");

    QVERIFY(!ExtractZipEntry(zip, wanted, target));
    // work must stay empty, the target folder included.
    QCOMPARE(everythingIn(dir.filePath("work")), QStringList());
}

// An exact-case match wins over case variants; a lone case variant is taken when no exact name
// exists; two variants without an exact name cannot be told apart and are refused.
void ZipToolTest::singleEntryChosenByCase_data() {
    QTest::addColumn<QList<QByteArray>>("names");
    QTest::addColumn<int>("taken");  // index of the entry extracted; -1 refused
    QTest::newRow("exact name after a case variant")
        << QList<QByteArray>{"zrn_data.MDB", "ZRN_Data.mdb"} << 1;
    QTest::newRow("only a case variant") << QList<QByteArray>{"ZRN_DATA.MDB"} << 0;
    QTest::newRow("two case variants, no exact name")
        << QList<QByteArray>{"zrn_data.mdb", "ZRN_DATA.MDB"} << -1;
}

void ZipToolTest::singleEntryChosenByCase() {
    QFETCH(QList<QByteArray>, names);
    QFETCH(int, taken);
    QTemporaryDir dir;
    const QString zip = dir.filePath("in.zip");
    QList<Entry> entries;
    for (qsizetype i = 0; i < names.size(); ++i)
        entries.append({names.at(i), "entry " + QByteArray::number(i)});
    QVERIFY(makeZip(zip, entries));
    const QString target = dir.filePath("target");
    QString error;
    QCOMPARE(ExtractZipEntry(zip, "ZRN_Data.mdb", target, true, &error), taken >= 0);
    if (taken >= 0) {
        QCOMPARE(readFile(target + "/ZRN_Data.mdb"), "entry " + QByteArray::number(taken));
    } else {
        QVERIFY2(error.contains("more than one"), qPrintable(error));
        QCOMPARE(everythingIn(target), QStringList());
    }
}

// The limit is a setting with a generous default; an entry beyond it is
// refused before a byte is written, by both extractions.
void ZipToolTest::entryBeyondTheLimitIsNeverWritten() {
    QTemporaryDir dir;
    const QString ini = dir.filePath("System.ini");
    // Without a settings file the limit is the default 2048 MB = 2147483648 bytes; MaxZipEntryMB
    // under [System] sets it in MB, so 1 gives 1048576 bytes.
    QCOMPARE(ZipEntryLimitBytes(ini), qint64(2048) * 1024 * 1024);
    writeFile(ini, "[System]\nMaxZipEntryMB=1\n");
    QCOMPARE(ZipEntryLimitBytes(ini), qint64(1024) * 1024);
    // AppFolder points at the folder holding the System.ini written above, which gives the
    // extractions their 1 MB limit; it is cleared at the end so other tests do not see it.
    state().AppFolder = dir.path();
    const QString zip = dir.filePath("big.zip");
    // The 2 MB entry comes after a small one, so refusing before writing means small.txt is not
    // written either and the all folder never appears.
    QVERIFY(makeZip(zip, {{"small.txt", "s"}, {"ZRN_Data.mdb", QByteArray(2 * 1024 * 1024, 0)}}));
    QString error;
    QVERIFY(!RunZipTool("-extract", true, zip, dir.filePath("all"), &error));
    QVERIFY2(error.contains("1 MB"), qPrintable(error));
    QVERIFY(!QFileInfo::exists(dir.filePath("all")));
    QVERIFY(!ExtractZipEntry(zip, "ZRN_Data.mdb", dir.filePath("one"), true, &error));
    QVERIFY2(error.contains("1 MB"), qPrintable(error));
    QCOMPARE(everythingIn(dir.filePath("one")), QStringList());
    state().AppFolder.clear();
}

void ZipToolTest::repeatedEntryRefusedByName_data() {
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QByteArray>("twin");  // the second entry, named as the first
    // libzip writes no two entries of one name: the second is named apart,
    // then given the first one's name in the zip's bytes.
    for (const char* reader : {"extract", "single entry", "transfer file"})
        QTest::addRow("%s, the same name twice", reader) << reader << QByteArray("N1_03_2567.mdX");
    // ./N1_03_2567.mdb names the same file as N1_03_2567.mdb, so the extract mode counts it as a
    // repeat as well.
    QTest::newRow("extract, a name and its ./ form") << "extract" << QByteArray("./N1_03_2567.mdb");
}

// Which of two entries of one name is meant cannot be told: every reader
// refuses the zip, naming the entry, and writes nothing.
void ZipToolTest::repeatedEntryRefusedByName() {
    QFETCH(QString, reader);
    QFETCH(QByteArray, twin);
    QTemporaryDir dir;
    const QString zip = dir.filePath("N1_03_2567.zip");
    QVERIFY(makeZip(zip, {{"N1_03_2567.mdb", "first"}, {twin, "second"}}));
    QByteArray bytes = readFile(zip);
    // Both names are 14 bytes long, so replacing every occurrence, in the local and the central
    // headers, keeps all offsets and lengths in the zip valid.
    bytes.replace("N1_03_2567.mdX", "N1_03_2567.mdb");
    writeFile(zip, bytes);
    const QString target = dir.filePath("target");
    QVERIFY(QDir().mkpath(target));

    QString error;
    // The same zip goes to each reader; all must fail, quote the repeated name, give the zip path
    // and leave the target empty.
    if (reader == "extract")
        QVERIFY(!RunZipTool(kZipExtract, true, zip, target, &error));
    else if (reader == "single entry")
        QVERIFY(!ExtractZipEntry(zip, "N1_03_2567.mdb", target, true, &error));
    else
        QVERIFY(!ExtractTransferFile(zip, target, &error));
    QVERIFY2(error.contains("more than one \"N1_03_2567.mdb\""), qPrintable(error));
    QVERIFY2(error.contains(zip), qPrintable(error));
    QCOMPARE(everythingIn(target), QStringList());
}

QTEST_MAIN(ZipToolTest)
#include "tst_ziptool.moc"
