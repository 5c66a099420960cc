// Every template the parameter window, the main window and the exchange summary
// reach, rendered to PDF from a fixture year and read back as text.

#include "reportfixture.h"
#include "reports/layer/reportpreview.h"
#include "reports/query/reportprints.h"
#include "support/promptscript.h"
#include "support/waits.h"

#include <QTest>

using namespace vx;
using namespace reporttest;

namespace {

// Renders report templates to PDF against a fixture year held in `year_` and asserts on the text
// read back from each PDF. The data-driven `printedReports` pairs a template key and filter values
// with strings that must and must not appear. The remaining tests build requests in other ways: by
// sort order, by a list long enough to span pages, from the exchange data file alone, and from the
// main window's text hand-over. Every test function gets a fresh `ReportYear` from `init`, so rows
// one test inserts never reach another.
QueryReportValues none() {
    return {};
}

}  // namespace

class ReportTemplatesTest : public QObject {
    Q_OBJECT
private slots:
    // A new fixture year for each test function keeps the 200 extra visits of
    // `longListRunsOverPages` and the temporary data file out of the counts the other tests
    // expect.
    void init() { year_ = std::make_unique<ReportYear>(); }
    void cleanup() { year_.reset(); }
    void printedReports_data();
    void printedReports();
    void listsFollowTheChosenOrder();
    void longListRunsOverPages();
    void exchangeSummaryFromItsDataFile();
    void mainWindowChronicListThroughTextHandOver();

private:
    std::unique_ptr<ReportYear> year_;
};

