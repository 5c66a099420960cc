/*
 * Drives the chronic service window through whole scenarios: finding stored services, showing
 * them, saving them again and withdrawing them. Each test builds a fresh ChronicYear data set,
 * registers one patient and opens the window through open(). Fees are passed to sampleService in
 * hundredths, so 123457 is shown as 1,234.57 and stored as 1234.57. Dates are shown in the
 * Buddhist era, so 2004-05-01 appears as 01/05/2547. Prompts and pick lists are answered by a
 * PromptScript in the order they are queued.
 */
#include "app/windowregistration.h"
#include "chronic/register/registrationrecord.h"
#include "chronic/services/frmchronicpatient.h"
#include "chroniccaptions.h"
#include "chronicsamples.h"
#include "chronicyear.h"
#include "core/grids/rowgrid.h"
#include "core/state/sharedstate.h"
#include "support/keyroad.h"
#include "support/promptscript.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>

#include <memory>

using namespace vx;
using admintest::press;
using chronictest::ChronicYear;
using chronictest::exec;
using chronictest::kCard;

namespace {

const QString kKey = QStringLiteral("FormChronicPatient");

// Looks up a named child control and logs the name when it is missing, so a failure points at that
// control; in that case it returns null.
template <typename T>
T* child(QWidget* w, const QString& name) {
    T* found = w->findChild<T*>(name);
    if (!found) qWarning("no control %s", qPrintable(name));
    return found;
}

// Chooses the pick list's row of a transaction number and hospital and presses
// OK; keeps the numbers listed.
std::function<void(QDialog*)> choose(const QString& number, const QString& hospital,
                                     QStringList* listed = nullptr) {
    // Every row is listed as "hospital/number". If more than one row matches, the last match stays
    // selected, and if none match, OK is pressed with whatever row is current.
    return [=](QDialog* d) {
        auto* grid = d->findChild<QTableView*>("TableData");
        QAbstractItemModel* model = grid->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            const QString n = model->index(r, 0).data().toString();
            const QString h = model->index(r, 1).data().toString();
            if (listed) *listed << h + "/" + n;
            if (n == number && h == hospital) grid->setCurrentIndex(model->index(r, 0));
        }
        d->findChild<QPushButton*>("BtnOk")->click();
    };
}

// Registers card kCard under main hospital M001 and HN-1 with diseases at indexes 1 and 4, so the
// grid shows codes 2 and 5.
void registerPatient() {
    ChronicRegistration r =
        chronictest::sampleRegistration("M001", "HN-1", {1, 4}, QDate(2004, 2, 2));
    r.name = "นาย สมชาย ใจดี";
    QVERIFY(SaveChronicRegistration(r));
}

// The other fee is fixed at 1000 hundredths (10.00), so a service's total is its medical fee plus
// 10.00.
ChronicService service(qint64 medical, const QDate& day = QDate(2004, 5, 1)) {
    return chronictest::sampleService("N001", "HN-1", day, medical, 1000);
}

}  // namespace

class ServiceWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterSystemWindows(); }
    void cleanup() { year_.reset(); }

    void freshWindowTakesNoTyping_data();
    void freshWindowTakesNoTyping();
    void findShowSaveAgainAndWithdraw();
    void bigTotalIsNoticedButSaved();
    void agencySaveOnAFreshWindow();
    void unregisteredCardShowsNothingButIsStored();
    void storedTotalIsShownAndKept();
    void diseaseGridKeepsItsHeight();
    void savedAgainWithoutAQuestion_data();
    void savedAgainWithoutAQuestion();
    void keysAfterASaveChangeNothing_data();
    void keysAfterASaveChangeNothing();
    void captionsAreReadableInFull_data();
    void captionsAreReadableInFull();

private:
    FrmChronicPatient* open(const QString& edition);
    std::unique_ptr<ChronicYear> year_;
    FrmChronicPatient* w_ = nullptr;
};

// The year comes first so that the registration has tables to go into, and the patient is
// registered before the window opens so the window can read it.
FrmChronicPatient* ServiceWindowTest::open(const QString& edition) {
    year_ = std::make_unique<ChronicYear>(edition);
    registerPatient();
    w_ = admintest::openWindow<FrmChronicPatient>(kKey);
    return w_;
}

