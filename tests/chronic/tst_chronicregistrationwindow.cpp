/*
 * Drives the chronic patient registration window through a scripted GUI and checks what it writes
 * to the test database. Each test opens the window on a fresh ChronicYear for one edition and era,
 * then types into named child controls and presses toolbar buttons. Queued PromptScript replies
 * answer every message box and pick-list dialog the window raises. The database is then read back
 * through the year's value, column and count queries. The helpers assume an order: a box's value
 * counts only after focus leaves it, so typing is always followed by moving focus elsewhere.
 */
#include "app/windowregistration.h"
#include "chronic/register/frmchronicpatientinformation.h"
#include "chroniccaptions.h"
#include "chronicsamples.h"
#include "chronicyear.h"
#include "core/dispatch/windowhost.h"
#include "core/state/sharedstate.h"
#include "support/promptscript.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QToolBar>

#include <memory>

using namespace vx;
using admintest::press;
using admintest::typeInto;
using chronictest::ChronicYear;
using chronictest::exec;
using chronictest::kCard;
using chronictest::kOtherCard;

namespace {

// Registration key under which the window is opened, and which the caption checks use.
const QString kKey = QStringLiteral("FormChronicPatientInformation");

template <typename T>
T* child(QWidget* w, const QString& name) {
    T* found = w->findChild<T*>(name);
    if (!found) qWarning("no control %s", qPrintable(name));
    return found;
}

QString row(const char* stem, int i) {
    // Builds the name of a control in a visible disease row, for example row("chkChronicCode", 7)
    // gives "chkChronicCode_7".
    return QString::fromLatin1(stem) + "_" + QString::number(i);
}

// Chooses the pick list's row whose first column is key and presses OK.
std::function<void(QDialog*)> choose(const QString& key) {
    // Every matching row overwrites the current index, so with several matches the last one is
    // chosen, and with none OK is pressed with no row set.
    return [key](QDialog* d) {
        auto* grid = d->findChild<QTableView*>("TableData");
        QAbstractItemModel* model = grid->model();
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->index(r, 0).data().toString() == key)
                grid->setCurrentIndex(model->index(r, 0));
        d->findChild<QPushButton*>("BtnOk")->click();
    };
}

}  // namespace

// Each slot opens its own window and year, so no database state carries over from one slot to the
// next.
class RegistrationWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Registers the system windows once, so that openWindow can find the window by kKey.
    void initTestCase() { RegisterSystemWindows(); }
    // Drops the year after every test, including failed ones, so the next open() starts from an
    // empty database.
    void cleanup() { year_.reset(); }

    void mainEditionRegistersFindsCorrectsAndDeletes();
    void refusalsNameTheirField_data();
    void refusalsNameTheirField();
    void unknownCardAndPhysicianAreClearedSilently();
    void declinedLoadEmptiesThePatient();
    void typedDatesFollowTheEra_data();
    void typedDatesFollowTheEra();
    void scrollingRepaintsTickedRows();
    void arrowTowardsAnUntickedRowKeepsTheBox();
    void networkEditionOnlyFindsAndShows();
    void agencyEditionCorrectsTheFoundRegistration();
    void captionsAreReadableInFull_data();
    void captionsAreReadableInFull();

private:
    FrmChronicPatientInformation* open(const QString& edition, bool buddhist = true);
    void leaveTo(QWidget* next);
    void reactivate();
    void tick(int visibleRow, const QString& doctor, const QString& date);
    void registerPatient(const QString& card, const QList<int>& rows);

    // Owns the test year, replaced by each open() and released in cleanup().
    std::unique_ptr<ChronicYear> year_;
    // The window under test, set by open().
    FrmChronicPatientInformation* w_ = nullptr;
};

FrmChronicPatientInformation* RegistrationWindowTest::open(const QString& edition, bool buddhist) {
    // The year is built before the window opens, so the window starts with that edition and era in
    // place.
    year_ = std::make_unique<ChronicYear>(edition, buddhist);
    w_ = admintest::openWindow<FrmChronicPatientInformation>(kKey);
    return w_;
}

