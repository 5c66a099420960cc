// The agency's report and data-check window in its eleven modes, its month and
// code boxes, and the report each mode's Print hands to the runner.

#include "admin/testyear.h"
#include "checkfixture.h"
#include "core/ui/msgbox.h"
#include "reportfixture.h"
#include "reports/agency/agencyprints.h"
#include "reports/agency/frmquerykovreport.h"
#include "reports/agency/monthview.h"
#include "reports/layer/reportsource.h"
#include "reports/reportsregistration.h"
#include "servicefixture.h"
#include "support/captionfit.h"
#include "support/promptscript.h"
#include "windowfit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

using namespace vx;
using Op = FilterTerm::Op;

// Registers Filter with Qt's meta-type system so that requestOfEachMode_data can add a Filter
// column and requestOfEachMode can QFETCH it; without this declaration those template calls do not
// compile.
Q_DECLARE_METATYPE(vx::Filter)

namespace {

// The keys the dispatcher opens this window with.
const QStringList kDispatched{"FormCheckInpatient180Day",     "FormCheckInpatientRoomDay",
                              "FormCheckInpatientSocialPaid", "FormCheckInpatientAdmit",
                              "FormCheckInpatientHNAN",       "FormCheckChronicpayment"};

// Types text into the named line edit the way a user would, then moves focus away so that the
// checks the window runs when the box is left get to fire. A missing box fails the current test,
// naming the object that was sought.
void typeAndLeave(QWidget* w, const char* name, const QString& text) {
    auto* box = w->findChild<QLineEdit*>(name);
    QVERIFY2(box, name);
    box->setFocus();
    // Delivers the focus-in before the old text is selected, so the text is selected and replaced
    // only after the box has taken focus.
    QApplication::processEvents();
    box->selectAll();
    // insert replaces the selected old text, so the box ends up holding exactly the given text.
    box->insert(text);
    // Focus goes to the first other line edit that would be visible with the window, as a user's
    // Tab would move it; hidden boxes are skipped.
    for (auto* other : w->findChildren<QLineEdit*>())
        if (other != box && other->isVisibleTo(w)) {
            other->setFocus();
            break;
        }
    // When no other visible box took focus, clearing the focus still ends editing in this box.
    if (box->hasFocus()) box->clearFocus();
    // Runs the focus-out handling, and any message box it raises, before the caller checks the
    // box's text or the prompt script.
    QApplication::processEvents();
}

}  // namespace

// A Qt Test case: each private slot is one test, and each _data slot feeds rows to the slot of the
// same name. init and cleanup run around every test, so each test starts from a fresh year that
// holds a clerk with every right, hospital N01 and region R1.
class AgencyReportTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void modesShowTheirFields_data();
    void modesShowTheirFields();
    // Reuses the eleven rows of modesShowTheirFields, so the layout check covers every mode key
    // that the field check covers.
    void modesClearTheToolbar_data() { modesShowTheirFields_data(); }
    void modesClearTheToolbar();
    void requestOfEachMode_data();
    void requestOfEachMode();
    void monthOfAnotherYearIsEmptied();
    void pickedMonthOfAnotherYearIsEmptied();
    void textThatIsNoMonthIsRefused_data();
    void textThatIsNoMonthIsRefused();
    void printInsistsOnTheShownMonth();
    void codesAreLookedUp();
    void stayChecksPrintTheirStays();
    void dataChecksPrintTheirRecords();
    void checksReadTheLocalYearOutsideTheAgency();
    void monthViewCountsLiveMonthsOnce();
    void serviceReportsPrintTheirFigures_data();
    void serviceReportsPrintTheirFigures();

private:
    // Opens the window for a key, either through the dispatcher or built directly as the
    // dispatcher would build it.
    FrmQueryKOVReport* open(const QString& key);
    // Owned per test: init makes a new year and cleanup resets it, so rows written by one test
    // never reach the next.
    std::unique_ptr<admintest::TestYear> year_;
};

// Sets the shared state to service year 2557 in the Buddhist era (2014 in the Christian era) and
// names the system database without a folder. It then writes the clerk and the base hospital and
// region through the year's connection.
void AgencyReportTest::init() {
    RegisterReportsWindows();
    year_ = std::make_unique<admintest::TestYear>();
    state().YearDbName = "2557";
    state().CurrentServiceYear = "2557";
    state().ServiceYearNumber = 2014;
    state().BuddhistEra = true;
    // A bare name with only a leading slash; requestOfEachMode expects it back unchanged among the
    // locations.
    state().SystemDbFileName = "/ZRN_System.MDB";
    QSqlDatabase db = DataConnection();
    reporttest::addClerkWithEveryRight(db);
    servicetest::fillBase(db);
}

void AgencyReportTest::cleanup() {
    year_.reset();
    // init turns the era flag on and requestOfEachMode changes it per row, so it is switched off
    // again after every test.
    state().BuddhistEra = false;
}

