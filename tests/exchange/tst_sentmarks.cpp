// The central export marks as sent only the visits its file carries, as it
// carries them, while another workstation saves visits of the same month at
// any moment of the export: each such workstation is the test program started
// again as a machine of its own on the shared program folder.

#include "core/data/dataerror.h"
#include "core/state/sharedstate.h"
#include "exchange/export/monthdelivery.h"
#include "exchange/export/monthlyexport.h"
#include "exchange/transfer/transferfile.h"
#include "exchange/transfer/workowner.h"
#include "exchangesites.h"
#include "outpatient/visits/visitrecord.h"
#include "support/failingsync.h"
#include "support/programworkstation.h"
#include "support/promptscript.h"
#include "support/waits.h"
#include "yeardata/yeardb/yeardb.h"

#include <QApplication>
#include <QMap>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <optional>

using namespace vx;
using namespace exchangetest;
using visits::VisitRecord;

namespace {

const QString kZip = "SentData/1234567(M1)_03_2567_All.zip";
const QStringList kDetailTables = {"OutpatientDiagnosisDtl2", "OutpatientSurgeryDtl2",
                                   "OutpatientChargesDtl2"};
const char* const kSavingArgument = "--saving-machine";
const char* const kExportingArgument = "--exporting-machine";
const QString kZipName = "1234567(M1)_03_2567_All.zip";

QString rowText(const QSqlQuery& q, const QStringList& skipped = {}) {
    QStringList values;
    for (int i = 0; i < q.record().count(); ++i)
        if (!skipped.contains(q.record().fieldName(i), Qt::CaseInsensitive))
            values << (q.value(i).isNull() ? QStringLiteral("-") : q.value(i).toString());
    return values.join('|');
}

QString keyText(const QSqlQuery& q) {
    QStringList key;
    for (int i = 0; i < 4; ++i) key << q.value(i).toString();
    return key.join('|');
}

// Each visit of a database by its key: its header but for the sent mark, and
// every detail row, as stored.
QMap<QString, QString> visitsOf(const QSqlDatabase& db) {
    QMap<QString, QString> visits;
    QSqlQuery header(db);
    header.exec("SELECT * FROM OutpatientHdr2");
    while (header.next()) visits[keyText(header)] = rowText(header, {"Exported"});
    for (const QString& table : kDetailTables) {
        QSqlQuery detail(db);
        detail.exec("SELECT * FROM " + table + " ORDER BY 1, 2, 3, 4, 5");
        while (detail.next()) visits[keyText(detail)] += "\n" + table + ": " + rowText(detail);
    }
    return visits;
}

QMap<QString, int> marksOf(const QSqlDatabase& db) {
    QMap<QString, int> marks;
    QSqlQuery q(db);
    q.exec(
        "SELECT TransactionNumber, MainHospitalCode, SubHospitalCode, IDCardNumber, Exported "
        "FROM OutpatientHdr2");
    while (q.next()) marks[keyText(q)] = q.value(4).toInt();
    return marks;
}

// The visits the file sent as zip carries, and how many of them it carries
// marked sent.
QMap<QString, QString> sentVisits(const Site& m, const QString& zip, int* marked = nullptr) {
    const std::optional<ExtractedTransfer> opened = ExtractTransferFile(zip, m.file("Temp"));
    if (!opened) return {{"<unreadable>", zip}};
    QMap<QString, QString> visits;
    {
        FileDb file(opened->databasePath);
        visits = visitsOf(file.db());
        if (marked) *marked = file.count("OutpatientHdr2", "Exported = 1");
    }
    RemoveTransferFiles(opened->databasePath);
    return visits;
}

// What the sent marks must say of the year as it stands, after the exports
// that sent files: a visit marked sent is carried by one of them as the year
// holds it, and a visit that a file carries as the year holds it is marked.
void checkMarks(const QSqlDatabase& year, const QList<QMap<QString, QString>>& files) {
    const QMap<QString, QString> now = visitsOf(year);
    const QMap<QString, int> marks = marksOf(year);
    for (auto visit = now.cbegin(); visit != now.cend(); ++visit) {
        const bool carried = std::any_of(files.cbegin(), files.cend(), [&](const auto& file) {
            return file.value(visit.key()) == visit.value();
        });
        QVERIFY2(carried == (marks.value(visit.key()) == 1),
                 qPrintable(visit.key() + (carried ? " carried but not marked sent"
                                                   : " marked sent but carried by no file")));
    }
}

QString visitKey(int number, const QString& card) {
    return QString("%1|M1|M1|%2").arg(number).arg(card);
}

// A visit of the main hospital's own clinic saved as the visit window saves
// it: one diagnosis and one charge of satang paid by social security.
visits::SaveOutcome saveNewVisit(const QString& card, const QDateTime& at, qint64 satang,
                                 int* number) {
    VisitRecord r;
    r.key = {0, "M1", "M1", card};
    r.numOfService = 1;
    r.hn = "HN" + card.right(4);
    r.hospitalType = "MAIN";
    r.sex = "1";
    r.name = "นาย ทดสอบ";
    r.birthDate = QDate(1980, 5, 1);
    r.admitDate = at;
    r.diagnoses = {{"J00", "", "", "", ""}};
    r.charges = QList<visits::VisitCharge>(visits::kFeeRows);
    r.charges[0] = {satang, 0, 0};
    r.totalSocial = satang;
    r.grandTotal = satang;
    const visits::SaveOutcome outcome = visits::SaveVisit(r);
    *number = r.key.number;
    return outcome;
}

// A saved visit changed as a clerk changes it: its first diagnosis, or its
// amount (header and charge row).
visits::SaveOutcome changeVisit(int number, const QString& card, const QString& what,
                                const QString& value) {
    VisitRecord r;
    if (!visits::LoadVisit({number, "M1", "M1", card}, visits::VisitMode::Visit, r))
        return visits::SaveOutcome::Failed;
    if (what == "diagnosis") {
        r.diagnoses[0].code = value;
    } else {
        r.charges[0].social = value.toLongLong();
        r.totalSocial = r.grandTotal = value.toLongLong();
    }
    return visits::SaveVisit(r);
}

// Saves back to back until stopFile appears, each save new or changed values:
// a new visit of March, another diagnosis or another amount of a visit of
// March. Tells how many saves it made.
void saveBackToBack(QTextStream& out, const QString& stopFile) {
    int saves = 0;
    for (int i = 0; !QFile::exists(stopFile); ++i) {
        const QSqlDatabase db = DataConnection();
        visits::SaveOutcome outcome = visits::SaveOutcome::Failed;
        if (i % 3 == 0) {
            int number = 0;
            outcome = saveNewVisit(QString::number(3000000000000 + i),
                                   QDateTime(QDate(2024, 3, 1 + i % 28), QTime(9, 0)), 10000 + i,
                                   &number);
        } else {
            // The pick is read whole first: a clerk's save holds no read of its own open.
            QSqlQuery pick(db);
            pick.exec(
                "SELECT TransactionNumber, IDCardNumber FROM OutpatientHdr2 WHERE AdmitDate "
                "< '2024-04-01' ORDER BY random() LIMIT 1");
            if (!pick.next()) continue;
            const int number = pick.value(0).toInt();
            const QString card = pick.value(1).toString();
            pick.finish();
            outcome = changeVisit(number, card, i % 3 == 1 ? "diagnosis" : "amount",
                                  i % 3 == 1 ? QString("X%1").arg(i) : QString::number(20000 + i));
        }
        if (outcome == visits::SaveOutcome::Saved) ++saves;
        if (saves == 5) out << "saving" << Qt::endl;
    }
    out << "saves " << saves << Qt::endl;
}

// The other machine: the test program started again with the program folder,
// the machine's name and what to do: "loop" and a stop file, or commands read
// from its input, each told done on its output ("saved" and the number).
int runSavingMachine(int argc, char** argv) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive the test
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    SetWorkstationName(args[3]);
    activateInstallation(kEditionMain, args[2], "M1");
    // A clerk meeting the export's lock tries again.
    Prompt::setHandler([](const PromptRequest& request) {
        PromptAnswer answer;
        answer.button = request.kind == PromptKind::ShowMessage ? "6" : "Ok";
        return answer;
    });
    QTextStream in(stdin);
    QTextStream out(stdout);
    if (args[4] == "loop") {
        saveBackToBack(out, args[5]);
        return 0;
    }
    for (QString command = in.readLine(); !command.isNull(); command = in.readLine()) {
        const QStringList word = command.split(' ');
        int number = word.value(1).toInt();
        const visits::SaveOutcome outcome =
            word[0] == "new"
                ? saveNewVisit(word[1], QDateTime(QDate(2024, 3, 20), QTime(8, 0)), 10000, &number)
                : changeVisit(number, word[2], word[0], word[3]);
        out << (outcome == visits::SaveOutcome::Saved ? "saved " + QString::number(number)
                                                      : QString("not saved"))
            << Qt::endl;
    }
    return 0;
}

