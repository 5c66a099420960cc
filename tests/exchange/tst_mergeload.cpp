// The main hospital merges a network hospital's month while three other
// workstations save back to back on its year file.

#include "core/data/connections.h"
#include "core/state/sharedstate.h"
#include "exchange/export/monthlyexport.h"
#include "exchange/merge/mainmerge.h"
#include "exchangesites.h"
#include "support/promptscript.h"
#include "support/savingworkstations.h"
#include "support/waits.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

using namespace vx;
using namespace exchangetest;

namespace {

const QString kMerged = "การรับข้อมูลจากโรงพยาบาลเครือข่ายเรียบร้อยแล้ว";
const QString kNotMerged = "ไม่สามารถนำเข้าข้อมูลได้\n";
constexpr int kMerges = 5;

const QString kLockQuestion = "Record  is in use by another user. Cannot Lock. Retry?";

// Answers Yes to the lock question, however often a machine's speed brings it,
// and every other box with its first button, and keeps the texts shown. Only
// a lock that outlasts the hang limit gets No.
class Clerk {
public:
    Clerk() {
        patience_.start();
        Prompt::setHandler([this](const PromptRequest& r) {
            PromptAnswer a;
            if (r.englishText == kLockQuestion) {
                ++questions;
                a.button = patience_.hasExpired(vxtest::kHangMs) ? "7" : "6";
                return a;
            }
            shown << r.text;
            a.button = r.kind == PromptKind::MessageBox ? QString("Ok") : QString("1");
            return a;
        });
    }
    ~Clerk() { Prompt::setHandler({}); }
    bool patient() const { return !patience_.hasExpired(vxtest::kHangMs); }
    QStringList shown;
    int questions = 0;

private:
    QElapsedTimer patience_;
};

// The network hospital's March, sent into folder.
void sendMarch(const QString& folder) {
    Site n(kEditionNetwork, "N1", "SUB");
    n.doctor("D1", "หมอใหม่");
    n.visit(1, "N1", "2222222222222", "2024-03-05 10:00:00");
    n.chronicService(1, "N1", "1111111111111", "2024-03-07", 70);
    ExportRequest r;
    r.month = QDate(2024, 3, 1);
    r.outputFolder = folder;
    vxtest::PromptScript script;
    script.box();
    QVERIFY(RunMonthlyExport(r).sent);
}

std::unique_ptr<Site> mainSite() {
    auto m = std::make_unique<Site>(kEditionMain, "M1", "MAIN");
    m->addHospital("N1", "SUB", "รพ.ลูกข่ายหนึ่ง");
    m->doctor("D1", "หมอเก่า");
    return m;
}

void verifyUnchanged(const Site& m) {
    QCOMPARE(m.value("SELECT DoctorName FROM Doctor WHERE DoctorCode = 'D1'"), QString("หมอเก่า"));
    QCOMPARE(m.count("OutpatientHdr2"), 0);
    QCOMPARE(m.count("ChronicPayment"), 0);
}

void verifyMerged(const Site& m) {
    QCOMPARE(m.value("SELECT DoctorName FROM Doctor WHERE DoctorCode = 'D1'"), QString("หมอใหม่"));
    QCOMPARE(m.count("OutpatientHdr2", "SubHospitalCode = 'N1'"), 1);
    QCOMPARE(m.count("ChronicPayment", "SubHospitalCode = 'N1'"), 1);
}

}  // namespace

