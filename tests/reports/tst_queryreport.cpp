// The report parameter window in its fourteen modes, its boxes and lookups,
// the selection each mode's Print asks for, and the selection builder.

#include "core/ui/windowhelpers.h"
#include "reportfixture.h"
#include "reports/query/frmqueryreport.h"
#include "reports/query/setfilter.h"
#include "support/promptscript.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

using namespace vx;
using namespace reporttest;
using Op = FilterTerm::Op;

// QTest columns and QFETCH need Filter registered as a metatype.
Q_DECLARE_METATYPE(Filter)

namespace {

// The rows whose visibility differs by mode; every mode is checked against all of them.
const QStringList kRows{"editMonth",  "editFromDate", "editHospitalCode", "editFromTrNo",
                        "editCardNo", "optByDate",    "EdtSocialPaid"};

FilterTerm term(const QString& field, Op op, const QVariant& value) {
    return MakeTerm(field, op, value);
}

// Gives nullptr when the window has no line edit of that name.
QLineEdit* box(QWidget* w, const char* name) {
    return w->findChild<QLineEdit*>(name);
}

// Types text into a box and leaves it for another box, as a clerk would.
void typeAndLeave(QWidget* w, const char* name, const QString& text,
                  const char* next = "editToTrNo") {
    QLineEdit* b = box(w, name);
    QVERIFY2(b, name);
    // Events are processed after setting focus so the focus change has taken effect before typing.
    b->setFocus();
    QApplication::processEvents();
    // Selecting all first makes the typed text replace the old value; an empty text deletes the
    // selection, clearing the box.
    b->selectAll();
    if (text.isEmpty())
        QTest::keyClick(b, Qt::Key_Delete);
    else
        QTest::keyClicks(b, text);
    QLineEdit* other = box(w, next);
    // The box to leave to falls back to editCardNo, or to editHospitalCode when editCardNo is the
    // box just typed into, whenever the given next box is the same box or hidden in this mode.
    if (other == b || !other->isVisibleTo(w))
        other = box(w, "editCardNo") == b ? box(w, "editHospitalCode") : box(w, "editCardNo");
    // Moving focus away is what makes the window act on the box it left, before the test reads the
    // result.
    other->setFocus();
    QApplication::processEvents();
}

}  // namespace

class QueryReportTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void modesShowTheirRows_data();
    void modesShowTheirRows();
    void boxesAreTidiedAndLookedUp();
    void newFillsTheFeeThresholds();
    void hospitalPickListFillsTheBox();
    void printHandsTheModesReportToTheRunner();
    void selectionOfEachMode_data();
    void selectionOfEachMode();
    void setFilterTerms_data();
    void setFilterTerms();

private:
    FrmQueryReport* open(const QString& key);
    std::unique_ptr<ReportYear> year_;
};

void QueryReportTest::init() {
    year_ = std::make_unique<ReportYear>();
    addClerkWithEveryRight(DataConnection());
}

void QueryReportTest::cleanup() {
    year_.reset();
}

FrmQueryReport* QueryReportTest::open(const QString& key) {
    return admintest::openWindow<FrmQueryReport>(key);
}