ExportRequest marchToTheAgency(const QString& outputFolder) {
    ExportRequest r;
    r.scope = TransferScope::All;
    r.month = QDate(2024, 3, 1);
    r.outputFolder = outputFolder;
    return r;
}

// The other machine as an exporting workstation: each line read names the
// folder to send March to; every box it shows is told on its output
// ("prompt", caption, text) and waits for the button read next, and each
// export ends with "sent" or "not sent".
int runExportingMachine(int argc, char** argv) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive the test
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    SetWorkstationName(args[3]);
    activateInstallation(kEditionMain, args[2], "M1");
    // Killed at a step of its placing ("placed 2": once the second copy is in place).
    const QStringList killedAt = args.value(4).split(' ');
    int seen = 0;
    SetExportStepObserver([&](const QString& step) {
        if (step == killedAt.value(0) && ++seen == killedAt.value(1).toInt()) ::_exit(9);
    });
    QTextStream in(stdin);
    QTextStream out(stdout);
    Prompt::setHandler([&](const PromptRequest& request) {
        out << "prompt\t" << request.caption << '\t' << QString(request.text).replace('\n', "\\n")
            << Qt::endl;
        PromptAnswer answer;
        answer.button = in.readLine();
        return answer;
    });
    for (QString folder = in.readLine(); !folder.isNull(); folder = in.readLine()) {
        const ExportOutcome outcome = RunMonthlyExport(marchToTheAgency(folder));
        RemoveTransferFiles(outcome.databasePath);
        out << (outcome.sent ? "sent" : "not sent") << Qt::endl;
    }
    return 0;
}

