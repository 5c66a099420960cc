#include "chronic/services/servicerecord.h"
#include "core/data/dataerror.h"
#include "core/files/thaitext.h"
#include "core/state/sharedstate.h"
#include "exchange/checks/transferlog.h"
#include "exchange/export/monthlyexport.h"
#include "exchange/merge/mainmerge.h"
#include "exchangesites.h"
#include "support/programworkstation.h"
#include "support/promptscript.h"
#include "support/waits.h"

#include <QApplication>
#include <QTest>
#include <QTextStream>

#include <sys/prctl.h>
#include <zip.h>

#include <csignal>
#include <cstring>

using namespace vx;
using namespace exchangetest;

namespace {

const QString kFileError = "ไฟล์ที่เลือกผิดพลาด ....";
const QString kNotOurs = "ข้อมูลในไฟล์นี้ไม่ใช่ข้อมูลโรงพยาบาลในเครือข่ายของท่าน";
const QString kClickOk = "คลิ๊ก 'OK' เพื่อแสดงรายละเอียดของไฟล์";

// A zip of the given entries (name, bytes) written with libzip.
void writeZip(const QString& path, const QList<std::pair<QByteArray, QByteArray>>& entries) {
    int error = 0;
    zip_t* archive =
        zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    QVERIFY(archive);
    for (const auto& [name, bytes] : entries) {
        void* copy = malloc(size_t(bytes.size()));
        memcpy(copy, bytes.constData(), size_t(bytes.size()));
        zip_source_t* source = zip_source_buffer(archive, copy, zip_uint64_t(bytes.size()), 1);
        QVERIFY(zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8) >= 0);
    }
    QVERIFY(zip_close(archive) == 0);
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// The network hospital's March, sent; the zip is kept outside both folders.
class NetworkFile {
public:
    NetworkFile() {
        Site n(kEditionNetwork, "N1", "SUB");
        n.doctor("D1", "หมอใหม่");
        n.doctor("D2", "หมอสอง");
        n.visit(1, "N1", "2222222222222", "2024-03-05 10:00:00");
        n.visit(2, "N1", "3333333333333", "2024-03-06 09:00:00");
        n.visit(3, "N1", "4444444444444", "2024-03-07 08:00:00", "0", 1);
        n.stay(1, "N1", "1111111111111", "2024-03-01", "2024-03-03");
        n.chronicService(1, "N1", "1111111111111", "2024-03-07", 70);
        n.numbering("Outpatient", "N1", 4);
        vxtest::PromptScript script;
        script.box();
        ExportRequest r;
        r.month = QDate(2024, 3, 1);
        r.outputFolder = dir_.path();
        const ExportOutcome outcome = RunMonthlyExport(r);
        QVERIFY(outcome.sent);
        databaseCopy_ = dir_.filePath("network.mdb");
        QFile::copy(outcome.databasePath, databaseCopy_);
        RemoveTransferFiles(outcome.databasePath);
    }
    QString zip() const { return dir_.filePath("N1_03_2567.zip"); }
    // The month's database as sent, to build altered files from.
    QString database() const { return databaseCopy_; }
    QString folder() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QString databaseCopy_;
};

// The main hospital holding N1 and a supra hospital.
std::unique_ptr<Site> mainSite() {
    auto m = std::make_unique<Site>(kEditionMain, "M1", "MAIN");
    m->addHospital("N1", "SUB", "รพ.ลูกข่ายหนึ่ง");
    m->addHospital("T1", "SUPRA", "รพ.ระดับสูง");
    m->doctor("D1", "หมอเก่า");
    m->doctor("D9", "หมอแม่ข่าย");
    return m;
}

std::optional<OpenedNetworkFile> open(vxtest::PromptScript& script, const QString& zip) {
    script.box();
    return OpenNetworkTransferFile(zip);
}

const QDate kMarch(2024, 3, 1);

// A month as a hospital's own saves made it and its export sent it: the
// zip and a copy of its database, to build altered files from.
struct SentMonth {
    QString zip;
    QString database;
};

SentMonth sendMarch(Site& n, const QString& folder) {
    QDir().mkpath(folder);
    SentMonth sent{n.sendMonth(kMarch, folder), folder + "/sent.mdb"};
    const auto files = ExtractTransferFile(sent.zip, folder);
    if (files) {
        QFile::copy(files->databasePath, sent.database);
        RemoveTransferFiles(files->databasePath);
    }
    return sent;
}

SentMonth sendSavedVisits(const QString& folder, const QString& code, const QString& type,
                          const QStringList& cards) {
    Site n(kEditionNetwork, code, type);
    int day = 5;
    for (const QString& card : cards)
        n.saveVisit(card, QDateTime(QDate(2024, 3, day++), QTime(9, 30)), 15000);
    return sendMarch(n, folder);
}

// The database altered by sql, zipped under the sent zip's name in folder.
QString alteredZip(const SentMonth& sent, const QString& folder, const QString& sql) {
    const QString database = folder + "/" + QFileInfo(sent.zip).completeBaseName() + ".mdb";
    QDir().mkpath(folder);
    QFile::remove(database);
    QFile::copy(sent.database, database);
    {
        FileDb db(database);
        exec(db.db(), sql);
    }
    const QString zip = folder + "/" + QFileInfo(sent.zip).fileName();
    QFile::remove(zip);
    QString error;
    if (!ZipTransferDatabase(database, zip, &error)) qWarning("%s", qPrintable(error));
    QFile::remove(database);
    return zip;
}

const QString kMerged = "การรับข้อมูลจากโรงพยาบาลเครือข่ายเรียบร้อยแล้ว";
const QString kRemovedHeading =
    "\n\nบริการผู้ป่วยเรื้อรังของเดือนนี้ที่ไม่มีในไฟล์ ถูกลบออก เนื่องจากข้อมูลของเดือนในไฟล์แทนที่ข้อมูลเดิม:";
const QString kRenumberedHeading = "\n\nบริการผู้ป่วยเรื้อรังของผู้ป่วยรายอื่นที่ใช้เลขที่เดียวกับในไฟล์ ได้รับเลขที่ใหม่:";

const QString kAnotherDate =
    "บริการผู้ป่วยเรื้อรังในปีการให้บริการต่อไปนี้ มีเลขที่และเลขบัตรประชาชนเดียวกับบริการในไฟล์ "
    "แต่วันที่รักษาต่างกัน:";
const QString kAnswers =
    "\n\nกด Yes ถ้าเป็นบริการเดียวกันที่ย้ายวันที่: บริการในไฟล์จะแทนที่บริการเดิม"
    "\nกด No ถ้าเป็นบริการคนละครั้ง: เก็บไว้ทั้งสองบริการ บริการเดิมจะได้รับเลขที่ใหม่"
    "\nกด Cancel เพื่อไม่รับข้อมูลใดของไฟล์นี้";
const QString kAnsweredYes = "ตอบ Yes: เป็นบริการเดียวกันที่ย้ายวันที่ บริการในไฟล์แทนที่บริการที่แสดงข้างต้น";
const QString kAnsweredNo = "ตอบ No: เป็นบริการคนละครั้ง เก็บบริการที่แสดงข้างต้นไว้ภายใต้เลขที่ใหม่";
const QString kAnsweredCancel = "ตอบ Cancel: ไม่รับข้อมูลใดของไฟล์นี้";
const QString kSamePatientHeading =
    "\n\nบริการผู้ป่วยเรื้อรังของผู้ป่วยรายเดียวกันที่ใช้เลขที่เดียวกับในไฟล์ แต่เป็นบริการคนละครั้ง "
    "ได้รับเลขที่ใหม่:";

// What a merge of the zip into the running main year showed once the file
// was opened, the question on services of another date answered with answer
// ("Yes", "No", "Cancel", "closed"; none expected when empty).
struct MergeShown {
    bool merged = false;
    QList<PromptRequest> shown;
    QString failure;  // how the prompts went otherwise than scripted
};
MergeShown mergeAnswering(const QString& zip, const QString& answer = QString(),
                          const std::function<void()>& whileAsked = {}) {
    vxtest::PromptScript script;
    const auto opened = open(script, zip);
    if (!opened) return {false, {}, "not opened"};
    if (!answer.isEmpty()) {
        script.box(answer == "closed" ? QString() : answer);
        if (whileAsked) script.whenShown(whileAsked);
    }
    if (answer.isEmpty() || answer == "Yes" || answer == "No") script.box();
    MergeShown out;
    out.merged = MergeNetworkFile(*opened);
    RemoveTransferFiles(opened->files.databasePath);
    out.shown = script.shown().mid(1);
    if (!script.finished()) out.failure = script.report() + " " + script.texts().join(" | ");
    return out;
}

// Merges the zip into the running main year, nothing asked; the completion
// message shown.
QString mergeShown(const QString& zip, const QString& answer = QString()) {
    const MergeShown m = mergeAnswering(zip, answer);
    if (!m.merged || !m.failure.isEmpty()) return "not merged: " + m.failure;
    return m.shown.last().text;
}

// The check log as the clerk reads it, line by line.
QStringList logLines() {
    return DecodeWindows874(readAll(TransferLog::defaultPath())).split("\r\n", Qt::SkipEmptyParts);
}

// The year's chronic services, "number card date deleted", and their diagnoses,
// "number card", each in number order.
QString services(const Site& m) {
    return m.value(
        "SELECT group_concat(TransactionNumber || ' ' || IDCardNumber || ' ' || "
        "ServiceDate || ' ' || Deleted, ', ') FROM (SELECT * FROM ChronicPayment "
        "ORDER BY TransactionNumber)");
}
QString diagnoses(const Site& m) {
    return m.value(
        "SELECT group_concat(TransactionNumber || ' ' || IDCardNumber, ', ') FROM "
        "(SELECT * FROM ChronicDetail ORDER BY TransactionNumber)");
}

const QString kP = "1010101010101";
const QString kQ = "2020202020202";

// N1's own service of patient Q on 20/03/2567, saved under the number given
// (from N1's series) and sent in its March.
SentMonth sendNetworksServiceOfQ(const QString& folder, int number) {
    Site n(kEditionNetwork, "N1", "SUB");
    if (number > 1) n.numbering("ChronicPayment", "N1", number - 1);
    [&] { QCOMPARE(n.saveChronicService(kQ, QDate(2024, 3, 20)), number); }();
    return sendMarch(n, folder);
}

// The year's services of that date and their diagnoses, every column but the
// number.
QStringList servicesOfDate(const Site& m, const QString& date) {
    QStringList rows;
    for (const QString& table : {QString("ChronicPayment"), QString("ChronicDetail")}) {
        QSqlQuery q(m.db());
        q.prepare("SELECT * FROM " + table +
                  " AS t WHERE EXISTS (SELECT 1 FROM ChronicPayment AS p WHERE p.ServiceDate = ? "
                  "AND p.TransactionNumber = t.TransactionNumber AND p.MainHospitalCode = "
                  "t.MainHospitalCode AND p.SubHospitalCode = t.SubHospitalCode)");
        q.addBindValue(date);
        if (!q.exec()) return {q.lastError().text()};
        while (q.next()) {
            QStringList row;
            for (int i = 1; i < q.record().count(); ++i) row << q.value(i).toString();
            rows << table + ": " + row.join('|');
        }
    }
    return rows;
}

const QStringList kMergedTables = {"Doctor",
                                   "ChronicPayment",
                                   "ChronicDetail",
                                   "OutpatientHdr2",
                                   "OutpatientDiagnosisDtl2",
                                   "OutpatientSurgeryDtl2",
                                   "OutpatientChargesDtl2",
                                   "GenerateTransaction"};

// The line of the question's list for a year's service and the file's of the
// same number and card, as the clerk reads it in Thai.
QString askedLine(int number, const QString& card, const QString& held, const QString& inFile,
                  const QString& heldMark = "ไม่ได้ลบ", const QString& fileMark = "ไม่ได้ลบ") {
    return QString(
               "เลขที่ %1: รพ. N1 เลขบัตรประชาชน %2 วันที่รักษา %3 จำนวนเงิน 450.00 %4 ในไฟล์: "
               "วันที่รักษา %5 จำนวนเงิน 450.00 %6")
        .arg(number)
        .arg(card, held, heldMark, inFile, fileMark);
}

QString moreInLog(int more) {
    return QString("\nและอีก %1 รายการ รายการทั้งหมดอยู่ที่ '").arg(more) + TransferLog::defaultPath() +
           "' ";
}

// The first twenty lines of a list as a box shows them, and how many more.
QString boxList(const QStringList& lines) {
    return "\n" + lines.mid(0, 20).join('\n') +
           (lines.size() > 20 ? moreInLog(int(lines.size()) - 20) : QString());
}

// ---- a merge killed at a step of its writing ----

const char* const kMergingArgument = "--merging-workstation";

// Another workstation of the main hospital merging zip into the folder's
// year: the test program started again. Each box is answered OK; at the step
// named it says "at" and the step, and waits to be killed; at its end it says
// "merged" or "refused".
int runMergingWorkstation(int argc, char** argv) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive the test
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    activateInstallation(kEditionMain, args[2], "M1");
    state().BuddhistEra = true;
    SetFileWaitPauses(std::chrono::milliseconds(1));
    QTextStream in(stdin);
    QTextStream out(stdout);
    Prompt::setHandler([](const PromptRequest&) {
        PromptAnswer answer;
        answer.button = "Ok";
        return answer;
    });
    SetMergeStepObserver([&](const QString& step) {
        if (step != args[4]) return;
        out << "at " << step << Qt::endl;
        in.readLine();
    });
    const auto opened = OpenNetworkTransferFile(args[3]);
    out << (opened && MergeNetworkFile(*opened) ? "merged" : "refused") << Qt::endl;
    return 0;
}