// A message box shown through the prompt seam can leave no window active.
void RegistrationWindowTest::reactivate() {
    w_->activateWindow();
    QApplication::setActiveWindow(w_);
    QVERIFY(QTest::qWaitForWindowActive(w_));
}

void RegistrationWindowTest::leaveTo(QWidget* next) {
    // Processing events right after the focus change lets focus-out handlers run before the next
    // assertion reads the boxes.
    next->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
}

void RegistrationWindowTest::tick(int i, const QString& doctor, const QString& date) {
    // Ticking a row is expected to move focus straight to that row's physician code box, which the
    // next comparison asserts.
    child<QCheckBox>(w_, row("chkChronicCode", i))->click();
    auto* code = child<QLineEdit>(w_, row("editPhysicianCode", i));
    QCOMPARE(QApplication::focusWidget(), code);
    typeInto(code, doctor);
    auto* dateBox = child<QLineEdit>(w_, row("editDiagnosisDate", i));
    typeInto(dateBox, date);
    // Leaving to the birth date box makes the window take the typed date before the next step.
    leaveTo(child<QLineEdit>(w_, "editBirthDate"));
}

void RegistrationWindowTest::registerPatient(const QString& card, const QList<int>& rows) {
    // Every registration made here uses the same lowercase hospital number and physician, and the
    // date 10/01/2546, which the saves store as 2003-01-10 (2546 - 543).
    typeInto(child<QLineEdit>(w_, "editCardNo"), card);
    typeInto(child<QLineEdit>(w_, "editHospitalNo"), "hn-'1");
    for (int i : rows) tick(i, "d1", "10/01/2546");
}