FrmQueryKOVReport* AgencyReportTest::open(const QString& key) {
    // Keys in kDispatched open through the dispatcher itself.
    if (kDispatched.contains(key)) return admintest::openWindow<FrmQueryKOVReport>(key);
    // The keys no dispatcher entry reaches: the window made as the dispatcher
    // makes it, with the key as the last one asked for.
    state().LastFormKey = key;
    // WA_DeleteOnClose ties the window's lifetime to its closing, so the tests never delete it
    // themselves.
    auto* w = new FrmQueryKOVReport;
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    return w;
}

// Each row gives a mode key, the window title it must show, and a string of letters naming the
// boxes that must be visible.
void AgencyReportTest::modesShowTheirFields_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shown");  // m month, t on-time, h hospital, r region, c chronic
    const QString stay = "รายงานการตรวจสอบข้อมูลผู้ป่วยใน";
    const QString monthly = "Query Report :: การใช้บริการทางการแพทย์ประจำเดือน";
    // The four stay checks show only month and hospital; "mh" means editMonth and editHospitalCode
    // are visible while ChkOnTime, editRegionCode and OptChronic_0 are hidden.
    QTest::newRow("180") << "FormCheckInpatient180Day" << stay << "mh";
    QTest::newRow("room") << "FormCheckInpatientRoomDay" << stay << "mh";
    QTest::newRow("social") << "FormCheckInpatientSocialPaid" << stay << "mh";
    QTest::newRow("admit") << "FormCheckInpatientAdmit" << stay << "mh";
    QTest::newRow("hnan") << "FormCheckInpatientHNAN"
                          << "รายงานการตรวจสอบข้อมูล"
                          << "h";
    QTest::newRow("visits") << "FormCheckOutpatient"
                            << "รายงานการตรวจสอบข้อมูล"
                            << "h";
    QTest::newRow("chronic") << "FormCheckChronicpayment"
                             << "รายงานการตรวจสอบข้อมูลผู้ป่วยเรื้อรัง"
                             << "c";
    // The two monthly service reports show the month and the on-time box but no hospital.
    QTest::newRow("service") << "FormRptPatientServicePerMonth" << monthly << "mt";
    QTest::newRow("rate") << "FormRptPaymentServiceMonth" << monthly << "mt";
    QTest::newRow("year") << "FormRptPaymentServiceYear"
                          << "Query Report Center"
                          << "mth";
    QTest::newRow("region") << "FormRptServiceHospitalRegion"
                            << "รายงานสรุป :: แยกตามสถานพยาบาลและภูมิภาค"
                            << "mtr";
}

void AgencyReportTest::modesShowTheirFields() {
    QFETCH(QString, key);
    QFETCH(QString, caption);
    QFETCH(QString, shown);
    FrmQueryKOVReport* w = open(key);
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), caption);
    // Maps each letter of shown to the object name of its box.
    const QList<std::pair<QChar, const char*>> fields{{'m', "editMonth"},
                                                      {'t', "ChkOnTime"},
                                                      {'h', "editHospitalCode"},
                                                      {'r', "editRegionCode"},
                                                      {'c', "OptChronic_0"}};
    // isVisibleTo(w) asks whether the widget would show along with its window, so the result does
    // not depend on whether w itself is on screen.
    for (const auto& [letter, name] : fields)
        QVERIFY2(w->findChild<QWidget*>(name)->isVisibleTo(w) == shown.contains(letter), name);
    // The card box belongs to the yearly rate report alone, so it is checked apart from the
    // letters.
    QCOMPARE(w->findChild<QWidget*>("editCardNo")->isVisibleTo(w),
             key == "FormRptPaymentServiceYear");
}