class MergingWorkstation {
public:
    MergingWorkstation(const Site& m, const QString& zip, const QString& step,
                       const QString& user) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("USER", user);
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QCoreApplication::applicationFilePath(),
                       {kMergingArgument, m.path(), zip, step});
        process_.waitForStarted(vxtest::kHangMs);
    }
    ~MergingWorkstation() { crash(); }
    MergingWorkstation(const MergingWorkstation&) = delete;
    MergingWorkstation& operator=(const MergingWorkstation&) = delete;

    QString next() { return vxtest::NextLine(process_, pending_); }
    void crash() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished(vxtest::kHangMs);
    }

private:
    QProcess process_;
    QByteArray pending_;
};

// The check log of the workstation of user, line by line.
QStringList logLinesOf(const QString& user) {
    const QByteArray own = qgetenv("USER");
    qputenv("USER", user.toUtf8());
    const QString path = TransferLog::defaultPath();
    qputenv("USER", own);
    return DecodeWindows874(readAll(path)).split("\r\n", Qt::SkipEmptyParts);
}

const QString kWritingLine =
    "กำลังบันทึกการเปลี่ยนแปลงข้างต้นลงในฐานข้อมูลปีการให้บริการ หากโปรแกรมหยุดทำงานก่อนแสดงข้อความรับข้อมูลเรียบร้อย: "
    "หากการเปลี่ยนแปลงถูกบันทึกแล้ว "
    "การรับข้อมูลจากโรงพยาบาลเครือข่ายครั้งถัดไปจากเครื่องใดก็ตามจะนำรายการนี้ไปไว้ต้นบันทึกของตน "
    "และบันทึกรายการนี้ไว้ที่นี่อีกครั้ง โดยไม่มีบรรทัดนี้ทั้งสองแห่ง หากไม่ได้ถูกบันทึก "
    "บรรทัดนี้จะยังอยู่ที่นี่จนถึงการตรวจสอบครั้งถัดไปของเครื่องนี้ "
    "และการรับข้อมูลครั้งถัดไปของเครื่องนี้เมื่อพบรายการนี้ "
    "จะนำรายการนี้ไปไว้ต้นบันทึกของตนพร้อมบรรทัดที่แจ้งว่าการเปลี่ยนแปลงไม่ได้ถูกบันทึก";
const QString kNotMadeLine =
    "การรับข้อมูลข้างต้นหยุดทำงานก่อนบันทึกการเปลี่ยนแปลงลงในฐานข้อมูลปีการให้บริการ "
    "การเปลี่ยนแปลงข้างต้นจึงไม่ได้ถูกบันทึก";

}  // namespace

class NetworkMergeTest : public QObject {
    Q_OBJECT
private slots:
    void mergeReplacesAndNeverDoubles() {
        NetworkFile sent;
        auto m = mainSite();
        // A visit the network hospital numbered anew, at the same moment.
        m->visit(9, "N1", "3333333333333", "2024-03-06 09:00:00");
        // Chronic services of N1 in March: one of the file's patient, one of another.
        m->chronicService(5, "N1", "1111111111111", "2024-03-02");
        m->chronicService(6, "N1", "9999999999999", "2024-03-02");
        m->numbering("Outpatient", "N1", 10);
        state().BuddhistEra = true;
        // The month of the file's patient is the file's: the year's service of
        // that month, which the file does not hold, is named as removed once.
        const QStringList completions = {
            kMerged + kRemovedHeading +
                "\nเลขที่ 5: รพ. N1 เลขบัตรประชาชน 1111111111111 วันที่รักษา 02/03/2567 จำนวนเงิน "
                "50.00 ไม่ได้ลบ",
            kMerged};
        for (int round = 0; round < 2; ++round) {
            vxtest::PromptScript script;
            const auto opened = open(script, sent.zip());
            QVERIFY(opened);
            QCOMPARE(opened->description.subHospitalCode, QString("N1"));
            QCOMPARE(opened->month, QDate(2024, 3, 1));
            script.box("Ok").box();  // the question on records held, then the success
            QVERIFY(MergeNetworkFile(*opened));
            QVERIFY2(script.finished(), qPrintable(script.report()));
            QCOMPARE(script.shown().at(1).icon, QString("question"));
            QCOMPARE(script.last().text, completions.at(round));
            RemoveTransferFiles(opened->files.databasePath);

            QCOMPARE(m->value("SELECT DoctorName FROM Doctor WHERE DoctorCode = 'D1'"),
                     QString("หมอใหม่"));
            QCOMPARE(m->count("Doctor"), 3);
            QCOMPARE(m->count("OutpatientHdr2", "SubHospitalCode = 'N1'"), 3);
            QCOMPARE(m->count("OutpatientHdr2", "TransactionNumber = 9"), 0);
            QCOMPARE(m->count("OutpatientHdr2", "Deleted = 1"), 1);
            QCOMPARE(m->count("OutpatientDiagnosisDtl2"), 3);
            QCOMPARE(m->count("OutpatientChargesDtl2"), 3);  // rows without amounts dropped
            QCOMPARE(m->count("ChronicPayment", "SubHospitalCode = 'N1'"), 2);
            QCOMPARE(m->count("ChronicPayment", "TotalFee = 70"), 1);
            QCOMPARE(m->count("ChronicDetail", "IDCardNumber = '9999999999999'"), 1);
            QCOMPARE(m->count("ChronicDetail"), 2);
            QCOMPARE(m->count("InpatientHdr"), 0);
            QCOMPARE(m->value("SELECT TransactionNumber FROM GenerateTransaction WHERE "
                              "SubHospitalCode = 'N1'"),
                     QString("4"));
        }
    }

    void checkFindings_data() {
        QTest::addColumn<QString>("moment");   // of the year's visit of the file's patient
        QTest::addColumn<QVariant>("status");  // of the year's visit; the file's is "0"
        QTest::addColumn<QString>("hospital");
        QTest::addColumn<int>("deleted");
        QTest::addColumn<QString>("outcome");  // "clean", "question" or "error"
        QTest::addColumn<bool>("replaced");    // the year's visit gives way to the file's
        const QVariant none(QMetaType(QMetaType::QString));
        QTest::newRow("same moment")
            << "2024-03-05 10:00:00" << QVariant("0") << "N1" << 0 << "question" << true;
        QTest::newRow("20 minutes later")
            << "2024-03-05 10:20:00" << QVariant("0") << "N1" << 0 << "error" << false;
        QTest::newRow("30 minute boundaries")
            << "2024-03-05 10:30:59" << QVariant("0") << "N1" << 0 << "error" << false;
        QTest::newRow("31 minutes later")
            << "2024-03-05 10:31:00" << QVariant("0") << "N1" << 0 << "clean" << false;
        QTest::newRow("another hospital")
            << "2024-03-05 10:00:00" << QVariant("0") << "T1" << 0 << "question" << false;
        QTest::newRow("another status")
            << "2024-03-05 10:00:00" << QVariant("2") << "N1" << 0 << "clean" << false;
        QTest::newRow("no status reads as a visit")
            << "2024-03-05 10:00:00" << none << "N1" << 0 << "question" << true;
        QTest::newRow("deleted in the year")
            << "2024-03-05 10:00:00" << QVariant("0") << "N1" << 1 << "clean" << true;
    }
    void checkFindings() {
        QFETCH(QString, moment);
        QFETCH(QVariant, status);
        QFETCH(QString, hospital);
        QFETCH(int, deleted);
        QFETCH(QString, outcome);
        QFETCH(bool, replaced);
        NetworkFile sent;
        auto m = mainSite();
        m->visit(7, hospital, "2222222222222", moment, status, deleted);
        vxtest::PromptScript script;
        const auto opened = open(script, sent.zip());
        QVERIFY(opened);
        if (outcome == "question")
            script.box("Ok").box();
        else
            script.box();
        const bool merged = MergeNetworkFile(*opened);
        QVERIFY2(script.finished(), qPrintable(script.report()));
        const QString log = QString::fromUtf8(readAll(m->file("TransferLog.txt")));
        QCOMPARE(merged, outcome != "error");
        if (outcome == "error") {
            QCOMPARE(script.last().icon, QString("critical"));
            QCOMPARE(script.last().caption, QString("Import"));
            QCOMPARE(m->count("OutpatientHdr2"), 1);
            QCOMPARE(m->count("Doctor"), 2);
        } else {
            QCOMPARE(m->count("OutpatientHdr2", "TransactionNumber = 7"), replaced ? 0 : 1);
            QCOMPARE(m->count("OutpatientHdr2"), replaced ? 3 : 4);
        }
        if (outcome == "question") QCOMPARE(script.shown().at(1).icon, QString("question"));
        QCOMPARE(readAll(m->file("TransferLog.txt")).endsWith("\r\n"), true);
        QCOMPARE(log.isEmpty(), false);
        RemoveTransferFiles(opened->files.databasePath);
    }

