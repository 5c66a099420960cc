/*
 * Drives the chronic registration window from the keyboard alone through a KeyRoad. It fills in
 * the card, the HN and disease rows, then checks what is stored, how the save question behaves for
 * each command, and how a second registration is handled after a first one is saved. Typed codes
 * are stored in upper case, and Buddhist-era dates such as 10/01/2546 are stored as Gregorian
 * dates such as 2003-01-10. A disease row at index r is stored with code r+1.
 */
#include "app/windowregistration.h"
#include "chronic/register/frmchronicpatientinformation.h"
#include "chronicyear.h"
#include "core/ui/msgbox.h"
#include "support/aftersave.h"
#include "support/entrytyping.h"
#include "support/keyroad.h"
#include "support/promptscript.h"
#include "support/savequestion.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace vx;
using admintest::press;
using chronictest::ChronicYear;
using chronictest::kCard;

// A card seeded into the Patient table by the second-registration test, which gives that patient
// sex 2.
const QString kThirdCard = QStringLiteral("3100100777777");

namespace {

const QString kKey = QStringLiteral("FormChronicPatientInformation");

FrmChronicPatientInformation* open() {
    return admintest::openWindow<FrmChronicPatientInformation>(kKey);
}

// Casting the code to an integer makes code 10 sort after 9 instead of after 1.
QStringList diseases(ChronicYear& y) {
    return y.column(
        "SELECT ChronicDiseaseCode || DoctorCode || DiagnosisDate FROM "
        "ChronicDiagnosis ORDER BY CAST(ChronicDiseaseCode AS INTEGER)");
}

// Ticks the disease row with Space and types its physician and date; the
// physician's list, which its button opens when Tab reaches it, is closed.
void tickRow(vxtest::KeyRoad& keys, vxtest::PromptScript& script, int row, const QString& doctor,
             const QString& date) {
    // The tick box of grid row `row`; Space on it moves the focus into that row's physician box.
    const QString tick = QStringLiteral("chkChronicCode_%1").arg(row);
    // When the tick box cannot be reached, the failure message shows the KeyRoad's report.
    QVERIFY2(keys.tabTo(tick, 30), qPrintable(keys.report()));
    keys.type(" ");
    QCOMPARE(keys.focusedName(), QStringLiteral("editPhysicianCode_%1").arg(row));
    keys.type(doctor);
    keys.tab();
    QCOMPARE(keys.focusedName(), QStringLiteral("editDiagnosisDate_%1").arg(row));
    keys.type(date);
    Q_UNUSED(script);
}

}  // namespace

class RegistrationKeysTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterSystemWindows(); }
    void init() { InitMessages(); }
    void cleanup() { year_.reset(); }
    void wholeRegistrationTypedWithKeys();
    void saveQuestionOfEachCommand_data();
    void saveQuestionOfEachCommand();
    void secondRegistrationAfterASave_data();
    void secondRegistrationAfterASave();

private:
    std::unique_ptr<ChronicYear> year_;
};