// Each row is a mode key, its era, and the request AgencyPrintRequest must build from it: the
// template, the parameters, the locations after folding their paths, and the filter.
void AgencyReportTest::requestOfEachMode_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("buddhist");
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<QVariantMap>("parameters");
    QTest::addColumn<QStringList>("locations");
    QTest::addColumn<Filter>("filter");
    const QString file = "F";  // stands for the year's file with its full path
    const QStringList names3{"2557", "2557", "/ZRN_System.MDB"};
    // The hospital code keeps its quote in the filter term, exactly as requestOfEachMode sets it
    // in the values.
    const FilterTerm stay{"InpatientHdr", "SubHospitalCode", Op::Equal, "N'01"};
    // For the same May the Buddhist row gets ForYear 2557 and the Christian row gets 2014, while
    // GetMonth stays 5 in both.
    QTest::newRow("180 buddhist") << "FormCheckInpatient180Day" << true << "CheckInpatient180Day"
                                  << QVariantMap{{"ForYear", 2557}, {"GetMonth", 5}}
                                  << QStringList{file, file, file, "S"} << Filter{stay};
    QTest::newRow("180 christian") << "FormCheckInpatient180Day" << false << "CheckInpatient180Day"
                                   << QVariantMap{{"ForYear", 2014}, {"GetMonth", 5}}
                                   << QStringList{file, file, file, "S"} << Filter{stay};
    QTest::newRow("social") << "FormCheckInpatientSocialPaid" << true << "CheckInpatientSocialPaid"
                            << QVariantMap{{"ForYear", 2557}, {"GetMonth", 5}}
                            << QStringList{file, file, "S"} << Filter{stay};
    // The HN/AN check takes no month, so its only parameter is ForYear, and its locations are bare
    // names with no folder.
    QTest::newRow("hnan") << "FormCheckInpatientHNAN" << true << "CheckInpatientHNAN"
                          << QVariantMap{{"ForYear", 2557}}
                          << QStringList{"2557", "2557", "2557", "/ZRN_System.MDB"} << Filter{stay};
    QTest::newRow("visits") << "FormCheckOutpatient" << true << "CheckOutpatient"
                            << QVariantMap{{"ForYear", 2557}} << names3
                            << Filter{{"OutpatientHdr", "SubHospitalCode", Op::Equal, "N'01"}};
    QTest::newRow("chronic") << "FormCheckChronicpayment" << true << "CheckChronicPayment"
                             << QVariantMap{{"ForYear", 2557}} << names3 << Filter{};
    // The month service report carries ForYear in the chosen era alongside GetYear 2014, and
    // filters the month view on nMonth 5.
    QTest::newRow("service") << "FormRptPatientServicePerMonth" << true << "ServiceMonth"
                             << QVariantMap{{"ForYear", 2557}, {"GetMonth", 5}, {"GetYear", 2014}}
                             << names3 << Filter{{"MainMonthYear", "nMonth", Op::Equal, 5}};
    // OnTime is 0 because the values set onTime to false; this mode takes no filter even though a
    // hospital code is given.
    QTest::newRow("rate christian")
        << "FormRptPaymentServiceMonth" << false << "ServiceMainMonth"
        << QVariantMap{{"ForYear", 2014}, {"GetMonth", 5}, {"GetYear", 2014}, {"OnTime", 0}}
        << QStringList{"2557", "2557", "2557", "/ZRN_System.MDB"} << Filter{};
    QTest::newRow("year") << "FormRptPaymentServiceYear" << true << "ServicePatientYear"
                          << QVariantMap{{"ForYear", 2557}} << names3 << Filter{};
    // Six bare year names plus the system database; the region filter keeps the quote of R'1.
    QTest::newRow("region") << "FormRptServiceHospitalRegion" << true << "ServiceHospitalRegion"
                            << QVariantMap{{"ForYear", 2557}, {"ForMonth", 5}, {"GetOnTime", 0}}
                            << (QStringList(6, "2557") << "/ZRN_System.MDB")
                            << Filter{{"Region", "RegionCode", Op::Equal, "R'1"}};
}

// Builds a request for every mode from the same values and compares each part of it. Values a mode
// has no field for, such as the region in a stay check, must not leak into that mode's filter.
void AgencyReportTest::requestOfEachMode() {
    QFETCH(QString, key);
    QFETCH(bool, buddhist);
    QFETCH(QString, templateName);
    QFETCH(QVariantMap, parameters);
    QFETCH(QStringList, locations);
    QFETCH(Filter, filter);
    // The era flag and the current year are set to match the era of the month text given below.
    state().BuddhistEra = buddhist;
    state().CurrentServiceYear = buddhist ? "2557" : "2014";
    AgencyReportValues v;
    v.formKey = key;
    v.month = buddhist ? "05/2557" : "05/2014";
    v.hospitalCode = "N'01";
    v.regionCode = "R'1";
    v.onTime = false;
    v.chronicPayment = true;
    const ReportRequest r = AgencyPrintRequest(v);
    QCOMPARE(r.templateName, templateName);
    // Full paths are told apart from bare names by their folder.
    QStringList got = r.locations;
    // A location ending in the 2557 folder's data file becomes F. A path ending in the system
    // database becomes S only when it is longer than 15 characters, which the bare
    // "/ZRN_System.MDB" (exactly 15) never is, so bare names stay as they are.
    for (QString& l : got) {
        if (l.endsWith("/2557/ZRN_Data.MDB", Qt::CaseInsensitive)) l = "F";
        if (l.size() > 15 && l.endsWith("/ZRN_System.MDB", Qt::CaseInsensitive)) l = "S";
    }
    QCOMPARE(got, locations);
    QCOMPARE(r.parameters, parameters);
    QCOMPARE(r.filter, filter);
    // Only the 180-day check has subreports.
    QCOMPARE(r.subreports.isEmpty(), key != "FormCheckInpatient180Day");

    // Without a month the monthly reports print nothing; the chronic check
    // without a choice neither.
    v.month.clear();
    v.chronicPayment = false;
    // readsMonth holds for modes whose parameters carry GetMonth or ForMonth, and for the yearly
    // rate report. The HN/AN row, for example, has only ForYear, so its template must stay
    // non-empty.
    const bool readsMonth = parameters.contains("GetMonth") || parameters.contains("ForMonth") ||
                            key == "FormRptPaymentServiceYear";
    QCOMPARE(AgencyPrintRequest(v).templateName.isEmpty(),
             readsMonth || key == "FormCheckChronicpayment");
}

