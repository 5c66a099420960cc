// Prints how fast the imports load, side by side with plain prepared INSERTs of
// the same rows on the same engine in the same run:
//   - an insured-person list of N lines (default 1,000,000), one in ten kept:
//     lines and kept rows per second, and the peak memory while it loads, for
//     the whole list and for a tenth of it (the peak should not grow with it);
//   - ICD10 replaced from a persisted recordset file of 14,000 rows, each side
//     the best of a few turns.
// Usage: bench_imports [lines]

#include "core/data/connections.h"
#include "core/data/dataerror.h"
#include "core/data/sqlexec.h"
#include "core/state/sharedstate.h"
#include "imports/insuredpersons/insuredpersonimport.h"
#include "imports/referencetables/persistedrecordset.h"
#include "imports/referencetables/referencetableupdate.h"
#include "yeardata/schema/schema.h"
#include "yeardata/schema/schemacolumnfacts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <limits>
#include <string>

using namespace vx;

namespace {

const QString kOwnCode = QStringLiteral("110000001");
// ICD10 rows of the reference file; the second argument may ask for more.
int kIcd10Rows = 14000;

void fail(const QString& what) {
    std::fprintf(stderr, "bench_imports: %s\n", qPrintable(what));
    std::exit(1);
}

void exec(const QString& sql) {
    QSqlQuery q(DataConnection());
    if (!q.exec(sql)) fail(sql + QStringLiteral(": ") + q.lastError().text());
}

// Peak resident memory in kB since the last reset.
long peakKb() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        long value = 0;
        if (key == "VmHWM:" && status >> value) return value;
    }
    return -1;
}

void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

QByteArray padded(const QByteArray& text, int width) {
    return text.leftJustified(width, ' ', true);
}

// Line i of the list: every tenth insured through this hospital and covered.
QByteArray listLine(qint64 i) {
    const bool kept = i % 10 == 0;
    const QByteArray id = QByteArray::number(1000000000000LL + i);
    return padded(id, 13) + padded("", 13) + padded("\xB9\xD2\xC2", 15) +
           padded("\xCA\xC1\xAA\xD2\xC2 " + QByteArray::number(i), 30) +
           padded("\xE3\xA8\xB4\xD5", 28) + padded("1001", 4) +
           padded(kept ? "1100001" : "2200002", 7) + padded("", 8) + padded("2567", 4) +
           padded("", 4) + "25300515";
}

void writeList(const QString& path, qint64 lines) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) fail(path);
    for (qint64 i = 0; i < lines; ++i) file.write(listLine(i) + "\r\n");
}

double perSecond(qint64 count, qint64 ms) {
    return ms > 0 ? count * 1000.0 / ms : 0;
}