void ServiceWindowTest::freshWindowTakesNoTyping_data() {
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("focused");
    QTest::addColumn<QString>("network");
    // In the main edition the network hospital box starts empty and takes the focus, while in the
    // network edition it shows N001 and the focus goes to the card box.
    QTest::newRow("main") << QString(kEditionMain) << "editNetworkHospitalCode"
                          << "";
    QTest::newRow("network") << QString(kEditionNetwork) << "editCardNo"
                             << "N001";
}

void ServiceWindowTest::freshWindowTakesNoTyping() {
    QFETCH(QString, edition);
    QFETCH(QString, focused);
    QFETCH(QString, network);
    QVERIFY(open(edition));
    QCOMPARE(child<QLineEdit>(w_, "editMainHospitalCode")->text(), QString("M001"));
    QCOMPARE(child<QLineEdit>(w_, "editNetworkHospitalCode")->text(), network);
    QCOMPARE(QApplication::focusWidget()->objectName(), focused);
    // Every line edit is read-only, which is why the typing checks below leave the text empty.
    for (QLineEdit* box : w_->findChildren<QLineEdit*>()) QVERIFY(box->isReadOnly());
    // The toolbar stays in use: Close, Save, New, Edit and Delete.
    for (int index = 1; index <= 5; ++index)
        QVERIFY(w_->toolbarMenu()
                    ->widgetForAction(ToolbarButton(w_->toolbarMenu(), index))
                    ->isEnabled());
    // The add-row, patient-list, date-list and diagnosis-list buttons are all disabled on a fresh
    // window.
    for (const char* button :
         {"BtnAddRow", "btnPatientList", "btnDateList_1", "btnDiagnosisList_0"})
        QVERIFY(!child<QAbstractButton>(w_, button)->isEnabled());
    auto* card = child<QLineEdit>(w_, "editCardNo");
    QTest::keyClicks(card, kCard);
    QVERIFY(card->text().isEmpty());
    // Even the first cell of the diagnosis grid ignores typing, and the grid does not grow past
    // one row.
    auto* code = w_->diagnosisGrid()->box(0, 0);
    code->setFocus();
    QTest::keyClicks(code, "E11");
    QVERIFY(code->text().isEmpty());
    QCOMPARE(w_->diagnosisGrid()->rowCount(), 1);
    QVERIFY(!w_->isDirty());
    // The script queues nothing, so closing must raise no save question, and finished() confirms
    // that none was shown.
    vxtest::PromptScript script;
    QVERIFY(w_->close());
    QVERIFY2(script.finished(), qPrintable(script.report()));
}