// A typed month of 2556 while year 2557 is open raises one message box and empties the box; a
// month of 2557 then passes with no prompt and reaches values().
void AgencyReportTest::monthOfAnotherYearIsEmptied() {
    FrmQueryKOVReport* w = open("FormCheckInpatientAdmit");
    QVERIFY(w);
    vxtest::PromptScript script;
    script.box();
    typeAndLeave(w, "editMonth", "05/2556");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().text, QString("ต้องเลือกข้อมูลในปีการใช้บริการ  2557"));
    QCOMPARE(w->findChild<QLineEdit*>("editMonth")->text(), QString());

    // A script with no steps, so finished() checks that typing the open year's month brought up no
    // prompt.
    vxtest::PromptScript quiet;
    typeAndLeave(w, "editMonth", "05/2557");
    QVERIFY2(quiet.finished(), qPrintable(quiet.report()));
    QCOMPARE(w->values().month, QString("05/2557"));
}

// Picks a month through the month list: btnYearDec moves the picker back a year from 05/2557, so
// Enter returns a month of another year, which is refused and emptied.
void AgencyReportTest::pickedMonthOfAnotherYearIsEmptied() {
    FrmQueryKOVReport* w = open("FormRptPaymentServiceMonth");
    QVERIFY(w);
    typeAndLeave(w, "editMonth", "05/2557");
    vxtest::PromptScript script;
    script.dialog([](QDialog* d) {
        QTest::mouseClick(d->findChild<QAbstractButton*>("btnYearDec"), Qt::LeftButton);
        QTest::mouseClick(d->findChild<QAbstractButton*>("btnEnter"), Qt::LeftButton);
    });
    script.box();
    QTest::mouseClick(w->findChild<QAbstractButton*>("btnMonthList"), Qt::LeftButton);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().text, QString("ต้องเลือกข้อมูลในปีการใช้บริการ  2557"));
    QCOMPARE(w->findChild<QLineEdit*>("editMonth")->text(), QString());

    // A month of the open year picked stays without a word.
    vxtest::PromptScript quiet;
    quiet.dialog([](QDialog* d) {
        QTest::mouseClick(d->findChild<QAbstractButton*>("btnEnter"), Qt::LeftButton);
    });
    // setText bypasses the focus-out check; the picker then opens on March 2557, and Enter keeps
    // that month.
    w->findChild<QLineEdit*>("editMonth")->setText("03/2557");
    QTest::mouseClick(w->findChild<QAbstractButton*>("btnMonthList"), Qt::LeftButton);
    QVERIFY2(quiet.finished(), qPrintable(quiet.report()));
    QCOMPARE(w->findChild<QLineEdit*>("editMonth")->text(), QString("03/2557"));
}

// Language 1 gives Thai messages and 0 gives English ones; told is a part the message must
// contain.
void AgencyReportTest::textThatIsNoMonthIsRefused_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("told");
    QTest::newRow("month 13") << 1 << "13/2557"
                              << "\"13/2557\" ไม่ใช่เดือนที่ถูกต้อง";
    QTest::newRow("thai letters") << 1 << "พ.ค. ๒๕๕๗"
                                  << "ไม่ใช่เดือนที่ถูกต้อง";
    QTest::newRow("quote, english") << 0 << "O'05"
                                    << "\"O'05\" is not a month";
}

void AgencyReportTest::textThatIsNoMonthIsRefused() {
    QFETCH(int, language);
    QFETCH(QString, typed);
    QFETCH(QString, told);
    // The flag is set before the window opens and put back to 1 straight after typing, before any
    // check that might fail and return early, so a failing row never leaves English in place for
    // later tests.
    state().LanguageFlag = language;
    FrmQueryKOVReport* w = open("FormRptServiceHospitalRegion");
    QVERIFY(w);
    vxtest::PromptScript script;
    script.box();
    typeAndLeave(w, "editMonth", typed);
    state().LanguageFlag = 1;
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // Uses contains rather than equality because the message puts more text around the quoted
    // entry.
    QVERIFY2(script.last().text.contains(told), qPrintable(script.last().text));
    QCOMPARE(w->findChild<QLineEdit*>("editMonth")->text(), QString());
}

// Shows three outcomes of Print: the region report with no month is refused with a MESSAGE box
// answered OK; the HN/AN check needs no month and reaches the runner; the chronic check with no
// choice shows nothing at all.
void AgencyReportTest::printInsistsOnTheShownMonth() {
    FrmQueryKOVReport* region = open("FormRptServiceHospitalRegion");
    QVERIFY(region);
    vxtest::PromptScript refused;
    refused.message(kResultOk);
    // Button 6 is the Print button, the same index that printToRunner presses.
    admintest::press(region, 6);
    QVERIFY2(refused.finished(), qPrintable(refused.report()));
    QCOMPARE(refused.last().caption, QString("MESSAGE"));

    FrmQueryKOVReport* hnan = open("FormCheckInpatientHNAN");
    QVERIFY(hnan);
    ReportRequest handed;
    reporttest::printToRunner(hnan, &handed);
    QCOMPARE(handed.templateName, QString("CheckInpatientHNAN"));
    // No hospital code was typed, so the HN/AN request has no filter term.
    QVERIFY(handed.filter.isEmpty());

    FrmQueryKOVReport* chronic = open("FormCheckChronicpayment");
    vxtest::PromptScript silent;
    // The empty script expects no prompt and no runner window; a stray dialog would make
    // finished() fail.
    admintest::press(chronic, 6);
    QVERIFY2(silent.finished(), qPrintable(silent.report()));
}