void RegistrationWindowTest::mainEditionRegistersFindsCorrectsAndDeletes() {
    QVERIFY(open(kEditionMain));
    // The main edition fills the main hospital code itself and locks it.
    QCOMPARE(child<QLineEdit>(w_, "editMainHospitalCode")->text(), QString("M001"));
    QVERIFY(!child<QLineEdit>(w_, "editMainHospitalCode")->isEnabled());
    QCOMPARE(child<QLabel>(w_, "editMainHospitalName")->text(), QString("รพ.หลัก"));
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(w_, "editCardNo"));
    // A maximum of 2 with eight visible rows gives ten diseases; the labels are 1-based, so
    // visible row 7 at scroll 0 reads "8. ".
    QCOMPARE(child<QScrollBar>(w_, "VScroll")->maximum(), 2);
    QCOMPARE(child<QLabel>(w_, row("editSurgeryIndex", 7))->text(), QString("8. "));

    vxtest::PromptScript script;
    // Leaving a known card box fills the name, birth date and sex from the patient records and
    // locks the sex choice.
    typeInto(child<QLineEdit>(w_, "editCardNo"), kCard);
    leaveTo(child<QLineEdit>(w_, "editHospitalNo"));
    QCOMPARE(child<QLineEdit>(w_, "editCardNo")->text(), kCard);
    QCOMPARE(child<QLabel>(w_, "editInpatientName")->text(), QString("นาย สมชาย ใจดี"));
    QCOMPARE(child<QLineEdit>(w_, "editBirthDate")->text(), QString("01/03/2513"));
    QVERIFY(child<QRadioButton>(w_, "optSex_1")->isChecked());
    QVERIFY(!child<QRadioButton>(w_, "optSex_1")->isEnabled());
    typeInto(child<QLineEdit>(w_, "editHospitalNo"), "hn-'1");
    tick(0, "d1", "10/01/2546");
    // Visible row 2 at scroll 0 is disease 3, and the physician name label fills from the code.
    tick(2, "D2", "11/01/2546");
    QCOMPARE(child<QLabel>(w_, row("editPhysicianName", 2))->text(), QString("Dr O'Brien"));
    child<QScrollBar>(w_, "VScroll")->setValue(2);
    // After scrolling by 2, visible row 7 is disease index 9, saved as code 10.
    tick(7, "D1", "31/12/2547");  // disease 10
    QVERIFY(w_->isDirty());
    // Button 2 saves; the assertions that follow show the window emptying once the save succeeds.
    press(w_, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // The concatenation shows the HN saved in upper case ("hn-'1" becomes "HN-'1"), sex 1, and the
    // main code M001 stored as the sub hospital code.
    QCOMPARE(year_->value("SELECT HN || Name || Sex || SubHospitalCode || HospitalType FROM "
                          "ChronicPatient"),
             QString("HN-'1นาย สมชาย ใจดี1M001MAIN"));
    // The cast sorts codes as numbers, so "10" comes after "3"; each typed lowercase "d1" is saved
    // as "D1", and 10/01/2546 as 2003-01-10.
    QCOMPARE(year_->column("SELECT ChronicDiseaseCode || DoctorCode || DiagnosisDate FROM "
                           "ChronicDiagnosis ORDER BY CAST(ChronicDiseaseCode AS INTEGER)"),
             QStringList({"1D12003-01-10", "3D22003-01-11", "10D12004-12-31"}));
    QVERIFY(child<QLineEdit>(w_, "editCardNo")->text().isEmpty());
    QVERIFY(!child<QCheckBox>(w_, row("chkChronicCode", 0))->isChecked());
    QVERIFY(!w_->isDirty());

    // Find, correct and save again: one disease less.
    script.dialog(choose(kCard));
    // Button 4 opens the pick list, which choose(kCard) answers, loading the saved registration.
    press(w_, 4);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(child<QLineEdit>(w_, "editCardNo")->text(), kCard);
    // A loaded registration locks the card number and puts focus on the hospital number, and the
    // freshly loaded data does not count as an unsaved change.
    QVERIFY(!child<QLineEdit>(w_, "editCardNo")->isEnabled());
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(w_, "editHospitalNo"));
    QVERIFY(child<QCheckBox>(w_, row("chkChronicCode", 2))->isChecked());
    QCOMPARE(child<QLineEdit>(w_, row("editDiagnosisDate", 2))->text(), QString("11/01/2546"));
    QVERIFY(!w_->isDirty());
    // Unticking disease 3 should remove its diagnosis when saved, leaving the codes 1 and 10.
    child<QCheckBox>(w_, row("chkChronicCode", 2))->click();
    typeInto(child<QLineEdit>(w_, "editHospitalNo"), "HN-2");
    leaveTo(child<QLineEdit>(w_, "editBirthDate"));
    press(w_, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(year_->count("ChronicDiagnosis"), 2);
    QCOMPARE(year_->value("SELECT HN FROM ChronicPatient"), QString("HN-2"));

    // Delete with services: two questions, and the services go too.
    exec(DataConnection(),
         "INSERT INTO ChronicPayment (TransactionNumber, MainHospitalCode, SubHospitalCode, "
         "IDCardNumber, ServiceDate, Deleted) VALUES (1, 'M001', 'N001', ?, '2004-05-01', 0)",
         {kCard});
    script.dialog(choose(kCard));
    press(w_, 4);
    // Button 5 deletes; with this pair of replies nothing is marked deleted.
    script.message("6").message("7");
    press(w_, 5);
    QCOMPARE(year_->count("ChronicPatient", "Deleted = 1"), 0);
    QCOMPARE(script.last().thaiText,
             QString("คุณต้องการลบข้อมูลโรคเรื้อรังท่านนี้หรือไม่? \r\n\r\nมีข้อมูลในการให้บริการผู้ป่วยเรื้อรัง\r\n"
                     "ข้อมูลที่อยู่ในรายการให้บริการจะถูกลบด้วย"));
    // With this pair of replies the patient and its service rows are marked deleted, while the two
    // diagnosis rows stay in the table.
    script.message("6").message("6");
    press(w_, 5);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(year_->count("ChronicPatient", "Deleted = 1"), 1);
    QCOMPARE(year_->count("ChronicPayment", "Deleted = 1"), 1);
    QCOMPARE(year_->count("ChronicDiagnosis"), 2);
    QVERIFY(child<QLineEdit>(w_, "editCardNo")->text().isEmpty());

    // Entered again, the deleted registration is the same row, needing level 2 only.
    reactivate();
    year_->setLevels(2, 3);
    // Registering the same card again with visible row 1 must reuse the deleted patient row, not
    // insert a second one, and leave disease 2 as its only diagnosis.
    registerPatient(kCard, {1});
    press(w_, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(year_->count("ChronicPatient"), 1);
    QCOMPARE(year_->count("ChronicPatient", "Deleted = 0"), 1);
    QCOMPARE(year_->column("SELECT ChronicDiseaseCode FROM ChronicDiagnosis"), QStringList({"2"}));
}

void RegistrationWindowTest::refusalsNameTheirField_data() {
    // Each row fills a valid registration, then empties one box or leaves out a required choice,
    // and names the English refusal and the box that should get the focus.
    QTest::addColumn<QString>("card");
    QTest::addColumn<QList<int>>("rows");
    // An empty value means no box is cleared.
    QTest::addColumn<QString>("blank");  // a box emptied before saving
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("focused");
    const QString incomplete = "Incomplete Field.  Please complete before proceeding.";
    QTest::newRow("hn") << kCard << QList<int>{0} << "editHospitalNo" << incomplete
                        << "editHospitalNo";
    QTest::newRow("birth date") << kCard << QList<int>{0} << "editBirthDate" << incomplete
                                << "editBirthDate";
    // The refusal for kOtherCard asks for the sex and sends the focus back to the card box.
    QTest::newRow("sex") << kOtherCard << QList<int>{0} << ""
                         << "Please specify sex status"
                         << "editCardNo";
    QTest::newRow("no disease") << kCard << QList<int>{} << ""
                                << "Must be choose one or more chronics."
                                << "editHospitalNo";
    // Rows 0 and 4 are ticked, and only row 4's physician code is emptied, so the refusal must
    // point at that row rather than the first one.
    QTest::newRow("physician") << kCard << QList<int>{0, 4} << "editPhysicianCode_4" << incomplete
                               << "editPhysicianCode_4";
    QTest::newRow("date") << kCard << QList<int>{3, 1} << "editDiagnosisDate_1" << incomplete
                          << "editDiagnosisDate_1";
}

void RegistrationWindowTest::refusalsNameTheirField() {
    QFETCH(QString, card);
    QFETCH(QList<int>, rows);
    QFETCH(QString, blank);
    QFETCH(QString, english);
    QFETCH(QString, focused);
    QVERIFY(open(kEditionMain));
    vxtest::PromptScript script;
    registerPatient(card, rows);
    if (!blank.isEmpty()) {
        auto* box = child<QLineEdit>(w_, blank);
        box->setFocus();
        box->clear();
    }
    // The hospital number is typed again unless it is the box under test, so only the chosen box
    // is left empty.
    typeInto(child<QLineEdit>(w_, "editHospitalNo"), blank == "editHospitalNo" ? "" : "HN");
    // A single reply answers the refusal message, whose English text is then compared.
    script.message("1");
    press(w_, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().englishText, english);
    QCOMPARE(QApplication::focusWidget()->objectName(), focused);
    // A refused save writes nothing and keeps the window dirty.
    QCOMPARE(year_->count("ChronicPatient"), 0);
    QVERIFY(w_->isDirty());
}

void RegistrationWindowTest::unknownCardAndPhysicianAreClearedSilently() {
    QVERIFY(open(kEditionMain));
    vxtest::PromptScript script;
    // Cards that match no patient are cleared when focus leaves, with no message, as the script
    // check at the end confirms.
    for (const QString& card : {QString("12345"), QString("ABC DEF"), QString("31001001234")}) {
        typeInto(child<QLineEdit>(w_, "editCardNo"), card);
        leaveTo(child<QLineEdit>(w_, "editHospitalNo"));
        QVERIFY(child<QLineEdit>(w_, "editCardNo")->text().isEmpty());
        QVERIFY(child<QLabel>(w_, "editInpatientName")->text().isEmpty());
    }
    // A card holding a quote and comment marks is handled like any other unknown card and cleared.
    typeInto(child<QLineEdit>(w_, "editCardNo"), "' OR 1=1 --");
    leaveTo(child<QLineEdit>(w_, "editHospitalNo"));
    QVERIFY(child<QLineEdit>(w_, "editCardNo")->text().isEmpty());
    child<QCheckBox>(w_, row("chkChronicCode", 1))->click();
    typeInto(child<QLineEdit>(w_, row("editPhysicianCode", 1)), "NOBODY");
    typeInto(child<QLineEdit>(w_, row("editDiagnosisDate", 1)), "05/05/2546");
    // By the time the date has been typed, the unknown physician code and its name label are
    // already empty.
    QVERIFY(child<QLineEdit>(w_, row("editPhysicianCode", 1))->text().isEmpty());
    QVERIFY(child<QLabel>(w_, row("editPhysicianName", 1))->text().isEmpty());
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // Clearing the tick empties and disables the row.
    child<QCheckBox>(w_, row("chkChronicCode", 1))->click();
    QVERIFY(!child<QLineEdit>(w_, row("editDiagnosisDate", 1))->isEnabled());
    QVERIFY(child<QLineEdit>(w_, row("editDiagnosisDate", 1))->text().isEmpty());
}

void RegistrationWindowTest::declinedLoadEmptiesThePatient() {
    QVERIFY(open(kEditionMain));
    vxtest::PromptScript script;
    registerPatient(kCard, {0});
    press(w_, 2);
    typeInto(child<QLineEdit>(w_, "editCardNo"), kCard);
    script.box("No");
    leaveTo(child<QLineEdit>(w_, "editHospitalNo"));
    QCOMPARE(script.last().caption, QString("Load ?"));
    QCOMPARE(script.last().text,
             QString("ข้อมูลผู้ป่วยเรื้อรังคนนี้ได้ถูกบันทึกไว้ก่อนหน้านี้แล้ว คุณต้องการเปิดหรือไม่ ?"));
    QVERIFY(child<QLineEdit>(w_, "editCardNo")->text().isEmpty());
    QVERIFY(child<QLabel>(w_, "editInpatientName")->text().isEmpty());
    QVERIFY(child<QLineEdit>(w_, "editBirthDate")->text().isEmpty());
    typeInto(child<QLineEdit>(w_, "editCardNo"), kCard);
    script.box("Yes");
    leaveTo(child<QLineEdit>(w_, "editHospitalNo"));
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(child<QLineEdit>(w_, "editHospitalNo")->text(), QString("HN-'1"));
    QVERIFY(child<QCheckBox>(w_, row("chkChronicCode", 0))->isChecked());
    QVERIFY(!child<QLineEdit>(w_, "editCardNo")->isEnabled());
    QVERIFY(!w_->isDirty());
}

void RegistrationWindowTest::typedDatesFollowTheEra_data() {
    // Each era gets the same six edges: a birth date on either side of the age cut, and diagnosis
    // dates on either side of 01/01/2001 and of the end of 2004.
    QTest::addColumn<bool>("buddhist");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("kept");
    for (const bool b : {true, false}) {
        const QByteArray era = b ? "BE " : "CE ";
        const auto y = [b](int gregorian) {
            // Buddhist-era years are the Gregorian year plus 543, so 1989 is typed as 2532.
            return QString::number(b ? gregorian + 543 : gregorian);
        };
        QTest::newRow(era + "birth turns 15") << b << "birth"
                                              << "31/12/" + y(1989) << true;
        QTest::newRow(era + "birth turns 14") << b << "birth"
                                              << "01/01/" + y(1990) << false;
        QTest::newRow(era + "diagnosis 2001") << b << "diagnosis"
                                              << "01/01/" + y(2001) << true;
        QTest::newRow(era + "diagnosis 2000") << b << "diagnosis"
                                              << "31/12/" + y(2000) << false;
        QTest::newRow(era + "diagnosis in year") << b << "diagnosis"
                                                 << "31/12/" + y(2004) << true;
        QTest::newRow(era + "diagnosis next year") << b << "diagnosis"
                                                   << "01/01/" + y(2005) << false;
    }
    // A Buddhist-era year typed while Gregorian dates are shown is never taken as Gregorian.
    QTest::newRow("CE shown, BE typed, 14") << false << "birth"
                                            << "01/01/2533" << false;
    QTest::newRow("CE shown, BE typed, next year") << false << "diagnosis"
                                                   << "01/01/2548" << false;
}

void RegistrationWindowTest::typedDatesFollowTheEra() {
    QFETCH(bool, buddhist);
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(bool, kept);
    QVERIFY(open(kEditionMain, buddhist));
    vxtest::PromptScript script;
    QLineEdit* target = child<QLineEdit>(w_, "editBirthDate");
    if (box == "diagnosis") {
        // A diagnosis date needs a ticked row with a physician first, otherwise the date box
        // cannot take the date.
        child<QCheckBox>(w_, row("chkChronicCode", 0))->click();
        typeInto(child<QLineEdit>(w_, row("editPhysicianCode", 0)), "D1");
        target = child<QLineEdit>(w_, row("editDiagnosisDate", 0));
        // Only a refused diagnosis date expects a box to be answered; a refused birth date is
        // cleared without one.
        if (!kept) script.box("Ok");
    }
    typeInto(target, typed);
    leaveTo(child<QLineEdit>(w_, "editHospitalNo"));
    // A second pass lets any work queued by the focus change finish before the script is checked.
    QApplication::processEvents();
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // Kept means the box still holds text after focus left.
    QCOMPARE(!target->text().isEmpty(), kept);
    if (box == "diagnosis") {
        // The window's own disease row must agree with the box, so a cleared date is not saved
        // later.
        QCOMPARE(w_->diseaseRows().at(0).diagnosisDate.isValid(), kept);
        if (!kept) {
            QCOMPARE(script.last().text,
                     QString("วันที่วินิจฉัยต้องเกิดขึ้นหลังวันที่ 1 ม.ค. พ.ศ. 2544  และต้องไม่เกินปีการให้บริการ"));
            QCOMPARE(QApplication::focusWidget(), target);
        }
    }
}

void RegistrationWindowTest::scrollingRepaintsTickedRows() {
    QVERIFY(open(kEditionMain));
    vxtest::PromptScript script;
    child<QScrollBar>(w_, "VScroll")->setValue(2);
    // At scroll 2 the first visible row is labelled "3. ", so visible row 7 is disease 10.
    QCOMPARE(child<QLabel>(w_, row("editSurgeryIndex", 0))->text(), QString("3. "));
    tick(7, "D2", "01/02/2547");
    child<QScrollBar>(w_, "VScroll")->setValue(0);
    // Scrolling back shows diseases 1 to 8, so visible row 7 then shows the unticked disease 8.
    QVERIFY(!child<QCheckBox>(w_, row("chkChronicCode", 7))->isChecked());
    QVERIFY(!child<QLineEdit>(w_, row("editPhysicianCode", 7))->isEnabled());
    child<QScrollBar>(w_, "VScroll")->setValue(2);
    QVERIFY(child<QCheckBox>(w_, row("chkChronicCode", 7))->isChecked());
    QVERIFY(child<QLineEdit>(w_, row("editPhysicianCode", 7))->isEnabled());
    QCOMPARE(child<QLineEdit>(w_, row("editPhysicianCode", 7))->text(), QString("D2"));
    // The tick and code are kept per disease, not per visible row: index 9 is disease 10 whatever
    // the scroll.
    QCOMPARE(w_->diseaseRows().at(9).doctorCode, QString("D2"));
    // Up in the first visible row and Down in the eighth stay where they are.
    auto* first = child<QLineEdit>(w_, row("editDiagnosisDate", 7));
    first->setFocus();
    // Down from the eighth visible row has no row to move to.
    QTest::keyClick(first, Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), first);
    QTest::keyClick(first, Qt::Key_Up);
    QCOMPARE(QApplication::focusWidget(), first);  // the row above is not ticked
    QVERIFY2(script.finished(), qPrintable(script.report()));
}