void QueryReportTest::modesShowTheirRows_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<int>("heightTwips");
    // Fee modes show the record rows plus the threshold row, and their windows are 350 twips
    // taller, 4040 against 3690.
    const QStringList records{"editFromDate", "editHospitalCode", "editFromTrNo", "editCardNo",
                              "optByDate"};
    const QStringList fees = records + QStringList{"EdtSocialPaid"};
    QTest::newRow("1") << "FormInpatientPerTransaction"
                       << "Query Report :: ผู้ป่วยใน" << records << 3690;
    QTest::newRow("2") << "FormSummarizeInpatient"
                       << "Query Report :: ผู้ป่วยใน" << records << 3690;
    QTest::newRow("3") << "FormRptInpatientFee"
                       << "Query Report :: ค่าใช้จ่ายผู้ป่วยใน" << fees << 4040;
    QTest::newRow("4") << "FormOutpatient2PerTransaction"
                       << "Query Report :: ผู้ป่วยนอก รายบุคคล" << records << 3690;
    QTest::newRow("5") << "FormSummarizeOutpatient2"
                       << "Query Report :: ผู้ป่วยนอก รายบุคคล" << records << 3690;
    QTest::newRow("6") << "FormRptOutpatientFee"
                       << "Query Report :: ค่าใช้จ่ายผู้ป่วยนอก" << fees << 4040;
    QTest::newRow("7") << "FormSterilizePerTransaction"
                       << "Query Report :: ผู้ป่วยทำหมัน" << records << 3690;
    QTest::newRow("8") << "FormSummarizeSterilize"
                       << "Query Report :: ผู้ป่วยทำหมัน" << records << 3690;
    QTest::newRow("9") << "FormRptSterilizeFee"
                       << "Query Report :: ค่าใช้จ่ายผู้ป่วยทำหมัน" << fees << 4040;
    QTest::newRow("10") << "FormOutpatientPerMonth"
                        << "Query Report :: ผู้ป่วยนอก รายเดือน"
                        << QStringList{"editMonth", "editHospitalCode"} << 2250;
    QTest::newRow("11") << "FormChronicPatientRegister"
                        << "Query Report :: ผู้ป่วยเรื้อรัง" << QStringList{"editCardNo"} << 2160;
    QTest::newRow("12") << "FormChronicService"
                        << "Query Report :: ผู้ป่วยเรื้อรัง"
                        << QStringList{"editFromDate", "editHospitalCode", "editFromTrNo",
                                       "editCardNo"}
                        << 3285;
    QTest::newRow("13") << "FormSummarizeChronicDisease"
                        << "Query Report :: ผู้ป่วยเรื้อรัง" << QStringList{"editHospitalCode"} << 2500;
    QTest::newRow("14") << "FormOutpatientSummarizeMonth"
                        << "Query Report" << records << 3540;
}

void QueryReportTest::modesShowTheirRows() {
    QFETCH(QString, key);
    QFETCH(QString, caption);
    QFETCH(QStringList, shown);
    QFETCH(int, heightTwips);
    FrmQueryReport* w = open(key);
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), caption);
    // Every row of kRows must be visible exactly when the mode lists it.
    for (const QString& row : kRows)
        QCOMPARE(w->findChild<QWidget*>(row)->isVisibleTo(w), shown.contains(row));
    // One pixel of difference is allowed for rounding in the twips conversion; only the month
    // summary mode is wider, at 8130 twips.
    QVERIFY(qAbs(w->height() - TwipsToPixels(heightTwips)) <= 1);
    QCOMPARE(w->width(), TwipsToPixels(key == "FormOutpatientSummarizeMonth" ? 8130 : 6300));
    QVERIFY(w->findChild<QRadioButton*>("optByDate")->isChecked());
    // In every mode toolbar button 6 is shown and button 2 hidden.
    QVERIFY(ToolbarButton(w->toolbarMenu(), 6)->isVisible());
    QVERIFY(!ToolbarButton(w->toolbarMenu(), 2)->isVisible());
    QCOMPARE(w->findChild<QLabel*>("LabelCardNo")->text(), QString("หมายเลขบัตรประชาชน :"));
    // The language flag is switched and the window activated again so it re-reads the flag: the
    // card label turns English while the date label and the title stay as they were. The flag is
    // set back to 1 afterwards because state() is shared with the tests that follow.
    state().LanguageFlag = 0;
    QApplication::setActiveWindow(nullptr);
    QApplication::setActiveWindow(w);
    QApplication::processEvents();
    QCOMPARE(w->findChild<QLabel*>("LabelCardNo")->text(), QString("ID Card Number :"));
    QCOMPARE(w->findChild<QLabel*>("LabelFromDate")->text(), QString("วันที่ :"));
    QCOMPARE(w->windowTitle(), caption);
    state().LanguageFlag = 1;
}