    // The log of records already held, byte for byte: Windows-874, CRLF, the indents.
    void logOfRecordsHeld() {
        NetworkFile sent;
        auto m = mainSite();
        m->stay(7, "N1", "1111111111111", "2024-03-01", "2024-03-03");
        m->visit(7, "N1", "2222222222222", "2024-03-05 10:00:00");
        m->visit(8, "N1", "3333333333333", "2024-03-06 09:00:00",
                 QVariant(QMetaType(QMetaType::QString)));
        state().BuddhistEra = true;
        vxtest::PromptScript script;
        const auto opened = open(script, sent.zip());
        QVERIFY(opened);
        script.box("Cancel");
        QVERIFY(!MergeNetworkFile(*opened));
        QVERIFY2(script.finished(), qPrintable(script.report()));
        QCOMPARE(script.last().text, "ข้อมูลผิดพลาดกรุณาตรวจสอบที่  '" + TransferLog::defaultPath() +
                                         "' \nต้องการนำข้อมูลทั้งหมดเข้าโดยข้อมูลที่ซ้ำจะแทนที่ข้อมูลเดิมหรือไม่");
        const QByteArray log = readAll(TransferLog::defaultPath());
        const QByteArray fixture =
            readAll(vxtest::fixturesFolder() + "/exchange/transferlog_held.txt");
        QCOMPARE(DecodeWindows874(log), DecodeWindows874(fixture));
        QCOMPARE(log, fixture);
        QCOMPARE(m->count("OutpatientHdr2", "TransactionNumber = 7"), 1);
        QCOMPARE(m->value("SELECT DoctorName FROM Doctor WHERE DoctorCode = 'D1'"),
                 QString("หมอเก่า"));
        RemoveTransferFiles(opened->files.databasePath);
    }