// Down towards an unticked row changes nothing: what the clerk types next in
// the same box is still the row's and is saved.
void RegistrationWindowTest::arrowTowardsAnUntickedRowKeepsTheBox() {
    QVERIFY(open(kEditionMain));
    vxtest::PromptScript script;
    typeInto(child<QLineEdit>(w_, "editCardNo"), kCard);
    typeInto(child<QLineEdit>(w_, "editHospitalNo"), "HN1");
    child<QCheckBox>(w_, row("chkChronicCode", 0))->click();
    auto* code = child<QLineEdit>(w_, row("editPhysicianCode", 0));
    QCOMPARE(QApplication::focusWidget(), code);
    // Down from the physician code leaves focus in place, since the next row is not ticked.
    QTest::keyClick(code, Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), code);
    // Typing goes to whatever now has focus, which must still be row 0's code box for "d1" to be
    // saved as row 0's physician.
    QTest::keyClicks(QApplication::focusWidget(), "d1");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    auto* date = child<QLineEdit>(w_, row("editDiagnosisDate", 0));
    QCOMPARE(QApplication::focusWidget(), date);
    QTest::keyClick(date, Qt::Key_Up);
    QCOMPARE(QApplication::focusWidget(), date);
    QTest::keyClicks(date, "10/01/2546");
    leaveTo(child<QLineEdit>(w_, "editBirthDate"));
    press(w_, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // One diagnosis is saved, disease 1 with D1 and 2003-01-10, showing that the arrow keys moved
    // nothing into another row.
    QCOMPARE(year_->column("SELECT ChronicDiseaseCode || DoctorCode || DiagnosisDate FROM "
                           "ChronicDiagnosis"),
             QStringList({"1D12003-01-10"}));
}