void benchList(const QString& folder, qint64 lines, bool compare) {
    const QString path = folder + QStringLiteral("/list.txt");
    writeList(path, lines);
    exec(QStringLiteral("DELETE FROM Patient"));
    resetPeak();
    const long before = peakKb();
    QElapsedTimer timer;
    timer.start();
    int percent = 0;
    // The pauses that let waiting workstations in fall between two lines: a
    // gap of nearly a pause's length between progress calls is one of them.
    QElapsedTimer sinceLine;
    sinceLine.start();
    int pauses = 0;
    qint64 pausedMs = 0;
    const InsuredPersonOutcome outcome = LoadInsuredPersonText(
        DataConnection(), path, kOwnCode, 2024, [&](qint64 read, qint64 expected) {
            percent = read * 100 / expected;
            const qint64 gap = sinceLine.restart();
            if (gap >= kInsuredPersonPauseMs * 9 / 10) {
                ++pauses;
                pausedMs += gap;
            }
        });
    const qint64 ms = timer.elapsed();
    const long peak = peakKb();
    if (outcome.result != InsuredPersonOutcome::Result::Done) fail(outcome.reason);
    std::printf(
        "insured-person list, %lld lines, %d kept: %lld ms, %.0f lines/s, %.0f kept rows/s;"
        " peak memory %ld kB over %ld kB at the start; %d pauses for waiting workstations"
        " (%lld ms with their commits) counted in\n",
        static_cast<long long>(lines), outcome.kept, static_cast<long long>(ms),
        perSecond(lines, ms), perSecond(outcome.kept, ms), peak - before, before, pauses,
        static_cast<long long>(pausedMs));
    if (!compare) return;
    exec(QStringLiteral("DELETE FROM Patient"));
    timer.restart();
    BeginWriteTransaction(DataConnection());
    QSqlQuery insert(DataConnection());
    insert.prepare(QStringLiteral(
        "INSERT INTO Patient (IDCardNumber, PrefixName, Name, LastName, Sex, DistrictCode, "
        "MainHospitalCode, BirthDate) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    for (qint64 i = 0; i < lines; i += 10) {
        insert.addBindValue(QString::number(1000000000000LL + i));
        insert.addBindValue(QStringLiteral("นาย"));
        insert.addBindValue(QStringLiteral("สมชาย ") + QString::number(i));
        insert.addBindValue(QStringLiteral("ใจดี"));
        insert.addBindValue(QStringLiteral("1"));
        insert.addBindValue(QStringLiteral("1001"));
        insert.addBindValue(kOwnCode);
        insert.addBindValue(QDate(1987, 5, 15));
        if (!insert.exec()) fail(insert.lastError().text());
    }
    CommitWriteTransaction(DataConnection());
    const qint64 plainMs = timer.elapsed();
    const double plainRate = perSecond(outcome.kept, plainMs);
    std::printf(
        "  plain prepared inserts of the same %d rows in one transaction: %lld ms, %.0f rows/s;"
        " the import keeps %.0f%% of that rate\n",
        outcome.kept, static_cast<long long>(plainMs), plainRate,
        plainRate > 0 ? 100.0 * perSecond(outcome.kept, ms) / plainRate : 0);
}

QByteArray icd10Xml() {
    QByteArray xml =
        "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' "
        "xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882' "
        "xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'>\n"
        "<s:Schema id='RowsetSchema'><s:ElementType name='row' content='eltOnly'>\n";
    for (const char* field :
         {"ICD10Code", "Description", "IsChronicDisease", "ChronicDiseaseCode", "IsLocked"})
        xml += QByteArray("<s:AttributeType name='") + field +
               "'><s:datatype dt:type='string'/></s:AttributeType>\n";
    xml += "</s:ElementType></s:Schema>\n<rs:data>\n";
    for (int i = 0; i < kIcd10Rows; ++i)
        xml += "<z:row ICD10Code='C" + QByteArray::number(i) +
               "' Description='\xE0\xB9\x82\xE0\xB8\xA3\xE0\xB8\x84 " + QByteArray::number(i) +
               "' IsChronicDisease='0' ChronicDiseaseCode='1' IsLocked='0'/>\n";
    return xml + "</rs:data></xml>\n";
}

// The machine may be shared: each side runs a few times, in turns, and its best
// time counts. A turn lasts about a tenth of a second, so it takes a few more
// of them than longer benchmarks do for the best to be the code's own time.
constexpr int kIcd10Rounds = 5;

// Reads the file and replaces ICD10 from it, as the job does; the rows written.
int replaceIcd10(const QString& path) {
    const ReferenceTableMember& member = ReferenceTableMembers().at(1);
    const ReferenceUpdateOutcome outcome =
        ReplaceReferenceTable(DataConnection(), member, path, [](qint64, qint64) {});
    if (outcome.result != ReferenceUpdateOutcome::Result::Done) fail(outcome.description);
    return outcome.rows;
}

// The same rows through plain prepared inserts in one transaction.
void insertIcd10Plainly() {
    BeginWriteTransaction(DataConnection());
    exec(QStringLiteral("DELETE FROM ICD10"));
    QSqlQuery insert(DataConnection());
    insert.prepare(
        QStringLiteral("INSERT INTO ICD10 (ICD10Code, Description, IsChronicDisease, "
                       "ChronicDiseaseCode, IsLocked) VALUES (?, ?, ?, ?, ?)"));
    for (int i = 0; i < kIcd10Rows; ++i) {
        insert.addBindValue(QStringLiteral("C") + QString::number(i));
        insert.addBindValue(QStringLiteral("โรค ") + QString::number(i));
        insert.addBindValue(0);
        insert.addBindValue(QStringLiteral("1"));
        insert.addBindValue(0);
        if (!insert.exec()) fail(insert.lastError().text());
    }
    CommitWriteTransaction(DataConnection());
}

void benchIcd10(const QString& folder) {
    const QString path = folder + QStringLiteral("/ICD10.xml");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) fail(path);
    file.write(icd10Xml());
    file.close();
    qint64 ms = std::numeric_limits<qint64>::max();
    qint64 plainMs = ms;
    int rows = 0;
    for (int round = 0; round < kIcd10Rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        rows = replaceIcd10(path);
        ms = std::min(ms, timer.elapsed());
        timer.restart();
        insertIcd10Plainly();
        plainMs = std::min(plainMs, timer.elapsed());
    }
    std::printf(
        "ICD10 from a file of %d rows (read and replaced, best of %d): %lld ms, %.0f rows/s; "
        "plain prepared inserts: %lld ms, %.0f rows/s\n",
        rows, kIcd10Rounds, static_cast<long long>(ms), perSecond(rows, ms),
        static_cast<long long>(plainMs), perSecond(kIcd10Rows, plainMs));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qint64 lines = args.size() > 1 ? args[1].toLongLong() : 1000000;
    if (args.size() > 2) kIcd10Rows = args[2].toInt();
    QTemporaryDir dir;
    InitMessages();
    InitGlobals(kEditionNetwork, dir.path());
    schema::InstallSchemaColumnFacts();
    const QString yearFile = dir.filePath(QStringLiteral("ZRN_Data.mdb"));
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("make"));
        db.setDatabaseName(yearFile);
        QString error;
        if (!db.open() || !schema::createYearSchemaSqlite(db, &error)) fail(error);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("make"));
    OpenSqliteConnection(kDataConnection, yearFile);
    exec(
        QStringLiteral("INSERT INTO HospitalCodeTrans (HospitalCode9Digit, HospitalCode7Digit) "
                       "VALUES ('110000001', '1100001'), ('220000002', '2200002')"));
    try {
        benchList(dir.path(), lines / 10, false);
        benchList(dir.path(), lines, true);
        benchIcd10(dir.path());
    } catch (const DataError& error) {
        fail(error.messageText() + QStringLiteral(" ") + error.description());
    }
    CloseConnection(kDataConnection);
    return 0;
}
