#include "app/windowregistration.h"
#include "core/grids/feegrid.h"
#include "core/grids/rowgrid.h"
#include "core/ui/msgbox.h"
#include "core/ui/windowhelpers.h"
#include "outpatient/visits/frmoutpatient2.h"
#include "support/entrytyping.h"
#include "support/keyroad.h"
#include "support/promptscript.h"
#include "support/savequestion.h"
#include "visityear.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace vx;
using namespace visittest;
using admintest::press;

namespace {

FrmOutpatient2* open() {
    return admintest::openWindow<FrmOutpatient2>("FormOutpatient2");
}

QString storedVisits(VisitYear& y) {
    return y.value(
        "SELECT group_concat(HN || '|' || AdmitDate || '|' || TotalSocialPaid, ';') "
        "FROM OutpatientHdr2");
}

// The header of a visit typed with keys, from the card box on.
bool typeHeader(vxtest::KeyRoad& keys, const QString& hn = "HN7") {
    keys.type(kCard);
    return keys.typeAt("editHospitalNo", hn) && keys.typeAt("editAdmitDate", "14/03/2567") &&
           keys.typeAt("editHour", "09") && keys.typeAt("editMin", "30");
}

// The header and one diagnosis line (J00 by physician D1), the focus left on
// the next line.
bool typeHeaderAndDiagnosis(vxtest::KeyRoad& keys) {
    if (!typeHeader(keys) || !keys.typeAt("editDiagnosisCode_0", "J00")) return false;
    keys.tab(2);
    keys.type("D1");
    keys.tab();
    return true;
}

// The boxes of w that draw a caret although the focus is elsewhere: drawn
// otherwise once told that they have lost the focus.
QStringList caretsAwayFromTheFocus(QWidget* w) {
    QStringList names;
    for (QLineEdit* box : w->findChildren<QLineEdit*>()) {
        if (box == QApplication::focusWidget()) continue;
        const QImage drawn = box->grab().toImage();
        QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
        QApplication::sendEvent(box, &out);
        if (box->grab().toImage() != drawn) names << box->objectName();
    }
    return names;
}

}  // namespace

class VisitKeysTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        RegisterSystemWindows();
        // A caret that shows stays drawn, whatever the moment a test looks.
        QApplication::setCursorFlashTime(0);
    }
    void init() { InitMessages(); }
    void wholeVisitTypedWithKeys();
    void refusedLinesKeepNoCaret();
    void saveQuestionOfEachCommand_data();
    void saveQuestionOfEachCommand();
    void keysAtTheGridEdges_data();
    void keysAtTheGridEdges();
    void escapeInAGridLosesNothing();
    void typingOnWhileAListOpens();
    void pickButtonShowsOnlyBesideTheFocusedCell();
    void rowNumbersAndFirstFeeRow();
    void oneClickOnATabOpensIt_data();
    void oneClickOnATabOpensIt();
    void clickedFeeCellStoresTheAmountTyped();
    void refusedSocialTotalLeavesTheKeysInTheFirstFee();
};