void QueryReportTest::boxesAreTidiedAndLookedUp() {
    FrmQueryReport* w = open("FormChronicService");
    QVERIFY(w);
    // Day and month are padded to two digits, so "5/3/2024" becomes "05/03/2024"; a date of
    // another year or a date that does not exist clears the box.
    typeAndLeave(w, "editFromDate", "5/3/2024");
    QCOMPARE(box(w, "editFromDate")->text(), QString("05/03/2024"));
    typeAndLeave(w, "editToDate", "5/3/2023");
    QVERIFY(box(w, "editToDate")->text().isEmpty());  // another year
    typeAndLeave(w, "editToDate", "31/02/2024");
    QVERIFY(box(w, "editToDate")->text().isEmpty());  // no date
    // The code is trimmed and then looked up, which fills the hospital name; a code with a quote
    // finds nothing and clears both the box and the name.
    typeAndLeave(w, "editHospitalCode", " 1101 ");
    QCOMPARE(box(w, "editHospitalCode")->text(), QString("1101"));
    QCOMPARE(w->findChild<QLabel*>("editHospitalName")->text(), QString("โรงพยาบาลลูกข่าย O'Hara"));
    typeAndLeave(w, "editHospitalCode", "11'01");
    QVERIFY(box(w, "editHospitalCode")->text().isEmpty());
    QVERIFY(w->findChild<QLabel*>("editHospitalName")->text().isEmpty());
    typeAndLeave(w, "editCardNo", "3100000000001", "editFromTrNo");
    QCOMPARE(w->findChild<QLabel*>("editInpatientName")->text(), QString("นาย สมชาย ใจดี"));
    typeAndLeave(w, "editCardNo", " 3100000000001", "editFromTrNo");  // looked up as typed
    QVERIFY(box(w, "editCardNo")->text().isEmpty());
    // Transaction numbers are shown with a thousands separator, so "1234" becomes "1,234".
    typeAndLeave(w, "editFromTrNo", "1234");
    QCOMPARE(box(w, "editFromTrNo")->text(), QString("1,234"));
    typeAndLeave(w, "editFromTrNo", "");
    QVERIFY(box(w, "editFromTrNo")->text().isEmpty());  // passed through, still no limit
    // An emptied transaction box adds no lower limit to the filter.
    QVERIFY(!w->printRequest().filter.contains(
        term("ChronicPayment.TransactionNumber", Op::GreaterOrEqual, 0.0)));

    FrmQueryReport* monthly = open("FormOutpatientPerMonth");
    typeAndLeave(monthly, "editMonth", "3/2023", "editHospitalCode");
    QCOMPARE(box(monthly, "editMonth")->text(), QString("03/2023"));  // months are not checked
}

void QueryReportTest::newFillsTheFeeThresholds() {
    for (const auto& [key, amount] : {std::pair{"FormRptOutpatientFee", "10,000.00"},
                                      std::pair{"FormRptSterilizeFee", "10,000.00"},
                                      std::pair{"FormRptInpatientFee", "50,000.00"},
                                      std::pair{"FormInpatientPerTransaction", ""}}) {
        FrmQueryReport* w = open(key);
        QVERIFY(box(w, "EdtSocialPaid")->text().isEmpty());
        // A hospital code is entered first so the test can show that button 3 clears the other
        // boxes while filling both thresholds with the mode's amount: 10,000.00 for the outpatient
        // and sterilization fees, 50,000.00 for the inpatient fee, and nothing in a mode without
        // fee rows.
        box(w, "editHospitalCode")->setText("X");
        admintest::press(w, 3);
        QCOMPARE(box(w, "EdtSocialPaid")->text(), QString(amount));
        QCOMPARE(box(w, "EdtTotalPaid")->text(), QString(amount));
        QVERIFY(box(w, "editHospitalCode")->text().isEmpty());
    }
}