// Each row names a template key, the filter values typed into the parameter window, strings that
// must be in the rendered text, and strings that must not. `none()` stands for a window left
// blank.
void ReportTemplatesTest::printedReports_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QueryReportValues>("values");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");

    QueryReportValues v;
    // With no filter the three live outpatient visits are listed. The deleted visit's marker and
    // the sterilization amount 9,500.00 must stay out, because they belong to other records.
    QTest::newRow("visits, all") << "FormOutpatient2PerTransaction" << none()
                                 << QStringList{"ข้อมูลผู้ป่วยนอก",     "โรงพยาบาลแม่ข่าย",
                                                "สมชาย ใจดี",       "สมหญิง รักไทย",
                                                "กมล O'Brien 50%", "วินิจฉัย: J00, I10",
                                                "15/01/2024",      "รวมทั้งสิ้น 3 รายการ",
                                                "22,500.00",       "25,799.99",
                                                "หน้า 1 / 1",       "พิมพ์วันที่ 01/07/2024"}
                                 << QStringList{"ลบแล้ว", "9,500.00"};
    QTest::newRow("sterilizations")
        << "FormSterilizePerTransaction" << none() << QStringList{"9,500.00", "รวมทั้งสิ้น 1 รายการ"}
        << QStringList{"สมหญิง", "O'Brien"};
    // `v` is reset before each row so values from the previous row do not carry into the next
    // filter.
    v = {};
    v.fromDate = "01/03/2024";
    v.toDate = "31/03/2024";
    // The upper date 31/03/2024 must include visits from any time on that day, so both March
    // visits count and the January visit does not.
    QTest::newRow("visits in March, the last day whole")
        << "FormOutpatient2PerTransaction" << v
        << QStringList{"สมหญิง รักไทย", "กมล O'Brien", "รวมทั้งสิ้น 2 รายการ"}
        << QStringList{"สมชาย ใจดี"};
    v = {};
    v.fromTrNo = "2";
    v.toTrNo = "2";
    QTest::newRow("one transaction number")
        << "FormOutpatient2PerTransaction" << v << QStringList{"สมหญิง รักไทย", "รวมทั้งสิ้น 1 รายการ"}
        << QStringList{"สมชาย ใจดี"};
    v = {};
    v.hospitalCode = "1101";
    QTest::newRow("one hospital") << "FormOutpatient2PerTransaction" << v
                                  << QStringList{"สมหญิง รักไทย", "กมล O'Brien", "รวมทั้งสิ้น 2 รายการ"}
                                  << QStringList{"สมชาย ใจดี"};
    v = {};
    // The quote and the trailing clause are matched as part of the card number, so no person has
    // this card and the empty-result text appears instead of every row.
    v.cardNo = "3100000000001' OR '1'='1";
    QTest::newRow("a quote in the card box selects nothing")
        << "FormOutpatient2PerTransaction" << v << QStringList{"ไม่มีข้อมูล"}
        << QStringList{"สมชาย", "รวมทั้งสิ้น"};
    v = {};
    // The `%` must match literally and not as a pattern character, so no hospital code equals
    // `11%` and nothing is selected.
    v.hospitalCode = "11%";
    QTest::newRow("a percent sign is a plain character")
        << "FormOutpatient2PerTransaction" << v << QStringList{"ไม่มีข้อมูล"} << QStringList{"สมชาย"};
    v = {};
    // Both thresholds at 10,000.00 leave exactly one visit, the 15,000.00 one.
    v.socialPaid = "10,000.00";
    v.totalPaid = "10,000.00";
    QTest::newRow("outpatient fee thresholds")
        << "FormRptOutpatientFee" << v
        << QStringList{"ค่าใช้จ่ายผู้ป่วยนอก ปีบริการ 2567", "15,000.00", "รวมทั้งสิ้น 1 รายการ"}
        << QStringList{"O'Brien", "สมชาย"};
    v = {};
    v.socialPaid = "30,000.00";
    v.totalPaid = "50,000.00";
    QTest::newRow("inpatient fee applies both thresholds")
        << "FormRptInpatientFee" << v << QStringList{"สมชาย ใจดี", "60,000.00", "รวมทั้งสิ้น 1 รายการ"}
        << QStringList{"สมหญิง"};
    v = {};
    v.socialPaid = "0.00";
    QTest::newRow("sterilization fee without thresholds")
        << "FormRptSterilizeFee" << v << QStringList{"9,500.00", "รวมทั้งสิ้น 1 รายการ"}
        << QStringList{"สมหญิง"};
    QTest::newRow("stays") << "FormInpatientPerTransaction" << none()
                           << QStringList{"ข้อมูลผู้ป่วยใน",      "สมชาย ใจดี",  "สมหญิง รักไทย",
                                          "วินิจฉัย: K35",      "10/04/2024", "100,000.00",
                                          "รวมทั้งสิ้น 2 รายการ"}
                           << QStringList{"ลบแล้ว"};
    // Each group shows its hospital code and name and a count of its own rows.
    QTest::newRow("stays by hospital")
        << "FormSummarizeInpatient" << none()
        << QStringList{"1100 โรงพยาบาลแม่ข่าย", "1101 โรงพยาบาลลูกข่าย O'Hara", "รวม 1 รายการ",
                       "ปีบริการ 2567"}
        << QStringList{"ลบแล้ว"};
    QTest::newRow("visits by person")
        << "FormSummarizeOutpatient2" << none()
        << QStringList{"3100000000001 กมล O'Brien 50%", "3100000000002 สมหญิง รักไทย", "รวม 2 รายการ",
                       "10,799.99", "ปีบริการ 2567"}
        << QStringList{"ลบแล้ว"};
    v = {};
    v.month = "03/2024";
    // `month` limits the rows to March, so the April heading must not appear.
    QTest::newRow("monthly outpatients of March")
        << "FormOutpatientPerMonth" << v
        << QStringList{"03/2024", "โรงพยาบาลลูกข่าย O'Hara", "ชันสูตร: L01 = 12 ราย", "160", "5,500.00"}
        << QStringList{"04/2024"};
    // Withdrawn registrations are left out of the register, so the withdrawal marker must not be
    // printed.
    QTest::newRow("chronic register leaves out withdrawals")
        << "FormChronicPatientRegister" << none()
        << QStringList{"ทะเบียนผู้ป่วยเรื้อรัง", "สมชาย ใจดี", "สมหญิง รักไทย",
                       "โรคเรื้อรัง: 1 เบาหวาน, 10 โรคไต"}
        << QStringList{"ถอนทะเบียน"};
    QTest::newRow("chronic services")
        << "FormChronicService" << none()
        << QStringList{"สมชาย ใจดี", "วินิจฉัย: E11", "1,350.00", "รวมทั้งสิ้น 2 รายการ"}
        << QStringList{"7.00"};
    v = {};
    v.hospitalCode = "1100";
    QTest::newRow("chronic diseases of one hospital")
        << "FormSummarizeChronicDisease" << v
        << QStringList{"ข้อมูลโรคเรื้อรัง", "เบาหวาน", "โรคไต", "รวมทั้งสิ้น 2 รายการ"}
        << QStringList{"ความดันโลหิตสูง"};
}

