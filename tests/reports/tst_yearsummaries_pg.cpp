// The service summaries of inpatient stays, monthly outpatient records and
// chronic services printed from a service year's schema on the server, its
// records written through the program's own saves.

#include "reports/query/reportprints.h"
#include "reports/summary/sumreportprints.h"
#include "support/pgyear.h"
#include "yearsummaries.h"

#include <QTemporaryDir>

using namespace vx;

namespace {

// Differs from the year of the other server summary test, so the two tests work in separate
// schemas.
const QString kYear = QStringLiteral("2526");  // a year of this test's own

}  // namespace

class YearSummariesPgTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void summariesPrintFromTheYearSchema_data() { yearsummaries::addRows(); }
    void summariesPrintFromTheYearSchema();
    void recordListsReadTheYearSchema_data();
    void recordListsReadTheYearSchema();

private:
    std::unique_ptr<vxtest::TestProgramFolder> folder_;
    QTemporaryDir out_;
};

void YearSummariesPgTest::initTestCase() {
    VXTEST_REQUIRE_PG_SERVER();
    folder_ = reporttest::useServerYear(kYear);
    QString error;
    // Opens the agency year's schema for the program folder made above. On failure, the error text
    // is printed.
    QVERIFY2(vxtest::openPgAgencyYear(kYear, folder_.get(), &error), qPrintable(error));
    SharedState& s = state();
    // The Buddhist era is switched off here, yet the rows checked are the same ones the file-based
    // test uses.
    s.BuddhistEra = false;
    // The saved year's records are written through the program's own saves into the schema opened
    // above.
    savedyear::openSavedYear();
}

void YearSummariesPgTest::cleanupTestCase() {
    vxtest::closePgAgencyYear(kYear);
}

void YearSummariesPgTest::summariesPrintFromTheYearSchema() {
    QFETCH(int, option);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    const ReportRequest request = ServiceSummaryRequest(option);
    // The summary request must name the year's schema first, so the report reads from the server.
    QCOMPARE(request.locations.first(), kYear);
    int pages = 0;
    const QString text = reporttest::renderText(
        request, out_.filePath(request.templateName + QStringLiteral(".pdf")), &pages);
    // Held to one page, the same as the file-based test, for the same rows.
    QCOMPARE(pages, 1);
    for (const QString& line : present)
        QVERIFY2(text.contains(line), qPrintable(line + "\n" + text));
    for (const QString& line : absent)
        QVERIFY2(!text.contains(line), qPrintable(line + "\n" + text));
}

void YearSummariesPgTest::recordListsReadTheYearSchema_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("present");
    // The stay's admission number must print beside the patient's name, with its charges listed
    // per group.
    QTest::newRow("stays") << "FormInpatientPerTransaction"
                           << QStringList{savedyear::kLongAn + " นาย สมชาย ใจดี",
                                          "ค่าบริการ: หมวด 1 = 1,500.00, หมวด 2 = 500.00, "
                                          "หมวด 3 = 2,500.00, หมวด 17 = 500.00"};
    QTest::newRow("visits") << "FormOutpatient2PerTransaction"
                            << QStringList{"ค่าบริการ: หมวด 1 = 185.00, หมวด 2 = 1,000.00"};
    QTest::newRow("monthly records")
        << "FormOutpatientPerMonth"
        << QStringList{"ชันสูตร: 1 = 12 ราย", "บริการ: 5 = 1 ราย 100.00 บาท"};
    QTest::newRow("chronic register")
        << "FormChronicPatientRegister" << QStringList{"HN-0001 ชาย", "HN-0002 หญิง"};
}

// The lists of records whose templates changed, on the server's dialect (the
// year's schema stands in for the year's file).
void YearSummariesPgTest::recordListsReadTheYearSchema() {
    QFETCH(QString, key);
    QFETCH(QStringList, present);
    // The report values are left at their defaults. Whatever locations the request carried are
    // replaced by the schema name alone.
    ReportRequest request = QueryReportRequest(key, {});
    request.locations = {kYear};
    const QString text =
        reporttest::renderText(request, out_.filePath(key + QStringLiteral(".pdf")));
    for (const QString& line : present)
        QVERIFY2(text.contains(line), qPrintable(line + "\n" + text));
}

QTEST_MAIN(YearSummariesPgTest)
#include "tst_yearsummaries_pg.moc"