    void refusedFiles_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        for (const char* kind :
             {"not a zip", "truncated", "empty zip", "dot-dot entry", "entry in a folder",
              "entry of another name", "not a transfer file"})
            QTest::newRow(kind) << kind << kFileError;
        QTest::newRow("another main hospital") << "another main hospital" << kNotOurs;
        QTest::newRow("sent by no network hospital") << "central file" << kNotOurs;
        QTest::newRow("sender is the main hospital") << "main hospital's code" << kNotOurs;
        QTest::newRow("sender no hospital of ours") << "unknown hospital" << kNotOurs;
    }
    void refusedFiles() {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        NetworkFile sent;
        auto m = mainSite();
        const QString zip = sent.folder() + "/bad/N1_03_2567.zip";
        QDir().mkpath(sent.folder() + "/bad");
        const QByteArray whole = readAll(sent.zip());
        const QByteArray database = readAll(sent.database());
        const auto altered = [&](const QString& sql) {
            const QString copy = sent.folder() + "/altered.mdb";
            QFile::remove(copy);
            QFile::copy(sent.database(), copy);
            {
                FileDb db(copy);
                exec(db.db(), sql);
            }
            return readAll(copy);
        };
        if (kind == "not a zip") {
            QFile f(zip);
            f.open(QIODevice::WriteOnly);
            f.write("this is text");
        } else if (kind == "truncated") {
            QFile f(zip);
            f.open(QIODevice::WriteOnly);
            f.write(whole.left(whole.size() / 2));
        } else if (kind == "empty zip") {
            QFile f(zip);
            f.open(QIODevice::WriteOnly);
            f.write(QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
        } else if (kind == "dot-dot entry") {
            writeZip(zip, {{"../N1_03_2567.mdb", database}, {"N1_03_2567.mdb", database}});
        } else if (kind == "entry in a folder") {
            writeZip(zip, {{"sub/N1_03_2567.mdb", database}});
        } else if (kind == "entry of another name") {
            writeZip(zip, {{"N2_03_2567.mdb", database}});
        } else if (kind == "not a transfer file") {
            writeZip(zip, {{"N1_03_2567.mdb", readAll(m->file("ZRN_Data.MDB"))}});
        } else if (kind == "another main hospital") {
            writeZip(zip, {{"N1_03_2567.mdb",
                            altered("UPDATE TransferDescription SET MainHospitalCode = 'M9'")}});
        } else if (kind == "main hospital's code") {
            writeZip(zip, {{"N1_03_2567.mdb",
                            altered("UPDATE TransferDescription SET SubHospitalCode = 'M1'")}});
        } else if (kind == "unknown hospital") {
            writeZip(zip, {{"N1_03_2567.mdb",
                            altered("UPDATE TransferDescription SET SubHospitalCode = 'N7'")}});
        } else {
            writeZip(zip, {{"N1_03_2567.mdb",
                            altered("UPDATE TransferDescription SET SubHospitalCode = 'M1', "
                                    "HospitalType = 'MAIN', Description = 'ALL'")}});
        }
        const int doctors = m->count("Doctor");
        vxtest::PromptScript script;
        const bool extracted =
            kind == "not a transfer file" || kind.contains("hospital") || kind == "central file";
        if (extracted) script.box();
        script.box();
        QVERIFY(!OpenNetworkTransferFile(zip));
        QVERIFY2(script.finished(), qPrintable(script.report()));
        QCOMPARE(script.last().text, message);
        QCOMPARE(script.last().icon, QString("critical"));
        QCOMPARE(m->count("Doctor"), doctors);
        QVERIFY2(QDir(m->file("Temp")).isEmpty(), "a refused file leaves nothing in Temp");
        QVERIFY(!QFile::exists(sent.folder() + "/N1_03_2567.mdb"));
    }

    void supraHospitalsMonthIsMerged() {
        QTemporaryDir dir;
        const SentMonth sent =
            sendSavedVisits(dir.path(), "T1", "SUPRA", {"5555555555555", "6666666666666"});
        auto m = mainSite();
        vxtest::PromptScript script;
        const auto opened = open(script, sent.zip);
        QVERIFY(opened);
        QCOMPARE(opened->description.hospitalType, QString("SUPRA"));
        script.box();
        QVERIFY(MergeNetworkFile(*opened));
        QVERIFY2(script.finished(), qPrintable(script.report()));
        RemoveTransferFiles(opened->files.databasePath);
        QCOMPARE(m->count("OutpatientHdr2", "SubHospitalCode = 'T1' AND HospitalType = 'SUPRA'"),
                 2);
        QCOMPARE(m->value("SELECT TableName || MainHospitalCode || SubHospitalCode || "
                          "TransactionNumber FROM GenerateTransaction"),
                 QString("OutpatientT1T12"));
    }

    // A numbering row the network program never writes (the main hospital's code
    // beside the sender's) would be a second numbering of the main hospital's
    // own visits: only the sender's own numbering is taken.
    void mergeTakesOnlyTheSendersNumbering() {
        QTemporaryDir dir;
        const SentMonth sent =
            sendSavedVisits(dir.filePath("n1"), "N1", "SUB", {"1111111111111", "2222222222222"});
        auto m = mainSite();
        m->numbering("Outpatient", "M1", 7);
        vxtest::PromptScript script;
        const auto opened = open(script, alteredZip(sent, dir.filePath("altered"),
                                                    "INSERT INTO GenerateTransaction (TableName, "
                                                    "MainHospitalCode, SubHospitalCode, "
                                                    "TransactionNumber) VALUES ('Outpatient', "
                                                    "'M1', 'N1', 500)"));
        QVERIFY(opened);
        script.box();
        QVERIFY(MergeNetworkFile(*opened));
        QVERIFY2(script.finished(), qPrintable(script.report()));
        RemoveTransferFiles(opened->files.databasePath);
        QCOMPARE(m->value("SELECT group_concat(TableName || MainHospitalCode || SubHospitalCode "
                          "|| TransactionNumber, ',') FROM (SELECT * FROM GenerateTransaction "
                          "ORDER BY MainHospitalCode)"),
                 QString("OutpatientM1M17,OutpatientN1N12"));
        QCOMPARE(NextTransactionNumber("Outpatient", "M1"), 8);
    }

    // A file altered by hand: rows of another hospital would replace that
    // hospital's records, and values the year's columns cannot hold (texts
    // too long, numbers and dates that are none) would be stored as no save
    // stores them, and then refuse the main hospital's month at the agency.
    void mergeRefusesRowsItCannotTake_data() {
        QTest::addColumn<QString>("alteration");
        QTest::addColumn<QString>("shown");
        QTest::newRow("visit of another network hospital")
            << "UPDATE OutpatientHdr2 SET SubHospitalCode = 'N2' WHERE TransactionNumber = 1"
            << "ตาราง OutpatientHdr2 ในไฟล์มีข้อมูลของโรงพยาบาล N2 ซึ่งไม่ใช่โรงพยาบาลที่ส่งไฟล์ (N1)";
        QTest::newRow("diagnosis of the supra hospital")
            << "UPDATE OutpatientDiagnosisDtl2 SET SubHospitalCode = 'T1'"
            << "ตาราง OutpatientDiagnosisDtl2 ในไฟล์มีข้อมูลของโรงพยาบาล T1";
        QTest::newRow("charges of another main hospital")
            << "UPDATE OutpatientChargesDtl2 SET MainHospitalCode = 'M9'"
            << "ตาราง OutpatientChargesDtl2 ในไฟล์มีข้อมูลของโรงพยาบาลหลัก M9 ซึ่งไม่ใช่ M1";
        QTest::newRow("chronic service of another hospital")
            << "INSERT INTO ChronicPayment (TransactionNumber, MainHospitalCode, "
               "SubHospitalCode, HospitalType, IDCardNumber, ServiceDate, TotalFee, Deleted) "
               "VALUES (1, 'M1', 'N2', 'SUB', '2222222222222', '2024-03-07', 50, 0)"
            << "ตาราง ChronicPayment ในไฟล์มีข้อมูลของโรงพยาบาล N2";
        QTest::newRow("over-long user")
            << "UPDATE OutpatientHdr2 SET UserRecord = '" + QString(39, 'u') +
                   "' WHERE TransactionNumber = 2"
            << "ตาราง OutpatientHdr2 ในไฟล์ แถวที่ 2 คอลัมน์ UserRecord ยาวเกิน 15 ตัวอักษร";
        QTest::newRow("NUL in a name") << "UPDATE OutpatientHdr2 SET Name = 'นาย' || char(0) || 'x'"
                                       << "คอลัมน์ Name มีอักขระ NUL";
        QTest::newRow("control character in a diagnosis code")
            << "UPDATE OutpatientDiagnosisDtl2 SET DiagnosisCode = 'J0' || char(10)"
            << "ตาราง OutpatientDiagnosisDtl2 ในไฟล์ แถวที่ 1 คอลัมน์ DiagnosisCode มีอักขระควบคุมในรหัส";
        QTest::newRow("text in a chronic service's fee")
            << "INSERT INTO ChronicPayment (TransactionNumber, MainHospitalCode, "
               "SubHospitalCode, HospitalType, IDCardNumber, ServiceDate, TotalFee, Deleted) "
               "VALUES (1, 'M1', 'N1', 'SUB', '2222222222222', '2024-03-07', 'abc', 0)"
            << "ตาราง ChronicPayment ในไฟล์ แถวที่ 1 คอลัมน์ TotalFee มีค่า 'abc' ซึ่งไม่ใช่ตัวเลข";
        QTest::newRow("text in a visit's total")
            << "UPDATE OutpatientHdr2 SET GrandTotal = '150 บาท' WHERE TransactionNumber = 2"
            << "ตาราง OutpatientHdr2 ในไฟล์ แถวที่ 2 คอลัมน์ GrandTotal มีค่า '150 บาท' ซึ่งไม่ใช่ตัวเลข";
        QTest::newRow("fraction in a count")
            << "UPDATE OutpatientHdr2 SET NumOfService = 1.5 WHERE TransactionNumber = 2"
            << "ตาราง OutpatientHdr2 ในไฟล์ แถวที่ 2 คอลัมน์ NumOfService มีค่า 1.5 "
               "ซึ่งเป็นตัวเลขที่คอลัมน์นี้รับไม่ได้";
        QTest::newRow("birth date that is no date")
            << "UPDATE OutpatientHdr2 SET BirthDate = '31/02/2567' WHERE TransactionNumber = 1"
            << "ตาราง OutpatientHdr2 ในไฟล์ แถวที่ 1 คอลัมน์ BirthDate มีค่า '31/02/2567' ซึ่งไม่ใช่วันที่";
        QTest::newRow("visit at an impossible time")
            << "UPDATE OutpatientHdr2 SET AdmitDate = '2024-03-05 25:10:00' WHERE "
               "TransactionNumber = 1"
            << "คอลัมน์ AdmitDate มีค่า '2024-03-05 25:10:00' ซึ่งไม่ใช่วันที่";
        QTest::newRow("name that is no UTF-8")
            << "UPDATE OutpatientHdr2 SET Name = CAST(x'E0B8' AS TEXT) WHERE TransactionNumber = 2"
            << "ตาราง OutpatientHdr2 ในไฟล์ แถวที่ 2 คอลัมน์ Name มีข้อความที่ไม่ใช่รหัส UTF-8";
        // Dates that would place a record in no month of the main hospital's
        // year: stored, it would never be sent on.
        const QString visit =
            "ตาราง OutpatientHdr2 รายการ TransactionNumber 1, MainHospitalCode M1, "
            "SubHospitalCode N1, IDCardNumber 1111111111111 คอลัมน์ AdmitDate ";
        const QString noMonth = " ซึ่งไม่อยู่ในเดือนใดของปีการให้บริการ";
        QTest::newRow("visit of no date")
            << "UPDATE OutpatientHdr2 SET AdmitDate = '' WHERE TransactionNumber = 1"
            << visit + "ไม่มีวันที่";
        QTest::newRow("visit date with a blank before it")
            << "UPDATE OutpatientHdr2 SET AdmitDate = ' ' || AdmitDate WHERE TransactionNumber = 1"
            << visit + "มีค่า ' 2024-03-05 09:30:00'" + noMonth;
        QTest::newRow("visit of another year")
            << "UPDATE OutpatientHdr2 SET AdmitDate = '2025-03-05' WHERE TransactionNumber = 1"
            << visit + "มีค่า '2025-03-05'" + noMonth;
        const QString service =
            "INSERT INTO ChronicPayment (TransactionNumber, MainHospitalCode, "
            "SubHospitalCode, HospitalType, IDCardNumber, ServiceDate, TotalFee, Deleted) "
            "VALUES (1, 'M1', 'N1', 'SUB', '2222222222222', %1, 50, 0)";
        const QString payment =
            "ตาราง ChronicPayment รายการ TransactionNumber 1, MainHospitalCode M1, "
            "SubHospitalCode N1 คอลัมน์ ServiceDate ";
        QTest::newRow("chronic service of no date") << service.arg("''") << payment + "ไม่มีวันที่";
        QTest::newRow("chronic service of a Null date")
            << service.arg("NULL") << payment + "ไม่มีวันที่";
        QTest::newRow("chronic service date with a blank before it")
            << service.arg("' 2024-03-02'") << payment + "มีค่า ' 2024-03-02'" + noMonth;
        QTest::newRow("deleted chronic service of the year before")
            << service.arg("'2023-03-02'").replace(", 0)", ", 1)")
            << payment + "มีค่า '2023-03-02'" + noMonth;
        QTest::newRow("over-long physician name")
            << "INSERT INTO Doctor (DoctorCode, DoctorName) VALUES ('D7', '" + QString(300, 'd') +
                   "')"
            << "คอลัมน์ DoctorName ยาวเกิน";
    }
    void mergeRefusesRowsItCannotTake() {
        QFETCH(QString, alteration);
        QFETCH(QString, shown);
        if (!savedN1_) {
            savedN1_ = sendSavedVisits(saved_.filePath("n1"), "N1", "SUB",
                                       {"1111111111111", "2222222222222"});
            savedN2_ = sendSavedVisits(saved_.filePath("n2"), "N2", "SUB",
                                       {"1111111111111", "2222222222222"});
        }
        const SentMonth& n1 = *savedN1_;
        const SentMonth& n2 = *savedN2_;
        QTemporaryDir dir;
        auto m = mainSite();
        m->addHospital("N2", "SUB", "รพ.ลูกข่ายสอง");
        vxtest::PromptScript script;
        const auto held = open(script, n2.zip);
        QVERIFY(held);
        script.box();
        QVERIFY(MergeNetworkFile(*held));
        RemoveTransferFiles(held->files.databasePath);
        const QStringList before = everyRow(m->db(), kMergedTables);
        QCOMPARE(m->count("OutpatientHdr2", "SubHospitalCode = 'N2'"), 2);

        const auto opened = open(script, alteredZip(n1, dir.filePath("bad"), alteration));
        QVERIFY(opened);
        script.box();
        QVERIFY(!MergeNetworkFile(*opened));
        QVERIFY2(script.finished(), qPrintable(script.report()));
        QCOMPARE(script.last().icon, QString("critical"));
        QVERIFY2(script.last().text.startsWith("ไม่สามารถนำเข้าข้อมูลได้\n") &&
                     script.last().text.contains(shown),
                 qPrintable(script.last().text));
        // The year's file as it was, read on a connection of its own.
        QCOMPARE(everyRow(FileDb(m->yearFile()).db(), kMergedTables), before);
        QCOMPARE(m->value("SELECT COUNT(*) FROM pragma_database_list WHERE name = 'TransferFile'"),
                 QString("0"));
        RemoveTransferFiles(opened->files.databasePath);
    }

    // A network month whose chronic service was altered to a date of no month
    // is refused whole. The file as sent then merges, and the main hospital's
    // month carries the service on; a main year that an earlier merge left
    // holding the service under such a date names it as not sent at the
    // central export, and the network month merged again mends it once the
    // clerk calls it the same service, moved. Called another service, it is
    // kept under a new number, and the completion says that no month sends it.
    void chronicServiceOfNoMonthNeverStaysBehind_data() {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("shown");  // the year's date in the question
        QTest::addColumn<QString>("answer");
        QTest::newRow("blank before the date, moved") << " 2024-03-12"
                                                      << "' 2024-03-12' (12/03/2567)"
                                                      << "Yes";
        QTest::newRow("empty, moved") << ""
                                      << "ไม่มี"
                                      << "Yes";
        QTest::newRow("blank before the date, other services") << " 2024-03-12"
                                                               << "' 2024-03-12' (12/03/2567)"
                                                               << "No";
    }
    void chronicServiceOfNoMonthNeverStaysBehind() {
        QFETCH(QString, date);
        QFETCH(QString, shown);
        QFETCH(QString, answer);
        QTemporaryDir dir;
        SentMonth sent;
        {
            Site n(kEditionNetwork, "N1", "SUB");
            n.saveChronicService("7777777777777", QDate(2024, 3, 12));
            sent = sendMarch(n, dir.filePath("n1"));
        }
        auto m = mainSite();
        state().BuddhistEra = true;
        exec(m->db(),
             "INSERT INTO HospitalCodeTrans (HospitalCode9Digit, HospitalCode7Digit) VALUES "
             "('M1', '1234567')");
        const QString alteration = "UPDATE ChronicPayment SET ServiceDate = '" + date + "'";
        const QStringList before = everyRow(m->db(), kMergedTables);
        {
            vxtest::PromptScript script;
            const auto altered = open(script, alteredZip(sent, dir.filePath("bad"), alteration));
            QVERIFY(altered);
            script.box();
            QVERIFY(!MergeNetworkFile(*altered));
            RemoveTransferFiles(altered->files.databasePath);
            QVERIFY2(script.last().text.contains("คอลัมน์ ServiceDate"),
                     qPrintable(script.last().text));
        }
        QCOMPARE(everyRow(FileDb(m->yearFile()).db(), kMergedTables), before);

        QVERIFY(QDir().mkpath(dir.filePath("central")));
        const auto centralPayments = [&] {
            const QString zip = m->sendMonth(kMarch, dir.filePath("central"), TransferScope::All);
            const auto files = ExtractTransferFile(zip, m->file("Temp"));
            if (!files) return QString("not sent");
            const QString rows = FileDb(files->databasePath)
                                     .value(
                                         "SELECT group_concat(ServiceDate || ' ' || TotalFee) FROM "
                                         "ChronicPayment");
            RemoveTransferFiles(files->databasePath);
            return rows;
        };
        QCOMPARE(mergeShown(sent.zip), kMerged);
        QCOMPARE(centralPayments(), QString("2024-03-12 450.0"));

        exec(FileDb(m->yearFile()).db(), alteration);
        {
            // No window of a per-visit year opens a chronic service: the
            // month goes without it, and the clerk is told which stayed home.
            vxtest::PromptScript script;
            script.box().box();
            ExportRequest r;
            r.scope = TransferScope::All;
            r.month = kMarch;
            r.outputFolder = dir.path();
            const ExportOutcome named = RunMonthlyExport(r);
            RemoveTransferFiles(named.databasePath);
            QVERIFY(named.sent);
            QVERIFY2(script.finished(), qPrintable(script.report()));
            QVERIFY2(script.last().text.contains(
                         "ตาราง ChronicPayment รายการ TransactionNumber 1, MainHospitalCode M1, "
                         "SubHospitalCode N1 คอลัมน์ ServiceDate"),
                     qPrintable(script.last().text));
        }
        const MergeShown again = mergeAnswering(sent.zip, answer);
        QVERIFY2(again.merged && again.failure.isEmpty(), qPrintable(again.failure));
        QCOMPARE(again.shown.first().text,
                 kAnotherDate + "\nเลขที่ 1: รพ. N1 เลขบัตรประชาชน 7777777777777 วันที่รักษา " + shown +
                     " จำนวนเงิน 450.00 ไม่ได้ลบ ในไฟล์: วันที่รักษา 12/03/2567 จำนวนเงิน 450.00 ไม่ได้ลบ" +
                     kAnswers);
        if (answer == "Yes") {
            QCOMPARE(again.shown.last().text, kMerged);
            QCOMPARE(m->count("ChronicPayment"), 1);
            QCOMPARE(centralPayments(), QString("2024-03-12 450.0"));
            return;
        }
        QCOMPARE(again.shown.last().text,
                 kMerged + kSamePatientHeading +
                     "\nเลขที่ 1 เป็น 2: รพ. N1 เลขบัตรประชาชน 7777777777777 วันที่รักษา " + shown +
                     " วันที่รักษานี้ไม่อยู่ในเดือนใดของปีการให้บริการ จึงไม่มีเดือนใดส่งบริการนี้ไปยังส่วนกลาง");
        QCOMPARE(services(*m), "1 7777777777777 2024-03-12 0, 2 7777777777777 " + date + " 0");
    }

    // The main hospital numbers a service it records for a network hospital
    // from its own series; the network hospital's own service of another
    // patient may bear the same number. Both are kept: the year's takes a new
    // number, and the message names it with the month to send again.
    void mainHospitalsServiceIsKeptUnderANewNumber_data() {
        QTest::addColumn<bool>("withdrawn");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("shown");
        QTest::newRow("live, Thai") << false << 1
                                    << kMerged + kRenumberedHeading +
                                           "\nเลขที่ 1 เป็น 2: รพ. N1 "
                                           "เลขบัตรประชาชน " +
                                           kP +
                                           " วันที่รักษา 12/02/2567 "
                                           "กรุณาส่งข้อมูลเดือน 02/2567 ไปยังส่วนกลางอีกครั้ง";
        QTest::newRow("withdrawn, English")
            << true << 0
            << "Import data from Network Hospital completed ....\n\nChronic services of other "
               "patients held under a number of the file were given new numbers:\nNo. 1 is now "
               "2: hospital N1, card " +
                   kP + ", service date 12/02/2024; send month 02/2024 to the agency again.";
    }
    void mainHospitalsServiceIsKeptUnderANewNumber() {
        QFETCH(bool, withdrawn);
        QFETCH(int, language);
        QFETCH(QString, shown);
        QTemporaryDir dir;
        const SentMonth sent = sendNetworksServiceOfQ(dir.filePath("n1"), 1);
        auto m = mainSite();
        QCOMPARE(m->saveChronicService(kP, QDate(2024, 2, 12), 30000, "N1", "SUB"), 1);
        if (withdrawn) QVERIFY(WithdrawChronicService(1, "M1", "N1"));
        state().LanguageFlag = language;
        state().BuddhistEra = language == 1;
        // Merged again, the file's service replaces itself and nothing more moves.
        for (const QString& expected : {shown, shown.section("\n\n", 0, 0)}) {
            QCOMPARE(mergeShown(sent.zip), expected);
            QCOMPARE(services(*m), QString("1 %1 2024-03-20 0, 2 %2 2024-02-12 %3")
                                       .arg(kQ, kP, withdrawn ? "1" : "0"));
            QCOMPARE(diagnoses(*m), QString("1 %1, 2 %2").arg(kQ, kP));
        }
    }

    // A network hospital's series that went back (its year restored) gives a
    // number again to a service of a later month, of another patient or of the
    // same (asked, the clerk calls them other services): whichever month comes
    // first, both services stay, the one held unchanged but for its number.
    // Numbers the year or the file holds are passed over.
    void networkSeriesGoingBackKeepsBoth_data() {
        QTest::addColumn<bool>("aprilFirst");
        QTest::addColumn<QString>("aprilCard");
        QTest::addColumn<QString>("asked");  // the question's line; none when empty
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("renumbered");
        const QString x = "3030303030303", y = "4040404040404", z = "5050505050505";
        const QString line =
            "\nเลขที่ 1 เป็น 3: รพ. N1 เลขบัตรประชาชน %1 วันที่รักษา %2 "
            "กรุณาส่งข้อมูลเดือน %3 ไปยังส่วนกลางอีกครั้ง";
        const QString asked =
            "เลขที่ 1: รพ. N1 เลขบัตรประชาชน " + x +
            " วันที่รักษา %1 จำนวนเงิน 450.00 ไม่ได้ลบ ในไฟล์: วันที่รักษา %2 จำนวนเงิน 450.00 ไม่ได้ลบ";
        QTest::newRow("March first")
            << false << z << ""
            << QString("1 %1 2024-04-03 0, 2 %2 2024-03-06 0, 3 %3 2024-03-05 0").arg(z, y, x)
            << kRenumberedHeading + line.arg(x, "05/03/2567", "03/2567");
        QTest::newRow("April first")
            << true << z << ""
            << QString("1 %1 2024-03-05 0, 2 %2 2024-03-06 0, 3 %3 2024-04-03 0").arg(x, y, z)
            << kRenumberedHeading + line.arg(z, "03/04/2567", "04/2567");
        QTest::newRow("March first, the same patient")
            << false << x << asked.arg("05/03/2567", "03/04/2567")
            << QString("1 %1 2024-04-03 0, 2 %2 2024-03-06 0, 3 %1 2024-03-05 0").arg(x, y)
            << kSamePatientHeading + line.arg(x, "05/03/2567", "03/2567");
        QTest::newRow("April first, the same patient")
            << true << x << asked.arg("03/04/2567", "05/03/2567")
            << QString("1 %1 2024-03-05 0, 2 %2 2024-03-06 0, 3 %1 2024-04-03 0").arg(x, y)
            << kSamePatientHeading + line.arg(x, "03/04/2567", "04/2567");
    }
    void networkSeriesGoingBackKeepsBoth() {
        QFETCH(bool, aprilFirst);
        QFETCH(QString, aprilCard);
        QFETCH(QString, asked);
        QFETCH(QString, kept);
        QFETCH(QString, renumbered);
        QTemporaryDir dir;
        QString march, april;
        {
            Site n(kEditionNetwork, "N1", "SUB");
            n.saveChronicService("3030303030303", QDate(2024, 3, 5));
            n.saveChronicService("4040404040404", QDate(2024, 3, 6));
            QVERIFY(QDir().mkpath(dir.filePath("march")));
            march = n.sendMonth(kMarch, dir.filePath("march"));
        }
        {
            Site restored(kEditionNetwork, "N1", "SUB");
            QCOMPARE(restored.saveChronicService(aprilCard, QDate(2024, 4, 3)), 1);
            QVERIFY(QDir().mkpath(dir.filePath("april")));
            april = restored.sendMonth(QDate(2024, 4, 1), dir.filePath("april"));
        }
        auto m = mainSite();
        state().BuddhistEra = true;
        QCOMPARE(mergeShown(aprilFirst ? april : march), kMerged);
        const QString heldDate = aprilFirst ? "2024-04-03" : "2024-03-05";
        const QStringList held = servicesOfDate(*m, heldDate);
        const MergeShown second =
            mergeAnswering(aprilFirst ? march : april, asked.isEmpty() ? "" : "No");
        QVERIFY2(second.merged && second.failure.isEmpty(), qPrintable(second.failure));
        if (!asked.isEmpty())
            QCOMPARE(second.shown.first().text, kAnotherDate + "\n" + asked + kAnswers);
        QCOMPARE(second.shown.last().text, kMerged + renumbered);
        QCOMPARE(services(*m), kept);
        QCOMPARE(servicesOfDate(*m, heldDate), held);
        QCOMPARE(m->count("ChronicDetail"), 3);
        QCOMPARE(m->count("ChronicDetail AS d JOIN ChronicPayment AS p USING (TransactionNumber, "
                          "MainHospitalCode, SubHospitalCode, IDCardNumber)"),
                 3);
        QCOMPARE(m->value("SELECT TransactionNumber FROM GenerateTransaction WHERE TableName = "
                          "'ChronicPayment' AND SubHospitalCode = 'M1'"),
                 QString("3"));
    }

    // The main hospital's clerk records a patient's service for a network
    // hospital, numbered 10 from the main hospital's series; the network
    // hospital's own service of the same patient on another day is its own 10.
    // The merge asks before anything changes: other services keeps both (the
    // year's under a new number, named with its month), the same service,
    // moved, replaces it, and any other answer merges nothing.
    void mainHospitalsServiceOfTheSamePatient_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("completion");  // after the completion line; "-": none shown
        const QString both = "10 " + kQ + " 2024-03-20 0, 11 " + kQ + " 2024-02-15 0";
        QTest::newRow("other services")
            << "No" << 1 << both
            << kSamePatientHeading + "\nเลขที่ 10 เป็น 11: รพ. N1 เลขบัตรประชาชน " + kQ +
                   " วันที่รักษา 15/02/2567 กรุณาส่งข้อมูลเดือน 02/2567 ไปยังส่วนกลางอีกครั้ง";
        QTest::newRow("other services, English")
            << "No" << 0 << both
            << "\n\nOther chronic services of the same patients, held under a number of the "
               "file, were given new numbers:\nNo. 10 is now 11: hospital N1, card " +
                   kQ + ", service date 15/02/2024; send month 02/2024 to the agency again.";
        QTest::newRow("the same service, moved") << "Yes" << 1 << "10 " + kQ + " 2024-03-20 0"
                                                 << "";
        QTest::newRow("nothing merged") << "Cancel" << 1 << "10 " + kQ + " 2024-02-15 0"
                                        << "-";
        QTest::newRow("box closed") << "closed" << 1 << "10 " + kQ + " 2024-02-15 0"
                                    << "-";
    }
    void mainHospitalsServiceOfTheSamePatient() {
        QFETCH(QString, answer);
        QFETCH(int, language);
        QFETCH(QString, kept);
        QFETCH(QString, completion);
        QTemporaryDir dir;
        const SentMonth sent = sendNetworksServiceOfQ(dir.filePath("n1"), 10);
        auto m = mainSite();
        m->numbering("ChronicPayment", "M1", 9);
        QCOMPARE(m->saveChronicService(kQ, QDate(2024, 2, 15), 30000, "N1", "SUB"), 10);
        state().LanguageFlag = language;
        state().BuddhistEra = language == 1;
        const QStringList held = servicesOfDate(*m, "2024-02-15");
        const QByteArray year = readAll(m->yearFile());
        QStringList logWhileAsked;
        const MergeShown merged =
            mergeAnswering(sent.zip, answer, [&] { logWhileAsked = logLines(); });
        QVERIFY2(merged.failure.isEmpty(), qPrintable(merged.failure));
        const PromptRequest& asked = merged.shown.first();
        QCOMPARE(asked.icon, QString("question"));
        QCOMPARE(asked.caption, QString("Import"));
        QCOMPARE(asked.buttons, QStringList({"Yes", "No", "Cancel"}));
        if (language == 1) {
            const QString line = "เลขที่ 10: รพ. N1 เลขบัตรประชาชน " + kQ +
                                 " วันที่รักษา 15/02/2567 จำนวนเงิน 300.00 ไม่ได้ลบ ในไฟล์: วันที่รักษา "
                                 "20/03/2567 จำนวนเงิน 450.00 ไม่ได้ลบ";
            QCOMPARE(asked.text, kAnotherDate + "\n" + line + kAnswers);
            QCOMPARE(logWhileAsked, QStringList({kLogComplete, kAnotherDate, line}));
        } else {
            QCOMPARE(
                asked.text,
                "These chronic services of the year bear the number and card of a service "
                "of the file, with another service date:\nNo. 10: hospital N1, card " +
                    kQ +
                    ", service date 15/02/2024, amount 300.00, not deleted; in the file: service "
                    "date "
                    "20/03/2024, amount 450.00, not deleted\n\nYes: the same service, moved: the "
                    "file's replaces the year's.\nNo: other services: both are kept, the "
                    "year's under a new number.\nCancel: nothing of the file is merged.");
        }
        QCOMPARE(services(*m), kept);
        if (completion == "-") {
            QVERIFY(!merged.merged);
            QCOMPARE(merged.shown.size(), 1);
            QCOMPARE(readAll(m->yearFile()), year);
            QCOMPARE(m->value("SELECT COUNT(*) FROM pragma_database_list WHERE name = "
                              "'TransferFile'"),
                     QString("0"));
            return;
        }
        QVERIFY(merged.merged);
        QCOMPARE(merged.shown.last().text,
                 (language == 1 ? kMerged : "Import data from Network Hospital completed ....") +
                     completion);
        if (answer != "No") return;
        QCOMPARE(servicesOfDate(*m, "2024-02-15"), held);
        // The log keeps the check's line and the question's list, then the
        // answer and what was renumbered.
        QCOMPARE(logLines(), logWhileAsked +
                                 QStringList{language == 1 ? kAnsweredNo
                                                           : "Answered No: other services: those "
                                                             "listed are kept under new numbers."} +
                                 completion.split('\n', Qt::SkipEmptyParts));
        // Merged again, the file's service is its own: nothing is asked or moved.
        QCOMPARE(mergeShown(sent.zip), merged.shown.last().text.section("\n\n", 0, 0));
        QCOMPARE(services(*m), kept);
    }

    // The clerk's word covers the service as it was listed: one that another
    // workstation changed while the question was read is kept under a new
    // number and named, never replaced.
    void serviceChangedWhileAskedIsKept() {
        QTemporaryDir dir;
        const SentMonth sent = sendNetworksServiceOfQ(dir.filePath("n1"), 1);
        auto m = mainSite();
        QCOMPARE(m->saveChronicService(kQ, QDate(2024, 2, 15), 30000, "N1", "SUB"), 1);
        state().BuddhistEra = true;
        const MergeShown merged = mergeAnswering(sent.zip, "Yes", [] {
            std::optional<ChronicService> held = LoadChronicService(1, "M1", "N1");
            QVERIFY(held);
            held->hn = "HN0202";
            held->serviceDate = QDate(2024, 2, 16);
            QVERIFY(SaveChronicService(*held));
        });
        QVERIFY2(merged.merged && merged.failure.isEmpty(), qPrintable(merged.failure));
        QCOMPARE(merged.shown.last().text,
                 kMerged + kSamePatientHeading + "\nเลขที่ 1 เป็น 2: รพ. N1 เลขบัตรประชาชน " + kQ +
                     " วันที่รักษา 16/02/2567 กรุณาส่งข้อมูลเดือน 02/2567 ไปยังส่วนกลางอีกครั้ง");
        QCOMPARE(services(*m), "1 " + kQ + " 2024-03-20 0, 2 " + kQ + " 2024-02-16 0");
        QCOMPARE(diagnoses(*m), "1 " + kQ + ", 2 " + kQ);
    }

    // Hundreds of services of another date (a whole month numbered again):
    // the question and the completion name the first twenty, count the rest
    // and say where the whole list is; the check log holds all of them.
    void longListsNameTheFirstAndWhereTheRestAre() {
        QTemporaryDir dir;
        QStringList cards;
        for (int i = 0; i < 25; ++i) cards << QString("30303030303%1").arg(i, 2, 10, QChar('0'));
        QString march, april;
        {
            Site n(kEditionNetwork, "N1", "SUB");
            for (int i = 0; i < 25; ++i) n.saveChronicService(cards[i], QDate(2024, 3, i + 1));
            QVERIFY(QDir().mkpath(dir.filePath("march")));
            march = n.sendMonth(kMarch, dir.filePath("march"));
        }
        {
            Site restored(kEditionNetwork, "N1", "SUB");
            for (int i = 0; i < 25; ++i)
                restored.saveChronicService(cards[i], QDate(2024, 4, i + 1));
            QVERIFY(QDir().mkpath(dir.filePath("april")));
            april = restored.sendMonth(QDate(2024, 4, 1), dir.filePath("april"));
        }
        auto m = mainSite();
        state().BuddhistEra = true;
        QCOMPARE(mergeShown(march), kMerged);
        QStringList asked, renumbered;
        for (int i = 0; i < 25; ++i) {
            const QString day = QString("%1").arg(i + 1, 2, 10, QChar('0'));
            asked << QString(
                         "เลขที่ %1: รพ. N1 เลขบัตรประชาชน %2 วันที่รักษา %3/03/2567 จำนวนเงิน "
                         "450.00 ไม่ได้ลบ ในไฟล์: วันที่รักษา %3/04/2567 จำนวนเงิน 450.00 ไม่ได้ลบ")
                         .arg(i + 1)
                         .arg(cards[i], day);
            renumbered << QString(
                              "เลขที่ %1 เป็น %2: รพ. N1 เลขบัตรประชาชน %3 วันที่รักษา %4/03/2567 "
                              "กรุณาส่งข้อมูลเดือน 03/2567 ไปยังส่วนกลางอีกครั้ง")
                              .arg(i + 1)
                              .arg(i + 26)
                              .arg(cards[i], day);
        }
        const QString more =
            "\nและอีก 5 รายการ รายการทั้งหมดอยู่ที่ '" + TransferLog::defaultPath() + "' ";
        QStringList logWhileAsked;
        const MergeShown merged = mergeAnswering(april, "No", [&] { logWhileAsked = logLines(); });
        QVERIFY2(merged.merged && merged.failure.isEmpty(), qPrintable(merged.failure));
        QCOMPARE(merged.shown.first().text,
                 kAnotherDate + "\n" + asked.mid(0, 20).join('\n') + more + kAnswers);
        QCOMPARE(logWhileAsked, QStringList({kLogComplete, kAnotherDate}) + asked);
        QCOMPARE(merged.shown.last().text,
                 kMerged + kSamePatientHeading + "\n" + renumbered.mid(0, 20).join('\n') + more);
        QCOMPARE(
            logLines(),
            logWhileAsked + QStringList({kAnsweredNo, kSamePatientHeading.mid(2)}) + renumbered);
        QCOMPARE(m->count("ChronicPayment"), 50);
    }

    // The network hospital moved a service to another month: the clerk, asked,
    // calls it the same service, moved; the month that now holds it replaces
    // it, one row, and nothing is renumbered.
    void movedServiceIsReplaced() {
        QTemporaryDir dir;
        QString march, april;
        {
            Site n(kEditionNetwork, "N1", "SUB");
            QCOMPARE(n.saveChronicService(kP, QDate(2024, 3, 12)), 1);
            QVERIFY(QDir().mkpath(dir.filePath("march")));
            march = n.sendMonth(kMarch, dir.filePath("march"));
            auto moved = LoadChronicService(1, "M1", "N1");
            QVERIFY(moved);
            moved->hn = "HN0101";
            moved->serviceDate = QDate(2024, 4, 2);
            QVERIFY(SaveChronicService(*moved));
            QVERIFY(QDir().mkpath(dir.filePath("april")));
            april = n.sendMonth(QDate(2024, 4, 1), dir.filePath("april"));
        }
        auto m = mainSite();
        state().BuddhistEra = true;
        QCOMPARE(mergeShown(march), kMerged);
        const MergeShown moved = mergeAnswering(april, "Yes");
        QVERIFY2(moved.merged && moved.failure.isEmpty(), qPrintable(moved.failure));
        QCOMPARE(moved.shown.first().text,
                 kAnotherDate + "\nเลขที่ 1: รพ. N1 เลขบัตรประชาชน " + kP +
                     " วันที่รักษา 12/03/2567 จำนวนเงิน 450.00 ไม่ได้ลบ ในไฟล์: วันที่รักษา 02/04/2567 "
                     "จำนวนเงิน 450.00 ไม่ได้ลบ" +
                     kAnswers);
        QCOMPARE(moved.shown.last().text, kMerged);
        QCOMPARE(services(*m), "1 " + kP + " 2024-04-02 0");
        QCOMPARE(diagnoses(*m), "1 " + kP);
        // Merged again, the service is the file's own: nothing is asked.
        QCOMPARE(mergeShown(april), kMerged);
        QCOMPARE(services(*m), "1 " + kP + " 2024-04-02 0");
    }

    // The main hospital's next number is held by the network hospital's own
    // service, merged: the save takes the next free one and the held service
    // stays as it was; the next save goes on from there.
    void saveTakesTheNextFreeNumber() {
        QTemporaryDir dir;
        SentMonth sent;
        {
            Site n(kEditionNetwork, "N1", "SUB");
            n.saveChronicService(kQ, QDate(2024, 3, 20));
            n.saveChronicService("3030303030303", QDate(2024, 3, 21));
            sent = sendMarch(n, dir.filePath("n1"));
        }
        auto m = mainSite();
        QCOMPARE(mergeShown(sent.zip), kMerged);
        const QStringList held = everyRow(m->db(), {"ChronicPayment", "ChronicDetail"});
        QCOMPARE(m->saveChronicService(kP, QDate(2024, 2, 12), 30000, "N1", "SUB"), 3);
        QCOMPARE(m->saveChronicService(kP, QDate(2024, 2, 13), 30000, "N1", "SUB"), 4);
        QCOMPARE(m->saveChronicService(kP, QDate(2024, 2, 14)), 5);  // the main hospital's own
        QStringList after = everyRow(m->db(), {"ChronicPayment", "ChronicDetail"});
        for (const QString& row : held) QVERIFY2(after.removeOne(row), qPrintable(row));
        QCOMPARE(after.size(), 6);
        // The network month merged again keeps the main hospital's services.
        QCOMPARE(mergeShown(sent.zip), kMerged);
        QCOMPARE(m->count("ChronicPayment"), 5);
    }

    // Every step of a merge adds to the one log the clerk is sent to: the
    // check's findings (answered Ok) or its closing line, the services asked
    // about, whole however many the box cuts, the answer, and the services
    // renumbered. Nothing a later step writes takes an earlier step's place.
    void mergeLogHoldsEveryStep_data() {
        QTest::addColumn<int>("asked");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("findings");
        for (const bool findings : {false, true}) {
            const char* check = findings ? ", a visit held" : "";
            QTest::addRow("none asked%s", check) << 0 << "" << findings;
            for (const int asked : {1, 20, 21, 35})
                for (const char* answer : {"Yes", "No", "Cancel"})
                    QTest::addRow("%d asked, %s%s", asked, answer, check)
                        << asked << QString(answer) << findings;
        }
    }
    void mergeLogHoldsEveryStep() {
        QFETCH(int, asked);
        QFETCH(QString, answer);
        QFETCH(bool, findings);
        if (!stepMonths_) stepMonths_ = sendStepMonths(steps_.path());
        const StepMonths& months = *stepMonths_;
        auto m = mainSite();
        state().BuddhistEra = true;
        // The visit merged before, the April file's visit is a record held.
        if (findings) QCOMPARE(mergeShown(months.aprilVisit), kMerged);
        if (asked > 0) QCOMPARE(mergeShown(months.march.value(asked)), kMerged);

        vxtest::PromptScript script;
        const auto opened = open(script, months.april);
        QVERIFY(opened);
        QStringList logAtCheck, logWhileAsked;
        if (findings) script.box("Ok").whenShown([&] { logAtCheck = logLines(); });
        if (asked > 0) script.box(answer).whenShown([&] { logWhileAsked = logLines(); });
        const bool merging = asked == 0 || answer != "Cancel";
        if (merging) script.box();
        QCOMPARE(MergeNetworkFile(*opened), merging);
        RemoveTransferFiles(opened->files.databasePath);
        QVERIFY2(script.finished(), qPrintable(script.report()));

        const QString visitsHeading = "การนำเข้าบันทึกการให้บริการผู้ป่วยนอกรายบุคคล";
        QStringList checkLines{visitsHeading, kLogComplete};
        if (findings) {
            checkLines = logAtCheck;
            QCOMPARE(checkLines.first(), visitsHeading);
            QVERIFY2(checkLines.last().contains("'" + months.visitCard + "'") &&
                         checkLines.last().endsWith("มีการบันทึกการรักษาแล้ว"),
                     qPrintable(checkLines.join('\n')));
        }
        QStringList askedLines, renumbered;
        for (int i = 1; i <= asked; ++i) {
            const QString day = QString("%1").arg(stepDay(i), 2, 10, QChar('0'));
            askedLines << askedLine(i, stepCard(i), day + "/03/2567", day + "/04/2567");
            renumbered << QString(
                              "เลขที่ %1 เป็น %2: รพ. N1 เลขบัตรประชาชน %3 วันที่รักษา %4/03/2567 "
                              "กรุณาส่งข้อมูลเดือน 03/2567 ไปยังส่วนกลางอีกครั้ง")
                              .arg(i)
                              .arg(kStepServices + i)
                              .arg(stepCard(i), day);
        }
        QStringList expectedLog = checkLines;
        QString completion = kMerged;
        if (asked > 0) {
            QCOMPARE(script.shown().at(findings ? 2 : 1).text,
                     kAnotherDate + boxList(askedLines) + kAnswers);
            QCOMPARE(logWhileAsked, checkLines + QStringList{kAnotherDate} + askedLines);
            expectedLog = logWhileAsked;
            expectedLog << (answer == "Yes"  ? kAnsweredYes
                            : answer == "No" ? kAnsweredNo
                                             : kAnsweredCancel);
        }
        if (asked > 0 && answer == "No") {
            expectedLog << kSamePatientHeading.mid(2) << renumbered;
            completion += kSamePatientHeading + boxList(renumbered);
        }
        QCOMPARE(logLines(), expectedLog);
        if (merging) QCOMPARE(script.last().text, completion);
        const int services = !merging ? asked : kStepServices + (answer == "No" ? asked : 0);
        QCOMPARE(m->count("ChronicPayment"), services);
        QCOMPARE(m->count("ChronicDetail"), services);
    }

    // The question shows whether each side's service is deleted, so that Yes
    // never replaces a live service by a deleted one, or the other way,
    // unseen; the year then holds the file's service with its own mark.
    void questionShowsEachSidesDeletionMark_data() {
        QTest::addColumn<bool>("heldDeleted");
        QTest::addColumn<bool>("fileDeleted");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("line");
        QTest::newRow("live replaced by deleted")
            << false << true << 1
            << askedLine(10, kQ, "15/02/2567", "20/03/2567", "ไม่ได้ลบ", "ลบแล้ว");
        QTest::newRow("deleted replaced by live")
            << true << false << 1
            << askedLine(10, kQ, "15/02/2567", "20/03/2567", "ลบแล้ว", "ไม่ได้ลบ");
        QTest::newRow("live replaced by deleted, English")
            << false << true << 0
            << "No. 10: hospital N1, card " + kQ +
                   ", service date 15/02/2024, amount 450.00, not deleted; in the file: service "
                   "date 20/03/2024, amount 450.00, deleted";
    }
    void questionShowsEachSidesDeletionMark() {
        QFETCH(bool, heldDeleted);
        QFETCH(bool, fileDeleted);
        QFETCH(int, language);
        QFETCH(QString, line);
        QTemporaryDir dir;
        SentMonth sent;
        {
            Site n(kEditionNetwork, "N1", "SUB");
            n.numbering("ChronicPayment", "N1", 9);
            QCOMPARE(n.saveChronicService(kQ, QDate(2024, 3, 20)), 10);
            if (fileDeleted) QVERIFY(WithdrawChronicService(10, "M1", "N1"));
            sent = sendMarch(n, dir.filePath("n1"));
        }
        auto m = mainSite();
        m->numbering("ChronicPayment", "M1", 9);
        QCOMPARE(m->saveChronicService(kQ, QDate(2024, 2, 15), 45000, "N1", "SUB"), 10);
        if (heldDeleted) QVERIFY(WithdrawChronicService(10, "M1", "N1"));
        state().LanguageFlag = language;
        state().BuddhistEra = language == 1;
        const MergeShown merged = mergeAnswering(sent.zip, "Yes");
        QVERIFY2(merged.merged && merged.failure.isEmpty(), qPrintable(merged.failure));
        QCOMPARE(merged.shown.first().text.section('\n', 1, 1), line);
        QVERIFY(logLines().contains(line));
        QCOMPARE(services(*m), QString("10 %1 2024-03-20 %2").arg(kQ).arg(fileDeleted ? 1 : 0));
    }

    // The network hospital's month replaces the year's services of that month
    // for its patients. One the main hospital's clerk recorded for the network
    // hospital, which the file does not hold, is named as removed, deleted or
    // not, in the completion and in the log; another patient's stays.
    void monthRuleNamesTheServicesItRemoves() {
        QTemporaryDir dir;
        const SentMonth sent = sendNetworksServiceOfQ(dir.filePath("n1"), 1);
        auto m = mainSite();
        m->numbering("ChronicPayment", "M1", 9);
        QCOMPARE(m->saveChronicService(kQ, QDate(2024, 3, 5), 30000, "N1", "SUB"), 10);
        QCOMPARE(m->saveChronicService(kQ, QDate(2024, 3, 8), 30000, "N1", "SUB"), 11);
        QVERIFY(WithdrawChronicService(11, "M1", "N1"));
        QCOMPARE(m->saveChronicService(kP, QDate(2024, 3, 9), 30000, "N1", "SUB"), 12);
        state().BuddhistEra = true;
        const QStringList removed = {
            "เลขที่ 10: รพ. N1 เลขบัตรประชาชน " + kQ + " วันที่รักษา 05/03/2567 จำนวนเงิน 300.00 ไม่ได้ลบ",
            "เลขที่ 11: รพ. N1 เลขบัตรประชาชน " + kQ + " วันที่รักษา 08/03/2567 จำนวนเงิน 300.00 ลบแล้ว"};
        QCOMPARE(mergeShown(sent.zip), kMerged + kRemovedHeading + "\n" + removed.join('\n'));
        QCOMPARE(logLines(), QStringList({kLogComplete, kRemovedHeading.mid(2)}) + removed);
        QCOMPARE(services(*m), "1 " + kQ + " 2024-03-20 0, 12 " + kP + " 2024-03-09 0");
        QCOMPARE(diagnoses(*m), "1 " + kQ + ", 12 " + kP);
        // Merged again, the file's own service replaces itself unnamed.
        QCOMPARE(mergeShown(sent.zip), kMerged);
        QCOMPARE(logLines(), QStringList{kLogComplete});
    }

    // A merge that removes one service and renumbers another, killed at
    // each step of its writing, on this workstation or another. At once, a
    // year that holds the changes has a log that names them with the month to
    // send again, and a year without them a log that claims none of them or
    // says they are being written. The next merge here puts the killed
    // merge's log in place: this clerk reads it first, the other
    // workstation's clerk finds it where the log said they were being
    // written; the year keeps no copy. A merge killed before its changes were
    // made leaves its log saying they are being written until the next merge
    // of its workstation, which begins its own log with it and says they were
    // not made.
    void mergeKilledAtEachStepLeavesATrueLog_data() {
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<bool>("elsewhere");
        for (const bool elsewhere : {false, true})
            for (const auto& [step, changed] :
                 {std::pair{"room made", false}, std::pair{"kept", false},
                  std::pair{"committed", true}, std::pair{"placed", true},
                  std::pair{"forgotten", true}})
                QTest::addRow("%s%s", step, elsewhere ? ", another workstation" : "")
                    << QString(step) << changed << elsewhere;
    }
    void mergeKilledAtEachStepLeavesATrueLog() {
        QFETCH(QString, step);
        QFETCH(bool, changed);
        QFETCH(bool, elsewhere);
        QTemporaryDir dir;
        const SentMonth sent = sendNetworksServiceOfQ(dir.filePath("n1"), 1);
        auto m = mainSite();
        QCOMPARE(m->saveChronicService(kP, QDate(2024, 2, 12), 30000, "N1", "SUB"), 1);
        QCOMPARE(m->saveChronicService(kQ, QDate(2024, 3, 5), 30000, "N1", "SUB"), 2);
        state().BuddhistEra = true;
        const QString before = services(*m);
        const QString after = QString("1 %1 2024-03-20 0, 3 %2 2024-02-12 0").arg(kQ, kP);
        const QStringList named = {
            "เลขที่ 2: รพ. N1 เลขบัตรประชาชน " + kQ + " วันที่รักษา 05/03/2567 จำนวนเงิน 300.00 ไม่ได้ลบ",
            "เลขที่ 1 เป็น 3: รพ. N1 เลขบัตรประชาชน " + kP +
                " วันที่รักษา 12/02/2567 กรุณาส่งข้อมูลเดือน 02/2567 ไปยังส่วนกลางอีกครั้ง"};
        const QStringList done = {kLogComplete, kRemovedHeading.mid(2), named[0],
                                  kRenumberedHeading.mid(2), named[1]};
        const QString own = qEnvironmentVariable("USER");
        const QString user = elsewhere ? "clerk-b" : own;

        MergingWorkstation other(*m, sent.zip, step, user);
        QCOMPARE(other.next(), "at " + step);
        other.crash();
        QCOMPARE(services(*m), changed ? after : before);
        const QStringList killed = logLinesOf(user);
        if (changed)
            QVERIFY2(killed.mid(0, done.size()) == done, qPrintable(killed.join('\n')));
        else if (step == "kept")
            QCOMPARE(killed, done + QStringList{kWritingLine});
        else
            QCOMPARE(killed, QStringList{kLogComplete});

        const QString completion = mergeShown(sent.zip);
        QCOMPARE(services(*m), after);
        QCOMPARE(m->count("sqlite_master", "name = 'KeptMergeLog'"), 0);
        const bool wasKept = step == "committed" || step == "placed";
        if (changed) {
            QCOMPARE(completion, kMerged);
            QCOMPARE(logLines(), (wasKept ? done : QStringList{}) + QStringList{kLogComplete});
            if (elsewhere) QCOMPARE(logLinesOf(user), done);
        } else {
            QCOMPARE(completion, kMerged + kRemovedHeading + "\n" + named[0] + kRenumberedHeading +
                                     "\n" + named[1]);
            const bool stoppedHere = step == "kept" && !elsewhere;
            QCOMPARE(logLines(),
                     (stoppedHere ? done + QStringList{kNotMadeLine} : QStringList{}) + done);
            if (elsewhere) QCOMPARE(logLinesOf(user), killed);
        }
        if (!elsewhere) return;
        // The killed workstation's next merge: the file's service replaces
        // itself unnamed.
        MergingWorkstation again(*m, sent.zip, "none", user);
        QCOMPARE(again.next(), QString("merged"));
        QCOMPARE(logLinesOf(user),
                 (step == "kept" ? done + QStringList{kNotMadeLine} : QStringList{}) +
                     QStringList{kLogComplete});
    }

    void stepFailingAfterTheMerge_data() {
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("named");  // the step as the clerk is told it
        for (const bool locked : {false, true})
            for (const auto& [step, named] :
                 {std::pair{"committed", ""}, std::pair{"placed", "การบันทึกรายการรับข้อมูล: "},
                  std::pair{"forgotten", "การบันทึกรายการรับข้อมูล: "}})
                QTest::addRow("%s%s", step, locked ? ", locked" : "")
                    << QString(step) << locked << QString(named);
    }
    // A step after the merge was committed fails, with a plain error or with
    // another workstation's lock: the clerk is told the merge was made and
    // what failed after it, never that nothing was merged, and the merge is
    // neither asked about again nor run again. The log names the changes.
    void stepFailingAfterTheMerge() {
        QFETCH(QString, step);
        QFETCH(bool, locked);
        QFETCH(QString, named);
        QTemporaryDir dir;
        const SentMonth sent = sendNetworksServiceOfQ(dir.filePath("n1"), 1);
        auto m = mainSite();
        QCOMPARE(m->saveChronicService(kP, QDate(2024, 2, 12), 30000, "N1", "SUB"), 1);
        QCOMPARE(m->saveChronicService(kQ, QDate(2024, 3, 5), 30000, "N1", "SUB"), 2);
        state().BuddhistEra = true;
        int failures = 0;
        SetMergeStepObserver([&](const QString& at) {
            if (at != step) return;
            ++failures;
            RaiseDataError(locked ? DataErrorNumber::Locked : DataErrorNumber::Unspecified,
                           "failed at " + at);
        });
        const MergeShown shown = mergeAnswering(sent.zip);
        SetMergeStepObserver({});
        QVERIFY2(shown.failure.isEmpty(), qPrintable(shown.failure));
        QVERIFY(shown.merged);
        QCOMPARE(failures, 1);
        const QStringList listed = {
            "เลขที่ 2: รพ. N1 เลขบัตรประชาชน " + kQ + " วันที่รักษา 05/03/2567 จำนวนเงิน 300.00 ไม่ได้ลบ",
            "เลขที่ 1 เป็น 3: รพ. N1 เลขบัตรประชาชน " + kP +
                " วันที่รักษา 12/02/2567 กรุณาส่งข้อมูลเดือน 02/2567 ไปยังส่วนกลางอีกครั้ง"};
        QCOMPARE(shown.shown.last().icon, QString("warning"));
        QCOMPARE(shown.shown.last().text, kMerged + kRemovedHeading + "\n" + listed[0] +
                                              kRenumberedHeading + "\n" + listed[1] +
                                              "\nรับข้อมูลแล้ว แต่ขั้นตอนหลังจากนั้นไม่สำเร็จ: " + named +
                                              "failed at " + step);
        QCOMPARE(services(*m), QString("1 %1 2024-03-20 0, 3 %2 2024-02-12 0").arg(kQ, kP));
        QCOMPARE(logLines(), QStringList({kLogComplete, kRemovedHeading.mid(2), listed[0],
                                          kRenumberedHeading.mid(2), listed[1]}));
    }

    // A database error part way through the check before the merge: the log
    // the clerk is sent to keeps what the check found up to it, then says the
    // merge failed and why, never the earlier merge's clean log.
    void checkFailingPartWayLogsWhatItFound() {
        NetworkFile sent;
        auto m = mainSite();
        state().BuddhistEra = true;
        QCOMPARE(mergeShown(sent.zip()), kMerged);
        QCOMPARE(logLines().last(), kLogComplete);
        m->stay(7, "N1", "1111111111111", "2024-03-01", "2024-03-03");
        vxtest::PromptScript script;
        const auto opened = open(script, sent.zip());
        QVERIFY(opened);
        exec(m->db(), "DROP TABLE OutpatientHdr2");  // the visits' part fails
        script.box();
        QVERIFY(!MergeNetworkFile(*opened));
        RemoveTransferFiles(opened->files.databasePath);
        QVERIFY2(script.finished(), qPrintable(script.report()));
        const QString failure = script.last().text;
        QVERIFY2(failure.startsWith("ไม่สามารถนำเข้าข้อมูลได้\n") && failure.contains("OutpatientHdr2"),
                 qPrintable(failure));
        QCOMPARE(logLines(),
                 QStringList(
                     {"การนำเข้าบันทึกการให้บริการผู้ป่วยใน", "    - ข้อมูลผิดพลาดที่ Transaction Number  '1'",
                      "        - รหัสผู้ประกันตน '1111111111111'  HN HN1 AN AN1  มีการบันทึกการรักษาแล้ว",
                      "        - รหัสผู้ประกันตน '1111111111111'  วันที่รักษา 01/03/2567 วันที่ออก "
                      "03/03/2567  มีการบันทึกการรักษาแล้ว"}) +
                     failure.split('\n', Qt::SkipEmptyParts));
    }

    void infoZipFileAndFreshExtraction() {
        NetworkFile sent;
        auto m = mainSite();
        const QString folder = sent.folder() + "/infozip";
        QDir().mkpath(folder);
        QFile::copy(sent.database(), folder + "/N1_03_2567.mdb");
        QProcess zip;
        zip.setWorkingDirectory(folder);
        zip.start("zip", {"-q", "-j", "N1_03_2567.zip", "N1_03_2567.mdb"});
        QVERIFY(zip.waitForFinished(vxtest::kHangMs) && zip.exitCode() == 0);
        // An earlier extraction of the same name is never read in its place.
        QFile::copy(m->file("ZRN_Data.MDB"), m->file("Temp/N1_03_2567.mdb"));
        vxtest::PromptScript script;
        const auto first = open(script, folder + "/N1_03_2567.zip");
        const auto second = open(script, folder + "/N1_03_2567.zip");
        QVERIFY(first && second);
        QVERIFY(first->files.databasePath != second->files.databasePath);
        QVERIFY(first->files.databasePath != m->file("Temp/N1_03_2567.mdb"));
        QCOMPARE(first->description.subHospitalName, QString("รพ.N1"));
        RemoveTransferFiles(first->files.databasePath);
        RemoveTransferFiles(second->files.databasePath);
        QVERIFY(!QFileInfo::exists(first->files.folder));
    }

    void failedMergeLeavesTheYearAsItWas() {
        NetworkFile sent;
        auto m = mainSite();
        m->chronicService(5, "N1", "1111111111111", "2024-03-02");
        const QString folder = sent.folder() + "/broken";
        QDir().mkpath(folder);
        QFile::copy(sent.database(), folder + "/N1_03_2567.mdb");
        {
            FileDb db(folder + "/N1_03_2567.mdb");
            exec(db.db(), "DROP TABLE GenerateTransaction");
        }
        QProcess zip;
        zip.setWorkingDirectory(folder);
        zip.start("zip", {"-q", "-j", "N1_03_2567.zip", "N1_03_2567.mdb"});
        QVERIFY(zip.waitForFinished(vxtest::kHangMs) && zip.exitCode() == 0);
        vxtest::PromptScript script;
        const auto opened = open(script, folder + "/N1_03_2567.zip");
        QVERIFY(opened);
        script.box();
        QVERIFY(!MergeNetworkFile(*opened));
        QVERIFY2(script.finished(), qPrintable(script.report()));
        QVERIFY(script.last().text.startsWith("ไม่สามารถนำเข้าข้อมูลได้\n"));
        QCOMPARE(m->value("SELECT DoctorName FROM Doctor WHERE DoctorCode = 'D1'"),
                 QString("หมอเก่า"));
        QCOMPARE(m->count("ChronicPayment", "TransactionNumber = 5"), 1);
        QCOMPARE(m->count("OutpatientHdr2"), 0);
        // The data connection works on, without the file attached.
        QCOMPARE(m->value("SELECT COUNT(*) FROM pragma_database_list WHERE name = 'TransferFile'"),
                 QString("0"));
        RemoveTransferFiles(opened->files.databasePath);
    }