void RegistrationKeysTest::wholeRegistrationTypedWithKeys() {
    year_ = std::make_unique<ChronicYear>(kEditionMain);
    FrmChronicPatientInformation* w = open();
    QVERIFY(w);
    vxtest::KeyRoad keys;
    vxtest::PromptScript script;
    // A new window starts with the focus in the card box.
    QCOMPARE(keys.focusedName(), QString("editCardNo"));
    keys.type(kCard);
    // The HN is typed in lower case and must be stored as HN-1.
    QVERIFY2(keys.typeAt("editHospitalNo", "hn-1"), qPrintable(keys.report()));
    // Row 0 is stored as code 1 with physician D1 (typed "d1") and date 2003-01-10.
    tickRow(keys, script, 0, "d1", "10/01/2546");
    tickRow(keys, script, 2, "D2", "11/01/2546");
    // The eighth row, then Down at the list's end: the list does not scroll.
    tickRow(keys, script, 7, "D1", "12/01/2546");
    // Down on the last row leaves the focus in place, and Up does too because row 6 is not ticked.
    keys.down();
    QCOMPARE(keys.focusedName(), QString("editDiagnosisDate_7"));
    keys.up();  // the row above is not ticked: the focus stays
    QCOMPARE(keys.focusedName(), QString("editDiagnosisDate_7"));
    keys.tab();
    // No Tab stop landed on a hidden control along the way.
    QVERIFY2(keys.hiddenStops().isEmpty(), qPrintable(keys.hiddenStops().join(",")));
    press(w, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(year_->value("SELECT HN || '|' || Sex FROM ChronicPatient"), QString("HN-1|1"));
    // Rows 0, 2 and 7 are stored as codes 1, 3 and 8 with upper-case physicians and Gregorian
    // dates.
    QCOMPARE(diseases(*year_), QStringList({"1D12003-01-10", "3D22003-01-11", "8D12003-01-12"}));
    // After the save the focus is back in the card box, ready for the next registration.
    QCOMPARE(keys.focusedName(), QString("editCardNo"));
}

void RegistrationKeysTest::saveQuestionOfEachCommand_data() {
    // One row for each command, with "find" passed to addRows.
    vxtest::SaveQuestion::addRows("find");
}

void RegistrationKeysTest::saveQuestionOfEachCommand() {
    vxtest::SaveQuestion asked;
    year_ = std::make_unique<ChronicYear>(kEditionMain);
    FrmChronicPatientInformation* w = open();
    QVERIFY(w);
    vxtest::KeyRoad keys;
    vxtest::PromptScript script;
    keys.type(kCard);
    QVERIFY2(keys.typeAt("editHospitalNo", "hn-1"), qPrintable(keys.report()));
    tickRow(keys, script, 1, "D1", "10/01/2546");
    // Gives the command of this row and answers its save question as the row says.
    asked.ask(w, script);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // Describes the window to the checks: its row count and the card box with the card it should
    // still show.
    const vxtest::SaveQuestionWindow screen{w, [this] { return year_->count("ChronicPatient"); },
                                            "editCardNo", kCard};
    QVERIFY2(asked.answered(screen), qPrintable(asked.report()));
    // A Yes answer stores the ticked row 1 as code 2 with D1 and 2003-01-10.
    if (asked.yes()) QCOMPARE(diseases(*year_), QStringList({"2D12003-01-10"}));
    // Only rows whose answer leaves the screen in place go on to the second-save check.
    if (!asked.carriesOn()) return;
    // Carrying on with the screen as the question left it stores no copy.
    QVERIFY2(asked.savesNoSecondRecord(screen, script, "editHospitalNo", "HN-2"),
             qPrintable(asked.report()));
    QCOMPARE(year_->value("SELECT HN FROM ChronicPatient"), QString("HN-1"));
}

void RegistrationKeysTest::secondRegistrationAfterASave_data() {
    vxtest::AfterSave::addRows("find");
}

// A registration typed whole after another was saved is the clerk's work: every
// command that would drop it asks, and Yes stores it beside the first.
void RegistrationKeysTest::secondRegistrationAfterASave() {
    const vxtest::AfterSave after;
    year_ = std::make_unique<ChronicYear>(kEditionMain);
    // Seeds the third card's Patient row, so its registration takes sex 2 from this row.
    chronictest::exec(DataConnection(),
                      "INSERT INTO Patient (IDCardNumber, PrefixName, Name, LastName, Sex, "
                      "BirthDate, MainHospitalCode) VALUES (?, 'นาง', 'สมศรี', 'ดีใจ', '2', "
                      "'1975-07-07', 'M001')",
                      {kThirdCard});
    FrmChronicPatientInformation* w = open();
    QVERIFY(w);
    vxtest::KeyRoad keys;
    vxtest::PromptScript script;
    keys.type(kCard);
    QVERIFY2(keys.typeAt("editHospitalNo", "hn-1"), qPrintable(keys.report()));
    tickRow(keys, script, 1, "D1", "10/01/2546");
    keys.tab();
    // Saves the first registration, as the stored count of 1 below confirms.
    after.saveFirst(w, script);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(year_->count("ChronicPatient"), 1);
    // A list closed through the prompt seam leaves no window active here once
    // it is gone; the window manager gives the activation back at a desk.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    w->activateWindow();
    QApplication::setActiveWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
    QCOMPARE(keys.focusedName(), QString("editCardNo"));

    // The second registration uses row 3, so it is stored as code 4 with D2 and 2003-01-11.
    keys.type(kThirdCard);
    QVERIFY2(keys.typeAt("editHospitalNo", "hn-2"), qPrintable(keys.report()));
    tickRow(keys, script, 3, "D2", "11/01/2546");
    keys.tab();
    QVERIFY(w->isDirty());
    // Find, its question cancelled: the typing stays, still to be saved.
    after.listCancelled(w, script);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QVERIFY(w->isDirty());
    QCOMPARE(vxtest::shownText(w, "editCardNo"), kThirdCard);

    // Yes stores the second registration, which now sorts after the first by HN.
    after.commandAnsweredYes(w, script);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // Each registration keeps its own HN, sex and disease row.
    QCOMPARE(year_->column("SELECT IDCardNumber || '|' || HN || '|' || Sex FROM ChronicPatient "
                           "ORDER BY HN"),
             QStringList({kCard + "|HN-1|1", kThirdCard + "|HN-2|2"}));
    QCOMPARE(year_->column("SELECT IDCardNumber || '|' || ChronicDiseaseCode || DoctorCode || "
                           "DiagnosisDate FROM ChronicDiagnosis ORDER BY IDCardNumber"),
             QStringList({kCard + "|2D12003-01-10", kThirdCard + "|4D22003-01-11"}));
}

QTEST_MAIN(RegistrationKeysTest)
#include "tst_registrationkeys.moc"