// The other machine's process, a saving (kSavingArgument) or an exporting one.
class OtherMachine {
public:
    OtherMachine(const Site& m, const QStringList& what, const char* kind = kSavingArgument) {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QCoreApplication::applicationFilePath(),
                       QStringList{kind, m.path(), "ward-b"} + what);
        process_.waitForStarted(vxtest::kHangMs);
    }
    // Its work is told and done by now, unless the test failed.
    ~OtherMachine() {
        process_.kill();
        process_.waitForFinished(vxtest::kHangMs);
    }
    OtherMachine(const OtherMachine&) = delete;
    OtherMachine& operator=(const OtherMachine&) = delete;

    void send(const QString& command) {
        process_.write(command.toUtf8() + '\n');
        process_.waitForBytesWritten(vxtest::kHangMs);
    }
    // The next line it tells; empty when it ended without one.
    QString next() { return vxtest::NextLine(process_, pending_); }

private:
    QProcess process_;
    QByteArray pending_;
};

// The main hospital's year with visits of March saved by the program, and
// one of April.
void mainYear(Site& m, QList<int>* numbers) {
    exec(m.db(),
         "INSERT INTO HospitalCodeTrans (HospitalCode9Digit, HospitalCode7Digit) VALUES ('M1', "
         "'1234567')");
    for (int i = 1; i <= 3; ++i)
        numbers->append(m.saveVisit(QString("100000000000%1").arg(i),
                                    QDateTime(QDate(2024, 3, i), QTime(9, 0))));
    numbers->append(m.saveVisit("1000000000004", QDateTime(QDate(2024, 4, 1), QTime(9, 0))));
}

ExportRequest marchToTheAgency(const Site& m) {
    return marchToTheAgency(m.file("SentData"));
}

// Sends March from this machine to folder, every box answered OK; the boxes
// shown.
QStringList exportHere(const QString& folder, bool* sent) {
    vxtest::PromptScript script;
    script.box().box();
    const ExportOutcome outcome = RunMonthlyExport(marchToTheAgency(folder));
    RemoveTransferFiles(outcome.databasePath);
    *sent = outcome.sent && script.finished();
    QStringList shown;
    for (const auto& box : script.shown()) shown << box.text;
    return shown;
}

// The visits of every copy of March's file in place, in SentData and the
// chosen folders.
QList<QMap<QString, QString>> filesInPlace(const Site& m, const QStringList& chosen) {
    QStringList folders = QStringList{m.file("SentData")} + chosen;
    folders.removeDuplicates();
    QList<QMap<QString, QString>> files;
    for (const QString& folder : folders)
        if (QFile::exists(folder + "/" + kZipName)) files << sentVisits(m, folder + "/" + kZipName);
    return files;
}

// The bytes of each copy of March's file (SentData's and the chosen
// folder's); "none" where there is none.
QStringList copiesOf(const Site& m, const QString& chosen) {
    QStringList copies;
    for (const QString& folder : {m.file("SentData"), chosen}) {
        QFile f(folder + "/" + kZipName);
        copies << (f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll().toHex())
                                               : QString("none"));
    }
    return copies;
}