// A clerk's visit from the card number to the last fee, with Tab, Enter and
// the arrows only: the grids hand the focus on to the next page.
void VisitKeysTest::wholeVisitTypedWithKeys() {
    VisitYear y;
    FrmOutpatient2* w = open();
    QVERIFY(w);
    vxtest::KeyRoad keys;
    QCOMPARE(keys.focusedName(), QString("editCardNo"));
    QVERIFY2(typeHeader(keys), qPrintable(keys.report()));
    QVERIFY2(keys.typeAt("editDiagnosisCode_0", "j00"), qPrintable(keys.report()));
    keys.enter();
    QCOMPARE(keys.focusedName(), QString("editExtCauseCode_0"));
    keys.enter();
    keys.type("D1");
    // The second line: a fracture with its cause, reached with Down.
    keys.tab();
    QCOMPARE(keys.focusedName(), QString("editDiagnosisCode_1"));
    keys.type("S52.5");
    keys.tab();
    keys.type("W01");
    keys.tab();
    keys.type("D2");
    // Tab on through the empty third line; the line after it is refused and
    // the focus goes on to the surgery page.
    QVERIFY2(keys.tabTo("editSurgeryCode_0", 6), qPrintable(keys.report()));
    QCOMPARE(w->tabs()->currentIndex(), 1);
    keys.type("99.99");
    keys.tab();
    QCOMPARE(keys.focusedName(), QString("editPhysicianCode_0"));
    keys.type("D2");
    QVERIFY2(keys.tabTo("editSocialPaid_0", 8), qPrintable(keys.report()));
    QCOMPARE(w->tabs()->currentIndex(), 2);
    keys.type("500");
    keys.tab();
    keys.type("20");
    keys.down();
    QCOMPARE(keys.focusedName(), QString("editPatientPaid_1"));
    keys.type("5");
    keys.up();
    keys.up();
    QCOMPARE(keys.focusedName(), QString("editPatientPaid_0"));
    QVERIFY2(keys.hiddenStops().isEmpty(), qPrintable(keys.hiddenStops().join(",")));

    vxtest::PromptScript script;
    press(w, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(storedVisits(y), QString("HN7|2024-03-14 09:30:00|500.0"));
    QCOMPARE(y.value("SELECT group_concat(DiagnosisCode || '/' || ifnull(CauseCode, '') || '/' "
                     "|| DoctorCode) FROM (SELECT * FROM OutpatientDiagnosisDtl2 ORDER BY "
                     "DiagnosisNumber)"),
             QString("J00//D1,S52.5/W01/D2"));
    QCOMPARE(y.value("SELECT ICD9Code || OperatingDoctorCode FROM OutpatientSurgeryDtl2"),
             QString("99.99D2"));
    QCOMPARE(y.value("SELECT group_concat(MedicalServiceFeeCode || ':' || SocialPaid || '/' || "
                     "PatientPaid) FROM (SELECT * FROM OutpatientChargesDtl2 ORDER BY 0 + "
                     "MedicalServiceFeeCode)"),
             QString("1:500.0/20.0,2:0.0/5.0"));
    QCOMPARE(keys.focusedName(), QString("editCardNo"));
}

// One diagnosis line and the Tabs on to the fees: the lines the Tabs are
// refused (the diagnoses' third, the surgeries' second) take no caret, so
// after the save only the card box shows one.
void VisitKeysTest::refusedLinesKeepNoCaret() {
    VisitYear y;
    FrmOutpatient2* w = open();
    QVERIFY(w);
    vxtest::KeyRoad keys;
    QVERIFY2(typeHeaderAndDiagnosis(keys), qPrintable(keys.report()));
    QVERIFY2(keys.tabTo("editSocialPaid_0", 20), qPrintable(keys.report()));
    keys.type("150");
    vxtest::PromptScript script;
    press(w, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(y.count("OutpatientHdr2"), 1);
    QCOMPARE(keys.focusedName(), QString("editCardNo"));
    const QStringList carets = caretsAwayFromTheFocus(w);
    QVERIFY2(carets.isEmpty(), qPrintable(carets.join(",")));
}

void VisitKeysTest::saveQuestionOfEachCommand_data() {
    vxtest::SaveQuestion::addRows("edit");
}

// Each command that would drop a typed visit asks first; Yes stores it once and
// clears the screen, so carrying on never stores it twice.
void VisitKeysTest::saveQuestionOfEachCommand() {
    vxtest::SaveQuestion asked;
    VisitYear y;
    FrmOutpatient2* w = open();
    QVERIFY(w);
    vxtest::KeyRoad keys;
    QVERIFY2(typeHeaderAndDiagnosis(keys), qPrintable(keys.report()));
    QVERIFY2(keys.tabTo("editSocialPaid_0", 20), qPrintable(keys.report()));
    keys.type("100");
    vxtest::PromptScript script;
    // The list offers the visit just stored; the clerk cancels it.
    asked.ask(w, script);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    const vxtest::SaveQuestionWindow screen{w, [&y] { return y.count("OutpatientHdr2"); },
                                            "editCardNo", kCard};
    QVERIFY2(asked.answered(screen), qPrintable(asked.report()));
    if (asked.yes()) QCOMPARE(storedVisits(y), QString("HN7|2024-03-14 09:30:00|100.0"));
    // A field changed and saved again adds no second visit.
    if (!asked.carriesOn()) return;
    QVERIFY(!w->isDirty());
    QVERIFY2(asked.savesNoSecondRecord(screen, script, "editHospitalNo", "HN8"),
             qPrintable(asked.report()));
}

void VisitKeysTest::keysAtTheGridEdges_data() {
    QTest::addColumn<QString>("start");  // the cell the keys start in
    QTest::addColumn<QString>("keys");   // T Tab, B Shift+Tab, U Up, D Down, E Enter, letters typed
    QTest::addColumn<QString>("ends");   // the cell the focus ends in
    QTest::newRow("Up on the first line") << "editDiagnosisCode_0"
                                          << "xU"
                                          << "editDiagnosisCode_0";
    QTest::newRow("Down on an empty last line") << "editDiagnosisCode_0"
                                                << "D"
                                                << "editDiagnosisCode_0";
    QTest::newRow("Down after a code") << "editDiagnosisCode_0"
                                       << "j00D"
                                       << "editDiagnosisCode_1";
    QTest::newRow("Down past the last line scrolls") << "editDiagnosisCode_0"
                                                     << "j00Dj00Dj00Dj00"
                                                     << "editDiagnosisCode_2";
    QTest::newRow("Tab into a refused line") << "editDoctorCode_0"
                                             << "T"
                                             << "editSurgeryCode_0";
    QTest::newRow("Enter through the surgery grid") << "editSurgeryCode_0"
                                                    << "EE"
                                                    << "editSocialPaid_0";
    QTest::newRow("Shift+Tab from the first cell") << "editDiagnosisCode_0"
                                                   << "B"
                                                   << "editTransferToHospitalCode";
    QTest::newRow("Shift+Tab from the first surgery cell") << "editSurgeryCode_0"
                                                           << "B"
                                                           << "editDoctorCode_0";
    QTest::newRow("Shift+Tab from the first fee box") << "editSocialPaid_0"
                                                      << "B"
                                                      << "editPhysicianCode_0";
}

// Keys at every edge of a grid: no typed code is lost, nothing crashes, and
// the focus always lands on a control the clerk can see.
void VisitKeysTest::keysAtTheGridEdges() {
    QFETCH(QString, start);
    QFETCH(QString, keys);
    QFETCH(QString, ends);
    VisitYear y;
    FrmOutpatient2* w = open();
    QVERIFY(w);
    vxtest::KeyRoad road;
    QVERIFY2(road.tabTo(start, 40), qPrintable(road.report()));
    QStringList typed;
    QString word;
    const auto flush = [&] {
        if (word.isEmpty()) return;
        road.type(word);
        typed << word.toUpper();
        word.clear();
    };
    for (const QChar c : keys) {
        if (!c.isUpper() || c == 'J') {
            word += c;
            continue;
        }
        flush();
        if (c == 'T') road.tab();
        if (c == 'B') road.backTab();
        if (c == 'U') road.up();
        if (c == 'D') road.down();
        if (c == 'E') road.enter();
    }
    flush();
    QCOMPARE(road.focusedName(), ends);
    QVERIFY2(road.hiddenStops().isEmpty(), qPrintable(road.hiddenStops().join(",")));
    w->commitPendingField();
    QStringList codes;
    for (int r = 0; r < w->diagnosisGrid()->rowCount(); ++r)
        if (!w->diagnosisGrid()->cell(r, 0).isEmpty()) codes << w->diagnosisGrid()->cell(r, 0);
    QStringList expected;
    for (const QString& code : typed)
        if (code == "J00") expected << code;
    QCOMPARE(codes, expected);
}

// Escape in a grid cell closes nothing and keeps what was typed.
void VisitKeysTest::escapeInAGridLosesNothing() {
    VisitYear y;
    FrmOutpatient2* w = open();
    QVERIFY(w);
    vxtest::KeyRoad keys;
    QVERIFY2(keys.tabTo("editDiagnosisCode_0", 40), qPrintable(keys.report()));
    keys.type("j00");
    keys.escape();
    QCOMPARE(keys.focusedName(), QString("editDiagnosisCode_0"));
    keys.tab();
    keys.escape();
    keys.tab();
    keys.type("d1");
    keys.escape();
    keys.tab();
    QVERIFY(w->isVisible());
    QCOMPARE(w->diagnosisGrid()->cell(0, 0), QString("J00"));
    QCOMPARE(w->diagnosisGrid()->cell(0, 3), QString("D1"));
    QVERIFY2(keys.hiddenStops().isEmpty(), qPrintable(keys.hiddenStops().join(",")));
}

// The clerk types on while the diagnosis list opens and leaves it with
// Escape: the keys went to the list's search, the cell keeps its code, the
// field before it keeps its value and the focus is back in the cell.
void VisitKeysTest::typingOnWhileAListOpens() {
    VisitYear y;
    FrmOutpatient2* w = open();
    QVERIFY(w);
    vxtest::KeyRoad keys;
    QVERIFY2(keys.typeAt("editHospitalNo", "HN5"), qPrintable(keys.report()));
    QVERIFY2(keys.tabTo("editDiagnosisCode_0", 40), qPrintable(keys.report()));
    keys.type("j00");
    vxtest::PromptScript script;
    script.dialog([](QDialog* list) {
        QWidget* search = list->findChild<QWidget*>("TextSearch");
        QTest::keyClicks(search, "e1s5");
        QTest::keyClick(search, Qt::Key_Escape);
    });
    w->diagnosisGrid()->findChild<QToolButton*>("btnDiagnosisList_0")->click();
    QVERIFY2(script.finished(), qPrintable(script.report()));
    w->activateWindow();
    QApplication::setActiveWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
    QCOMPARE(keys.focusedName(), QString("editDiagnosisCode_0"));
    keys.tab();
    QCOMPARE(w->diagnosisGrid()->cell(0, 0), QString("J00"));
    QCOMPARE(vxtest::findBox(w, "editHospitalNo")->text(), QString("HN5"));
    QVERIFY2(keys.hiddenStops().isEmpty(), qPrintable(keys.hiddenStops().join(",")));
}

void VisitKeysTest::pickButtonShowsOnlyBesideTheFocusedCell() {
    VisitYear y;
    FrmOutpatient2* w = open();
    QVERIFY(w);
    const auto shown = [w] {
        QStringList names;
        for (QToolButton* b : w->diagnosisGrid()->findChildren<QToolButton*>())
            if (b->isVisible()) names << b->objectName();
        for (QToolButton* b : w->surgeryGrid()->findChildren<QToolButton*>())
            if (b->isVisible()) names << b->objectName();
        return names;
    };
    QCOMPARE(shown(), QStringList());
    vxtest::KeyRoad keys;
    QVERIFY2(keys.tabTo("editDiagnosisCode_0", 40), qPrintable(keys.report()));
    QCOMPARE(shown(), QStringList({"btnDiagnosisList_0"}));
    keys.tab();
    QCOMPARE(shown(), QStringList({"btnCauseList_0"}));
    keys.tab();
    QCOMPARE(shown(), QStringList({"btnDoctorCode_0"}));
    keys.backTab();
    keys.backTab();
    keys.backTab();
    QCOMPARE(shown(), QStringList());
    // A message takes the focus from a cell and the refused save focuses
    // another cell while the message is up: only the new cell's button shows.
    QVERIFY2(keys.typeAt("editDiagnosisCode_0", "J00"), qPrintable(keys.report()));
    keys.tab(2);
    keys.type("D1");
    keys.tab();
    QCOMPARE(keys.focusedName(), QString("editDiagnosisCode_1"));
    QCOMPARE(shown(), QStringList({"btnDiagnosisList_1"}));
    QDialog message;
    auto* answer = new QLineEdit(&message);
    message.show();
    QApplication::setActiveWindow(&message);
    answer->setFocus(Qt::ActiveWindowFocusReason);
    QVERIFY(QTest::qWaitForWindowActive(&message));
    vxtest::findBox(w, "editDiagnosisCode_0")->setFocus(Qt::OtherFocusReason);
    message.close();
    QApplication::setActiveWindow(w->window());
    QVERIFY(QTest::qWaitForWindowActive(w->window()));
    QCOMPARE(QApplication::focusWidget(), vxtest::findBox(w, "editDiagnosisCode_0"));
    QCOMPARE(shown(), QStringList({"btnDiagnosisList_0"}));
}

// The grids of this window number their lines " 1 "; entering the surgery
// grid's physician cell sends the fee page back to its first row.
void VisitKeysTest::rowNumbersAndFirstFeeRow() {
    VisitYear y;
    FrmOutpatient2* w = open();
    QVERIFY(w);
    QCOMPARE(vxtest::shownText(w, "RowNumber0_0"), QString(" 1 "));
    QCOMPARE(vxtest::shownText(w, "RowNumber1_0"), QString(" 1 "));
    vxtest::KeyRoad keys;
    QVERIFY2(keys.tabTo("editSocialPaid_0", 60), qPrintable(keys.report()));
    keys.down();
    keys.down();
    QCOMPARE(w->feeGrid()->currentFeeRow(), 2);
    // The fee tab clicked again starts at the first row.
    QTabBar* bar = w->tabs()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
    QCOMPARE(keys.focusedName(), QString("editSocialPaid_0"));
    keys.down();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    QCOMPARE(keys.focusedName(), QString("editSurgeryCode_0"));
    keys.type("99.99");
    keys.tab();
    QCOMPARE(keys.focusedName(), QString("editPhysicianCode_0"));
    QCOMPARE(w->feeGrid()->currentFeeRow(), 0);
    keys.type("D1");
    QVERIFY2(keys.tabTo("editSocialPaid_0", 8), qPrintable(keys.report()));
}

void VisitKeysTest::oneClickOnATabOpensIt_data() {
    QTest::addColumn<QString>("start");  // the box the clerk is in
    QTest::addColumn<int>("page");       // the tab clicked
    QTest::addColumn<QString>("ends");   // the first field of that page
    const QList<std::pair<int, QString>> pages{
        {0, "editBirthDate"}, {1, "editSurgeryCode_0"}, {2, "editSocialPaid_0"}};
    for (const char* start :
         {"editCardNo", "editHospitalNo", "editDiagnosisCode_0", "editDiagnosisCode_1",
          "editDoctorCode_0", "editSurgeryCode_0", "editPhysicianCode_0", "editSocialPaid_0"})
        for (const auto& [page, ends] : pages)
            QTest::addRow("%s, page %d", start, page) << QString(start) << page << ends;
}

// One click on a page's tab opens that page on its first field, wherever the
// focus was: in a filled cell, in the empty cell of the next line, on another
// page, and before any field of that page ever had the focus.
void VisitKeysTest::oneClickOnATabOpensIt() {
    QFETCH(QString, start);
    QFETCH(int, page);
    QFETCH(QString, ends);
    VisitYear y;
    FrmOutpatient2* w = open();
    QVERIFY(w);
    vxtest::KeyRoad keys;
    QVERIFY2(typeHeaderAndDiagnosis(keys), qPrintable(keys.report()));
    QCOMPARE(keys.focusedName(), QString("editDiagnosisCode_1"));
    // A box in view is clicked; one on a later page is reached with Tab.
    QLineEdit* box = vxtest::findBox(w, start);
    QVERIFY(box);
    if (box->isVisible())
        QTest::mouseClick(box, Qt::LeftButton);
    else
        QVERIFY2(keys.tabTo(start, 20), qPrintable(keys.report()));
    QCOMPARE(keys.focusedName(), start);
    QTabBar* bar = w->tabs()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(page).center());
    QCOMPARE(w->tabs()->currentIndex(), page);
    QCOMPARE(keys.focusedName(), ends);
    // What was typed before the click is still there.
    w->commitPendingField();
    QCOMPARE(w->diagnosisGrid()->cell(0, 0), QString("J00"));
    QCOMPARE(w->diagnosisGrid()->cell(0, 3), QString("D1"));
    QCOMPARE(vxtest::findBox(w, "editHospitalNo")->text(), QString("HN7"));
}

// The clerk opens the fee page with its tab and clicks into fee cells before
// typing: the amounts typed replace their 0.00 and are stored as typed.
void VisitKeysTest::clickedFeeCellStoresTheAmountTyped() {
    VisitYear y;
    FrmOutpatient2* w = open();
    QVERIFY(w);
    vxtest::KeyRoad keys;
    QVERIFY2(typeHeaderAndDiagnosis(keys), qPrintable(keys.report()));
    QTabBar* bar = w->tabs()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
    // Clicked before the right-aligned 0.00, where the click puts the cursor.
    for (const auto& [cell, amount] :
         {std::pair{"editSocialPaid_0", "150"}, std::pair{"editPatientPaid_2", "20"}}) {
        QLineEdit* box = vxtest::findBox(w, cell);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(2, box->height() / 2));
        QCOMPARE(keys.focusedName(), QString(cell));
        keys.type(amount);
    }
    vxtest::PromptScript script;
    press(w, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(storedVisits(y), QString("HN7|2024-03-14 09:30:00|150.0"));
    QCOMPARE(y.value("SELECT group_concat(MedicalServiceFeeCode || ':' || SocialPaid || '/' || "
                     "PatientPaid) FROM (SELECT * FROM OutpatientChargesDtl2 WHERE SocialPaid > 0 "
                     "OR PatientPaid > 0 ORDER BY 0 + MedicalServiceFeeCode)"),
             QString("1:150.0/0.0,3:0.0/20.0"));
    QCOMPARE(y.value("SELECT TotalPatientPaid FROM OutpatientHdr2"), QString("20"));
}

// Save refused for a zero social-security total: the fee page shows and the
// clerk types the amount straight into the first fee row, then saves.
void VisitKeysTest::refusedSocialTotalLeavesTheKeysInTheFirstFee() {
    VisitYear y;
    FrmOutpatient2* w = open();
    QVERIFY(w);
    vxtest::KeyRoad keys;
    QVERIFY2(typeHeaderAndDiagnosis(keys), qPrintable(keys.report()));
    vxtest::PromptScript script;
    script.message("1");
    press(w, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.shown().value(0).thaiText, QString("ต้องมีค่าใช้จ่ายประกันสังคม"));
    QCOMPARE(w->tabs()->currentIndex(), 2);
    QCOMPARE(keys.focusedName(), QString("editSocialPaid_0"));
    keys.type("250");
    keys.tab();
    press(w, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(storedVisits(y), QString("HN7|2024-03-14 09:30:00|250.0"));
}

QTEST_MAIN(VisitKeysTest)
#include "tst_visitkeys.moc"
