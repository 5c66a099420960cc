// The service summaries and the chronic register by disease: the options each
// service year offers, the disease list with its ticks and scrolling, the
// register's selection by disease code, and every template on a fixture year.

#include "core/ui/msgbox.h"
#include "reportfixture.h"
#include "reports/query/reportprints.h"
#include "reports/summary/frmquerysumreport.h"
#include "reports/summary/sumreportprints.h"
#include "support/captionfit.h"
#include "support/promptscript.h"
#include "windowfit.h"
#include "yeardata/schema/schema.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

using namespace vx;
using namespace reporttest;
using Op = FilterTerm::Op;

namespace {

// Exercises `FrmQuerySumReport` in its two modes, opened by `kServiceKey` or `kRegisterKey`, along
// with the request builders those modes hand to the report runner. In service mode the test checks
// which options show, whether they are enabled for each service year, and what the chosen option's
// request looks like. In register mode it drives an eight-row disease list through mouse ticks,
// the scroll bar and the wheel. It then checks that the ticks become one filter term per disease,
// all of which a patient must meet. The helpers insert extra diseases, patients and diagnoses
// whose overlaps make each selection give a distinct result, and every template is rendered to
// text for assertions.
const QString kRegisterKey = QStringLiteral("FormSummarizeChronicRegister");
const QString kServiceKey = QStringLiteral("FormSummarizeService");

// The row helpers look up the list's visible row widgets by object name with the row index
// appended, so row 0 is always the top visible row whatever the scroll position.
QCheckBox* box(QWidget* w, int row) {
    return w->findChild<QCheckBox*>(QStringLiteral("chkChronicCode_%1").arg(row));
}

QString number(QWidget* w, int row) {
    return w->findChild<QLabel*>(QStringLiteral("editSurgeryIndex_%1").arg(row))->text();
}

QString name(QWidget* w, int row) {
    return w->findChild<QLabel*>(QStringLiteral("editChronicName_%1").arg(row))->text();
}

QScrollBar* scroll(QWidget* w) {
    return w->findChild<QScrollBar*>(QStringLiteral("VScroll"));
}

// Ticks a row as a clerk does, with the mouse.
void tick(QWidget* w, int row) {
    QTest::mouseClick(box(w, row), Qt::LeftButton);
}

// The filter term requires the named view column to be at least 1. `printToRunner` requests are
// expected to carry one such term per ticked disease, all of them combined with `kNotWithdrawn`.
FilterTerm disease(const QString& column) {
    return FilterTerm{QStringLiteral("v_ChronicPatientDiagnosis"), column, Op::GreaterOrEqual, 1};
}

const FilterTerm kNotWithdrawn{QStringLiteral("ChronicPatient"), QStringLiteral("Deleted"),
                               Op::Equal, 0};

// Diseases 3 to 9 and 11 beside the fixture's 1, 2 and 10, and four patients
// whose diseases tell the selection apart.
void addDiseasesAndPatients(const QSqlDatabase& db) {
    exec(db,
         "INSERT INTO ChronicDisease (ChronicDiseaseCode, Description) VALUES "
         "('3', 'หอบหืด O''Neil'), ('4', 'โรค 4'), ('5', 'โรค 5'), ('6', 'โรค 6'), "
         "('7', 'โรค 7'), ('8', 'โรค 8'), ('9', 'โรค 9'), ('11', 'โรคหัวใจ ''ขาดเลือด''')");
    exec(db,
         "INSERT INTO ChronicPatient (MainHospitalCode, SubHospitalCode, IDCardNumber, Name, HN, "
         "Deleted) VALUES "
         "('1100', '1100', '3100000000021', 'ทั้งสอง โรค', 'H21', 0), "
         "('1100', '1100', '3100000000022', 'เฉพาะ หนึ่ง', 'H22', 0), "
         "('1100', '1101', '3100000000023', 'เฉพาะ สาม', 'H23', 0), "
         "('1100', '1100', '3100000000024', 'ถอนแล้ว สองโรค', 'H24', 1), "
         "('1100', '1100', '3100000000025', 'ห้า ''ครบ'' สิบเอ็ด', 'H25', 0)");
    exec(db,
         "INSERT INTO ChronicDiagnosis (MainHospitalCode, SubHospitalCode, IDCardNumber, "
         "ChronicDiseaseCode) VALUES "
         "('1100', '1100', '3100000000021', '1'), ('1100', '1100', '3100000000021', '3'), "
         "('1100', '1100', '3100000000022', '1'), ('1100', '1101', '3100000000023', '3'), "
         "('1100', '1100', '3100000000024', '1'), ('1100', '1100', '3100000000024', '3'), "
         "('1100', '1100', '3100000000025', '11')");
}

// Diagnoses of the fixture's visits: principal J00 twice and I10 once among
// live outpatient visits; the sterilization and the deleted visit carry codes
// that must never count. I10 belongs to chronic disease 2, E11 to disease 1.
void addDiagnoses(const QSqlDatabase& db) {
    exec(db,
         "INSERT INTO OutpatientDiagnosisDtl2 (TransactionNumber, MainHospitalCode, "
         "SubHospitalCode, IDCardNumber, DiagnosisNumber, DiagnosisCode) VALUES "
         "(2, '1100', '1101', '3100000000002', 0, 'I10'), "
         "(3, '1100', '1100', '3100000000001', 0, 'I10'), "
         "(4, '1100', '1100', '3100000000002', 0, 'E11'), "
         "(5, '1100', '1101', '3100000000001', 0, 'J00'), "
         "(5, '1100', '1101', '3100000000001', 1, 'E11')");
    exec(db,
         "INSERT INTO ICD10 (ICD10Code, Description, IsChronicDisease, ChronicDiseaseCode, "
         "IsLocked) VALUES "
         "('J00', 'Acute nasopharyngitis [common cold]', 0, NULL, 0), "
         "('I10', 'Essential (primary) hypertension', 1, '2', 0), "
         "('E11', 'Non-insulin-dependent diabetes mellitus', 1, '1', 0)");
    // Principal diagnoses and surgeries of stays 1 and 2 and of the deleted stay 3.
    exec(db,
         "INSERT INTO InpatientDiagnosisDtl (TransactionNumber, MainHospitalCode, "
         "SubHospitalCode, IDCardNumber, DiagnosisNumber, DiagnosisCode) VALUES "
         "(1, '1100', '1100', '3100000000001', 0, 'I10'), "
         "(2, '1100', '1101', '3100000000002', 0, 'J00'), "
         "(3, '1100', '1100', '3100000000002', 0, 'E11')");
    exec(db,
         "INSERT INTO InpatientSurgeryDtl (TransactionNumber, MainHospitalCode, SubHospitalCode, "
         "IDCardNumber, SurgeryNumber, ICD9Code) VALUES "
         "(1, '1100', '1100', '3100000000001', 0, '4701'), "
         "(2, '1100', '1101', '3100000000002', 0, '4701'), "
         "(3, '1100', '1100', '3100000000002', 0, '8901')");
    // Surgery 8901 is recorded only on the deleted stay 3, so it must never appear among the top
    // surgeries.
    exec(db,
         "INSERT INTO ICD9CM (ICD9Code, Description, IsLocked) VALUES "
         "('4701', 'Laparoscopic appendectomy', 0), ('8901', 'Interview', 0)");
}

}  // namespace

class SumReportTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void serviceModeOffersItsOptionsByYear_data();
    void serviceModeOffersItsOptionsByYear();
    void printWithoutOptionSaysSo();
    void printHandsTheChosenSummaryToTheRunner();
    void diseaseListScrollsAndKeepsTicks();
    void fewDiseasesLeaveBlankRows();
    void tickedDiseasesSelectPatientsWithAll();
    void diseaseIsFoundByItsCode();
    void codeWithoutColumnSaysSo();
    void serviceTemplatesPrintTheYear_data();
    void serviceTemplatesPrintTheYear();
    void topTenStopsAfterTheTenthPlace();
    void bothModesClearTheToolbar_data();
    void bothModesClearTheToolbar();

private:
    FrmQuerySumReport* open(const QString& key);
    std::unique_ptr<ReportYear> year_;
};

// A clerk with every right is needed for the windows to open. The service year 2024 leads to the
// `ForYear` parameter 2567 in the requests below, which is 2024 plus 543.
void SumReportTest::init() {
    year_ = std::make_unique<ReportYear>();
    addClerkWithEveryRight(DataConnection());
    state().ServiceYearNumber = 2024;
}

void SumReportTest::cleanup() {
    year_.reset();
}

FrmQuerySumReport* SumReportTest::open(const QString& key) {
    return admintest::openWindow<FrmQuerySumReport>(key);
}

