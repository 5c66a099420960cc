#include "admissionyear.h"
#include "app/windowregistration.h"
#include "core/grids/feegrid.h"
#include "core/grids/rowgrid.h"
#include "core/pickers/popupplacement.h"
#include "core/ui/msgbox.h"
#include "core/ui/windowhelpers.h"
#include "inpatient/admissions/admissionrecord.h"
#include "inpatient/admissions/frminpatient.h"
#include "support/entrytyping.h"
#include "support/keyroad.h"
#include "support/promptscript.h"
#include "support/savequestion.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace vx;
using namespace admissiontest;
using namespace vx::admissions;
using admintest::press;

namespace {

FrmInpatient* open() {
    return admintest::openWindow<FrmInpatient>("FormInpatient");
}

// The first page of an admission typed with keys, from the card box on.
bool typeFirstPage(vxtest::KeyRoad& keys, const QString& an = "an1") {
    keys.type(kCard);
    return keys.typeAt("editHospitalNo", "HN1") && keys.typeAt("editAdmitNo", an) &&
           keys.typeAt("editAdmitDate", "10/03/2024") && keys.typeAt("editOutDate", "14/03/2024") &&
           keys.typeAt("editWardCode", "w1") && keys.typeAt("editDistributionStatusCode", "2") &&
           keys.typeAt("editDistributionTypeCode", "1") &&
           keys.typeAt("editPhysicianPatientCode", "D1");
}

}  // namespace

class AdmissionKeysTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterSystemWindows(); }
    void init() { InitMessages(); }
    void wholeAdmissionTypedWithKeys();
    void shiftTabGoesBackAPage();
    void cardListButtonFollowsTheCard_data();
    void cardListButtonFollowsTheCard();
    void shutCardListButtonIsPassedBy();
    void saveQuestionOfEachCommand_data();
    void saveQuestionOfEachCommand();
    void unknownNetworkHospitalIsStillMatched();
    void headerListOpensAtItsButton();
    void pickedDischargeTypeOpensTheTransferHospital();
    void gridLinesAndButtons();
};

