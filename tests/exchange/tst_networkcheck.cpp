/*
 * Tests the check run before a network hospital's month is merged into the main hospital's year,
 * when the year already holds a visit of the same patient that has no status. sendSterilization
 * saves one sterilization visit at network site N1 and sends its March as a zip. Each data row
 * then builds main site M1 holding a visit at a given moment and status, opens the zip, and
 * scripts the prompts the check should show. It then compares the merge result, the prompt shown,
 * and the year's rows.
 */
#include "core/state/sharedstate.h"
#include "exchange/checks/transferlog.h"
#include "exchange/merge/mainmerge.h"
#include "exchangesites.h"
#include "support/promptscript.h"

#include <QTest>

using namespace vx;
using namespace exchangetest;

namespace {

const QDate kMarch(2024, 3, 1);

// N1's March holding one sterilization, saved as its window saves it, and sent.
QString sendSterilization(const QString& folder) {
    Site n(kEditionNetwork, "N1", "SUB");
    visits::VisitRecord r;
    r.key = {0, "M1", "N1", "2222222222222"};
    r.mode = visits::VisitMode::Sterilize;
    r.numOfService = 1;
    r.hn = "HN2222";
    r.hospitalType = "SUB";
    r.sex = "2";
    r.name = "นาง ทดสอบ";
    r.birthDate = QDate(1985, 5, 1);
    r.admitDate = QDateTime(QDate(2024, 3, 5), QTime(10, 0));
    r.diagnoses = {{"Z302", "", "", "", ""}};
    r.charges = QList<visits::VisitCharge>(visits::kFeeRows);
    r.charges[0] = {50000, 0, 0};
    r.totalSocial = 50000;
    r.grandTotal = 50000;
    // The lambda gives QCOMPARE, which returns early on failure, a void function to return from,
    // since sendSterilization itself returns a QString.
    [&] { QCOMPARE(visits::SaveVisit(r), visits::SaveOutcome::Saved); }();
    return n.sendMonth(kMarch, folder);
}

}  // namespace

// The check before a network month is merged, against year visits that carry
// no status.
class NetworkCheckTest : public QObject {
    Q_OBJECT
private slots:
    void yearVisitWithoutStatusMatchesAnyStatus_data() {
        QTest::addColumn<QVariant>("status");  // of the year's visit of the same patient
        QTest::addColumn<QString>("moment");
        QTest::addColumn<QString>("outcome");  // "question", "error" or "clean"
        // A null QVariant of string type stores the visit with no status. The rows show it is
        // treated like status "0": at the same moment the check asks, and 20 minutes later it
        // errors.
        const QVariant none(QMetaType(QMetaType::QString));
        QTest::newRow("no status, same moment") << none << "2024-03-05 10:00:00"
                                                << "question";
        QTest::newRow("no status, 20 minutes later") << none << "2024-03-05 10:20:00"
                                                     << "error";
        QTest::newRow("an ordinary visit, same moment") << QVariant("0") << "2024-03-05 10:00:00"
                                                        << "clean";
    }
    void yearVisitWithoutStatusMatchesAnyStatus() {
        QFETCH(QVariant, status);
        QFETCH(QString, moment);
        QFETCH(QString, outcome);
        QTemporaryDir sent;
        const QString zip = sendSterilization(sent.path());
        QVERIFY(!zip.isEmpty());
        Site m(kEditionMain, "M1", "MAIN");
        m.addHospital("N1", "SUB", "รพ.ลูกข่ายหนึ่ง");
        m.visit(7, "N1", "2222222222222", moment, status);
        vxtest::PromptScript script;
        // One box is shown while the zip is opened and extracted, before the merge starts.
        script.box();
        const auto opened = OpenNetworkTransferFile(zip);
        QVERIFY(opened);
        // For a question, Ok answers it and a second box follows with the result. An error or a
        // clean check shows only one box.
        if (outcome == "question")
            script.box("Ok").box();
        else
            script.box();
        const bool merged = MergeNetworkFile(*opened);
        QVERIFY2(script.finished(), qPrintable(script.report()));
        QCOMPARE(merged, outcome != "error");
        const QString held = "ข้อมูลผิดพลาดกรุณาตรวจสอบที่  '" + TransferLog::defaultPath() + "' ";
        if (outcome == "question") {
            QCOMPARE(script.shown().at(1).icon, QString("question"));
            QVERIFY(script.shown().at(1).text.startsWith(held));
        } else if (outcome == "error") {
            QCOMPARE(script.last().icon, QString("critical"));
            QCOMPARE(script.last().text, held);
        } else {
            QCOMPARE(script.last().text, QString("การรับข้อมูลจากโรงพยาบาลเครือข่ายเรียบร้อยแล้ว"));
        }
        // The merge replaces no visit of another status: the year's visit stays.
        QCOMPARE(m.count("OutpatientHdr2", "TransactionNumber = 7"), 1);
        // Only the file's sterilization row has status '2'. It is therefore present exactly when
        // the merge went through.
        QCOMPARE(m.count("OutpatientHdr2", "Status = '2'"), merged ? 1 : 0);
        RemoveTransferFiles(opened->files.databasePath);
    }
};

QTEST_MAIN(NetworkCheckTest)
#include "tst_networkcheck.moc"