class MergeLoadTest : public QObject {
    Q_OBJECT
private slots:
    // Each merge the clerk starts ends merged, after as many lock questions
    // (each answered Yes) and presses of OK (which stays enabled) as the
    // machine's speed brings; every failure says so and leaves the year as it
    // was, and the month is never merged twice.
    void mergeWhileOthersSave() {
        QTemporaryDir sent;
        sendMarch(sent.path());
        auto m = mainSite();
        vxtest::SavingWorkstations others(kEditionMain, m->path(), m->yearFile());
        QVERIFY(others.saving());
        int presses = 0;
        int questions = 0;
        for (int merge = 0; merge < kMerges; ++merge) {
            Clerk clerk;
            const auto opened = OpenNetworkTransferFile(sent.filePath("N1_03_2567.zip"));
            QVERIFY(opened);
            while (!MergeNetworkFile(*opened)) {
                QVERIFY2(clerk.shown.last().startsWith(kNotMerged), qPrintable(clerk.shown.last()));
                if (merge == 0)
                    verifyUnchanged(*m);
                else
                    verifyMerged(*m);
                QVERIFY2(clerk.patient(), "the merge still fails after the hang limit");
                ++presses;
            }
            QCOMPARE(clerk.shown.last(), kMerged);
            verifyMerged(*m);
            questions += clerk.questions;
            RemoveTransferFiles(opened->files.databasePath);
        }
        qInfo("%d merges under load: %d lock questions, %d more presses of OK", kMerges, questions,
              presses);
    }

    // The file's addressee is looked up in the year while another workstation
    // holds it: the save's question, not a wrong-file message; No keeps
    // nothing of the file.
    void openingWhileYearHeld_data() {
        QTest::addColumn<QString>("answer");
        QTest::newRow("Yes once free") << "6";
        QTest::newRow("No") << "7";
    }

    void openingWhileYearHeld() {
        QFETCH(QString, answer);
        QTemporaryDir sent;
        sendMarch(sent.path());
        SetLockWaitMs(50);
        auto m = mainSite();
        vxtest::HoldingWorkstation other(m->yearFile());
        vxtest::PromptScript script;
        script.box().message(answer).whenShown([&other] { other.release(); });
        const auto opened = OpenNetworkTransferFile(sent.filePath("N1_03_2567.zip"));
        QVERIFY2(script.finished(), qPrintable(script.report()));
        QCOMPARE(script.last().englishText, kLockQuestion);
        QCOMPARE(opened.has_value(), answer == "6");
        if (opened) {
            QCOMPARE(opened->description.subHospitalCode, QString("N1"));
            RemoveTransferFiles(opened->files.databasePath);
        }
        QCOMPARE(QDir(m->file("Temp")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
    }

    void yearHeldByAnotherWorkstation_data() {
        QTest::addColumn<QString>("answer");
        QTest::newRow("Yes once free merges") << "6";
        QTest::newRow("No leaves the year and OK for later") << "7";
    }

    // A workstation holds the year far longer than the wait (shortened here):
    // the merge asks the save's question before its message; Yes merges once
    // the file is free, No shows the message with the year as it was, and the
    // second OK merges.
    void yearHeldByAnotherWorkstation() {
        QFETCH(QString, answer);
        QTemporaryDir sent;
        sendMarch(sent.path());
        SetLockWaitMs(50);
        auto m = mainSite();
        vxtest::PromptScript script;
        script.box();
        const auto opened = OpenNetworkTransferFile(sent.filePath("N1_03_2567.zip"));
        QVERIFY(opened);
        vxtest::HoldingWorkstation other(m->yearFile());
        script.message(answer).whenShown([&other] { other.release(); });
        script.box();
        QCOMPARE(MergeNetworkFile(*opened), answer == "6");
        QVERIFY2(script.finished(), qPrintable(script.report()));
        QCOMPARE(script.shown().at(1).englishText, kLockQuestion);
        if (answer == "7") {
            QVERIFY(script.last().text.startsWith(kNotMerged));
            verifyUnchanged(*m);
            script.box();
            QVERIFY(MergeNetworkFile(*opened));
        }
        QCOMPARE(script.last().text, kMerged);
        verifyMerged(*m);
        RemoveTransferFiles(opened->files.databasePath);
    }
};

int main(int argc, char** argv) {
    if (vxtest::IsSavingWorkstation(argc, argv)) return vxtest::RunSavingWorkstation(argc, argv);
    QApplication app(argc, argv);
    MergeLoadTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mergeload.moc"