// Every page with Tab, Enter and the arrows only; the day boxes of the ICU and
// room rows come before their amounts.
void AdmissionKeysTest::wholeAdmissionTypedWithKeys() {
    AdmissionYear y;
    FrmInpatient* w = open();
    QVERIFY(w);
    vxtest::KeyRoad keys;
    QCOMPARE(keys.focusedName(), QString("editCardNo"));
    QVERIFY2(typeFirstPage(keys), qPrintable(keys.report()));
    // The physician is the page's last field: Tab stops on its "..." button,
    // and the next key (Enter here) opens the diagnosis page.
    keys.tab();
    QCOMPARE(keys.focusedName(), QString("btnPhysicianPatientList"));
    QCOMPARE(w->tabs()->currentIndex(), 0);
    keys.enter();
    QCOMPARE(keys.focusedName(), QString("editMainDiagnosisCode"));
    QCOMPARE(w->tabs()->currentIndex(), 1);
    keys.type("a09");
    keys.enter();
    QCOMPARE(keys.focusedName(), QString("editExtCauseCode"));
    keys.enter();
    keys.type("J00");
    keys.tab();
    keys.type("2");
    keys.tab();
    QCOMPARE(keys.focusedName(), QString("editDiagnosisCode_1"));
    keys.type("E11");
    keys.down();
    QCOMPARE(keys.focusedName(), QString("editDiagnosisCode_2"));
    keys.up();
    keys.tab();
    keys.type("3");
    QVERIFY2(keys.tabTo("editSurgeryCode_0", 6), qPrintable(keys.report()));
    QCOMPARE(w->tabs()->currentIndex(), 2);
    keys.type("99.99");
    keys.tab();
    keys.type("11/03/2024");
    keys.tab();
    keys.type("D1");
    QVERIFY2(keys.tabTo("editSocialPaid_0", 6), qPrintable(keys.report()));
    QCOMPARE(w->tabs()->currentIndex(), 3);
    keys.type("1,000");
    QVERIFY2(keys.tabTo("editNumberOfPatient", 60), qPrintable(keys.report()));
    QCOMPARE(keys.path().mid(keys.path().size() - 2),
             QStringList({"editOtherPaid_12", "editNumberOfPatient"}));
    keys.type("3");
    keys.tab();
    QCOMPARE(keys.focusedName(), QString("editSocialPaid_13"));
    keys.type("300");
    keys.tab();
    keys.type("150");
    keys.tab(3);
    QCOMPARE(keys.focusedName(), QString("editNumberOfRoom"));
    keys.type("2");
    keys.tab();
    QCOMPARE(keys.focusedName(), QString("editSocialPaid_14"));
    QVERIFY2(keys.tabTo("editPatientPaid_16", 10), qPrintable(keys.report()));
    keys.type("50");
    keys.tab();
    QVERIFY2(keys.hiddenStops().isEmpty(), qPrintable(keys.hiddenStops().join(",")));

    vxtest::PromptScript script;
    press(w, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(y.value("SELECT HN || '|' || AN || '|' || AdmitDate || '|' || OutDate || '|' || "
                     "WardCode || '|' || DoctorPatientCode || '|' || TotalSocialPaid || '|' || "
                     "GrandTotal FROM InpatientHdr"),
             QString("HN1|AN1|2024-03-10|2024-03-14|W1|D1|1300.0|1500.0"));
    QCOMPARE(y.value("SELECT group_concat(n) FROM (SELECT DiagnosisNumber || DiagnosisCode || "
                     "IFNULL(DiagnosisTypeCode, '') n FROM InpatientDiagnosisDtl ORDER BY "
                     "DiagnosisNumber)"),
             QString("0A09,1J002,2E113"));
    QCOMPARE(y.value("SELECT ICD9Code || OperatingDate || OperatingDoctorCode FROM "
                     "InpatientSurgeryDtl"),
             QString("99.992024-03-11D1"));
    QCOMPARE(y.value("SELECT NumberOfDays || '/' || BahtPerDay FROM InpatientChargesDtl WHERE "
                     "MedicalServiceFeeCode = '14'"),
             QString("3/150.0"));
    QCOMPARE(y.value("SELECT NumberOfDays FROM InpatientChargesDtl WHERE MedicalServiceFeeCode = "
                     "'15'"),
             QString("2"));
    QCOMPARE(keys.focusedName(), QString("editCardNo"));
}

// Shift+Tab from a page's first field goes back to the page before.
void AdmissionKeysTest::shiftTabGoesBackAPage() {
    AdmissionYear y;
    FrmInpatient* w = open();
    QVERIFY(w);
    vxtest::KeyRoad keys;
    QVERIFY2(keys.tabTo("editPhysicianPatientCode", 40), qPrintable(keys.report()));
    keys.tab(2);
    QCOMPARE(keys.focusedName(), QString("editMainDiagnosisCode"));
    keys.backTab();
    QCOMPARE(keys.focusedName(), QString("editPhysicianPatientCode"));
    QCOMPARE(w->tabs()->currentIndex(), 0);
    QVERIFY2(keys.hiddenStops().isEmpty(), qPrintable(keys.hiddenStops().join(",")));
}

void AdmissionKeysTest::cardListButtonFollowsTheCard_data() {
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("first");  // the field a new admission starts in
    QTest::newRow("network hospital") << QString(kEditionNetwork) << "editCardNo";
    QTest::newRow("main hospital") << QString(kEditionMain) << "editNetworkHospitalCode";
}

// The card's "..." button is the stop after the card: Tab leaves the card
// (its patient shown), Enter goes on to the first page, Shift+Tab comes back
// through it, and Space opens the list of the insured at the button, whose
// choice fills the card.
void AdmissionKeysTest::cardListButtonFollowsTheCard() {
    QFETCH(QString, edition);
    QFETCH(QString, first);
    AdmissionYear y(edition);
    FrmInpatient* w = open();
    QVERIFY(w);
    vxtest::KeyRoad keys;
    QCOMPARE(keys.focusedName(), first);
    QVERIFY2(keys.typeAt("editCardNo", kCard, 2), qPrintable(keys.report()));
    keys.tab();
    QCOMPARE(keys.focusedName(), QString("btnPatientList"));
    QCOMPARE(vxtest::shownText(w, "editInpatientName"), QString("นาย สมชาย ใจดี"));
    keys.enter();
    QCOMPARE(keys.focusedName(), QString("editBirthDate"));
    QCOMPARE(w->tabs()->currentIndex(), 0);
    keys.backTab();
    QCOMPARE(keys.focusedName(), QString("btnPatientList"));
    keys.backTab();
    QCOMPARE(keys.focusedName(), QString("editCardNo"));
    keys.tab();

    auto* button = w->findChild<QToolButton*>("btnPatientList");
    QPoint at;
    vxtest::PromptScript script;
    script.dialog([&at](QDialog* list) {
        at = list->pos();
        auto* grid = list->findChild<QAbstractItemView*>("TableData");
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            if (grid->model()->index(r, 0).data().toString() == kCard2)
                grid->setCurrentIndex(grid->model()->index(r, 0));
        list->findChild<QPushButton*>("BtnOk")->click();
    });
    QTest::keyClick(button, Qt::Key_Space);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // The list gone, its window is active again, as a desktop makes it; the
    // offscreen platform leaves that to the test.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QCOMPARE(at, QPoint(PopupLeft(button), PopupTop(button)));
    QCOMPARE(vxtest::findBox(w, "editCardNo")->text(), kCard2);
    QCOMPARE(keys.focusedName(), QString("editCardNo"));
    // Leaving the card shows the chosen patient as a typed card does.
    keys.tab();
    QCOMPARE(keys.focusedName(), QString("btnPatientList"));
    QCOMPARE(vxtest::shownText(w, "editInpatientName"), QString("นาง สมหญิง"));
    QVERIFY2(keys.hiddenStops().isEmpty(), qPrintable(keys.hiddenStops().join(",")));
    w->setDirty(false);
}

// Where the card is shut (the agency keeps its admissions as received), its
// button is shut with it and the road passes it by.
void AdmissionKeysTest::shutCardListButtonIsPassedBy() {
    AdmissionYear y(kEditionAgency);
    FrmInpatient* w = open();
    QVERIFY(w);
    vxtest::KeyRoad keys;
    QCOMPARE(keys.focusedName(), QString("editBirthDate"));
    QVERIFY(!w->findChild<QToolButton*>("btnPatientList")->isEnabled());
    keys.backTab();
    QVERIFY2(keys.focusedName() != "btnPatientList", qPrintable(keys.report()));
    QVERIFY2(keys.tabTo("editBirthDate", 3), qPrintable(keys.report()));
    QVERIFY2(!keys.path().contains("btnPatientList"), qPrintable(keys.report()));
}

void AdmissionKeysTest::saveQuestionOfEachCommand_data() {
    vxtest::SaveQuestion::addRows("edit");
}

// The fault a clerk met: Edit, "save first?" Yes, Cancel the list, change a
// field, Save: a second admission. Now Yes clears the screen.
void AdmissionKeysTest::saveQuestionOfEachCommand() {
    vxtest::SaveQuestion asked;
    AdmissionYear y;
    FrmInpatient* w = open();
    QVERIFY(w);
    vxtest::KeyRoad keys;
    QVERIFY2(typeFirstPage(keys), qPrintable(keys.report()));
    keys.tab(2);
    keys.type("a09");
    QVERIFY2(keys.tabTo("editSocialPaid_0", 20), qPrintable(keys.report()));
    keys.type("100");
    QVERIFY2(keys.typeAt("editNumberOfRoom", "2"), qPrintable(keys.report()));
    vxtest::PromptScript script;
    asked.ask(w, script);
    QVERIFY2(script.finished(), qPrintable(script.report() + " at " + keys.focusedName()));
    const vxtest::SaveQuestionWindow screen{w, [&y] { return y.count("InpatientHdr"); },
                                            "editCardNo", kCard};
    QVERIFY2(asked.answered(screen), qPrintable(asked.report()));
    if (asked.yes())
        QCOMPARE(y.value("SELECT AN || TotalSocialPaid FROM InpatientHdr"), QString("AN1100.0"));
    if (!asked.carriesOn()) return;
    QVERIFY2(asked.savesNoSecondRecord(screen, script, "editWardCode", "W2"),
             qPrintable(asked.report()));
}

// In the main hospital a network hospital code that is not found is emptied,
// and the change is still matched against the saved admissions: here one that
// another workstation saved while the clerk typed.
void AdmissionKeysTest::unknownNetworkHospitalIsStillMatched() {
    AdmissionYear y(kEditionMain);
    FrmInpatient* w = open();
    QVERIFY(w);
    vxtest::KeyRoad keys;
    QCOMPARE(keys.focusedName(), QString("editNetworkHospitalCode"));
    QVERIFY2(keys.typeAt("editCardNo", kCard), qPrintable(keys.report()));
    QVERIFY2(keys.typeAt("editAdmitDate", "10/03/2024"), qPrintable(keys.report()));
    QVERIFY2(keys.typeAt("editOutDate", "14/03/2024"), qPrintable(keys.report()));
    keys.tab();
    AdmissionRecord other;
    other.key = {0, kMain, kSub, kCard};
    other.hn = "HN9";
    other.an = "AN9";
    other.admitDate = QDate(2024, 3, 10);
    other.outDate = QDate(2024, 3, 14);
    QCOMPARE(SaveAdmission(other), SaveOutcome::Saved);

    for (int i = 0; i < 20 && keys.focusedName() != "editNetworkHospitalCode"; ++i) keys.backTab();
    QCOMPARE(keys.focusedName(), QString("editNetworkHospitalCode"));
    vxtest::PromptScript script;
    script.box("No");  // "Load Data?" declined
    keys.type("999999999");
    keys.tab();
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().caption, QString("Load Data?"));
    QCOMPARE(vxtest::findBox(w, "editNetworkHospitalCode")->text(), QString());
}