// On leaving, a hospital code is trimmed and upper-cased and its name is filled in from
// SubHospital: " n01 " becomes N01 and shows the name that fillBase wrote.
void AgencyReportTest::codesAreLookedUp() {
    FrmQueryKOVReport* year = open("FormRptPaymentServiceYear");
    QVERIFY(year);
    typeAndLeave(year, "editHospitalCode", " n01 ");
    QCOMPARE(year->findChild<QLineEdit*>("editHospitalCode")->text(), QString("N01"));
    QCOMPARE(year->findChild<QLabel*>("editHospitalName")->text(), QString("รพ. O'Hara"));

    // Codes with quotes and Thai letters find nothing and are emptied quietly.
    for (const char* box : {"editHospitalCode", "editCardNo"})
        for (const QString& code : {QString("N'01"), QString("รพ.'ก")}) {
            typeAndLeave(year, box, code);
            QCOMPARE(year->findChild<QLineEdit*>(box)->text(), QString());
        }

    // A region that does not exist is emptied with a word, the leading blank
    // included.
    FrmQueryKOVReport* region = open("FormRptServiceHospitalRegion");
    QVERIFY(region);
    // Region codes are not trimmed: " R1" is reported missing with its blank kept inside the
    // quotes, while "R1" below fills in the name from fillBase's Region row.
    for (const QString& code : {QString(" R1"), QString("ไม่มี'")}) {
        vxtest::PromptScript told;
        told.box();
        typeAndLeave(region, "editRegionCode", code);
        QVERIFY2(told.finished(), qPrintable(told.report()));
        QCOMPARE(told.last().text, "ไม่พบรหัสภูมิภาค \"" + code + "\"");
        QCOMPARE(region->findChild<QLineEdit*>("editRegionCode")->text(), QString());
    }
    vxtest::PromptScript quiet;
    typeAndLeave(region, "editRegionCode", "R1");
    QVERIFY2(quiet.finished(), qPrintable(quiet.report()));
    QCOMPARE(region->findChild<QLabel*>("editRegionName")->text(), QString("ภาคเหนือ"));
}

// Six stays at hospital N01. Four leave in May 2014, each meeting exactly one check; APRIL leaves
// in April and GONE is deleted, so neither may print.
void AgencyReportTest::stayChecksPrintTheirStays() {
    QSqlDatabase db = DataConnection();
    // Stays leaving in May 2014 (one per fault), one of April, one deleted.
    QVERIFY(checktest::run(
        db,
        "INSERT INTO InpatientHdr (TransactionNumber, MainHospitalCode, SubHospitalCode, "
        "IDCardNumber, AN, Name, AdmitDate, OutDate, NumberOfDays, TotalSocialPaid, "
        "GrandTotal, Deleted) VALUES "
        "(1, 'M01', 'N01', 'LONG', 'A1', 'นอนนาน O''Brien', '2013-10-01', '2014-05-02', 213, "
        "100, 100, 0), "
        "(2, 'M01', 'N01', 'ROOM', 'A2', 'ค่าห้องเกิน', '2014-04-20', '2014-05-03', 3, 50, 50, 0), "
        "(3, 'M01', 'N01', 'NOSSO', 'A3', 'ไม่มีประกันสังคม', '2014-04-25', '2014-05-04', 9, 0, 70, "
        "0), "
        "(4, 'M01', 'N01', 'SAME', 'A4', 'เดือนเดียวกัน', '2014-05-01', '2014-05-05', 4, 40, 40, 0), "
        "(5, 'M01', 'N01', 'APRIL', 'A5', 'เดือนอื่น', '2013-01-01', '2014-04-05', 459, 0, 0, 0), "
        "(6, 'M01', 'N01', 'GONE', 'A6', 'ลบแล้ว', '2013-01-01', '2014-05-05', 489, 0, 0, 1)"));
    // Room-day charges: ROOM charges 5 days against a 3-day stay, while SAME charges 4 against 4.
    QVERIFY(
        checktest::run(db,
                       "INSERT INTO InpatientChargesDtl (TransactionNumber, MainHospitalCode, "
                       "SubHospitalCode, IDCardNumber, MedicalServiceFeeCode, NumberOfDays) VALUES "
                       "(2, 'M01', 'N01', 'ROOM', 'R', 5), (4, 'M01', 'N01', 'SAME', 'R', 4)"));
    // A diagnosis for LONG, which the 180-day report shows when it is printed for one hospital.
    QVERIFY(checktest::run(db,
                           "INSERT INTO InpatientDiagnosisDtl (TransactionNumber, "
                           "MainHospitalCode, SubHospitalCode, IDCardNumber, DiagnosisNumber, "
                           "DiagnosisCode) VALUES (1, 'M01', 'N01', 'LONG', 1, 'F20')"));
    // For each key, the only card that may appear; every other card of the six must be absent.
    const QList<std::pair<QString, QStringList>> expected{
        {"FormCheckInpatient180Day", {"LONG"}},
        {"FormCheckInpatientRoomDay", {"ROOM"}},
        {"FormCheckInpatientSocialPaid", {"NOSSO"}},
        {"FormCheckInpatientAdmit", {"SAME"}}};
    state().YearDbName = "2567";  // the test year's file
    QTemporaryDir out;
    for (const auto& [key, cards] : expected) {
        AgencyReportValues v;
        v.formKey = key;
        v.month = "05/2557";
        const QString text =
            reporttest::renderText(AgencyPrintRequest(v), out.filePath(key + ".pdf"));
        // Each card's presence must equal whether this key expects it.
        for (const char* card : {"LONG", "ROOM", "NOSSO", "SAME", "APRIL", "GONE"})
            QVERIFY2(text.contains(QLatin1String(card)) == cards.contains(QLatin1String(card)),
                     qPrintable(key + ": " + text));
        // Every report shows the month's Buddhist year.
        QVERIFY2(text.contains("2557"), qPrintable(text));
    }
    // Given a hospital code, the 180-day report also shows the stay's diagnosis and keeps the
    // quote in the name.
    AgencyReportValues v;
    v.formKey = "FormCheckInpatient180Day";
    v.month = "05/2557";
    v.hospitalCode = "N01";
    const QString text = reporttest::renderText(AgencyPrintRequest(v), out.filePath("sub.pdf"));
    QVERIFY2(text.contains("F20") && text.contains("นอนนาน O'Brien"), qPrintable(text));
}