void QueryReportTest::hospitalPickListFillsTheBox() {
    FrmQueryReport* w = open("FormOutpatient2PerTransaction");
    vxtest::PromptScript script;
    // The dialog handler selects the row whose first column is 1101 and presses BtnOk, after which
    // the box and the hospital name must both be filled.
    script.dialog([](QDialog* d) {
        auto* grid = d->findChild<QTableView*>();
        QVERIFY(grid);
        const QAbstractItemModel* model = grid->model();
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->index(r, 0).data().toString() == "1101")
                grid->setCurrentIndex(model->index(r, 0));
        QTest::mouseClick(d->findChild<QPushButton*>("BtnOk"), Qt::LeftButton);
    });
    QTest::mouseClick(w->findChild<QWidget*>("btnHospitalList"), Qt::LeftButton);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(box(w, "editHospitalCode")->text(), QString("1101"));
    QCOMPARE(w->findChild<QLabel*>("editHospitalName")->text(), QString("โรงพยาบาลลูกข่าย O'Hara"));
}

void QueryReportTest::printHandsTheModesReportToTheRunner() {
    FrmQueryReport* w = open("FormSterilizePerTransaction");
    box(w, "editHospitalCode")->setText("1100");
    // Choosing "by patient" changes the sort to the patient's name, and the runner must receive
    // the same filter the window builds.
    w->findChild<QRadioButton*>("optByPatient")->setChecked(true);
    ReportRequest handed;
    printToRunner(w, &handed);
    QCOMPARE(handed.templateName, QString("OutpatientPerTransaction"));
    QCOMPARE(handed.filter, w->printRequest().filter);
    QCOMPARE(handed.sortFields, QStringList{"OutpatientHdr2.Name"});

    // In the month summary mode, button 6 prints nothing and shows no prompt.
    FrmQueryReport* nothing = open("FormOutpatientSummarizeMonth");
    vxtest::PromptScript silent;  // nothing may be shown
    admintest::press(nothing, 6);
    QVERIFY2(silent.finished(), qPrintable(silent.report()));
}

