// Printed pages as a clerk reads them: a group's totals never open a page on
// their own, a group running over pages is named again, admission numbers,
// codes and long names are whole, the payers' amounts add up to the total, fee
// codes stand apart from their amounts, and sex is a word.

#include "admin/testyear.h"
#include "reports/query/reportprints.h"
#include "savedyear.h"

#include <QRegularExpression>
#include <QTemporaryDir>

using namespace vx;

namespace {

// The pages of a PDF's text, each as its lines.
QList<QStringList> pagesOf(const QString& text) {
    QList<QStringList> pages;
    for (const QString& page : text.split(QLatin1Char('\f'), Qt::SkipEmptyParts)) {
        QStringList lines;
        for (const QString& line : page.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            lines << line.simplified();
        if (!lines.isEmpty()) pages << lines;
    }
    return pages;
}

// The lines under the column captions, which start with caption.
QStringList bodyLines(const QStringList& page, const QString& caption) {
    for (int i = 0; i + 1 < page.size(); ++i)
        if (page.at(i).startsWith(caption)) return page.mid(i + 1);
    return {};
}

QString firstBodyLine(const QStringList& page, const QString& caption) {
    return bodyLines(page, caption).value(0);
}

}  // namespace

class ReportPagesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup() { year_.reset(); }
    void groupTotalsNeverOpenAPage();
    void groupRunningOverPagesIsNamedAgain();
    void admissionNumberIsWhole_data();
    void admissionNumberIsWhole();
    void inpatientAmountsAddUp_data();
    void inpatientAmountsAddUp();
    void longNameIsPrintedWhole_data();
    void longNameIsPrintedWhole();
    void longNameIsWholeInEveryList_data();
    void longNameIsWholeInEveryList();
    void feeCodesStandApartFromAmounts();
    void sexIsPrintedAsAWord();

private:
    QString render(const ReportRequest& request, int* pages = nullptr);
    // The saved year's stays printed through the list of the form key, the
    // amount thresholds at 0.00.
    QString renderStays(const QString& key);
    std::unique_ptr<admintest::TestYear> year_;
    QTemporaryDir out_;
    int rendered_ = 0;
};

// VX_KEEP_PDF keeps the pages.
void ReportPagesTest::initTestCase() {
    if (!qEnvironmentVariableIsSet("VX_KEEP_PDF")) return;
    out_.setAutoRemove(false);
    qInfo("pages kept in %s", qPrintable(out_.path()));
}

void ReportPagesTest::init() {
    year_ = std::make_unique<admintest::TestYear>(kEditionMain);
    SharedState& s = state();
    s.YearDbName = QStringLiteral("2567");
    s.CurrentServiceYear = QStringLiteral("2567");
    s.ServiceYearNumber = 2024;
    s.ThisSubHospitalCode = savedyear::kMain;
    s.ThisMainHospitalCode = savedyear::kMain;
    s.Today = QDate(2024, 7, 1);
    s.BuddhistEra = true;
    reporttest::addClerkWithEveryRight(DataConnection());
    savedyear::addCodesAndPeople(DataConnection());
}

QString ReportPagesTest::render(const ReportRequest& request, int* pages) {
    return reporttest::renderText(
        request, out_.filePath(QStringLiteral("page%1.pdf").arg(++rendered_)), pages);
}

QString ReportPagesTest::renderStays(const QString& key) {
    savedyear::saveStays();
    QueryReportValues v;
    v.socialPaid = QStringLiteral("0.00");
    v.totalPaid = QStringLiteral("0.00");
    return render(QueryReportRequest(key, v));
}

