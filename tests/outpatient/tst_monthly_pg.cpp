#include "app/windowregistration.h"
#include "core/data/connections.h"
#include "monthlytestkit.h"
#include "support/pgyear.h"
#include "yeardata/schema/schema.h"

using namespace vx;
using namespace monthlytest;

namespace {

// The agency's 2547 year in a schema of this test's own on the server, with
// the system file of the program folder beside it.
class PgMonthlyYear {
public:
    PgMonthlyYear() {
        QString error;
        QVERIFY2(session_.open(kEditionAgency, vxtest::randomSchemaName("m"), &error, 300),
                 qPrintable(error));
        QVERIFY(seedYear());
    }

private:
    vxtest::PgYearSession session_;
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
    VXTEST_REQUIRE_PG_SERVER();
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