// When each copy of March's file (SentData's and the chosen folder's) was
// last written, to the nanosecond, as its folder entry tells it; "none" where
// there is none.
QStringList datesOf(const Site& m, const QString& chosen) {
    QStringList dates;
    for (const QString& folder : {m.file("SentData"), chosen}) {
        struct stat info {};
        dates << (::lstat(QFile::encodeName(folder + "/" + kZipName).constData(), &info) == 0
                      ? QString("%1.%2")
                            .arg(info.st_mtim.tv_sec)
                            .arg(info.st_mtim.tv_nsec, 9, 10, QChar('0'))
                      : QString("none"));
    }
    return dates;
}

// What lies beside March's file in SentData and the chosen folder.
QStringList besideTheCopies(const Site& m, const QString& chosen) {
    QStringList left;
    for (const QString& folder : {m.file("SentData"), chosen})
        left << QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    left.removeAll(kZipName);
    return left;
}

// March of mainYear as the year holds it now.
QMap<QString, QString> marchNow(const Site& m, const QList<int>& numbers) {
    QMap<QString, QString> march = visitsOf(m.db());
    march.remove(visitKey(numbers[3], "1000000000004"));
    return march;
}

}  // namespace

class SentMarksTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { vxtest::InstallFailingSyncDisk(); }

    void failureAtAStepOfThePlacing_data() {
        QTest::addColumn<QString>("step");  // "sync": the commit's flush of the year fails
        QTest::addColumn<int>("occurrence");
        QTest::addColumn<bool>("sentBefore");
        QTest::addColumn<bool>("sent");  // the marks were committed before the failure
        for (const bool before : {true, false}) {
            const char* first = before ? "" : ", the first export";
            QTest::addRow("the chosen folder's file kept aside%s", first)
                << "kept" << 1 << before << false;
            QTest::addRow("the chosen folder's copy placed%s", first)
                << "placed" << 1 << before << false;
            QTest::addRow("SentData's file kept aside%s", first) << "kept" << 2 << before << false;
            QTest::addRow("SentData's copy placed%s", first) << "placed" << 2 << before << false;
            QTest::addRow("the commit's flush%s", first) << "sync" << 1 << before << false;
            QTest::addRow("after the commit%s", first) << "committed" << 1 << before << true;
        }
    }

    // March sent, one visit changed, then an export meets a failure at a
    // step of putting its copies in place and marking them sent. Before the
    // marks are committed, the clerk is told it was cancelled, and each place
    // holds the file sent before (none where none was), the one the year's
    // marks describe, showing the date it was sent with. Once they are, the
    // month counts as sent: the clerk is told so with what failed, and both
    // places hold the new file. Nothing else is left beside the copies.
    void failureAtAStepOfThePlacing() {
        QFETCH(QString, step);
        QFETCH(int, occurrence);
        QFETCH(bool, sentBefore);
        QFETCH(bool, sent);
        Site m(kEditionMain, "M1", "MAIN");
        QList<int> numbers;
        mainYear(m, &numbers);
        QTemporaryDir chosen;
        bool done = false;
        if (sentBefore) {
            exportHere(chosen.path(), &done);
            QVERIFY(done);
        }
        const QStringList before = copiesOf(m, chosen.path());
        const QStringList datesBefore = datesOf(m, chosen.path());
        QCOMPARE(changeVisit(numbers[0], "1000000000001", "amount", "12345"),
                 visits::SaveOutcome::Saved);
        const QMap<QString, int> marksBefore = marksOf(m.db());

        std::optional<vxtest::FailingSync> failing;
        int seen = 0;
        if (step == "sync")
            failing.emplace(QFileInfo(YearFilePath(state().YearDbName)).fileName() + "-journal");
        else
            SetExportStepObserver([&](const QString& at) {
                if (at == step && ++seen == occurrence)
                    RaiseDataError(DataErrorNumber::Unspecified, "failed at " + at);
            });
        vxtest::PromptScript script;
        script.box().box();
        const ExportOutcome outcome = RunMonthlyExport(marchToTheAgency(chosen.path()));
        SetExportStepObserver({});
        const int failedSyncs = failing ? failing->failed() : 0;
        failing.reset();
        RemoveTransferFiles(outcome.databasePath);
        QVERIFY2(script.finished(), qPrintable(script.report()));
        QCOMPARE(outcome.sent, sent);
        if (step == "sync") QVERIFY(failedSyncs > 0);
        const QString told = script.last().text;
        if (sent) {
            QCOMPARE(script.last().icon, QString("warning"));
            QCOMPARE(told, QString("การส่งข้อมูลไปยังส่วนกลางเรียบร้อยแล้ว\nส่งข้อมูลเดือนนี้แล้วและบันทึกว่าส่งแล้ว "
                                   "แต่ขั้นตอนหลังจากนั้นไม่สำเร็จ: failed at committed"));
            const QList<QMap<QString, QString>> files = filesInPlace(m, {chosen.path()});
            QCOMPARE(files.size(), 2);
            for (const auto& file : files) QCOMPARE(file, marchNow(m, numbers));
            checkMarks(m.db(), files);
        } else {
            QCOMPARE(script.last().icon, QString("critical"));
            QVERIFY2(
                told.startsWith("การส่งข้อมูลไปยังส่วนกลางถูกยกเลิก\n") &&
                    told.contains(step == "sync" ? QString("disk I/O error") : "failed at " + step),
                qPrintable(told));
            QCOMPARE(copiesOf(m, chosen.path()), before);
            QCOMPARE(datesOf(m, chosen.path()), datesBefore);
            QCOMPARE(marksOf(m.db()), marksBefore);
            checkMarks(m.db(), filesInPlace(m, {chosen.path()}));
        }
        QCOMPARE(besideTheCopies(m, chosen.path()), QStringList());
    }

    void killAtAStepOfThePlacing_data() {
        QTest::addColumn<QString>("step");
        QTest::newRow("the chosen folder's file kept aside") << "kept 1";
        QTest::newRow("the chosen folder's copy placed") << "placed 1";
        QTest::newRow("SentData's file kept aside") << "kept 2";
        QTest::newRow("SentData's copy placed") << "placed 2";
        QTest::newRow("the marks committed") << "committed 1";
        QTest::newRow("the files sent before removed") << "settled 1";
    }

    // March sent, one visit changed, then another workstation's export of
    // March killed at a step of putting its copies in place: each place
    // holds, whole, the file sent before (showing the date it was sent with)
    // or the new one, never none. That workstation's next export removes what
    // the kill left beside them and sends the month, every visit marked as
    // the files in place carry it.
    void killAtAStepOfThePlacing() {
        QFETCH(QString, step);
        Site m(kEditionMain, "M1", "MAIN");
        QList<int> numbers;
        mainYear(m, &numbers);
        QTemporaryDir chosen;
        bool done = false;
        exportHere(chosen.path(), &done);
        QVERIFY(done);
        const QMap<QString, QString> sentBefore = sentVisits(m, m.file(kZip));
        const QStringList datesBefore = datesOf(m, chosen.path());
        QCOMPARE(changeVisit(numbers[0], "1000000000001", "amount", "12345"),
                 visits::SaveOutcome::Saved);
        const QMap<QString, QString> march = marchNow(m, numbers);
        {
            OtherMachine b(m, {step}, kExportingArgument);
            b.send(chosen.path());
            QCOMPARE(b.next(), QString("prompt\tPlease Wait\tกำลังอยู่ระหว่างการส่งข้อมูล\\nกรุณารอสักครู่"));
            b.send("Ok");
            QCOMPARE(b.next(), QString("(no line: the process ended with exit code 9)"));
        }
        const QStringList folders = {m.file("SentData"), chosen.path()};
        const QStringList dates = datesOf(m, chosen.path());
        for (int i = 0; i < folders.size(); ++i) {
            const QMap<QString, QString> file = sentVisits(m, folders[i] + "/" + kZipName);
            QVERIFY2(file == sentBefore || file == march, qPrintable(folders[i]));
            if (file == sentBefore) QCOMPARE(dates[i], datesBefore[i]);
        }

        OtherMachine again(m, {}, kExportingArgument);
        again.send(chosen.path());
        QCOMPARE(again.next(), QString("prompt\tPlease Wait\tกำลังอยู่ระหว่างการส่งข้อมูล\\nกรุณารอสักครู่"));
        again.send("Ok");
        QVERIFY(again.next().startsWith("prompt\t\tการส่งข้อมูลไปยังส่วนกลางเรียบร้อยแล้ว"));
        again.send("Ok");
        QCOMPARE(again.next(), QString("sent"));
        QCOMPARE(besideTheCopies(m, chosen.path()), QStringList());
        const QList<QMap<QString, QString>> files = filesInPlace(m, {chosen.path()});
        for (const auto& file : files) QCOMPARE(file, march);
        checkMarks(m.db(), files);
    }

    void copyChangedByHandWhileSending_data() {
        QTest::addColumn<QString>("folder");  // "SentData" or "chosen"
        QTest::addColumn<QString>("change");  // "deleted", "written over" or "replaced"
        for (const char* folder : {"chosen", "SentData"})
            for (const char* change : {"deleted", "written over", "replaced"})
                QTest::addRow("%s %s", folder, change) << QString(folder) << QString(change);
    }

    // March sent; while the next export of March is under way a clerk
    // deletes a copy, writes over it, or puts another file in its place by
    // hand. No other export sent the month: the export goes on and both
    // places hold its file, every visit marked as it carries it.
    void copyChangedByHandWhileSending() {
        QFETCH(QString, folder);
        QFETCH(QString, change);
        Site m(kEditionMain, "M1", "MAIN");
        QList<int> numbers;
        mainYear(m, &numbers);
        QTemporaryDir chosen;
        bool done = false;
        exportHere(chosen.path(), &done);
        QVERIFY(done);
        QCOMPARE(changeVisit(numbers[0], "1000000000001", "amount", "12345"),
                 visits::SaveOutcome::Saved);
        const QString copy =
            (folder == "chosen" ? chosen.path() : m.file("SentData")) + "/" + kZipName;
        vxtest::PromptScript script;
        script.box();
        script.whenShown([&] {
            if (change == "deleted") {
                QFile::remove(copy);
            } else if (change == "written over") {
                QFile f(copy);
                f.open(QIODevice::WriteOnly);
                f.write("copied over by hand");
            } else {
                QSaveFile f(copy);
                f.open(QIODevice::WriteOnly);
                f.write("another file put in its place");
                f.commit();
            }
        });
        script.box();
        const ExportOutcome outcome = RunMonthlyExport(marchToTheAgency(chosen.path()));
        RemoveTransferFiles(outcome.databasePath);
        QVERIFY2(script.finished(), qPrintable(script.report()));
        QVERIFY(outcome.sent);
        QCOMPARE(script.last().text, QString("การส่งข้อมูลไปยังส่วนกลางเรียบร้อยแล้ว"));
        const QList<QMap<QString, QString>> files = filesInPlace(m, {chosen.path()});
        QCOMPARE(files.size(), 2);
        for (const auto& file : files) QCOMPARE(file, marchNow(m, numbers));
        checkMarks(m.db(), files);
        QCOMPARE(besideTheCopies(m, chosen.path()), QStringList());
    }

    void savesAtEveryMomentOfAnExport_data() {
        QTest::addColumn<QString>("moment");
        QTest::addColumn<int>("occurrence");
        QTest::addColumn<bool>("whileFilling");  // the fill reads the year: saves wait for it
        QTest::addColumn<bool>("carried");       // the saves reach the file
        QTest::newRow("before the fill") << "" << 1 << false << true;
        for (const char* caption :
             {"EndSubHospital", "EndDoctor", "EndChronicPatient", "EndChronicPayment",
              "EndChronicDetail", "EndChronicDiagnosis", "EndInpatientHdr",
              "EndInpatientDiagnosisDtl", "EndInpatientSurgeryDtl", "EndInpatientChargesDtl",
              "EndOutpatientHdr", "EndOutpatientLabDtl", "EndOutpatientServicesDtl",
              "EndIOutpatientHdr2", "EndOutpatientDiagnosisDtl2", "EndOutpatientSurgeryDtl2",
              "EndOutpatientChargesDtl", "EndGenerateTransaction"})
            QTest::newRow(caption) << caption << 1 << true << false;
        QTest::newRow("after the checks") << "" << 2 << false << false;
        QTest::newRow("while the clerk reads the wait notice")
            << "Please Wait" << 1 << false << false;
        QTest::newRow("after the marking") << "EndUpdateExported" << 1 << false << false;
    }

    // Another machine saves a new visit of March, another diagnosis of one
    // visit and another amount of a second at one moment of the export. Saves
    // that the file carries are marked sent with the rest; saves it does not
    // carry stay unsent, and the file carries the visits as they stood.
    void savesAtEveryMomentOfAnExport() {
        QFETCH(QString, moment);
        QFETCH(int, occurrence);
        QFETCH(bool, whileFilling);
        QFETCH(bool, carried);
        Site m(kEditionMain, "M1", "MAIN");
        QList<int> numbers;
        mainYear(m, &numbers);
        const QMap<QString, QString> before = visitsOf(m.db());
        OtherMachine other(m, {"commands"});
        QStringList told;
        const auto save = [&] {
            other.send("new 5000000000000");
            other.send(QString("diagnosis %1 1000000000001 X99").arg(numbers[0]));
            other.send(QString("amount %1 1000000000002 12345").arg(numbers[1]));
            if (!whileFilling)
                for (int i = 0; i < 3; ++i) told << other.next();
        };
        const auto waitForSaves = [&] {
            while (told.size() < 3) told << other.next();
        };
        QMap<QString, int> seen;
        ExportRequest r = marchToTheAgency(m);
        r.progress = [&](const QString& caption) {
            const int time = ++seen[caption];
            if (caption == moment && time == occurrence) save();
            // Saves asked for while the fill read the year land once it is
            // done, before the checks have ended.
            if (caption.isEmpty() && time == 2 && whileFilling) waitForSaves();
        };
        vxtest::PromptScript script;
        script.box();
        if (moment == "Please Wait") script.whenShown(save);
        script.box();
        const ExportOutcome outcome = RunMonthlyExport(r);
        QVERIFY2(script.finished(), qPrintable(script.report()));
        QVERIFY(outcome.sent);
        RemoveTransferFiles(outcome.databasePath);
        waitForSaves();
        QCOMPARE(told.mid(1), QStringList({QString("saved %1").arg(numbers[0]),
                                           QString("saved %1").arg(numbers[1])}));
        QVERIFY(told[0].startsWith("saved "));
        const QString added = visitKey(told[0].mid(6).toInt(), "5000000000000");

        int sentMarked = -1;
        const QMap<QString, QString> sent = sentVisits(m, m.file(kZip), &sentMarked);
        // The file carries the marks as they stood before the export.
        QCOMPARE(sentMarked, 0);
        const QMap<QString, QString> now = visitsOf(m.db());
        const QMap<QString, int> marks = marksOf(m.db());
        checkMarks(m.db(), {sent});
        const QString changed[] = {visitKey(numbers[0], "1000000000001"),
                                   visitKey(numbers[1], "1000000000002")};
        const QString untouched = visitKey(numbers[2], "1000000000003");
        const QString april = visitKey(numbers[3], "1000000000004");
        QCOMPARE(sent.contains(added), carried);
        QCOMPARE(marks.value(added), carried ? 1 : 0);
        for (const QString& key : changed) {
            QVERIFY(now.value(key) != before.value(key));
            QCOMPARE(sent.value(key), carried ? now.value(key) : before.value(key));
            QCOMPARE(marks.value(key), carried ? 1 : 0);
        }
        QCOMPARE(sent.value(untouched), before.value(untouched));
        QCOMPARE(marks.value(untouched), 1);
        QVERIFY(!sent.contains(april));
        QCOMPARE(marks.value(april), 0);
    }

    // Another machine saves back to back while the month is sent again and
    // again: every visit marked sent is carried by a file as the year holds
    // it, and every visit a file carries as the year holds it is marked.
    void backToBackSavesDuringSeveralExports() {
        Site m(kEditionMain, "M1", "MAIN");
        QList<int> numbers;
        mainYear(m, &numbers);
        const QString stop = m.file("stop");
        OtherMachine other(m, {"loop", stop});
        QCOMPARE(other.next(), QString("saving"));
        QList<QMap<QString, QString>> files;
        for (int round = 0; round < 4; ++round) {
            QStringList shown;
            Prompt::setHandler([&shown](const PromptRequest& request) {
                shown << request.text;
                PromptAnswer answer;
                answer.button = request.kind == PromptKind::ShowMessage ? "6" : "Ok";
                return answer;
            });
            const ExportOutcome outcome = RunMonthlyExport(marchToTheAgency(m));
            Prompt::setHandler({});
            RemoveTransferFiles(outcome.databasePath);
            QVERIFY2(outcome.sent, qPrintable(shown.join(" | ")));
            files << sentVisits(m, m.file(kZip));
        }
        QVERIFY(QFile(stop).open(QIODevice::WriteOnly));
        const QString saves = other.next();
        QVERIFY2(saves.startsWith("saves ") && saves.mid(6).toInt() > 10, qPrintable(saves));
        checkMarks(m.db(), files);
        QVERIFY(m.count("OutpatientHdr2", "Exported = 1") > 0);
    }

    void olderFileNeverReplacesALaterExport_data() {
        QTest::addColumn<bool>("ownFolders");  // each machine delivers to a folder of its own
        QTest::newRow("one chosen folder") << false;
        QTest::newRow("a chosen folder each") << true;
    }

    // Machine B fills and zips March, and its clerk reads the wait notice;
    // meanwhile this machine's clerk changes sent visits (a header, details
    // only, a deletion) and sends March. B's file, older, replaces A's in no
    // place: B's clerk is told to send again, and every visit marked sent is
    // carried, as the year holds it, by a file in place; B's next export then
    // goes through.
    void olderFileNeverReplacesALaterExport() {
        QFETCH(bool, ownFolders);
        Site m(kEditionMain, "M1", "MAIN");
        QList<int> numbers;
        mainYear(m, &numbers);
        QTemporaryDir folderA;
        QTemporaryDir folderB;
        const QString outA = folderA.path();
        const QString outB = ownFolders ? folderB.path() : outA;
        bool sent = false;
        exportHere(outA, &sent);
        QVERIFY(sent);
        QCOMPARE(m.count("OutpatientHdr2", "Exported = 1"), 3);

        OtherMachine b(m, {}, kExportingArgument);
        b.send(outB);
        QCOMPARE(b.next(), QString("prompt\tPlease Wait\tกำลังอยู่ระหว่างการส่งข้อมูล\\nกรุณารอสักครู่"));
        QCOMPARE(changeVisit(numbers[0], "1000000000001", "amount", "12345"),
                 visits::SaveOutcome::Saved);
        QCOMPARE(changeVisit(numbers[1], "1000000000002", "diagnosis", "X99"),
                 visits::SaveOutcome::Saved);
        QVERIFY(visits::DeleteVisit({numbers[2], "M1", "M1", "1000000000003"}, "FormOutpatient2"));
        const QMap<QString, QString> changed = visitsOf(m.db());
        QCOMPARE(exportHere(outA, &sent).last(), QString("การส่งข้อมูลไปยังส่วนกลางเรียบร้อยแล้ว"));
        QVERIFY(sent);
        const QMap<QString, QString> fileA = sentVisits(m, m.file("SentData/" + kZipName));

        b.send("Ok");
        QCOMPARE(
            b.next(),
            QString("prompt\t\tการส่งข้อมูลไปยังส่วนกลางถูกยกเลิก\\nเครื่องอื่นได้ส่งข้อมูลเดือนนี้ (" + kZipName +
                    ") ระหว่างที่เครื่องนี้กำลังเตรียมไฟล์ ไฟล์ของเครื่องนี้เก่ากว่าจึงไม่ได้ส่ง "
                    "กรุณาส่งข้อมูลเดือนนี้ใหม่อีกครั้ง"));
        b.send("Ok");
        QCOMPARE(b.next(), QString("not sent"));
        QList<QMap<QString, QString>> files = filesInPlace(m, {outA, outB});
        QCOMPARE(files.size(), 2);
        for (const auto& file : files) QCOMPARE(file, fileA);
        for (int i = 0; i < 3; ++i) {
            const QString key = visitKey(numbers[i], QString("100000000000%1").arg(i + 1));
            QCOMPARE(fileA.value(key), changed.value(key));
        }
        checkMarks(m.db(), files);
        QCOMPARE(m.count("OutpatientHdr2", "Exported = 1"), 3);
        QStringList leftOver;
        for (const QString& folder : {m.file("SentData"), outA, outB})
            leftOver << QDir(folder).entryList(QDir::Files | QDir::Hidden);
        leftOver.removeAll(kZipName);
        QCOMPARE(leftOver, QStringList());

        // Filled after A's file was placed, B's next file replaces it.
        b.send(outB);
        QCOMPARE(b.next(), QString("prompt\tPlease Wait\tกำลังอยู่ระหว่างการส่งข้อมูล\\nกรุณารอสักครู่"));
        b.send("Ok");
        QVERIFY(b.next().startsWith("prompt\t\tการส่งข้อมูลไปยังส่วนกลางเรียบร้อยแล้ว"));
        b.send("Ok");
        QCOMPARE(b.next(), QString("sent"));
        files = filesInPlace(m, {outA, outB});
        checkMarks(m.db(), files);
        QCOMPARE(files.size(), ownFolders ? 3 : 2);
        QMap<QString, QString> march = visitsOf(m.db());
        march.remove(visitKey(numbers[3], "1000000000004"));
        QCOMPARE(files.first(), march);
    }
};

int main(int argc, char** argv) {
    if (argc >= 5 && std::strcmp(argv[1], kSavingArgument) == 0)
        return runSavingMachine(argc, argv);
    if (argc >= 4 && std::strcmp(argv[1], kExportingArgument) == 0)
        return runExportingMachine(argc, argv);
    QApplication app(argc, argv);
    SentMarksTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sentmarks.moc"