// Sixty persons of one visit each after a first person (by name) whose visits
// grow one by one: the page break falls at every place of a group in turn, and each
// person's total stays on the page of the person's last visit.
void ReportPagesTest::groupTotalsNeverOpenAPage() {
    const QString caption = QStringLiteral("เลขที่ วันที่รับบริการ");
    const QDateTime morning(QDate(2024, 1, 2), QTime(8, 0));
    for (int person = 1; person <= 60; ++person)
        savedyear::saveVisit(savedyear::kMain,
                             QStringLiteral("31000000%1").arg(person, 5, 10, QChar('0')),
                             QStringLiteral("ผู้ป่วย %1").arg(person), morning.addSecs(60 * person),
                             visits::VisitMode::Visit, {{76800, 0, 0}}, {"J00"});
    for (int visits = 1; visits <= 6; ++visits) {
        savedyear::saveVisit(savedyear::kMain, QStringLiteral("3000000000000"),
                             QStringLiteral("กมล มาประจำ"), morning.addDays(visits),
                             visits::VisitMode::Visit, {{10000, 0, 0}}, {"J00"});
        int pages = 0;
        const QString text = render(QueryReportRequest("FormSummarizeOutpatient2", {}), &pages);
        const QList<QStringList> all = pagesOf(text);
        QCOMPARE(all.size(), pages);
        QVERIFY(pages >= 2);
        // A total prints its sums, then its label: neither may open a page.
        for (int page = 1; page < all.size(); ++page) {
            const QStringList body = bodyLines(all.at(page), caption);
            QVERIFY2(body.size() >= 2, qPrintable(all.at(page).join('\n')));
            QVERIFY2(!body.at(0).startsWith(QStringLiteral("รวม")) &&
                         !body.at(1).startsWith(QStringLiteral("รวม")),
                     qPrintable(QStringLiteral("%1 visits first, page %2 opens with: %3 / %4")
                                    .arg(visits)
                                    .arg(page + 1)
                                    .arg(body.at(0), body.at(1))));
        }
    }
}

void ReportPagesTest::groupRunningOverPagesIsNamedAgain() {
    for (int visit = 0; visit < 60; ++visit)
        savedyear::saveVisit(savedyear::kMain, savedyear::kCard1, QStringLiteral("นาย สมชาย ใจดี"),
                             QDateTime(QDate(2024, 1, 2), QTime(8, 0)).addDays(visit),
                             visits::VisitMode::Visit, {{10000, 0, 0}}, {"J00"});
    int pages = 0;
    const QList<QStringList> all =
        pagesOf(render(QueryReportRequest("FormSummarizeOutpatient2", {}), &pages));
    QVERIFY(pages >= 2);
    QCOMPARE(all.size(), pages);
    const QString heading = savedyear::kCard1 + QStringLiteral(" นาย สมชาย ใจดี");
    QVERIFY2(all.at(0).contains(heading), qPrintable(all.at(0).join('\n')));
    for (int page = 1; page < all.size(); ++page)
        QCOMPARE(firstBodyLine(all.at(page), QStringLiteral("เลขที่ วันที่รับบริการ")),
                 heading + QStringLiteral(" (ต่อ)"));
    QVERIFY2(all.last().contains(QStringLiteral("รวม 60 รายการ")) &&
                 all.last().contains(QStringLiteral("6,000.00 0.00 0.00 6,000.00")),
             qPrintable(all.last().join('\n')));
}

void ReportPagesTest::admissionNumberIsWhole_data() {
    QTest::addColumn<QString>("key");
    QTest::newRow("stays") << "FormInpatientPerTransaction";
    QTest::newRow("stays by hospital") << "FormSummarizeInpatient";
    QTest::newRow("inpatient fees") << "FormRptInpatientFee";
}

void ReportPagesTest::admissionNumberIsWhole() {
    QFETCH(QString, key);
    const QString text = renderStays(key);
    QVERIFY2(text.contains(savedyear::kLongAn + QStringLiteral(" นาย สมชาย ใจดี")),
             qPrintable(text));
    QVERIFY2(text.contains(savedyear::kSub), qPrintable(text));
    QVERIFY2(!text.contains(QChar(0x2026)), qPrintable(text));
}

void ReportPagesTest::inpatientAmountsAddUp_data() {
    admissionNumberIsWhole_data();
}

// Every line that ends in the five amounts of a stay (social security, patient,
// insurer, others, total) adds up: the stays, the hospitals' totals and the
// grand total.
void ReportPagesTest::inpatientAmountsAddUp() {
    QFETCH(QString, key);
    const QString text = renderStays(key);
    QVERIFY2(text.contains(QStringLiteral("ประกันสังคม ผู้ป่วยจ่าย พ.ร.บ. อื่น ๆ รวม")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral(" 2,000.00 500.00 2,500.00 0.00 5,000.00\n")),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral(" 600.00 0.00 150.00 0.00 750.00\n")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral(" 768.00 0.00 0.00 132.00 900.00\n")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral(" 4,553.00 500.00 2,650.00 132.00 7,835.00\n"
                                          "รวมทั้งสิ้น 4 รายการ")),
             qPrintable(text));
    static const QRegularExpression fiveAmounts(QStringLiteral(
        R"((-?[\d,]+\.\d\d) (-?[\d,]+\.\d\d) (-?[\d,]+\.\d\d) (-?[\d,]+\.\d\d) (-?[\d,]+\.\d\d)$)"));
    auto satang = [](QString amount) { return qRound64(amount.remove(',').toDouble() * 100); };
    int lines = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = fiveAmounts.match(line.trimmed());
        if (!m.hasMatch()) continue;
        ++lines;
        qint64 parts = 0;
        for (int i = 1; i <= 4; ++i) parts += satang(m.captured(i));
        QVERIFY2(parts == satang(m.captured(5)), qPrintable(line));
    }
    // Four stays and the grand total, and on the list by hospital the two
    // hospitals' totals.
    QCOMPARE(lines, key == QLatin1String("FormSummarizeInpatient") ? 7 : 5);
}