void ServiceWindowTest::findShowSaveAgainAndWithdraw() {
    QVERIFY(open(kEditionMain));
    // Two services for the same card, on 2004-05-01 and 2004-05-02, become transactions 1 and 2.
    ChronicService first = service(123457);
    QVERIFY(SaveChronicService(first, "N001"));
    ChronicService second = service(5000, QDate(2004, 5, 2));
    QVERIFY(SaveChronicService(second, "N001"));

    vxtest::PromptScript script;
    QStringList listed;
    script.dialog(choose("1", "N001", &listed));
    press(w_, 4);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // The pick list shows transaction 2 before transaction 1.
    QCOMPARE(listed, QStringList({"N001/2", "N001/1"}));
    QCOMPARE(child<QLabel>(w_, "editTrNo")->text(), QString("1"));
    QCOMPARE(child<QLineEdit>(w_, "editAdmitDate")->text(), QString("01/05/2547"));
    // 123457 hundredths is shown as 1,234.57; adding the 10.00 other fee gives 1,244.57.
    QCOMPARE(child<QLineEdit>(w_, "editMedicalFee")->text(), QString("1,234.57"));
    QCOMPARE(child<QLineEdit>(w_, "editOtherFee")->text(), QString("10.00"));
    QCOMPARE(child<QLabel>(w_, "editTotalFee")->text(), QString("1,244.57"));
    QCOMPARE(child<QLineEdit>(w_, "editHospitalNo")->text(), QString("HN-1"));
    QCOMPARE(child<QLabel>(w_, "editNetworkHospitalName")->text(), QString("รพ.เครือข่าย"));
    QCOMPARE(child<QLabel>(w_, "editHospitalType")->text(), QString("SUB"));
    QVERIFY(child<QRadioButton>(w_, "optSex_1")->isChecked());
    QCOMPARE(w_->diagnosisGrid()->filledRows(),
             QList<QStringList>({{"E11", "เบาหวาน"}, {"I10", "ความดัน"}}));
    auto* diseases = child<QTableWidget>(w_, "gridDisease");
    // Row 1 of the disease grid holds the code 5, from the registration's disease index 4.
    QCOMPARE(diseases->item(1, 1)->text(), QString("5"));
    // A shown service locks its card box, and the focus goes to the birth date.
    QVERIFY(!child<QLineEdit>(w_, "editCardNo")->isEnabled());
    QVERIFY(w_->isEditing());
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(w_, "editBirthDate"));

    // Saved again unchanged: same number, gaps closed, separators read as amounts.
    state().Today = QDate(2004, 7, 1);
    press(w_, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // The %1 placeholder takes the columns to read, so each check reads transaction 1.
    const QString header = "SELECT %1 FROM ChronicPayment WHERE TransactionNumber = 1";
    QCOMPARE(year_->value(header.arg("MedicalFee || '/' || TotalFee || '/' || ServiceDate")),
             QString("1234.57/1244.57/2004-05-01"));
    // TimeRecord takes the Today date set above, which shows that the save wrote the row again.
    QCOMPARE(year_->value(header.arg("NewDate || '/' || TimeRecord || '/' || HospitalType")),
             QString("2004-06-15/2004-07-01/SUB"));
    QCOMPARE(year_->column("SELECT DiagnosisNumber || DiagnosisCode FROM ChronicDetail WHERE "
                           "TransactionNumber = 1 ORDER BY DiagnosisNumber"),
             QStringList({"1E11", "2I10"}));
    // The count is still two rows: the save rewrote transaction 1 rather than adding a row.
    QCOMPARE(year_->count("ChronicPayment"), 2);
    QVERIFY(child<QLabel>(w_, "editTrNo")->text().isEmpty());
    QVERIFY(!w_->isEditing());

    // Withdrawn: it leaves the list, its details stay.
    script.dialog(choose("2", "N001"));
    press(w_, 4);
    // The withdraw command's confirmation is answered with the scripted "6".
    script.message("6");
    press(w_, 5);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // Each entry is a transaction number followed by its Deleted flag: transaction 1 stays at 0,
    // and transaction 2 is now 1.
    QCOMPARE(year_->column("SELECT TransactionNumber || Deleted FROM ChronicPayment ORDER BY 1"),
             QStringList({"10", "21"}));
    QCOMPARE(year_->count("ChronicDetail", "TransactionNumber = 2"), 2);
    listed.clear();
    // The "none" number matches no row, so this pick only collects what is listed and then presses
    // OK.
    script.dialog(choose("none", "", &listed));
    press(w_, 4);
    QCOMPARE(listed, QStringList({"N001/1"}));
    QVERIFY2(script.finished(), qPrintable(script.report()));
}

void ServiceWindowTest::bigTotalIsNoticedButSaved() {
    QVERIFY(open(kEditionMain));
    // 150000000 hundredths is 1,500,000.00, and with the 10.00 other fee the total becomes
    // 1,500,010.00.
    ChronicService big = service(150000000);
    QVERIFY(SaveChronicService(big, "N001"));
    vxtest::PromptScript script;
    // The pick is followed by a notice box that is answered with Ok.
    script.dialog(choose("1", "N001")).box("Ok");
    press(w_, 4);
    QCOMPARE(script.last().text, QString("ค่าใช้จ่ายรวม :  1,500,010.00 บาท"));
    press(w_, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // The large total is still saved, with the value 1500010.
    QCOMPARE(year_->value("SELECT TotalFee FROM ChronicPayment"), QString("1500010"));
}

void ServiceWindowTest::agencySaveOnAFreshWindow() {
    QVERIFY(open(kEditionAgency));
    // The agency edition hides the New command (toolbar index 3).
    QVERIFY(!ToolbarButton(w_->toolbarMenu(), 3)->isVisible());
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(w_, "editBirthDate"));
    vxtest::PromptScript script;
    // Saving an empty window raises two prompts: the first is answered "1" and the second "Ok".
    script.message("1").box("Ok");
    press(w_, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.shown().at(0).englishText,
             QString("Incomplete Field.  Please complete before proceeding."));
    QCOMPARE(script.last().text, QString("Error SetFous"));
    // Neither prompt led to a stored row.
    QCOMPARE(year_->count("ChronicPayment"), 0);
}