// The option buttons stay disabled for service year 2004 and are enabled from 2005 onward.
void SumReportTest::serviceModeOffersItsOptionsByYear_data() {
    QTest::addColumn<int>("year");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("2004") << 2004 << false;
    QTest::newRow("2005") << 2005 << true;
    QTest::newRow("2024") << 2024 << true;
}

// Of the eight `OptService_n` radio buttons, exactly three must be visible in service mode, none
// checked, and stacked top to bottom in the order of their texts. Toolbar buttons 1 and 6 show,
// and buttons 2 and 3 are hidden.
void SumReportTest::serviceModeOffersItsOptionsByYear() {
    QFETCH(int, year);
    QFETCH(bool, enabled);
    state().ServiceYearNumber = year;
    FrmQuerySumReport* w = open(kServiceKey);
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QString("รายงานสรุปข้อมูลการใช้บริการ"));
    QVERIFY(w->findChild<QWidget*>("FrameService")->isVisibleTo(w));
    QVERIFY(!w->findChild<QWidget*>("Frame")->isVisibleTo(w));
    QCOMPARE(w->size(), QSize(TwipsToPixels(6000), TwipsToPixels(5000)));
    QList<QRadioButton*> shown;
    for (int i = 0; i < 8; ++i) {
        auto* option = w->findChild<QRadioButton*>(QString("OptService_%1").arg(i));
        QVERIFY(option);
        QVERIFY(!option->isChecked());
        if (option->isVisibleTo(w)) shown << option;
    }
    QCOMPARE(shown.size(), 3);
    QCOMPARE(shown.at(0)->text(), QString("ข้อมูลผู้ป่วยนอกรายบุคคล"));
    QCOMPARE(shown.at(1)->text(), QString("10 ลำดับโรคหลักสูงสุด ข้อมูลผู้ป่วยนอกรายบุคคล"));
    QCOMPARE(shown.at(2)->text(), QString("ลำดับโรคเรื้อรัง ข้อมูลผู้ป่วยนอกรายบุคคล"));
    for (QRadioButton* option : shown) QCOMPARE(option->isEnabled(), enabled);
    QVERIFY(shown.at(0)->y() < shown.at(1)->y() && shown.at(1)->y() < shown.at(2)->y());
    QVERIFY(ToolbarButton(w->toolbarMenu(), 1)->isVisible());
    QVERIFY(ToolbarButton(w->toolbarMenu(), 6)->isVisible());
    QVERIFY(!ToolbarButton(w->toolbarMenu(), 2)->isVisible());
    QVERIFY(!ToolbarButton(w->toolbarMenu(), 3)->isVisible());
}