void QueryReportTest::selectionOfEachMode_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QueryReportValues>("values");
    QTest::addColumn<Filter>("filter");
    QTest::addColumn<QStringList>("sort");
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<int>("locations");

    const QString h2 = "OutpatientHdr2.";
    QueryReportValues all;
    all.fromDate = "01/03/2024";
    all.toDate = "31/03/2024";
    all.hospitalCode = "1100";
    all.fromTrNo = "1";
    all.toTrNo = "5";
    all.cardNo = "3100000000001";
    // The six record terms always come in this order: date range, sub-hospital Like, transaction
    // range as doubles, card Like.
    auto recordTerms = [&](const QString& table, const QString& date) {
        return Filter{term(table + date, Op::GreaterOrEqual, QDate(2024, 3, 1)),
                      term(table + date, Op::LessOrEqual, QDate(2024, 3, 31)),
                      term(table + "SubHospitalCode", Op::Like, "1100"),
                      term(table + "TransactionNumber", Op::GreaterOrEqual, 1.0),
                      term(table + "TransactionNumber", Op::LessOrEqual, 5.0),
                      term(table + "IDCardNumber", Op::Like, "3100000000001")};
    };
    // Outpatient and sterilization modes read the same header table and are told apart by Status:
    // "2" for sterilizations, and null or anything else for visits.
    const Filter visit0{term(h2 + "Deleted", Op::Equal, 0),
                        term(h2 + "Status", Op::NullOrNotEqual, "2")};
    const Filter visit2{term(h2 + "Deleted", Op::Equal, 0), term(h2 + "Status", Op::Equal, "2")};
    QTest::newRow("visits, every box")
        << "FormOutpatient2PerTransaction" << all << visit0 + recordTerms(h2, "AdmitDate")
        << QStringList{h2 + "AdmitDate"} << "OutpatientPerTransaction" << 17;
    QTest::newRow("sterilizations, empty")
        << "FormSterilizePerTransaction" << QueryReportValues{} << visit2
        << QStringList{h2 + "AdmitDate"} << "OutpatientPerTransaction" << 17;
    QueryReportValues to;
    to.toDate = "31/03/2024";
    to.byDate = false;
    // With only a last date, just the upper date term is added, and choosing not to sort by date
    // sorts by Name.
    QTest::newRow("only a last date, by patient")
        << "FormSummarizeOutpatient2" << to
        << visit0 + Filter{term(h2 + "AdmitDate", Op::LessOrEqual, QDate(2024, 3, 31))}
        << QStringList{h2 + "Name"} << "SummarizeOutpatient2" << 5;
    QTest::newRow("sterilization summary")
        << "FormSummarizeSterilize" << QueryReportValues{} << visit2
        << QStringList{h2 + "AdmitDate"} << "SummarizeOutpatient2" << 5;
    const Filter stay{term("InpatientHdr.Deleted", Op::Equal, 0)};
    QTest::newRow("stays, every box")
        << "FormInpatientPerTransaction" << all << stay + recordTerms("InpatientHdr.", "OutDate")
        << QStringList{"InpatientHdr.OutDate"} << "InpatientPerTransaction" << 17;
    QTest::newRow("stay summary") << "FormSummarizeInpatient" << QueryReportValues{} << stay
                                  << QStringList{"InpatientHdr.OutDate"} << "SummarizeInPatient"
                                  << 2;
    QTest::newRow("chronic services") << "FormChronicService" << all
                                      << Filter{term("ChronicPayment.Deleted", Op::Equal, 0)} +
                                             recordTerms("ChronicPayment.", "ServiceDate")
                                      << QStringList{} << "ChronicService" << 6;
    QueryReportValues reg;
    reg.hospitalCode = "1100";
    reg.cardNo = "31%'";
    // The card pattern is passed through unchanged, % and quote included, and the register adds no
    // Deleted term.
    QTest::newRow("chronic register, two patterns, no Deleted term")
        << "FormChronicPatientRegister" << reg
        << Filter{term("ChronicPatient.SubHospitalCode", Op::Like, "1100"),
                  term("ChronicPatient.IDCardNumber", Op::Like, "31%'")}
        << QStringList{} << "ChronicPatientRegister" << 6;
    QueryReportValues code;
    code.hospitalCode = "11'0";
    // The disease summary matches the code exactly with Equal rather than Like, and with no code
    // its filter is empty.
    QTest::newRow("chronic diseases, an exact code with a quote")
        << "FormSummarizeChronicDisease" << code
        << Filter{term("v_ChronicDisease.SubHospitalCode", Op::Equal, "11'0")} << QStringList{}
        << "ChronicDisease" << 6;
    QTest::newRow("chronic diseases, no code")
        << "FormSummarizeChronicDisease" << QueryReportValues{} << Filter{} << QStringList{}
        << "ChronicDisease" << 6;
    QueryReportValues month;
    month.month = "03/2024";
    month.hospitalCode = "ร.พ.";
    // "03/2024" is split into a month term of 3 and a year term of 2024 on the same field.
    QTest::newRow("monthly outpatients")
        << "FormOutpatientPerMonth" << month
        << Filter{term("OutpatientHdr.Deleted", Op::Equal, 0),
                  term("OutpatientHdr.Months", Op::MonthIs, 3),
                  term("OutpatientHdr.Months", Op::YearIs, 2024),
                  term("OutpatientHdr.SubHospitalCode", Op::Like, "ร.พ.")}
        << QStringList{"OutpatientHdr.SubHospitalCode"} << "OutpatientPerMonth" << 8;
    QueryReportValues fee;
    fee.socialPaid = "1,250.50";
    fee.totalPaid = "0.00";
    // "1,250.50" is read as 1250.5, and a total of "0.00" adds no term.
    QTest::newRow("outpatient fee, one threshold")
        << "FormRptOutpatientFee" << fee
        << visit0 + Filter{term(h2 + "TotalSocialPaid", Op::GreaterOrEqual, 1250.5)}
        << QStringList{h2 + "AdmitDate"} << "OutpatientFee" << 5;
    fee.socialPaid = "0.50";
    fee.totalPaid = "10,000.00";
    // With both thresholds above zero, the social-paid term comes first and the grand-total term
    // second.
    QTest::newRow("sterilization fee, both thresholds")
        << "FormRptSterilizeFee" << fee
        << visit2 + Filter{term(h2 + "TotalSocialPaid", Op::GreaterOrEqual, 0.5),
                           term(h2 + "GrandTotal", Op::GreaterOrEqual, 10000.0)}
        << QStringList{h2 + "AdmitDate"} << "OutpatientFee" << 5;
    fee.socialPaid = "abc";
    fee.totalPaid = "50,000.00";
    // An unreadable social amount adds nothing, and the inpatient mode's total box filters on
    // InpatientHdr.GrandTotal.
    QTest::newRow("inpatient fee applies its total box")
        << "FormRptInpatientFee" << fee
        << stay + Filter{term("InpatientHdr.GrandTotal", Op::GreaterOrEqual, 50000.0)}
        << QStringList{"InpatientHdr.OutDate"} << "InpatientFee" << 5;
    // This mode yields no template, no locations and no filter.
    QTest::newRow("the designed mode prints nothing")
        << "FormOutpatientSummarizeMonth" << all << Filter{} << QStringList{} << "" << 0;
}

