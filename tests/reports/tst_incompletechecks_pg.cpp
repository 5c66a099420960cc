// The check views on the agency's server: created in the open year's schema,
// where a view of another year's schema never counts as existing.

#include "checkfixture.h"
#include "core/data/connections.h"
#include "core/state/sharedstate.h"
#include "reports/checks/checkviews.h"
#include "support/pgyear.h"
#include "support/promptscript.h"
#include "support/testenv.h"

using namespace vx;

namespace {

// Years of this test's own, so that the other server tests never meet them.
const QString kOtherYear = "2531";
const QString kYear = "2532";

// Lists the check views of one schema through information_schema. PostgreSQL's LIKE is
// case-sensitive, so the lower-case pattern matches only lower-case view names.
QStringList viewsIn(const QString& schema) {
    QSqlQuery q(DataConnection());
    q.prepare(
        "SELECT table_name FROM information_schema.views WHERE table_schema = ? AND "
        "table_name LIKE 'v_incomplete%' ORDER BY 1");
    q.addBindValue(schema);
    QStringList names;
    // On a failed query the list holds a single error entry, so a count or list comparison fails
    // and shows the server's error text.
    if (!q.exec()) return {"<error> " + q.lastError().text()};
    while (q.next()) names << q.value(0).toString();
    return names;
}

}  // namespace

class IncompleteChecksPgTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void viewsBelongToTheOpenYear();

private:
    // Kept for the whole test case so the program folder of the agency edition stays in place
    // while the years are created and used.
    std::unique_ptr<vxtest::TestProgramFolder> folder_;
};

void IncompleteChecksPgTest::initTestCase() {
    VXTEST_REQUIRE_PG_SERVER();
    folder_ = std::make_unique<vxtest::TestProgramFolder>(kEditionAgency);
    // Both years are created fresh before any test slot, and a failure reports the text
    // createFreshPgYear wrote into error.
    for (const QString& year : {kOtherYear, kYear}) {
        QString error;
        QVERIFY2(vxtest::createFreshPgYear(year, &error), qPrintable(error));
    }
    state().LanguageFlag = 1;
}

void IncompleteChecksPgTest::cleanupTestCase() {
    // If the data connection was never added, there is nothing to drop or close.
    if (!QSqlDatabase::contains(kDataConnection)) return;
    for (const QString& year : {kOtherYear, kYear}) vxtest::dropPgYear(DataConnection(), year);
    CloseConnection(kDataConnection);
}

void IncompleteChecksPgTest::viewsBelongToTheOpenYear() {
    vxtest::PromptScript silent;
    // The other year is opened first and all twelve views are created in its schema, then its
    // connection is closed.
    OpenPgConnection(kDataConnection, vxtest::pgYearTarget(kOtherYear));
    QCOMPARE(CreateMissingCheckViews(DataConnection()).size(), 12);
    CloseConnection(kDataConnection);

    OpenPgConnection(kDataConnection, vxtest::pgYearTarget(kYear));
    checktest::fillFaults(DataConnection());
    QStringList order;
    for (const IncompleteCheck& c : IncompleteChecks()) order << c.view;
    // In the open year the same call must still create every view in IncompleteChecks() order:
    // views of the same names in the other year's schema do not count as existing.
    QCOMPARE(CreateMissingCheckViews(DataConnection()), order);
    // All twelve views must sit in the open year's own schema, and a second call creates none.
    QCOMPARE(viewsIn(kYear).size(), 12);
    QCOMPARE(CreateMissingCheckViews(DataConnection()), QStringList());
    for (const auto& [option, cards] : checktest::expectedCards())
        QCOMPARE(checktest::cardsOf(DataConnection(), IncompleteCheckOfOption(option)->view),
                 cards);
    QVERIFY2(silent.finished(), qPrintable(silent.report()));
}

QTEST_MAIN(IncompleteChecksPgTest)
#include "tst_incompletechecks_pg.moc"