void RegistrationWindowTest::captionsAreReadableInFull_data() {
    // Adds a data row for each edition and language pair.
    chronictest::addEditionLanguageRows();
}

void RegistrationWindowTest::captionsAreReadableInFull() {
    // The helper takes the year holder so that it can open the window itself for each edition and
    // language row.
    chronictest::checkCaptionsReadInFull<FrmChronicPatientInformation>(year_, kKey);
}

void RegistrationWindowTest::networkEditionOnlyFindsAndShows() {
    QVERIFY(open(kEditionNetwork));
    {
        // The register arrives from the main hospital.
        QVERIFY(SaveChronicRegistration(
            chronictest::sampleRegistration("M001", "HN9", {1}, QDate(2003, 3, 3))));
    }
    QCOMPARE(child<QLineEdit>(w_, "editMainHospitalCode")->text(), QString("M001"));
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(w_, "editCardNo"));
    QToolBar* bar = w_->toolbarMenu();
    // Buttons 2, 3 and 5 are hidden; only button 4 stays, captioned in Thai.
    for (int index : {2, 3, 5}) QVERIFY(!ToolbarButton(bar, index)->isVisible());
    QCOMPARE(ToolbarButton(bar, 4)->text(), QString("ค้นหา"));
    QVERIFY(child<QLineEdit>(w_, "editHospitalNo")->isReadOnly());
    QVERIFY(!child<QCheckBox>(w_, row("chkChronicCode", 0))->isEnabled());
    QVERIFY(!child<QRadioButton>(w_, "optSex_2")->isEnabled());

    vxtest::PromptScript script;
    script.box("Yes");
    typeInto(child<QLineEdit>(w_, "editCardNo"), kCard);
    leaveTo(child<QLineEdit>(w_, "editHospitalNo"));
    // After the Yes reply, the saved registration fills the window, with its physician in row 1,
    // read-only.
    QCOMPARE(child<QLineEdit>(w_, "editHospitalNo")->text(), QString("HN9"));
    QCOMPARE(child<QLineEdit>(w_, row("editPhysicianCode", 1))->text(), QString("D1"));
    QVERIFY(child<QLineEdit>(w_, row("editPhysicianCode", 1))->isReadOnly());
    // Keys typed into the read-only hospital number leave it unchanged.
    QTest::keyClicks(child<QLineEdit>(w_, "editHospitalNo"), "X");
    QCOMPARE(child<QLineEdit>(w_, "editHospitalNo")->text(), QString("HN9"));
    // Nothing shown here is an unsaved change: closing asks nothing.
    QVERIFY(!w_->isDirty());
    // close() returning true with no reply queued shows the window asks nothing before closing.
    QVERIFY(w_->close());
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(year_->value("SELECT HN FROM ChronicPatient"), QString("HN9"));
}