void QueryReportTest::selectionOfEachMode() {
    QFETCH(QString, key);
    QFETCH(QueryReportValues, values);
    QFETCH(Filter, filter);
    QFETCH(QStringList, sort);
    QFETCH(QString, templateName);
    QFETCH(int, locations);
    const ReportRequest r = QueryReportRequest(key, values);
    // Terms are compared one part at a time, field, operator and value, so a failure names the
    // part that differs; the operator is compared as an int.
    QCOMPARE(r.filter.size(), filter.size());
    for (int i = 0; i < filter.size(); ++i) {
        QCOMPARE(r.filter.at(i).field(), filter.at(i).field());
        QCOMPARE(int(r.filter.at(i).op), int(filter.at(i).op));
        QCOMPARE(r.filter.at(i).value, filter.at(i).value);
    }
    QCOMPARE(r.sortFields, sort);
    QCOMPARE(r.templateName, templateName);
    QCOMPARE(r.locations.size(), locations);
    // Only these six modes carry a ForYear parameter, and its value must be 2567; every other mode
    // has no parameters.
    const QStringList withYear{"FormSummarizeOutpatient2", "FormSummarizeSterilize",
                               "FormSummarizeInpatient",   "FormRptOutpatientFee",
                               "FormRptSterilizeFee",      "FormChronicService"};
    if (withYear.contains(key))
        QCOMPARE(r.parameters.value("ForYear").toInt(), 2567);
    else
        QVERIFY(r.parameters.isEmpty());
}

