#include "core/data/connections.h"
#include "monthlytestkit.h"
#include "shell/schema/schema.h"
#include "shell/windowregistration.h"
#include "support/pgyear.h"
#include "support/testenv.h"

#include <QRandomGenerator>

#include <memory>

using namespace vx;
using namespace monthlytest;

namespace {

// The agency's 2547 year in a schema of this test's own on the server, with
// the system file of the program folder beside it.
class PgMonthlyYear {
public:
    PgMonthlyYear() {
        folder_ = std::make_unique<vxtest::TestProgramFolder>(kEditionAgency);
        target_ = vxtest::pgYearTarget(
            QString("m%1").arg(QRandomGenerator::global()->bounded(1000000, 9999999)));
        target_.lockWaitMs = 300;
        QString error;
        QVERIFY2(vxtest::createFreshPgYear(target_.schema, &error), qPrintable(error));
        OpenSqliteConnection(kSystemConnection, folder_->file("ZRN_System.MDB"));
        OpenPgConnection(kDataConnection, target_);
        QVERIFY(seedYear());
    }
    ~PgMonthlyYear() {
        for (QWidget* w : WindowHost::loadedWindows()) delete w;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (QSqlDatabase::contains(kDataConnection)) {
            vxtest::dropPgYear(DataConnection(), target_.schema);
            CloseConnection(kDataConnection);
        }
        CloseConnection(kSystemConnection);
    }

private:
    std::unique_ptr<vxtest::TestProgramFolder> folder_;
    PgTarget target_;
};

}  // namespace

// The agency keeps its years on the server, where the laboratory code column
// has another name and dates are dates.
class MonthlyPgTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void laboratoryRowsComeFromTheServersCodeColumn();
    void listLoadResaveDelete();
    void savedHeaderLockedByAnotherKeepsEverything();
};

void MonthlyPgTest::initTestCase() {
    if (!vxtest::pgAvailable()) {
        if (vxtest::runningInCi()) QFAIL("the PostgreSQL test server is not running");
        QSKIP("no PostgreSQL test server");
    }
    RegisterSystemWindows();
}

void MonthlyPgTest::laboratoryRowsComeFromTheServersCodeColumn() {
    PgMonthlyYear year;
    QVERIFY(exec("UPDATE Laboratory SET Description = 'ห้อง ' || LaboratoryCode"));
    auto* w = admintest::openWindow<FrmOutpatient1>("FormOutpatient1");
    QVERIFY(w);
    QCOMPARE(w->labCode(1), QString("2"));
    QCOMPARE(w->labCode(10), QString("11"));  // numeric order: 11 after 9
    QCOMPARE(shown(w, "LabelLab(10)"), QString("ห้อง 11 :"));
    QCOMPARE(w->serviceCode(12), QString("13"));
    QVERIFY(!box(w, "editMonth")->isEnabled());
    QCOMPARE(w->currentFieldId(), int(monthly::FieldIllness));
}

void MonthlyPgTest::listLoadResaveDelete() {
    PgMonthlyYear year;
    listLoadResaveDeleteScenario();
}

void MonthlyPgTest::savedHeaderLockedByAnotherKeepsEverything() {
    PgMonthlyYear year;
    lockedHeaderScenario(true);
}

QTEST_MAIN(MonthlyPgTest)
#include "tst_monthly_pg.moc"