void AgencyReportTest::dataChecksPrintTheirRecords() {
    QSqlDatabase db = DataConnection();
    // NOHN has no HN and must be listed; BOTH has both numbers and must not; GONE is deleted.
    QVERIFY(checktest::run(
        db,
        "INSERT INTO InpatientHdr (TransactionNumber, MainHospitalCode, SubHospitalCode, "
        "IDCardNumber, HN, AN, Name, Deleted) VALUES "
        "(1, 'M01', 'N01', 'NOHN', NULL, 'A1', 'ไม่มี HN', 0), "
        "(2, 'M01', 'N01', 'BOTH', 'H2', 'A2', 'ครบ', 0), "
        "(3, 'M01', 'N01', 'GONE', '', '', 'ลบแล้ว', 1)"));
    // Only the May record, with no visitors against an amount of 700, must be listed; the June
    // record with 9 visitors must not be.
    QVERIFY(checktest::run(
        db,
        "INSERT INTO OutpatientHdr (Months, MainHospitalCode, SubHospitalCode, HospitalType, "
        "NumberOfVisitor, TotalAmount, NetAmount, Deleted) VALUES "
        "('2014-05-01', 'M01', 'N01', 'SUB', 0, 700, 600, 0), "
        "('2014-06-01', 'M01', 'N01', 'SUB', 9, 900, 800, 0)"));
    QVERIFY(checktest::run(db,
                           "INSERT INTO ChronicPatient (MainHospitalCode, SubHospitalCode, "
                           "IDCardNumber, Name, Deleted) VALUES ('M01', 'N01', 'REG', 'มี', 0)"));
    // REG's first payment has a total of 999 against fees of 100 + 10, UNREG's payment has no
    // registration, and REG's third payment is consistent.
    QVERIFY(checktest::run(
        db,
        "INSERT INTO ChronicPayment (TransactionNumber, MainHospitalCode, SubHospitalCode, "
        "HospitalType, IDCardNumber, ServiceDate, MedicalFee, OthersFee, TotalFee, Deleted) "
        "VALUES (1, 'M01', 'N01', 'SUB', 'REG', '2014-05-01', 100, 10, 999, 0), "
        "(2, 'M01', 'N01', 'SUB', 'UNREG', '2014-05-02', 100, 0, 100, 0), "
        "(3, 'M01', 'N01', 'SUB', 'REG', '2014-05-03', 50, 0, 50, 0)"));
    // serviceDate picks the chronic service-date choice instead of the payment choice; shown must
    // appear in the text and hidden must not.
    struct Case {
        QString key;
        bool serviceDate;
        QString shown;
        QString hidden;
    };
    const QList<Case> cases{{"FormCheckInpatientHNAN", false, "NOHN", "BOTH"},
                            {"FormCheckOutpatient", false, "700.00", "900.00"},
                            {"FormCheckChronicpayment", false, "999.00", "UNREG"},
                            {"FormCheckChronicpayment", true, "UNREG", "50.00"}};
    QTemporaryDir out;
    for (const Case& c : cases) {
        AgencyReportValues v;
        v.formKey = c.key;
        v.chronicPayment = !c.serviceDate;
        v.chronicServiceDate = c.serviceDate;
        ReportRequest r = AgencyPrintRequest(v);
        // The server's year schema stands in for the year's file here.
        r.locations = {year_->yearFile()};
        const QString text = reporttest::renderText(r, out.filePath(r.templateName + ".pdf"));
        // No check may list the deleted GONE row.
        QVERIFY2(text.contains(c.shown) && !text.contains(c.hidden) && !text.contains("GONE"),
                 qPrintable(c.key + ": " + text));
    }
}