void RegistrationWindowTest::agencyEditionCorrectsTheFoundRegistration() {
    QVERIFY(open(kEditionAgency));
    // The same card is registered under two main hospitals, each with disease index 0.
    for (const QString& main : {QString("M001"), QString("M002")})
        QVERIFY(SaveChronicRegistration(
            chronictest::sampleRegistration(main, "HN-" + main, {0}, QDate(2003, 3, 3))));
    // The service row belongs to M002 only.
    exec(DataConnection(),
         "INSERT INTO ChronicPayment (TransactionNumber, MainHospitalCode, SubHospitalCode, "
         "IDCardNumber, ServiceDate, Deleted) VALUES (1, 'M002', 'M002', ?, '2004-05-01', 0)",
         {kCard});
    QVERIFY(!ToolbarButton(w_->toolbarMenu(), 3)->isVisible());
    // In the agency edition the card and hospital number boxes are disabled on a fresh window, and
    // focus starts on the birth date.
    QVERIFY(!child<QLineEdit>(w_, "editCardNo")->isEnabled());
    QVERIFY(!child<QLineEdit>(w_, "editHospitalNo")->isEnabled());
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(w_, "editBirthDate"));

    vxtest::PromptScript script;
    // Save on a fresh window names the main hospital box, which cannot take the focus.
    script.message("1").box("Ok");
    press(w_, 2);
    QCOMPARE(script.last().text, QString("Error SetFocus"));

    script.dialog([](QDialog* d) {
        auto* grid = d->findChild<QTableView*>("TableData");
        QAbstractItemModel* model = grid->model();
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->index(r, 3).data().toString() == "M001")
                grid->setCurrentIndex(model->index(r, 0));
        d->findChild<QPushButton*>("BtnOk")->click();
    });
    press(w_, 4);
    QCOMPARE(child<QLineEdit>(w_, "editHospitalNo")->text(), QString("HN-M001"));
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(w_, "editBirthDate"));
    // Ticking visible row 3 adds disease 4 to the M001 registration only; the M002 rows stay
    // unchanged.
    child<QCheckBox>(w_, row("chkChronicCode", 3))->click();
    typeInto(child<QLineEdit>(w_, row("editPhysicianCode", 3)), "D2");
    typeInto(child<QLineEdit>(w_, row("editDiagnosisDate", 3)), "02/02/2547");
    leaveTo(child<QLineEdit>(w_, "editBirthDate"));
    press(w_, 2);
    // The result M0011, M0014, M0021 shows the save touched only the registration that was loaded.
    QCOMPARE(year_->column("SELECT MainHospitalCode || ChronicDiseaseCode FROM ChronicDiagnosis "
                           "ORDER BY 1"),
             QStringList({"M0011", "M0014", "M0021"}));

    // Deleting M001's registration asks no service question: the services are M002's.
    script.dialog(choose(kCard));
    // choose(kCard) takes the last matching row, and which main hospital that is depends on the
    // list order, so the rest of the test branches on the code shown.
    press(w_, 4);
    const QString shownMain = child<QLineEdit>(w_, "editMainHospitalCode")->text();
    script.message("6");
    // The extra question about services comes only when M002 is shown, since the service row is
    // M002's.
    if (shownMain == "M002") script.message("6");
    press(w_, 5);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(
        year_->column("SELECT MainHospitalCode || Deleted FROM ChronicPatient ORDER BY 1"),
        shownMain == "M001" ? QStringList({"M0011", "M0020"}) : QStringList({"M0010", "M0021"}));
    // Service rows are marked deleted only when the M002 registration is the one deleted.
    QCOMPARE(year_->count("ChronicPayment", "Deleted = 1"), shownMain == "M002" ? 1 : 0);
}

// Creates the application the widgets need and runs every private slot as a test.
QTEST_MAIN(RegistrationWindowTest)
#include "tst_chronicregistrationwindow.moc"