void ServiceWindowTest::unregisteredCardShowsNothingButIsStored() {
    QVERIFY(open(kEditionMain));
    ChronicService s = service(5000);
    // This card has no registration, so the service has no registered patient behind it.
    s.idCardNumber = "1111111111111";
    QVERIFY(SaveChronicService(s, "N001"));
    vxtest::PromptScript script;
    script.dialog(choose("1", "N001"));
    press(w_, 4);
    QVERIFY(w_->isEditing());
    QCOMPARE(child<QLineEdit>(w_, "editCardNo")->text(), QString("1111111111111"));
    // With no registration behind the card, the admit date and HN boxes stay empty even though the
    // service is found.
    QVERIFY(child<QLineEdit>(w_, "editAdmitDate")->text().isEmpty());
    QVERIFY(child<QLineEdit>(w_, "editHospitalNo")->text().isEmpty());
    // Saving it again names the missing HN; nothing changes.
    script.message("1");
    press(w_, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // The fee is unchanged: 5000 hundredths is stored as 50.
    QCOMPARE(year_->value("SELECT MedicalFee FROM ChronicPayment"), QString("50"));
}

// A stored total that is not the sum of its amounts (as older files hold) is
// shown as stored and saved back unchanged.
void ServiceWindowTest::storedTotalIsShownAndKept() {
    QVERIFY(open(kEditionMain));
    ChronicService s = service(5000);
    QVERIFY(SaveChronicService(s, "N001"));
    // The total is set to 70, while medical 50 plus other 10 would give 60.
    exec(DataConnection(), "UPDATE ChronicPayment SET TotalFee = 70");
    vxtest::PromptScript script;
    script.dialog(choose("1", "N001"));
    press(w_, 4);
    // The window shows the stored 70.00 rather than recomputing 60.00.
    QCOMPARE(child<QLabel>(w_, "editTotalFee")->text(), QString("70.00"));
    press(w_, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // Saving writes back the stored total of 70 rather than the sum of 60.
    QCOMPARE(year_->value("SELECT MedicalFee || '/' || OthersFee || '/' || TotalFee FROM "
                          "ChronicPayment"),
             QString("50.0/10.0/70.0"));
}

// A patient with many registered diseases makes the grid taller; the next
// patient, with few, keeps that height.
void ServiceWindowTest::diseaseGridKeepsItsHeight() {
    QVERIFY(open(kEditionMain));
    ChronicRegistration many = chronictest::sampleRegistration(
        "M001", "HN-1", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, QDate(2004, 2, 2));
    QVERIFY(SaveChronicRegistration(many));
    ChronicRegistration few =
        chronictest::sampleRegistration("M001", "HN-2", {2}, QDate(2004, 2, 2));
    few.idCardNumber = chronictest::kOtherCard;
    QVERIFY(SaveChronicRegistration(few));
    ChronicService first = service(5000);
    QVERIFY(SaveChronicService(first, "N001"));
    ChronicService second = service(5000);
    second.idCardNumber = chronictest::kOtherCard;
    second.hn = "HN-2";
    QVERIFY(SaveChronicService(second, "N001"));
    auto* grid = child<QTableWidget>(w_, "gridDisease");
    // The grid starts with eight rows.
    QCOMPARE(grid->rowCount(), 8);
    // It stands at 4320 twips, clear of every other control.
    QCOMPARE(grid->y(), 288);
    for (QWidget* other : w_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (other != grid && other->isVisibleTo(w_))
            QVERIFY2(!other->geometry().intersects(grid->geometry()),
                     qPrintable(other->objectName()));
    vxtest::PromptScript script;
    script.dialog(choose("1", "N001"));
    press(w_, 4);
    // Showing the ten-disease patient grows the grid to ten rows.
    QCOMPARE(grid->rowCount(), 10);
    script.dialog(choose("2", "N001"));
    press(w_, 4);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // The patient with one disease leaves the grid at ten rows, showing code 3 (index 2 plus one)
    // in row 0 and an empty row 1.
    QCOMPARE(grid->rowCount(), 10);
    QCOMPARE(grid->item(0, 1)->text(), QString("3"));
    QVERIFY(grid->item(1, 1) == nullptr || grid->item(1, 1)->text().isEmpty());
}

void ServiceWindowTest::savedAgainWithoutAQuestion_data() {
    QTest::addColumn<int>("command");
    QTest::newRow("close") << 1;
    QTest::newRow("new") << 3;
    QTest::newRow("find") << 4;
}

// Nothing can be typed here: a shown service is never changed on screen, so no
// command asks the save question over it, and a save clears the screen.
void ServiceWindowTest::savedAgainWithoutAQuestion() {
    // The commands are 1 (close), 3 (new) and 4 (find).
    QFETCH(int, command);
    QVERIFY(open(kEditionMain));
    ChronicService s = service(5000);
    QVERIFY(SaveChronicService(s, "N001"));
    vxtest::PromptScript script;
    script.dialog(choose("1", "N001"));
    press(w_, 4);
    QVERIFY(!w_->isDirty());
    // Find opens the pick list again, so a dialog that rejects it is queued; the other commands
    // need no answer.
    if (command == 4) script.dialog([](QDialog* d) { d->reject(); });
    press(w_, command);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // No command stored a second row.
    QCOMPARE(year_->count("ChronicPayment"), 1);
}

void ServiceWindowTest::keysAfterASaveChangeNothing_data() {
    // Reuses the close, new and find rows.
    savedAgainWithoutAQuestion_data();
}

// After a save the window keeps the just-saved flag; it can hide nothing here,
// for no key reaches a box: a second service cannot be typed, no command asks,
// and the stored service is the only one.
void ServiceWindowTest::keysAfterASaveChangeNothing() {
    // Command 4 (Find) opens the pick list, which is then saved with command 2, leaving the window
    // in its just-saved state.
    QFETCH(int, command);
    QVERIFY(open(kEditionMain));
    ChronicService s = service(5000);
    QVERIFY(SaveChronicService(s, "N001"));
    vxtest::PromptScript script;
    script.dialog(choose("1", "N001"));
    press(w_, 4);
    press(w_, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QVERIFY(w_->justSaved());
    QStringList shown;
    for (const QLineEdit* box : w_->findChildren<QLineEdit*>()) shown << box->text();
    // Types a card, an HN, a date, a code and two amounts, pressing Tab after each one, across
    // whatever controls the focus reaches.
    vxtest::KeyRoad keys;
    for (const QString& typed : {kCard, QString("HN-2"), QString("01/06/2547"), QString("E11"),
                                 QString("500"), QString("20")}) {
        keys.type(typed);
        keys.tab();
    }
    QStringList after;
    for (const QLineEdit* box : w_->findChildren<QLineEdit*>()) after << box->text();
    // Every line edit shows the same text as before the typing.
    QCOMPARE(after, shown);
    QVERIFY(!w_->isDirty());
    if (command == 4) script.dialog([](QDialog* d) { d->reject(); });
    press(w_, command);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // The stored data is still one row with the 50.0 medical fee.
    QCOMPARE(year_->value("SELECT COUNT(*) || '/' || MAX(MedicalFee) FROM ChronicPayment"),
             QString("1/50.0"));
}

void ServiceWindowTest::captionsAreReadableInFull_data() {
    // Adds one row for each edition and language.
    chronictest::addEditionLanguageRows();
}

void ServiceWindowTest::captionsAreReadableInFull() {
    // The check is given year_ so that it can set up the year for each row itself.
    chronictest::checkCaptionsReadInFull<FrmChronicPatient>(year_, kKey);
}

QTEST_MAIN(ServiceWindowTest)
#include "tst_chronicservicewindow.moc"