void AdmissionKeysTest::headerListOpensAtItsButton() {
    AdmissionYear y;
    FrmInpatient* w = open();
    QVERIFY(w);
    auto* button = w->findChild<QToolButton*>("btnWardList");
    QPoint at;
    vxtest::PromptScript script;
    script.dialog([&at](QDialog* d) {
        at = d->pos();
        d->reject();
    });
    button->click();
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(at, QPoint(PopupLeft(button), PopupTop(button)));
    QVERIFY(at != QPoint(PopupLeft(vxtest::findBox(w, "editWardCode")),
                         PopupTop(vxtest::findBox(w, "editWardCode"))));
}

// A discharge type picked from its list opens or closes the transfer hospital
// at once, its list button included, as a typed one does when it is left.
void AdmissionKeysTest::pickedDischargeTypeOpensTheTransferHospital() {
    AdmissionYear y;
    FrmInpatient* w = open();
    QVERIFY(w);
    auto* listButton = w->findChild<QToolButton*>("btnTransferToHospitalList");
    QLineEdit* transfer = vxtest::findBox(w, "editTransferToHospitalCode");
    const auto pick = [w](const QString& code) {
        vxtest::PromptScript script;
        script.dialog([code](QDialog* list) {
            auto* grid = list->findChild<QAbstractItemView*>("TableData");
            for (int r = 0; r < grid->model()->rowCount(); ++r)
                if (grid->model()->index(r, 0).data().toString() == code)
                    grid->setCurrentIndex(grid->model()->index(r, 0));
            list->findChild<QPushButton*>("BtnOk")->click();
        });
        w->findChild<QToolButton*>("btnDistributionTypeList")->click();
        return script.finished();
    };
    QVERIFY(!listButton->isEnabled());
    QVERIFY(pick("4"));
    QCOMPARE(vxtest::findBox(w, "editDistributionTypeCode")->text(), QString("4"));
    QVERIFY(listButton->isEnabled());
    QVERIFY(!transfer->isReadOnly());
    QVERIFY(w->findChild<QLabel*>("LabelTransferToHospitalCode")->styleSheet().contains("#0000c0"));
    QVERIFY(pick("1"));
    QVERIFY(!listButton->isEnabled());
    QVERIFY(transfer->isReadOnly());
}

// " 1 " beside the lines; one "..." button at a time, beside the focused cell.
void AdmissionKeysTest::gridLinesAndButtons() {
    AdmissionYear y;
    FrmInpatient* w = open();
    QVERIFY(w);
    QCOMPARE(vxtest::shownText(w, "RowNumber0_0"), QString(" 1 "));
    QCOMPARE(vxtest::shownText(w, "RowNumber1_0"), QString(" 1 "));
    const auto shown = [w] {
        QStringList names;
        for (RowGrid* g : {w->diagnosisGrid(), w->surgeryGrid()})
            for (QToolButton* b : g->findChildren<QToolButton*>())
                if (b->isVisible()) names << b->objectName();
        return names;
    };
    vxtest::KeyRoad keys;
    QVERIFY2(keys.tabTo("editSurgeryCode_0", 60), qPrintable(keys.report()));
    QCOMPARE(shown(), QStringList({"btnSurgeryList_0"}));
    keys.tab();
    QCOMPARE(shown(), QStringList({"btnSugeryDateList_0"}));
    keys.tab();
    QCOMPARE(shown(), QStringList({"btnPhysicianList_0"}));
}

QTEST_MAIN(AdmissionKeysTest)
#include "tst_admissionkeys.moc"
