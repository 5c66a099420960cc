// The service summaries of inpatient stays, monthly outpatient records and
// chronic services, printed from a year whose records the program's own saves
// wrote.

#include "admin/testyear.h"
#include "reports/summary/sumreportprints.h"
#include "yearsummaries.h"

#include <QTemporaryDir>

using namespace vx;

class YearSummariesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    // The rows come from yearsummaries::addRows, which the server test shares. Each row gives an
    // option, the lines that must be printed and the lines that must not.
    void summariesPrintTheSavedYear_data() { yearsummaries::addRows(); }
    void summariesPrintTheSavedYear();

private:
    std::unique_ptr<admintest::TestYear> year_;
    QTemporaryDir out_;
};

// Opens the saved year as 2567 in the main edition's test folder. BuddhistEra is left as the state
// already holds it.
void YearSummariesTest::initTestCase() {
    year_ = std::make_unique<admintest::TestYear>(kEditionMain);
    SharedState& s = state();
    s.YearDbName = QStringLiteral("2567");
    savedyear::openSavedYear();
}

void YearSummariesTest::cleanupTestCase() {
    year_.reset();
}

void YearSummariesTest::summariesPrintTheSavedYear() {
    QFETCH(int, option);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    const ReportRequest request = ServiceSummaryRequest(option);
    int pages = 0;
    const QString text = reporttest::renderText(
        request, out_.filePath(request.templateName + QStringLiteral(".pdf")), &pages);
    // Each summary of the saved year must fit on exactly one page.
    QCOMPARE(pages, 1);
    for (const QString& line : present)
        QVERIFY2(text.contains(line), qPrintable(line + "\n" + text));
    // The absent lines check that records the summary leaves out are not printed.
    for (const QString& line : absent)
        QVERIFY2(!text.contains(line), qPrintable(line + "\n" + text));
}

QTEST_MAIN(YearSummariesTest)
#include "tst_yearsummaries.moc"