void QueryReportTest::setFilterTerms_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<Filter>("expected");
    // Each row gives the control kind, its text or check state, the code and the control's value,
    // and lists the terms SetFilter should append.
    const auto box = int(FilterControl::TextBox);
    QTest::newRow("empty box, TRIM") << box << "" << false << "TRIM" << QVariant() << Filter{};
    // An empty date box under DATEFROM still adds a term, using the start-up day, 1 July 2024;
    // DATETO on an impossible date falls back to the same day.
    QTest::newRow("DATEFROM on an empty box is the start-up day")
        << box << "" << false << "DATEFROM" << QVariant()
        << Filter{term("T.C", Op::GreaterOrEqual, QDate(2024, 7, 1))};
    QTest::newRow("DATETO on no date") << box << "31/02/2024" << false << "DATETO" << QVariant()
                                       << Filter{term("T.C", Op::LessOrEqual, QDate(2024, 7, 1))};
    // Codes are matched whatever their case, so "trfrom" works like TRFROM.
    QTest::newRow("trfrom in small letters") << box << "12" << false << "trfrom" << QVariant()
                                             << Filter{term("T.C", Op::GreaterOrEqual, 12.0)};
    // TRIMCAPS leaves the text as typed, spaces and quote included, and matches it with Like.
    QTest::newRow("TRIMCAPS keeps the text") << box << " ab'c " << false << "TRIMCAPS" << QVariant()
                                             << Filter{term("T.C", Op::Like, " ab'c ")};
    QTest::newRow("CURRENCY with separators")
        << box << "1,250.50" << false << "CURRENCY" << QVariant()
        << Filter{term("T.C", Op::Equal, 1250.5)};
    // A transaction box without a number gives 0.0, and an unknown code adds nothing.
    QTest::newRow("TRTO without a number") << box << "abc" << false << "TRTO" << QVariant()
                                           << Filter{term("T.C", Op::LessOrEqual, 0.0)};
    QTest::newRow("unknown code") << box << "x" << false << "NOPE" << QVariant() << Filter{};
    // A combo box adds nothing for DATEFROM but gives 7.0 for INTEGER.
    QTest::newRow("combo, DATEFROM gives nothing") << int(FilterControl::ComboBox) << "01/01/2024"
                                                   << false << "DATEFROM" << QVariant() << Filter{};
    QTest::newRow("combo, INTEGER") << int(FilterControl::ComboBox) << "7" << false << "INTEGER"
                                    << QVariant() << Filter{term("T.C", Op::Equal, 7.0)};
    // For check boxes and option buttons the term uses the control's value; DATEFROM on a check
    // box and an option that is not chosen both add nothing.
    QTest::newRow("ticked check box, DATEFROM")
        << int(FilterControl::CheckBox) << "" << true << "DATEFROM" << QVariant(1) << Filter{};
    QTest::newRow("ticked check box, NUMERIC")
        << int(FilterControl::CheckBox) << "" << true << "NUMERIC" << QVariant(1)
        << Filter{term("T.C", Op::Equal, 1)};
    QTest::newRow("chosen option, TRIM") << int(FilterControl::OptionButton) << "" << true << "TRIM"
                                         << QVariant("M") << Filter{term("T.C", Op::Equal, "M")};
    QTest::newRow("option not chosen")
        << int(FilterControl::OptionButton) << "" << false << "TRIM" << QVariant("M") << Filter{};
}

void QueryReportTest::setFilterTerms() {
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(bool, checked);
    QFETCH(QString, code);
    QFETCH(QVariant, value);
    QFETCH(Filter, expected);
    // SetFilter must return the existing terms unchanged, followed by the new ones.
    const Filter before{term("T.Deleted", Op::Equal, 0)};
    const Filter after =
        SetFilter(FilterControl(kind), text, checked, " {T.C} ", code, before, value);
    QCOMPARE(after.mid(0, 1), before);
    const Filter added = after.mid(1);
    QCOMPARE(added.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(added.at(i).field(), expected.at(i).field());
        QCOMPARE(int(added.at(i).op), int(expected.at(i).op));
        QCOMPARE(added.at(i).value, expected.at(i).value);
    }
    // The widget form reads the same control.
    if (FilterControl(kind) == FilterControl::TextBox) {
        QLineEdit edit(text);
        QCOMPARE(SetFilter(&edit, "T.C", code, before).size(), after.size());
    }
}

QTEST_MAIN(QueryReportTest)
#include "tst_queryreport.moc"