// A `ReportTemplateError` from rendering is turned into a test failure that shows its message.
// Each string check prints the sought string and the whole text on failure, so a mismatch can be
// read without opening the PDF.
void ReportTemplatesTest::printedReports() {
    QFETCH(QString, key);
    QFETCH(QueryReportValues, values);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    const ReportRequest request = QueryReportRequest(key, values);
    QString text;
    try {
        text = renderText(request, year_->pdf(key));
    } catch (const ReportTemplateError& e) {
        QFAIL(qPrintable(e.message()));
    }
    for (const QString& s : present) QVERIFY2(text.contains(s), qPrintable(s + "\n---\n" + text));
    for (const QString& s : absent) QVERIFY2(!text.contains(s), qPrintable(s + "\n---\n" + text));
}

// The same template is rendered twice, once in date order and once in name order. The test
// compares where names first appear in each text. By date the visits run สมชาย, สมหญิง, กมล. By
// name กมล comes before สมชาย.
void ReportTemplatesTest::listsFollowTheChosenOrder() {
    QueryReportValues v;
    v.byDate = true;
    const QString byDate =
        renderText(QueryReportRequest("FormOutpatient2PerTransaction", v), year_->pdf("d"));
    v.byDate = false;
    const QString byName =
        renderText(QueryReportRequest("FormOutpatient2PerTransaction", v), year_->pdf("n"));
    QVERIFY(byDate.indexOf("สมชาย") < byDate.indexOf("สมหญิง"));
    QVERIFY(byDate.indexOf("สมหญิง") < byDate.indexOf("กมล"));
    QVERIFY(byName.indexOf("กมล") < byName.indexOf("สมชาย"));
}

// The 200 visits numbered 100 to 299 are inserted in one transaction. Together with the fixture's
// three live visits they give the 203 rows the total must state.
void ReportTemplatesTest::longListRunsOverPages() {
    QSqlDatabase db = admintest::TestYear::check();
    db.transaction();
    for (int n = 100; n < 300; ++n)
        addVisit(db, n, "1100", "3100000000001", QString("ผู้ป่วยลำดับ %1").arg(n), "2024-08-01",
                 QVariant(), 0, 100, 100);
    db.commit();
    int pages = 0;
    const QString text = renderText(QueryReportRequest("FormOutpatient2PerTransaction", {}),
                                    year_->pdf("long"), &pages);
    // A list of 203 rows must fill at least four pages. The last footer must read that count over
    // itself, and a page 2 footer must exist.
    QVERIFY2(pages >= 4, qPrintable(QString::number(pages)));
    QVERIFY(text.contains(QString("หน้า %1 / %1").arg(pages)));
    QVERIFY(text.contains("หน้า 2 / "));
    QVERIFY(text.contains("ผู้ป่วยลำดับ 299"));
    QVERIFY(text.contains("รวมทั้งสิ้น 203 รายการ"));
    // The total sits once, on the last page.
    QCOMPARE(text.count("รวมทั้งสิ้น"), 1);
    QVERIFY(text.lastIndexOf("รวมทั้งสิ้น") > text.lastIndexOf(QString("หน้า %1 / %1").arg(pages - 1)));
}