void AgencyReportTest::checksReadTheLocalYearOutsideTheAgency() {
    // This test relies on the edition not being the agency's, where the local file mapping
    // applies.
    QVERIFY(!state().isAgency());
    QSqlDatabase db = DataConnection();
    QVERIFY(checktest::run(
        db,
        "INSERT INTO OutpatientHdr (Months, MainHospitalCode, SubHospitalCode, HospitalType, "
        "NumberOfVisitor, TotalAmount, NetAmount, Deleted) VALUES "
        "('2014-05-01', 'M01', 'N01', 'SUB', 0, 700, 600, 0)"));
    state().YearDbName = "2567";
    AgencyReportValues v;
    v.formKey = "FormCheckOutpatient";
    const ReportRequest r = AgencyPrintRequest(v);
    // The request names the year and the system database without folders, as
    // the agency's server wants them; here they are the program folder's files.
    QCOMPARE(LocalDataFileOf("2567"), state().AppFolder + "/2567/ZRN_Data.MDB");
    QCOMPARE(LocalDataFileOf("/ZRN_System.MDB"), state().AppFolder + "/ZRN_System.MDB");
    // A name that is neither a year nor the system database comes back unchanged.
    QCOMPARE(LocalDataFileOf("other.mdb"), QString("other.mdb"));
    QTemporaryDir out;
    // The report reads year 2567, set above, and lists the May record that has no visitors.
    const QString text = reporttest::renderText(r, out.filePath("local.pdf"));
    QVERIFY2(text.contains("700.00"), qPrintable(text));
}

// The monthly records are written without an OnTime column; printing twice must leave exactly one
// view, holding one row per live month and hospital.
void AgencyReportTest::monthViewCountsLiveMonthsOnce() {
    QSqlDatabase db = DataConnection();
    // false leaves out the OnTime column, so the view has to supply it.
    servicetest::fillMonths(db, false);
    FrmQueryKOVReport* w = open("FormRptPaymentServiceYear");
    QVERIFY(w);
    typeAndLeave(w, "editMonth", "05/2557");
    // Each print goes to the runner; the first one makes the view.
    for (int print = 0; print < 2; ++print) {
        ReportRequest handed;
        reporttest::printToRunner(w, &handed);
        QCOMPARE(handed.templateName, QString("ServicePatientYear"));
        QSqlQuery count(db);
        QVERIFY(
            count.exec("SELECT COUNT(*) FROM sqlite_master WHERE type = 'view' AND "
                       "lower(name) = 'mainmonthyear'"));
        QVERIFY(count.next());
        QCOMPARE(count.value(0).toInt(), 1);
    }
    QSqlQuery rows(db);
    QVERIFY(
        rows.exec("SELECT nYear, nMonth, SubHospitalCode, NumberOfVisitor, TotalAmount, "
                  "OnTime FROM MainMonthYear ORDER BY nMonth, SubHospitalCode"));
    QStringList got;
    while (rows.next())
        got << QString("%1-%2 %3 %4 %5 %6")
                   .arg(rows.value(0).toInt())
                   .arg(rows.value(1).toInt())
                   .arg(rows.value(2).toString())
                   .arg(rows.value(3).toInt())
                   .arg(rows.value(4).toDouble())
                   .arg(rows.value(5).toInt());
    // The deleted N03 row is missing and every row has OnTime 1; for example, May at M01 gives 30
    // visitors and 3000.
    QCOMPARE(got, (QStringList{"2014-5 M01 30 3000 1", "2014-5 N01 10 1200 1", "2014-5 N02 6 600 1",
                               "2014-6 M01 50 5000 1"}));
}