private:
    // Months of N1 for the log's steps: March holding the first 1, 20, 21 or
    // 35 of its services, April holding all of them on other dates (numbered
    // again from 1) and a visit, and April as sent before, the visit alone.
    struct StepMonths {
        QMap<int, QString> march;
        QString april;
        QString aprilVisit;
        QString visitCard;
    };
    static constexpr int kStepServices = 35;
    static QString stepCard(int i) { return QString("60606060606%1").arg(i, 2, 10, QChar('0')); }
    static int stepDay(int i) { return (i - 1) % 28 + 1; }
    static StepMonths sendStepMonths(const QString& folder) {
        StepMonths months;
        months.visitCard = "7070707070707";
        {
            Site n(kEditionNetwork, "N1", "SUB");
            for (int i = 1; i <= kStepServices; ++i) {
                n.saveChronicService(stepCard(i), QDate(2024, 3, stepDay(i)));
                if (i != 1 && i != 20 && i != 21 && i != kStepServices) continue;
                const QString sentTo = folder + QString("/march%1").arg(i);
                QDir().mkpath(sentTo);
                months.march[i] = n.sendMonth(kMarch, sentTo);
            }
        }
        Site restored(kEditionNetwork, "N1", "SUB");
        restored.saveVisit(months.visitCard, QDateTime(QDate(2024, 4, 2), QTime(9, 30)));
        QDir().mkpath(folder + "/visit");
        months.aprilVisit = restored.sendMonth(QDate(2024, 4, 1), folder + "/visit");
        for (int i = 1; i <= kStepServices; ++i)
            restored.saveChronicService(stepCard(i), QDate(2024, 4, stepDay(i)));
        QDir().mkpath(folder + "/april");
        months.april = restored.sendMonth(QDate(2024, 4, 1), folder + "/april");
        return months;
    }
    QTemporaryDir steps_;
    std::optional<StepMonths> stepMonths_;

    // Months of two network hospitals, saved and sent once for the tests that alter them.
    QTemporaryDir saved_;
    std::optional<SentMonth> savedN1_;
    std::optional<SentMonth> savedN2_;
};

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], kMergingArgument) == 0)
        return runMergingWorkstation(argc, argv);
    QApplication app(argc, argv);
    NetworkMergeTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_networkmerge.moc"