// Pressing toolbar button 6 with no option chosen shows one message and leaves the window open, in
// both a disabled year and an enabled year. Button 1 is pressed afterward, and deferred deletes
// are processed so that the next year's `open` starts from a new window.
void SumReportTest::printWithoutOptionSaysSo() {
    for (int year : {2004, 2024}) {
        state().ServiceYearNumber = year;
        FrmQuerySumReport* w = open(kServiceKey);
        QVERIFY(w);
        vxtest::PromptScript script;
        script.message(kResultOk);
        admintest::press(w, 6);
        QVERIFY2(script.finished(), qPrintable(script.report()));
        QCOMPARE(script.texts(), QStringList{"กรุณาเลือกรายงานที่ต้องการพิมพ์"});
        QVERIFY(w->isVisible());
        admintest::press(w, 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Option 6 maps to the `Top10Outpatient` template. The request carries six data locations, the
// first being the year file with its extension in capitals and the last the system data location.
// It has no filter, because the service summaries select by the `ForYear` parameter only.
void SumReportTest::printHandsTheChosenSummaryToTheRunner() {
    FrmQuerySumReport* w = open(kServiceKey);
    QVERIFY(w);
    QTest::mouseClick(w->findChild<QRadioButton*>("OptService_6"), Qt::LeftButton);
    QCOMPARE(w->chosenOption(), 6);
    ReportRequest handed;
    printToRunner(w, &handed);
    QCOMPARE(handed.templateName, QString("Top10Outpatient"));
    QCOMPARE(handed.title, QString("รายงานสรุปข้อมูลการใช้บริการ"));
    QCOMPARE(handed.locations.size(), 6);
    QCOMPARE(handed.locations.first(),
             year_->year().yearFile().replace("ZRN_Data.mdb", "ZRN_Data.MDB"));
    QCOMPARE(handed.locations.last(), SystemDataLocation());
    QVERIFY(handed.filter.isEmpty());
    QCOMPARE(handed.parameters.value("ForYear"), QVariant(2567));
}

// Eleven diseases in eight visible rows give a scroll maximum of 11 − 8 = 3. Value 3 shows
// diseases 4 to 11. Ticks belong to diseases, not to rows. After scrolling, the same rows show
// unticked diseases, and scrolling back brings back the ticks on 1 and 3 while disease 2 stays
// clear.
void SumReportTest::diseaseListScrollsAndKeepsTicks() {
    addDiseasesAndPatients(DataConnection());
    FrmQuerySumReport* w = open(kRegisterKey);
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QString("Query Report :: ผู้ป่วยเรื้อรัง"));
    QVERIFY(w->findChild<QWidget*>("Frame")->isVisibleTo(w));
    QVERIFY(!w->findChild<QWidget*>("FrameService")->isVisibleTo(w));
    QCOMPARE(w->width(), TwipsToPixels(6300));
    // Eleven diseases in the order of their codes' values.
    QCOMPARE(scroll(w)->maximum(), 3);
    QCOMPARE(scroll(w)->singleStep(), 1);
    QCOMPARE(scroll(w)->pageStep(), 8);
    QCOMPARE(number(w, 0), QString("1. "));
    QCOMPARE(number(w, 1), QString("2. "));
    QCOMPARE(name(w, 2), QString("หอบหืด O'Neil"));
    QCOMPARE(number(w, 7), QString("8. "));

    tick(w, 0);
    tick(w, 2);
    QVERIFY(box(w, 0)->isChecked() && box(w, 2)->isChecked());
    scroll(w)->setValue(3);  // the last page: 4 to 11
    QCOMPARE(w->topRow(), 3);
    QCOMPARE(number(w, 0), QString("4. "));
    QCOMPARE(number(w, 7), QString("11. "));
    QCOMPARE(name(w, 7), QString("โรคหัวใจ 'ขาดเลือด'"));
    for (int row = 0; row < 8; ++row) QVERIFY(!box(w, row)->isChecked());
    tick(w, 7);  // disease 11, below the first page
    tick(w, 6);  // disease 10, ticked and taken back
    tick(w, 6);
    scroll(w)->setValue(0);
    QVERIFY(box(w, 0)->isChecked() && !box(w, 1)->isChecked() && box(w, 2)->isChecked());
    // The wheel over the list, not only over its bar, scrolls it.
    QWheelEvent wheel(QPointF(10, 10), QPointF(), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w->findChild<QWidget*>("Frame"), &wheel);
    QCOMPARE(scroll(w)->value(), 3);
    QVERIFY(box(w, 7)->isChecked() && !box(w, 6)->isChecked());

    // `tickedDiseases` lists codes in list order, not tick order. Disease 11 was ticked after 1
    // and 3, and disease 10, ticked and then cleared, is absent.
    QStringList codes;
    for (const TickedDisease& d : w->tickedDiseases()) codes << d.code;
    QCOMPARE(codes, (QStringList{"1", "3", "11"}));
    ReportRequest handed;
    printToRunner(w, &handed);
    QCOMPARE(handed.templateName, QString("ChronicPatientRegister2"));
    QCOMPARE(handed.title, QString("การลงทะเบียนผู้ป่วยโรคเรื้อรัง"));
    QCOMPARE(handed.filter, (Filter{kNotWithdrawn, disease("Disease1"), disease("Disease3"),
                                    disease("Disease11")}));
    QCOMPARE(handed.locations.size(), 6);
    // Nobody has all three.
    const QString text = renderText(handed, year_->pdf("three"));
    QVERIFY2(text.contains("ไม่มีผู้ป่วยโรคเรื้อรังตามโรคที่เลือก"), qPrintable(text));
}

// The fixture has only diseases 1, 2 and 10, so nothing can scroll. The third row is disease 10,
// and rows 3 to 7 stay blank and unticked. The window is then built directly over an empty disease
// table to check that it still constructs with no rows.
void SumReportTest::fewDiseasesLeaveBlankRows() {
    FrmQuerySumReport* w = open(kRegisterKey);
    QVERIFY(w);
    QCOMPARE(scroll(w)->maximum(), 0);
    QCOMPARE(number(w, 2), QString("10. "));
    for (int row = 3; row < 8; ++row) {
        QVERIFY(number(w, row).isEmpty());
        QVERIFY(name(w, row).isEmpty());
        QVERIFY(!box(w, row)->isChecked());
    }
    exec(DataConnection(), "DELETE FROM ChronicDisease");
    FrmQuerySumReport* empty = new FrmQuerySumReport;  // an empty list opens too
    QCOMPARE(scroll(empty)->maximum(), 0);
    QVERIFY(number(empty, 0).isEmpty());
    delete empty;
}

// `ChronicRegisterRequest` is called without the window, using the view's actual column list.
// Ticking 1 and 3 selects only patient 21: 22 lacks 3, 23 lacks 1 and 24 is withdrawn. No ticks
// leave only the withdrawal term. That yields six registrations: the fixture's two plus patients
// 21, 22, 23 and 25.
void SumReportTest::tickedDiseasesSelectPatientsWithAll() {
    addDiseasesAndPatients(DataConnection());
    const QStringList columns = ChronicDiagnosisViewColumns();
    const ReportRequest both =
        ChronicRegisterRequest({{"1", "เบาหวาน"}, {"3", "หอบหืด O'Neil"}}, columns);
    QCOMPARE(both.filter, (Filter{kNotWithdrawn, disease("Disease1"), disease("Disease3")}));
    QCOMPARE(both.parameters.value("ForYear"), QVariant(2567));
    QString text = renderText(both, year_->pdf("both"));
    QVERIFY2(text.contains("ทั้งสอง โรค") && text.contains("3100000000021") &&
                 text.contains("1. เบาหวาน, 3. หอบหืด O'Neil") && text.contains("ปีบริการ 2567") &&
                 text.contains("รวมทั้งสิ้น 1 รายการ"),
             qPrintable(text));
    for (const char* absent : {"เฉพาะ หนึ่ง", "เฉพาะ สาม", "ถอนแล้ว", "สมชาย", "สมหญิง"})
        QVERIFY2(!text.contains(QString::fromUtf8(absent)), absent);

    // No tick: every registration not withdrawn, with its diseases.
    const ReportRequest all = ChronicRegisterRequest({}, columns);
    QCOMPARE(all.filter, Filter{kNotWithdrawn});
    text = renderText(all, year_->pdf("all"));
    for (const char* present :
         {"สมชาย ใจดี", "สมหญิง รักไทย", "ทั้งสอง โรค", "เฉพาะ หนึ่ง", "เฉพาะ สาม", "ห้า 'ครบ' สิบเอ็ด",
          "ทุกโรค", "รวมทั้งสิ้น 6 รายการ", "โรคเรื้อรัง: 1 เบาหวาน, 10 โรคไต"})
        QVERIFY2(text.contains(QString::fromUtf8(present)), qPrintable(present + text));
    QVERIFY(!text.contains("ถอน"));
}

// Row 2 holds code 10, so the second term must name column `Disease10`. A column taken from the
// row position would have named `Disease3`.
void SumReportTest::diseaseIsFoundByItsCode() {
    // The fixture's codes 1, 2 and 10: the third row is disease 10.
    FrmQuerySumReport* w = open(kRegisterKey);
    QVERIFY(w);
    tick(w, 0);
    tick(w, 2);
    ReportRequest handed;
    printToRunner(w, &handed);
    QCOMPARE(handed.filter, (Filter{kNotWithdrawn, disease("Disease1"), disease("Disease10")}));
    const QString text = renderText(handed, year_->pdf("gap"));
    QVERIFY2(text.contains("สมชาย ใจดี") && text.contains("รวมทั้งสิ้น 1 รายการ"), qPrintable(text));
    QVERIFY(!text.contains("สมหญิง"));
}

// Disease 36 sorts after 10, into row 3. Ticking it alongside disease 1 makes printing stop with a
// single message that names the code and its quoted description, and the window stays open.
void SumReportTest::codeWithoutColumnSaysSo() {
    exec(DataConnection(),
         "INSERT INTO ChronicDisease (ChronicDiseaseCode, Description) VALUES "
         "('36', 'โรคที่ 36 ''ใหม่''')");
    FrmQuerySumReport* w = open(kRegisterKey);
    QVERIFY(w);
    QCOMPARE(number(w, 3), QString("36. "));
    tick(w, 0);
    tick(w, 3);
    vxtest::PromptScript script;
    script.message(kResultOk);
    admintest::press(w, 6);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.texts().size(), 1);
    QVERIFY2(script.texts().first().contains("36 (โรคที่ 36 'ใหม่')"),
             qPrintable(script.texts().first()));
    QVERIFY(w->isVisible());

    // A year without the disease summary view says so and prints nothing.
    exec(DataConnection(), "DROP VIEW v_ChronicPatientDiagnosis");
    vxtest::PromptScript noView;
    noView.message(kResultOk);
    admintest::press(w, 6);
    QVERIFY2(noView.finished(), qPrintable(noView.report()));
    QVERIFY2(noView.texts().first().startsWith("Unexpected Error #"),
             qPrintable(noView.texts().first()));
    // The view is recreated from the schema's own SQL so that the column list read next is the
    // real one again.
    exec(DataConnection(), "CREATE VIEW v_ChronicPatientDiagnosis AS " +
                               schema::yearViewSql("v_ChronicPatientDiagnosis", SqlEngine::Sqlite));

    // A code is matched against the columns as exact text. `07` has no column even though disease
    // 7 might, and a code containing a quote has none either. Each case returns a request with an
    // empty template name and puts the offending code in `missing`. Code 35 has a column.
    QString missing;
    const QStringList columns = ChronicDiagnosisViewColumns();
    QVERIFY(ChronicRegisterRequest({{"1", "a"}, {"07", "b"}}, columns, &missing)
                .templateName.isEmpty());
    QCOMPARE(missing, QString("07"));
    QVERIFY(ChronicRegisterRequest({{"1'--", "c"}}, columns, &missing).templateName.isEmpty());
    QCOMPARE(missing, QString("1'--"));
    QCOMPARE(ChronicDiagnosisColumn("35", columns), QString("Disease35"));
}

// Each row gives a service option number, strings the rendered summary must contain, and strings
// it must not. The two comments list the live stays and visits the totals are drawn from.
void SumReportTest::serviceTemplatesPrintTheYear_data() {
    QTest::addColumn<int>("option");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    // Live stays: 1 (1100, out April, 40,000.00 of 60,000.00) and 2 (1101, out
    // May, 60,000.00 of 49,000.00); 3 is deleted.
    QTest::newRow("stays") << 0
                           << QStringList{"ข้อมูลผู้ป่วยใน ปีบริการ 2567",
                                          "1100 โรงพยาบาลแม่ข่าย",
                                          "04/2024 1 1 2 1 40,000.00",
                                          "1101 โรงพยาบาลลูกข่าย O'Hara",
                                          "05/2024 1 1 2 1 60,000.00",
                                          "60,000.00",
                                          "49,000.00",
                                          "ผู้ป่วยในทั้งปี 2 คน 2 ครั้ง"}
                           << QStringList{"90,000.00", "05/2024 2"};
    QTest::newRow("monthly outpatients")
        << 1
        << QStringList{"ข้อมูลผู้ป่วยนอกรายเดือน ปีบริการ 2567", "5,000.00 5,000.00 4,500.00",
                       "3,000.00 3,000.00 2,900.00", "1,000.00 1,000.00 1,000.00",
                       "ผู้มารับบริการทั้งปี 240 ครั้ง"}
        << QStringList{};
    QTest::newRow("chronic services")
        << 3
        << QStringList{"ข้อมูลผู้ป่วยโรคเรื้อรัง ปีบริการ 2567", "06/2024 1 1 1 300.00 50.00 350.00",
                       "06/2024 1 1 0 1,000.00 0.00 1,000.00", "ผู้ป่วยโรคเรื้อรังทั้งปี 2 คน 2 ครั้ง"}
        << QStringList{"7.00"};
    QTest::newRow("top principal diagnoses of stays")
        << 4
        << QStringList{"10 ลำดับโรคหลักสูงสุด ข้อมูลผู้ป่วยใน ปีบริการ 2567",
                       "1 I10 Essential (primary) hypertension 1 40,000.00 0.00 20,000.00 "
                       "60,000.00",
                       "1 J00 Acute nasopharyngitis [common cold] 1 60,000.00 0.00 -11,000.00 "
                       "49,000.00"}
        << QStringList{"E11", "K35"};
    QTest::newRow("top surgeries of stays") << 5
                                            << QStringList{"10 ลำดับการผ่าตัด ข้อมูลผู้ป่วยใน ปีบริการ 2567",
                                                           "1 4701 Laparoscopic appendectomy 2"}
                                            << QStringList{"8901", "Interview"};
    // Live outpatient visits: 1 (1100, January, 800.00), 2 and 5 (1101, March,
    // 15,000.00 and 9,999.99); 3 is a sterilization and 4 is deleted.
    QTest::newRow("per-person outpatients")
        << 2
        << QStringList{"ข้อมูลผู้ป่วยนอกรายบุคคล ปีบริการ 2567",
                       "1100 โรงพยาบาลแม่ข่าย",
                       "01/2024 1 1 500.00 0.00 300.00 800.00",
                       "1101 โรงพยาบาลลูกข่าย O'Hara",
                       "03/2024 2 2 22,000.00 0.00 2,999.99 24,999.99",
                       "2 22,000.00 0.00 2,999.99 24,999.99\nรวม 2 รายการ",
                       "3 22,500.00 0.00 3,299.99 25,799.99\nรวมทั้งสิ้น 3 รายการ",
                       "ผู้ป่วยนอกทั้งปี 2 คน 3 ครั้ง"}
        << QStringList{"02/2024", "9,500.00"};
    QTest::newRow("top principal diagnoses")
        << 6
        << QStringList{"10 ลำดับโรคหลักสูงสุด ข้อมูลผู้ป่วยนอกรายบุคคล ปีบริการ 2567",
                       "1 J00 Acute nasopharyngitis [common cold] 2 1 10,500.00 10,799.99",
                       "2 I10 Essential (primary) hypertension 1 1 12,000.00 15,000.00",
                       "3 22,500.00 25,799.99"}
        << QStringList{"E11", "K35"};
    QTest::newRow("chronic diseases")
        << 7
        << QStringList{"ลำดับโรคเรื้อรัง ข้อมูลผู้ป่วยนอกรายบุคคล ปีบริการ 2567",
                       "1 2 ความดันโลหิตสูง 2 2 12,500.00 15,800.00",
                       "2 1 เบาหวาน 1 1 10,000.00 9,999.99", "3 22,500.00 25,799.99"}
        << QStringList{"โรคไต", "nasopharyngitis"};
}

// `addDiagnoses` runs for every row, because the fixture alone has no diagnosis or surgery detail
// for the top-ten and chronic summaries to count.
void SumReportTest::serviceTemplatesPrintTheYear() {
    QFETCH(int, option);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    addDiagnoses(DataConnection());
    const QString text =
        renderText(ServiceSummaryRequest(option), year_->pdf(QString::number(option)));
    for (const QString& line : present)
        QVERIFY2(text.contains(line), qPrintable(line + "\n" + text));
    for (const QString& line : absent)
        QVERIFY2(!text.contains(line), qPrintable(line + "\n" + text));
}

// The counter `number` starts at 100, so the 27 added visits take transaction numbers 101 to 127.
// Each code B01 to B09 gets three visits with that code as its principal diagnosis. The nine equal
// counts share place 1, so both `1 B01` and `1 B09` appear, and J00 then takes place 10.
void SumReportTest::topTenStopsAfterTheTenthPlace() {
    addDiagnoses(DataConnection());
    // Nine codes of three visits each rank before J00 (two visits, tenth);
    // I10 (one visit) is eleventh.
    int number = 100;
    for (int code = 1; code <= 9; ++code)
        for (int visit = 0; visit < 3; ++visit) {
            addVisit(DataConnection(), ++number, "1100", "3100000000001", "สมชาย ใจดี",
                     "2024-04-01 08:00:00", QVariant(), 0, 100, 100);
            exec(DataConnection(),
                 "INSERT INTO OutpatientDiagnosisDtl2 (TransactionNumber, MainHospitalCode, "
                 "SubHospitalCode, IDCardNumber, DiagnosisNumber, DiagnosisCode) VALUES "
                 "(?, '1100', '1100', '3100000000001', 0, ?)",
                 {number, QString("B0%1").arg(code)});
        }
    const QString text = renderText(ServiceSummaryRequest(6), year_->pdf("ten"));
    QVERIFY2(text.contains("1 B01") && text.contains("1 B09") && text.contains("10 J00"),
             qPrintable(text));
    QVERIFY2(!text.contains("I10"), qPrintable(text));
}

void SumReportTest::bothModesClearTheToolbar_data() {
    QTest::addColumn<QString>("key");
    QTest::newRow("service summaries") << kServiceKey;
    QTest::newRow("chronic register") << kRegisterKey;
}

// The frames stand below the toolbar and inside the window, whose size the
// mode sets, and every caption is read in full.
void SumReportTest::bothModesClearTheToolbar() {
    // `saveShot` keeps an image of the window for inspection. `misfits` returns one description
    // per widget that breaks the rule above, and these are joined into the failure message.
    QFETCH(QString, key);
    FrmQuerySumReport* w = open(key);
    QVERIFY(w);
    reporttest::saveShot(w, key);
    QVERIFY2(reporttest::misfits(w).isEmpty(), qPrintable(reporttest::misfits(w).join(" | ")));
}

QTEST_MAIN(SumReportTest)
#include "tst_sumreport.moc"
