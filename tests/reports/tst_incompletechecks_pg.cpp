// The check views on the agency's server: created in the open year's schema,
// where a view of another year's schema never counts as existing.

#include "checkfixture.h"
#include "core/data/connections.h"
#include "core/state/sharedstate.h"
#include "reports/checks/checkviews.h"
#include "shell/schema/schema.h"
#include "support/promptscript.h"
#include "support/testenv.h"

using namespace vx;

namespace {

// Years of this test's own, so that the other server tests never meet them.
const QString kOtherYear = "2531";
const QString kYear = "2532";

PgTarget target(const QString& schema) {
    const vxtest::PgServer server = vxtest::pgServer();
    PgTarget t;
    t.host = server.host;
    t.port = server.port;
    t.user = server.user;
    t.password = server.password;
    t.database = server.database;
    t.schema = schema;
    return t;
}

QStringList viewsIn(const QString& schema) {
    QSqlQuery q(DataConnection());
    q.prepare(
        "SELECT table_name FROM information_schema.views WHERE table_schema = ? AND "
        "table_name LIKE 'v_incomplete%' ORDER BY 1");
    q.addBindValue(schema);
    QStringList names;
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
    std::unique_ptr<vxtest::TestProgramFolder> folder_;
};

void IncompleteChecksPgTest::initTestCase() {
    if (!vxtest::pgAvailable()) {
        if (vxtest::runningInCi()) QFAIL("the PostgreSQL test server is not running");
        QSKIP("no PostgreSQL test server");
    }
    folder_ = std::make_unique<vxtest::TestProgramFolder>(kEditionAgency);
    PgTarget plain = target(QString());
    {
        QSqlDatabase setup = OpenPgConnection("setup", plain);
        QSqlQuery(setup).exec("SET client_min_messages TO WARNING");
        for (const QString& year : {kOtherYear, kYear}) {
            QVERIFY(
                QSqlQuery(setup).exec(QString("DROP SCHEMA IF EXISTS \"%1\" CASCADE").arg(year)));
            QString error;
            QVERIFY2(schema::createYearSchemaPg(setup, year, &error), qPrintable(error));
        }
    }
    CloseConnection("setup");
    state().LanguageFlag = 1;
}

void IncompleteChecksPgTest::cleanupTestCase() {
    if (!QSqlDatabase::contains(kDataConnection)) return;
    QSqlQuery(DataConnection()).exec("SET client_min_messages TO WARNING");
    for (const QString& year : {kOtherYear, kYear})
        QSqlQuery(DataConnection()).exec(QString("DROP SCHEMA IF EXISTS \"%1\" CASCADE").arg(year));
    CloseConnection(kDataConnection);
}

void IncompleteChecksPgTest::viewsBelongToTheOpenYear() {
    vxtest::PromptScript silent;
    OpenPgConnection(kDataConnection, target(kOtherYear));
    QCOMPARE(CreateMissingCheckViews(DataConnection()).size(), 12);
    CloseConnection(kDataConnection);

    OpenPgConnection(kDataConnection, target(kYear));
    checktest::fillFaults(DataConnection());
    QStringList order;
    for (const IncompleteCheck& c : IncompleteChecks()) order << c.view;
    QCOMPARE(CreateMissingCheckViews(DataConnection()), order);
    QCOMPARE(viewsIn(kYear).size(), 12);
    QCOMPARE(CreateMissingCheckViews(DataConnection()), QStringList());
    for (const auto& [option, cards] : checktest::expectedCards())
        QCOMPARE(checktest::cardsOf(DataConnection(), IncompleteCheckOfOption(option)->view),
                 cards);
    QVERIFY2(silent.finished(), qPrintable(silent.report()));
}

QTEST_MAIN(IncompleteChecksPgTest)
#include "tst_incompletechecks_pg.moc"