void ReportPagesTest::longNameIsPrintedWhole_data() {
    admissionNumberIsWhole_data();
}

// The name runs on to a line of its own under the stay, first name and surname
// whole, and the next stay starts below it.
void ReportPagesTest::longNameIsPrintedWhole() {
    QFETCH(QString, key);
    const QString text = renderStays(key);
    const QString first = savedyear::kLongName.section(QLatin1Char(' '), 0, 0);
    const QString surname = savedyear::kLongName.section(QLatin1Char(' '), 1);
    QVERIFY2(text.contains(QStringLiteral("AN67-005 ") + first + QLatin1Char('\n') + surname +
                           QLatin1Char('\n')),
             qPrintable(text));
    QVERIFY2(!text.contains(QChar(0x2026)), qPrintable(text));
}

void ReportPagesTest::longNameIsWholeInEveryList_data() {
    QTest::addColumn<QString>("key");
    for (const char* key :
         {"FormOutpatient2PerTransaction", "FormRptOutpatientFee", "FormSummarizeOutpatient2",
          "FormChronicService", "FormChronicPatientRegister"})
        QTest::newRow(key) << QString::fromLatin1(key);
}

// A visit, a chronic registration and a chronic service under the long name:
// each list prints it whole, on one line or over several.
void ReportPagesTest::longNameIsWholeInEveryList() {
    QFETCH(QString, key);
    using namespace savedyear;
    saveVisit(kMain, kCard3, kLongName, QDateTime(QDate(2024, 1, 15), QTime(9, 30)),
              visits::VisitMode::Visit, {{50000, 0, 0}}, {"J00"});
    registerPatient(kMain, kCard3, kLongName, QStringLiteral("1"));
    ChronicService chronic = service(kMain, kCard3, QDate(2024, 2, 10), 30000, 0, {"E11"});
    QVERIFY(SaveChronicService(chronic));
    QueryReportValues v;
    v.socialPaid = QStringLiteral("0.00");
    v.totalPaid = QStringLiteral("0.00");
    const QString text = render(QueryReportRequest(key, v));
    // Read back, a blank after a shifted mark is lost, so blanks and line ends
    // are left out of the comparison.
    static const QRegularExpression blanks(QStringLiteral("\\s"));
    QVERIFY2(QString(text).remove(blanks).contains(QString(kLongName).remove(blanks)),
             qPrintable(text));
    QVERIFY2(!text.contains(QChar(0x2026)), qPrintable(text));
}

void ReportPagesTest::feeCodesStandApartFromAmounts() {
    savedyear::saveStays();
    savedyear::saveVisits();
    const QString stays = render(QueryReportRequest("FormInpatientPerTransaction", {}));
    QVERIFY2(stays.contains(QStringLiteral("ค่าบริการ: หมวด 1 = 1,185.00\n")), qPrintable(stays));
    QVERIFY2(
        stays.contains(QStringLiteral(
            "ค่าบริการ: หมวด 1 = 1,500.00, หมวด 2 = 500.00, หมวด 3 = 2,500.00, หมวด 17 = 500.00")),
        qPrintable(stays));
    const QString visits = render(QueryReportRequest("FormOutpatient2PerTransaction", {}));
    QVERIFY2(visits.contains(QStringLiteral("ค่าบริการ: หมวด 1 = 185.00, หมวด 2 = 1,000.00")),
             qPrintable(visits));
    QVERIFY2(visits.contains(QStringLiteral("ค่าบริการ: หมวด 1 = 800.00")), qPrintable(visits));
}

void ReportPagesTest::sexIsPrintedAsAWord() {
    savedyear::saveChronic();
    const QString text = render(QueryReportRequest("FormChronicPatientRegister", {}));
    QVERIFY2(text.contains(QStringLiteral("นาย สมชาย ใจดี HN-0001 ชาย 01/03/2513")),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("นาง สมหญิง รักไทย HN-0002 หญิง 05/05/2523")),
             qPrintable(text));
}

QTEST_MAIN(ReportPagesTest)
#include "tst_reportpages.moc"