// Builds a SQLite file holding a single `ImportExportReport` row, then renders the
// `ImportExportInformation` template from that file alone. The same request is then opened through
// the preview dialog.
void ReportTemplatesTest::exchangeSummaryFromItsDataFile() {
    const QString file = year_->year().file("Temp/TempRpt.mdb");
    QVERIFY(QDir().mkpath(year_->year().file("Temp")));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "rpt");
        db.setDatabaseName(file);
        QVERIFY(db.open());
        QString columns = "ForMonth TEXT";
        // Four kinds times three hospital types give twelve column pairs, each pair a count and a
        // payment, such as `InpatientMainNumber` and `InpatientMainPayment`.
        for (const char* kind : {"Inpatient", "Outpatient2", "Outpatient", "ChronicPatient"})
            for (const char* type : {"Main", "Supra", "Sub"})
                columns += QString(", %1%2Number INTEGER, %1%2Payment REAL").arg(kind, type);
        columns += ", NumberOfChronicPatient INTEGER, HospitalName TEXT, HospitalType TEXT";
        exec(db, "CREATE TABLE ImportExportReport (" + columns + ")");
        // Columns left out of the insert stay NULL. The printed inpatient total 31,250.50 is the
        // main payment 30000 plus the sub payment 1250.5.
        exec(db,
             "INSERT INTO ImportExportReport (ForMonth, InpatientMainNumber, InpatientMainPayment, "
             "InpatientSubNumber, InpatientSubPayment, Outpatient2MainNumber, "
             "Outpatient2MainPayment, "
             "ChronicPatientSupraNumber, ChronicPatientSupraPayment, NumberOfChronicPatient, "
             "HospitalName, "
             "HospitalType) VALUES ('2024-03-01', 3, 30000, 1, 1250.5, 40, 16000, 2, 700, 12, "
             "'โรงพยาบาลส่งข้อมูล', 'MAIN')");
        db.close();
    }
    QSqlDatabase::removeDatabase("rpt");
    // The exchange windows pass the template and the data file, nothing else.
    ReportRequest request;
    request.templateName = "ImportExportInformation";
    request.locations = {file};
    int pages = 0;
    const QString text = renderText(request, year_->pdf("exchange"), &pages);
    QCOMPARE(pages, 1);
    for (const QString& s :
         {QString("ประจำเดือน 03/2024"), QString("โรงพยาบาลส่งข้อมูล (MAIN)"), QString("ผู้ป่วยใน"),
          QString("30,000.00"), QString("1,250.50"), QString("31,250.50"), QString("16,000.00"),
          QString("จำนวนผู้ป่วยเรื้อรังที่ลงทะเบียน 12 ราย")})
        QVERIFY2(text.contains(s), qPrintable(s + "\n---\n" + text));
    // The exchange summary has no grand-total line, unlike the transaction lists.
    QVERIFY(!text.contains("รวมทั้งสิ้น"));

    // From its report command, straight to the preview.
    int previewPages = 0;
    // The script's dialog callback runs when `PreviewReport` shows its dialog. The callback waits
    // up to `kHangMs` for layout to finish, then records the page count and checks that page 0 has
    // an image. `script.finished()` confirms the callback ran.
    vxtest::PromptScript script;
    script.dialog([&](QDialog* d) {
        auto* preview = qobject_cast<ReportPreviewDialog*>(d);
        QVERIFY(preview);
        QCOMPARE(preview->windowTitle(), QString("สรุปข้อมูลการรับส่งข้อมูลประจำเดือน"));
        QTRY_VERIFY_WITH_TIMEOUT(preview->allPagesLaidOut(), vxtest::kHangMs);
        previewPages = preview->pageCount();
        QVERIFY(!preview->pageView()->pageImage(0).isNull());
    });
    PreviewReport(request);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(previewPages, 1);
}

// Builds the request the way the main window does, from a title, a template path, a list of data
// locations and empty parameter texts. Five copies of the year data file followed by the system
// file give six locations.
void ReportTemplatesTest::mainWindowChronicListThroughTextHandOver() {
    QVariantList files;
    for (int i = 0; i < 5; ++i) files << year_->year().file("2567/ZRN_Data.mdb");
    files << year_->year().file("ZRN_System.MDB");
    const ReportRequest request =
        RequestFromTexts("ข้อมูลโรคเรื้อรัง", state().ReportFolder + "/ChronicDisease.rpt", files,
                         QString(), QVariantList{"", "", ""}, QString(), QVariant());
    const QString text = renderText(request, year_->pdf("chronic"));
    QVERIFY2(text.contains("1100 โรงพยาบาลแม่ข่าย") && text.contains("1101 โรงพยาบาลลูกข่าย O'Hara"),
             qPrintable(text));
    QVERIFY(text.contains("ความดันโลหิตสูง"));
    // Code 10 after code 2: the codes are numbers.
    QVERIFY(text.indexOf("เบาหวาน") < text.indexOf("โรคไต"));
}

QTEST_MAIN(ReportTemplatesTest)
#include "tst_reporttemplates.moc"