void AgencyReportTest::serviceReportsPrintTheirFigures_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("onTime");
    QTest::addColumn<QString>("region");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    // The deleted N03 row's amount and code, which no report may show.
    const QStringList notCounted{"99,900.00", "N03"};
    // May totals of M01's three hospitals: 3000 + 1200 + 600 = 4,800.00 and 2900 + 1100 + 550 =
    // 4,550.00; June's 5,000.00 must not show.
    QTest::newRow("month") << "FormRptPatientServicePerMonth" << true << ""
                           << QStringList{"ประจำเดือนพฤษภาคม", "ปีการใช้บริการ 2557",
                                          "โรงพยาบาลหลัก M01", "โรงพยาบาลหลักเหนือ",
                                          "รพ. O'Hara",       "คลินิกใต้",
                                          "ตามกำหนด",         "4,800.00",
                                          "4,550.00",         "รวมทั้งสิ้น 3 รายการ"}
                           << (notCounted + QStringList{"5,000.00"});
    // Visitors 30 + 10 + 6 = 46 over M01's 4 insured give 11.50, and 4,800 over 4 gives 1,200.00;
    // over all 6 insured, 46/6 = 7.67 and 4,800/6 = 800.00.
    QTest::newRow("month rate, all")
        << "FormRptPaymentServiceMonth" << false << ""
        << QStringList{"พฤษภาคม",  "ข้อมูลที่ส่งทั้งหมด", "โรงพยาบาลหลักสอง", "11.50",
                       "1,200.00", "4,800.00",     "7.67 ครั้ง",        "800.00 บาท"}
        << (notCounted + QStringList{"5,000.00"});
    // With only on-time data the figures stay at 11.50 and 4,800.00, because the view gives every
    // row OnTime 1.
    QTest::newRow("month rate, on time")
        << "FormRptPaymentServiceMonth" << true << ""
        << QStringList{"เฉพาะข้อมูลที่ส่งตามกำหนด", "11.50", "4,800.00"} << notCounted;
    // May and June at M01: visitors 46 + 50 = 96, and 96/4 = 24.00; amounts 4,800 + 5,000 =
    // 9,800.00, and 9,800/4 = 2,450.00; over 6 insured, 96/6 = 16.00 and 9,800/6 = 1,633.33.
    QTest::newRow("year rate") << "FormRptPaymentServiceYear" << true << ""
                               << QStringList{"ทั้งปี",          "ปีการใช้บริการ 2557", "24.00",
                                              "2,450.00",     "9,800.00",         "16.00 ครั้ง",
                                              "1,633.33 บาท", "โรงพยาบาลหลักสอง"}
                               << notCounted;
    // R1 holds M01 and N01 (3000 + 1200 = 4,200.00 over 2 rows), R2 holds N02, and all three
    // together total 4,800.00.
    QTest::newRow("regions")
        << "FormRptServiceHospitalRegion" << false << ""
        << QStringList{"ภูมิภาค R1 ภาคเหนือ", "ภูมิภาค R2 ภาคใต้", "เชียงใหม่",  "สงขลา",           "เอกชน",
                       "4,200.00",         "รวม 2 รายการ",   "4,800.00", "รวมทั้งสิ้น 3 รายการ"}
        << (notCounted + QStringList{"5,000.00"});
    // Region R2 alone gives only N02's 600.00; R1's names must not show.
    QTest::newRow("one region") << "FormRptServiceHospitalRegion" << false << "R2"
                                << QStringList{"ภาคใต้", "คลินิกใต้", "600.00", "รวมทั้งสิ้น 1 รายการ"}
                                << QStringList{"ภาคเหนือ", "โรงพยาบาลหลักเหนือ"};
    // A region code containing a quote matches nothing, so the report prints its no-data line and
    // no total.
    QTest::newRow("a region with a quote")
        << "FormRptServiceHospitalRegion" << false << "ภาค'ใต้" << QStringList{"ไม่มีข้อมูลของเดือนนี้"}
        << QStringList{"คลินิกใต้", "รวมทั้งสิ้น"};
}

void AgencyReportTest::serviceReportsPrintTheirFigures() {
    QFETCH(QString, key);
    QFETCH(bool, onTime);
    QFETCH(QString, region);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    QSqlDatabase db = DataConnection();
    servicetest::fillMonths(db, false);
    // The view must exist before the report reads MainMonthYear.
    QVERIFY(EnsureMonthView(db));
    AgencyReportValues v;
    v.formKey = key;
    v.month = "05/2557";
    v.onTime = onTime;
    v.regionCode = region;
    ReportRequest r = AgencyPrintRequest(v);
    QVERIFY(AgencyReportReadsMonthView(key));
    // The server's year schema stands in for the year's file here.
    r.locations = {year_->yearFile()};
    QTemporaryDir out;
    // VX_KEEP_PDF keeps the rendered files so they can be looked at after the run.
    if (qEnvironmentVariableIsSet("VX_KEEP_PDF")) out.setAutoRemove(false);
    const QString text = reporttest::renderText(r, out.filePath(r.templateName + ".pdf"));
    for (const QString& shown : present)
        QVERIFY2(text.contains(shown), qPrintable(shown + " missing in: " + text));
    for (const QString& hidden : absent)
        QVERIFY2(!text.contains(hidden), qPrintable(hidden + " shown in: " + text));
}

// Every row stands below the toolbar and inside the window, and every caption
// is read in full.
void AgencyReportTest::modesClearTheToolbar() {
    QFETCH(QString, key);
    FrmQueryKOVReport* w = open(key);
    QVERIFY(w);
    reporttest::saveShot(w, key);
    // misfits must find nothing, and its list becomes the failure text if it does.
    QVERIFY2(reporttest::misfits(w).isEmpty(), qPrintable(reporttest::misfits(w).join(" | ")));
    // A frame a mode shows stands in the place of a row it hides.
    const auto top = [w](const char* name) { return w->findChild<QWidget*>(name)->y(); };
    // The chronic frame takes the month row's place, and the region frame takes the hospital
    // row's.
    if (key == "FormCheckChronicpayment") QCOMPARE(top("FrameChronic"), top("editMonth"));
    if (key == "FormRptServiceHospitalRegion")
        QCOMPARE(top("FrameRegion"), top("editHospitalCode"));
    if (key == "FormRptPatientServicePerMonth" || key == "FormRptPaymentServiceMonth")
        QCOMPARE(w->height(), 150);  // 2250 twips
}

// QTEST_MAIN creates the application and runs every private slot; the moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(AgencyReportTest)
#include "tst_agencyreport.moc"
