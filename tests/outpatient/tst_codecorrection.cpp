/*
 * Qt Test suite that drives the FrmEditErrorCode window in its four modes, chosen by the keys
 * FormEditICD10, FormEditICD9CM, FormEditCauseCode and FormEditSubCodeInvalid, against a seeded
 * visit year and the reference code file that writeReferenceFile puts in place. Each test builds a
 * CorrectionYear, writes or spoils the reference file, opens the window by key, and then acts as a
 * clerk would: type() enters and leaves a box, click() presses a named button, and
 * admintest::press fires a toolbar command by index. Answers to the boxes and dialogs a command
 * raises are queued on a PromptScript before that command runs, and FINISHED checks the script
 * afterwards. Outcomes are read back from the listed rows on screen and, through stored(), from a
 * separate check connection.
 */
#include "app/windowregistration.h"
#include "core/datatestkit.h"
#include "core/files/thaitext.h"
#include "core/grids/rowgrid.h"
#include "core/ui/msgbox.h"
#include "core/ui/statusbar.h"
#include "core/ui/windowhelpers.h"
#include "core/values/dateconversions.h"
#include "outpatient/codecorrection/frmediterrorcode.h"
#include "support/entrytyping.h"
#include "support/promptscript.h"
#include "support/testenv.h"
#include "support/waits.h"
#include "tst_codecorrection_kit.h"
#include "visityear.h"

#include <QAbstractItemView>
#include <QAction>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using namespace vx;
using namespace codecorrection;
using namespace codecorrectiontest;

namespace {

// The year of the per-visit tests with the visits of the fixture, a short
// name for two of its hospitals and the windows' own privilege.
class CorrectionYear : public visittest::VisitYear {
public:
    // Sets Form14 and Form15 to level 3 for CLERK, then gives the two sub hospitals short names
    // with a double quote, a comma and a leading '='. The export test relies on these names to
    // check CSV quoting and the ="…" wrapping of cells. The visits are seeded last.
    CorrectionYear() {
        visittest::exec(DataConnection(),
                        "UPDATE UserPrivilege SET Form14 = 3, Form15 = 3 WHERE UserName = 'CLERK'");
        visittest::exec(DataConnection(),
                        "UPDATE SubHospital SET ShortName = ? WHERE SubHospitalCode = ?",
                        {QString("ลูกข่าย \"หนึ่ง\", ก"), kSub});
        visittest::exec(DataConnection(),
                        "UPDATE SubHospital SET ShortName = ? WHERE SubHospitalCode = ?",
                        {QString("=ลูกข่าย๒"), kGoneSub});
        seedVisits();
    }
    // Sets the CLERK's Form64 level. The tests below show what each level allows: 1 makes Save
    // raise a login box, 2 lets Save through, and 3 is needed to remove visits.
    void setFormTemp(int level) {
        visittest::exec(DataConnection(),
                        "UPDATE UserPrivilege SET Form64 = ? WHERE UserName = 'CLERK'", {level});
    }
};

FrmEditErrorCode* open(const QString& key) {
    return admintest::openWindow<FrmEditErrorCode>(key);
}

// Function-pointer aliases, so that checks read as box(w, name) and label(w, name).
const auto box = &vxtest::findBox;
const auto label = &vxtest::shownText;

// Types into a box and leaves it, as a clerk does.
void type(RecordWindow* w, const QString& name, const QString& text) {
    // Selecting all first makes the typed text replace what the box held. Text that is all ASCII
    // goes through QTest::keyClicks so each key reaches the box. Other text is inserted whole, and
    // empty text deletes the selection. Moving focus to the New button makes the box lose focus,
    // which runs the window's leave-the-box handling. For example, " j00 " comes back as "J00" in
    // the ICD10 mode.
    QLineEdit* b = box(w, name);
    b->setFocus();
    b->selectAll();
    const bool latin =
        std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 128; });
    if (latin && !text.isEmpty())
        QTest::keyClicks(b, text);
    else if (text.isEmpty())
        b->del();
    else
        b->insert(text);
    w->newButton()->setFocus();
}

void click(QWidget* w, const QString& name) {
    w->findChild<QPushButton*>(name)->click();
}

// Transaction|row number|code|short name of each listed row.
QStringList listed(const FrmEditErrorCode* w) {
    QStringList out;
    for (const ErrorRow& r : w->errorRows())
        out << QStringList{r.transactionNumber, r.dxNumber, r.dxCode, r.shortName}.join('|');
    return out;
}

QString stored(const QString& sql) {
    QSqlQuery q(admintest::TestYear::check());
    if (!q.exec(sql) || !q.next()) return "<none>";
    return q.value(0).toString();
}

// Fails the test with the script's own report unless the script says it has finished.
#define FINISHED(script) QVERIFY2((script).finished(), qPrintable((script).report()))

}  // namespace

class CodeCorrectionTest : public QObject {
    Q_OBJECT
private slots:
    // Registration happens once so that open() can build windows by key. Messages are reset before
    // every test function.
    void initTestCase() { RegisterSystemWindows(); }
    void init() { InitMessages(); }
    void eachModeListsWhatTheReferenceLacks_data();
    void eachModeListsWhatTheReferenceLacks();
    void filtersNarrowTheList();
    void codeCellsAcceptOnlyTheModesCodes_data();
    void codeCellsAcceptOnlyTheModesCodes();
    void codePickListOffersTheModesCodes();
    void savedCorrectionsChangeOnlyTheirRows();
    void unsavedCorrectionsAreAskedAbout();
    void saveQuestionOfEachCommand_data();
    void saveQuestionOfEachCommand();
    void networkModeRemovesVisitsOnlyWhenConfirmed();
    void relationsRefuseWhatAForeignKeyRefuses();
    void exportWritesTheListAsShown();
    void exportFaults();
    void unreadableReferenceFile_data();
    void unreadableReferenceFile();
    void listingMeetsALock_data();
    void listingMeetsALock();
    void longListScrolls();
};

// One row per mode. The relation buttons are visible only in the ICD10 and ICD9CM modes. In the
// network row, visit 3 has an empty short name because its sub code has no hospital row.
void CodeCorrectionTest::eachModeListsWhatTheReferenceLacks_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("relations");
    const QString sub = "ลูกข่าย \"หนึ่ง\", ก";
    // Each bad detail row once; a locked code is still a code; Null causes never listed.
    QTest::newRow("icd10") << "FormEditICD10"
                           << QStringList{"1|1|Q99|" + sub, "1|2|Q99|" + sub, "3|0|A00|"}
                           << "แก้ไขข้อมูลผิดพลาด ICD10" << true;
    QTest::newRow("icd9cm") << "FormEditICD9CM" << QStringList{"1|0|99.99|" + sub}
                            << "แก้ไขข้อมูลผิดพลาด ICD9CM" << true;
    QTest::newRow("cause") << "FormEditCauseCode" << QStringList{"2|0|Z99|=ลูกข่าย๒"}
                           << "แก้ไขข้อมูลผิดพลาด Cause Code" << false;
    // By the first nine characters: 110000002S is known; a deleted visit is listed.
    QTest::newRow("network") << "FormEditSubCodeInvalid" << QStringList{"2|||=ลูกข่าย๒", "3|||"}
                             << "ลบข้อมูล Network Hospital Code ที่ผิดพลาด" << false;
}

// Toolbar button 2 (Save) is hidden in network mode and button 5 (remove) is shown only there. In
// network mode the code boxes are hidden as well.
void CodeCorrectionTest::eachModeListsWhatTheReferenceLacks() {
    QFETCH(QString, key);
    QFETCH(QStringList, rows);
    QFETCH(QString, caption);
    QFETCH(bool, relations);
    CorrectionYear y;
    writeReferenceFile();
    FrmEditErrorCode* w = open(key);
    QVERIFY(w);
    QCOMPARE(listed(w), rows);
    QCOMPARE(w->windowTitle(), caption);
    QCOMPARE(w->findChild<QPushButton*>("btnCreateRelation")->isVisibleTo(w), relations);
    QCOMPARE(w->findChild<QPushButton*>("btnDeleteRelation")->isVisibleTo(w), relations);
    const bool network = key == "FormEditSubCodeInvalid";
    QCOMPARE(ToolbarButton(w->toolbarMenu(), 2)->isVisible(), !network);
    QCOMPARE(ToolbarButton(w->toolbarMenu(), 5)->isVisible(), network);
    QCOMPARE(box(w, "editCode_0")->isVisibleTo(w), !network);

    // Grid lines: numbered, the admit date's date part, boxes only on listed rows.
    QCOMPARE(label(w, "editSurgeryIndex_0"), QString(" 1. "));
    // The grid's first line shows the first listed row's sub code and only the first ten
    // characters of its admit date, which is the date part.
    QCOMPARE(label(w, "DspSubCode_0"), w->errorRows().first().subHospitalCode);
    QCOMPARE(label(w, "DspAdmitDate_0"), w->errorRows().first().admitDate.left(10));
    QVERIFY(box(w, "editCode_0")->isEnabled());
    // The grid line just past the last listed row has a disabled box and an empty index. With at
    // most three rows, every row fits on screen, so the scroll bar's maximum stays 0.
    QVERIFY(!box(w, QString("editCode_%1").arg(rows.size()))->isEnabled());
    QCOMPARE(label(w, QString("editSurgeryIndex_%1").arg(rows.size())), QString());
    QCOMPARE(w->grid()->scrollBar()->maximum(), 0);

    // The general date: the time only when it is not midnight.
    for (const ErrorRow& r : w->errorRows()) {
        if (r.transactionNumber == "1")
            QCOMPARE(r.admitDate, ToShortDateText(QDate(2024, 3, 14)) + " 10:05:00");
        if (r.transactionNumber == "2") QCOMPARE(r.admitDate, ToShortDateText(QDate(2024, 3, 15)));
    }
}

// The sub code is typed in lower case and comes back upper-cased, and its name and type labels
// fill in. Filtering to it leaves visit 1's two Q99 rows.
void CodeCorrectionTest::filtersNarrowTheList() {
    CorrectionYear y;
    writeReferenceFile();
    FrmEditErrorCode* w = open("FormEditICD10");
    QVERIFY(w);
    type(w, "editNetworkHospitalCode", kSub.toLower());
    QCOMPARE(box(w, "editNetworkHospitalCode")->text(), kSub);
    QCOMPARE(label(w, "editNetworkHospitalName"), QString("รพ.ลูกข่าย"));
    QCOMPARE(label(w, "editHospitalType"), QString("SUB"));
    click(w, "btnOk");
    QCOMPARE(listed(w).size(), 2);

    // The card of a second patient combined with the sub code matches nothing. The list empties
    // and the first code box is disabled.
    type(w, "editCardNo", kCard2);
    QCOMPARE(label(w, "editInpatientName"), QString("นาง สมหญิง"));
    click(w, "btnOk");
    QVERIFY(listed(w).isEmpty());
    QVERIFY(!box(w, "editCode_0")->isEnabled());

    // Codes that are not found empty their box and stop filtering; quotes are only values.
    type(w, "editCardNo", "12'3 ไทย");
    type(w, "editMainHospitalCode", "x' OR '1'='1");
    type(w, "editNetworkHospitalCode", "");
    QCOMPARE(box(w, "editCardNo")->text(), QString());
    QCOMPARE(label(w, "editInpatientName"), QString());
    QCOMPARE(box(w, "editMainHospitalCode")->text(), QString());
    click(w, "btnOk");
    QCOMPARE(listed(w).size(), 3);

    type(w, "editMainHospitalCode", kMain);
    QCOMPARE(label(w, "editMainHospitalName"), QString("รพ.หลัก"));
    type(w, "editCardNo", kCard);
    click(w, "btnOk");
    QCOMPARE(listed(w),
             (QStringList{"1|1|Q99|ลูกข่าย \"หนึ่ง\", ก", "1|2|Q99|ลูกข่าย \"หนึ่ง\", ก", "3|0|A00|"}));

    // New clears the filters (answering No to the save question a changed filter raises).
    type(w, "editNetworkHospitalCode", kSub);
    // The changed network filter makes New ask whether to save. No lets New go on and clear the
    // card and main code boxes.
    vxtest::PromptScript script;
    script.message(kResultNo);
    admintest::press(w, 3);
    FINISHED(script);
    QCOMPARE(box(w, "editCardNo")->text(), QString());
    QCOMPARE(box(w, "editMainHospitalCode")->text(), QString());
}

// An empty expected code means the box and the row's code are both emptied. ICD10 mode refuses V
// and W codes, locked codes and unknown codes. Cause mode takes W and Y codes but refuses locked
// codes and J00. ICD9CM mode refuses locked codes.
void CodeCorrectionTest::codeCellsAcceptOnlyTheModesCodes_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::newRow("icd10 trimmed, upper-cased") << "FormEditICD10"
                                                << " j00 "
                                                << "J00"
                                                << "หวัด";
    QTest::newRow("icd10 external cause") << "FormEditICD10"
                                          << "V01"
                                          << ""
                                          << "";
    QTest::newRow("icd10 W") << "FormEditICD10"
                             << "w01"
                             << ""
                             << "";
    QTest::newRow("icd10 locked") << "FormEditICD10"
                                  << "K35"
                                  << ""
                                  << "";
    QTest::newRow("icd10 unknown") << "FormEditICD10"
                                   << "Q98"
                                   << ""
                                   << "";
    QTest::newRow("cause W") << "FormEditCauseCode"
                             << "w01"
                             << "W01"
                             << "Fall";
    QTest::newRow("cause Y") << "FormEditCauseCode"
                             << "Y83.1"
                             << "Y83.1"
                             << "Implant";
    QTest::newRow("cause locked") << "FormEditCauseCode"
                                  << "X59"
                                  << ""
                                  << "";
    QTest::newRow("cause not a cause") << "FormEditCauseCode"
                                       << "J00"
                                       << ""
                                       << "";
    QTest::newRow("icd9cm") << "FormEditICD9CM"
                            << "66.39"
                            << "66.39"
                            << "Tubal ligation";
    QTest::newRow("icd9cm locked") << "FormEditICD9CM"
                                   << "11.11"
                                   << ""
                                   << "";
}

// The box, the name label and the row behind it must all agree. The window counts as dirty even
// when the typed code was refused and emptied.
void CodeCorrectionTest::codeCellsAcceptOnlyTheModesCodes() {
    QFETCH(QString, key);
    QFETCH(QString, typed);
    QFETCH(QString, code);
    QFETCH(QString, name);
    CorrectionYear y;
    writeReferenceFile();
    FrmEditErrorCode* w = open(key);
    QVERIFY(w);
    type(w, "editCode_0", typed);
    QCOMPARE(box(w, "editCode_0")->text(), code);
    QCOMPARE(label(w, "DspName_0"), name);
    QCOMPARE(w->errorRows().first().dxCode, code);
    QCOMPARE(w->errorRows().first().dxName, name);
    QVERIFY(w->isDirty());
}

// A row's pick button shows only while that row's code box has focus.
void CodeCorrectionTest::codePickListOffersTheModesCodes() {
    CorrectionYear y;
    writeReferenceFile();
    FrmEditErrorCode* w = open("FormEditICD10");
    QVERIFY(w);
    auto* pick = w->findChild<QToolButton*>("btnCode_1");
    QVERIFY(!pick->isVisibleTo(w));
    box(w, "editCode_1")->setFocus();
    QVERIFY(pick->isVisibleTo(w));

    // The dialog handler collects every offered code from the list's first column, selects E11 and
    // confirms. Sorting afterwards makes the check independent of the list's order.
    vxtest::PromptScript script;
    QStringList offered;
    script.dialog([&offered](QDialog* list) {
        auto* grid = list->findChild<QAbstractItemView*>("TableData");
        for (int r = 0; r < grid->model()->rowCount(); ++r) {
            offered << grid->model()->index(r, 0).data().toString();
            if (offered.last() == "E11") grid->setCurrentIndex(grid->model()->index(r, 0));
        }
        list->findChild<QPushButton*>("BtnOk")->click();
    });
    pick->click();
    FINISHED(script);
    offered.sort();
    // Not locked, not an external cause.
    QCOMPARE(offered, (QStringList{"E11", "J00", "S52.5"}));
    QCOMPARE(box(w, "editCode_1")->text(), QString("E11"));
    QCOMPARE(label(w, "DspName_1"), QString("Diabetes"));
    // After the pick, focus returns to the row's box, and leaving the box hides the pick button
    // again.
    QCOMPARE(QApplication::focusWidget(), box(w, "editCode_1"));
    w->newButton()->setFocus();
    QVERIFY(!pick->isVisibleTo(w));
    QCOMPARE(w->errorRows().at(1).dxCode, QString("E11"));
    QCOMPARE(w->errorRows().at(1).dxName, QString("Diabetes"));
    QVERIFY(w->isDirty());
}

void CodeCorrectionTest::savedCorrectionsChangeOnlyTheirRows() {
    CorrectionYear y;
    writeReferenceFile();
    FrmEditErrorCode* w = open("FormEditICD10");
    QVERIFY(w);
    vxtest::PromptScript script;
    type(w, "editCode_0", " s52.5 ");
    type(w, "editCode_2", "V01");  // not accepted: the row has no code now
    // Only one answer is queued: the incomplete-field message. Save stops there, moves focus to
    // the empty box and writes nothing, so visit 1 still holds J00,Q99,Q99.
    script.message(kResultOk);
    admintest::press(w, 2);
    FINISHED(script);
    QCOMPARE(script.last().englishText, state().MsgIncompleteField.english);
    QCOMPARE(QApplication::focusWidget(), box(w, "editCode_2"));
    QCOMPARE(stored("SELECT group_concat(DiagnosisCode) FROM OutpatientDiagnosisDtl2 "
                    "WHERE TransactionNumber = 1 ORDER BY DiagnosisNumber"),
             QString("J00,Q99,Q99"));

    // The second Q99 of visit 1 stays as it is: only its own row would change it.
    type(w, "editCode_2", "j00");
    // No answer is queued this time, so the save raises no box. It writes by visit and line: 1:1
    // becomes S52.5 and 3:0 becomes J00, while 1:2 keeps Q99. Only 1:2 is still listed after the
    // reload.
    admintest::press(w, 2);
    FINISHED(script);
    QCOMPARE(stored("SELECT group_concat(c) FROM (SELECT TransactionNumber || ':' || "
                    "DiagnosisNumber || DiagnosisCode c FROM OutpatientDiagnosisDtl2 "
                    "ORDER BY TransactionNumber, DiagnosisNumber)"),
             QString("1:0J00,1:1S52.5,1:2Q99,2:0K35,3:0J00"));
    QCOMPARE(listed(w), QStringList{"1|2|Q99|ลูกข่าย \"หนึ่ง\", ก"});
    QVERIFY(!w->isDirty());

    // Nothing changed: nothing written, the save still succeeds.
    admintest::press(w, 2);
    FINISHED(script);
    QCOMPARE(listed(w).size(), 1);
}

// With Form64 at level 1, Save raises a login box. Cancelling that box leaves the stored code
// unchanged.
void CodeCorrectionTest::unsavedCorrectionsAreAskedAbout() {
    CorrectionYear y;
    writeReferenceFile();
    y.setFormTemp(1);
    FrmEditErrorCode* w = open("FormEditICD10");
    QVERIFY(w);
    vxtest::PromptScript script;
    type(w, "editCode_0", "J00");
    script.message(kResultCancel);  // the login box of a refused privilege
    admintest::press(w, 2);
    FINISHED(script);
    QCOMPARE(stored("SELECT DiagnosisCode FROM OutpatientDiagnosisDtl2 WHERE TransactionNumber = 1 "
                    "AND DiagnosisNumber = 1"),
             QString("Q99"));
    // The refusal keeps the typed code, and the next command still asks.
    script.message(kResultCancel);
    // The typed J00 is still pending, so New asks to save. Cancel keeps the row as typed.
    admintest::press(w, 3);
    FINISHED(script);
    QCOMPARE(script.last().englishText, state().MsgAskSave.english);
    QCOMPARE(w->errorRows().first().dxCode, QString("J00"));

    // After a save, a code typed into the reloaded list is asked about too.
    y.setFormTemp(2);
    admintest::press(w, 2);
    FINISHED(script);
    QCOMPARE(listed(w).size(), 2);
    type(w, "editCode_0", "E11");
    script.message(kResultCancel);
    admintest::press(w, 3);
    FINISHED(script);
    QCOMPARE(w->errorRows().first().dxCode, QString("E11"));

    // Load drops typed codes and lists the stored ones.
    click(w, "btnOk");
    QCOMPARE(w->errorRows().first().dxCode, QString("Q99"));
    QVERIFY(!w->isDirty());
}

// Nine rows, each pairing a command (1 for close, 3 for New, 0 for the window's own New button)
// with Yes, No or Cancel. A row is named like "close yes".
void CodeCorrectionTest::saveQuestionOfEachCommand_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("answer");
    for (const auto& [name, command] :
         QList<std::pair<const char*, int>>{{"close", 1}, {"new", 3}, {"new button", 0}})
        for (const auto& [answerName, answer] : QList<std::pair<const char*, QString>>{
                 {"yes", kResultYes}, {"no", kResultNo}, {"cancel", kResultCancel}})
            QTest::addRow("%s %s", name, answerName) << command << answer;
}

// Yes stores the typed code once, as Save does; the corrected row is then no
// longer listed, so nothing is left on screen to store twice.
void CodeCorrectionTest::saveQuestionOfEachCommand() {
    // Command 0 clicks the button directly, while the others go through the toolbar.
    QFETCH(int, command);
    QFETCH(QString, answer);
    CorrectionYear y;
    writeReferenceFile();
    FrmEditErrorCode* w = open("FormEditICD10");
    QVERIFY(w);
    vxtest::PromptScript script;
    type(w, "editCode_0", "s52.5");
    script.message(answer);
    if (command == 0)
        w->newButton()->click();
    else
        admintest::press(w, command);
    FINISHED(script);
    const bool yes = answer == kResultYes;
    const bool cancel = answer == kResultCancel;
    QCOMPARE(stored("SELECT DiagnosisCode FROM OutpatientDiagnosisDtl2 WHERE TransactionNumber = 1 "
                    "AND DiagnosisNumber = 1"),
             yes ? QString("S52.5") : QString("Q99"));
    // Close with Yes or No leaves no window to check further.
    if (command == 1 && !cancel) return;
    QCOMPARE(w->isDirty(), cancel);
    if (cancel) QCOMPARE(w->errorRows().first().dxCode, QString("S52.5"));
    // This later Save stores the typed code only when Cancel kept it. So S52.5 is found once after
    // Yes or Cancel and not at all after No.
    admintest::press(w, 2);
    FINISHED(script);
    QCOMPARE(stored("SELECT count(*) FROM OutpatientDiagnosisDtl2 WHERE DiagnosisCode = 'S52.5'"),
             QString(yes || cancel ? "1" : "0"));
}

// The Yes and No answers are to the removal confirmation. Its text names the count and the listed
// sub codes, here 2 visits of 110000004S and 110000009S.
void CodeCorrectionTest::networkModeRemovesVisitsOnlyWhenConfirmed() {
    CorrectionYear y;
    writeReferenceFile();
    FrmEditErrorCode* w = open("FormEditSubCodeInvalid");
    QVERIFY(w);
    QCOMPARE(listed(w).size(), 2);
    vxtest::PromptScript script;
    const auto headers = [] {
        return stored("SELECT group_concat(TransactionNumber) FROM OutpatientHdr2");
    };

    script.message(kResultNo);
    admintest::press(w, 5);
    FINISHED(script);
    QVERIFY(script.last().englishText.contains("Remove 2 visit(s)"));
    QVERIFY(script.last().englishText.contains("110000004S, 110000009S"));
    QCOMPARE(headers(), QString("1,2,3"));

    // Removal asks for the level that removing records asks everywhere: 3.
    y.setFormTemp(2);
    // Yes to the confirmation is followed by a login box at level 2. Cancelling it removes
    // nothing.
    script.message(kResultYes).message(kResultCancel);
    admintest::press(w, 5);
    FINISHED(script);
    QCOMPARE(script.last().boxKind, int(BoxLogin));
    QCOMPARE(headers(), QString("1,2,3"));

    // A changed filter makes New ask to save; Yes still needs the confirmation.
    y.setFormTemp(3);
    type(w, "editNetworkHospitalCode", kGoneSub);
    QVERIFY(w->isDirty());
    // Yes answers the save question raised by New, and No answers the removal confirmation that
    // follows. Nothing is removed, and the typed filter stays in its box.
    script.message(kResultYes).message(kResultNo);
    admintest::press(w, 3);
    FINISHED(script);
    QCOMPARE(headers(), QString("1,2,3"));
    QCOMPARE(box(w, "editNetworkHospitalCode")->text(), kGoneSub);

    // Only the visits listed under the filter go, with their detail rows.
    click(w, "btnOk");
    QCOMPARE(listed(w), QStringList{"2|||=ลูกข่าย๒"});
    script.message(kResultYes);
    admintest::press(w, 5);
    FINISHED(script);
    QVERIFY(
        script.last().englishText.contains("Remove 1 visit(s) of network hospital(s) 110000004S"));
    QCOMPARE(headers(), QString("1,3"));
    for (const char* table : {"OutpatientDiagnosisDtl2", "OutpatientChargesDtl2"})
        QCOMPARE(stored(QString("SELECT COUNT(*) FROM %1 WHERE TransactionNumber = 2").arg(table)),
                 QString("0"));
    QCOMPARE(stored("SELECT COUNT(*) FROM OutpatientDiagnosisDtl2"), QString("4"));
    QVERIFY(listed(w).isEmpty());

    // An empty list removes nothing and asks nothing.
    admintest::press(w, 5);
    FINISHED(script);
    QCOMPARE(headers(), QString("1,3"));
}

// refused is the start of the creation error text. The relation count that follows it (3 here) is
// the number of detail rows whose code is missing from the year's ICD10 table.
void CodeCorrectionTest::relationsRefuseWhatAForeignKeyRefuses() {
    CorrectionYear y;
    writeReferenceFile();
    FrmEditErrorCode* w = open("FormEditICD10");
    QVERIFY(w);
    vxtest::PromptScript script;
    const QString refused = "ไม่สามารถสร้าง Relation นี้ได้เนื่องจาก \r\n";

    // Q99 twice and A00 are not in the year's ICD10.
    script.box("Ok");
    click(w, "btnCreateRelation");
    FINISHED(script);
    QCOMPARE(script.last().caption, QString("เกิดข้อผิดพลาด"));
    QVERIFY2(script.last().text.startsWith(refused + "3 row(s)"), qPrintable(script.last().text));

    // After these codes are set to J00, creation succeeds, and a second attempt reports that the
    // relation already exists.
    visittest::exec(DataConnection(),
                    "UPDATE OutpatientDiagnosisDtl2 SET DiagnosisCode = 'J00' "
                    "WHERE DiagnosisCode IN ('Q99', 'A00')");
    script.message(kResultOk);
    click(w, "btnCreateRelation");
    FINISHED(script);
    QCOMPARE(script.last().englishText, QString("Create Relation Complete"));
    script.box("Ok");
    click(w, "btnCreateRelation");
    FINISHED(script);
    QVERIFY(script.last().text.contains("already exists"));

    // What the relation refuses, as another user's connection meets it.
    QSqlQuery q(admintest::TestYear::check());
    for (const char* sql :
         {"INSERT INTO OutpatientDiagnosisDtl2 (TransactionNumber, MainHospitalCode, "
          "SubHospitalCode, IDCardNumber, DiagnosisNumber, DiagnosisCode) VALUES "
          "(1, '110000001', '110000002S', '1234567890123', 7, 'ZZZ')",
          "UPDATE OutpatientDiagnosisDtl2 SET DiagnosisCode = 'ZZZ' WHERE TransactionNumber = 1",
          "DELETE FROM ICD10 WHERE ICD10Code = 'J00'",
          "UPDATE ICD10 SET ICD10Code = 'J00.0' WHERE ICD10Code = 'J00'"})
        QVERIFY2(!q.exec(sql), sql);
    QVERIFY(
        q.exec("INSERT INTO OutpatientDiagnosisDtl2 (TransactionNumber, MainHospitalCode, "
               "SubHospitalCode, IDCardNumber, DiagnosisNumber, DiagnosisCode) VALUES "
               "(1, '110000001', '110000002S', '1234567890123', 8, NULL)"));
    QVERIFY(q.exec("DELETE FROM ICD10 WHERE ICD10Code = 'V01'"));

    // Each mode drops only its own relation.
    FrmEditErrorCode* procedures = open("FormEditICD9CM");
    QVERIFY(procedures);
    script.message(kResultOk).message(kResultOk);
    click(procedures, "btnCreateRelation");
    click(procedures, "btnDeleteRelation");
    FINISHED(script);
    QCOMPARE(script.last().englishText, QString("Delete Relation Complete"));
    const auto triggers = [] {
        return stored(
            "SELECT group_concat(name) FROM (SELECT name FROM sqlite_master WHERE "
            "type = 'trigger' ORDER BY name)");
    };
    QCOMPARE(triggers(), QString("ICD10OutPatientDiagnosisDtl2_Delete,"
                                 "ICD10OutPatientDiagnosisDtl2_Insert,"
                                 "ICD10OutPatientDiagnosisDtl2_Rename,"
                                 "ICD10OutPatientDiagnosisDtl2_Update"));
    // The first delete succeeds. The second finds nothing and raises the "does not exist" error,
    // and no triggers remain afterwards.
    script.message(kResultOk).box("Ok");
    click(w, "btnDeleteRelation");
    click(w, "btnDeleteRelation");
    FINISHED(script);
    QVERIFY(script.last().text.startsWith("ไม่สามารถลบ Relation นี้ได้เนื่องจาก \r\n"));
    QVERIFY(script.last().text.contains("does not exist"));
    QCOMPARE(triggers(), QString(""));
}

namespace {

// The file as a spreadsheet's CSV reader takes it, ="…" cells unwrapped.
QList<QStringList> readCsv(const QString& path) {
    // Runs a python3 child to parse the file with its csv module after decoding it as cp874
    // (Windows Thai). Each ="…" cell is unwrapped and doubled quotes are undone, and the rows are
    // returned as JSON. If the child times out or exits non-zero, its stderr is logged and an
    // empty list comes back, which makes the caller's comparison fail.
    QProcess python;
    python.start("python3", {"-c", R"(
import csv, io, json, sys
raw = open(sys.argv[1], 'rb').read()
rows = []
for row in csv.reader(io.StringIO(raw.decode('cp874'), newline='')):
    rows.append([c[2:-1].replace('""', '"') if c.startswith('="') and c.endswith('"') else c
                 for c in row])
print(json.dumps(rows))
)",
                             path});
    if (!python.waitForFinished(vxtest::kHangMs) || python.exitCode() != 0) {
        qWarning("%s", python.readAllStandardError().constData());
        return {};
    }
    QList<QStringList> rows;
    for (const QJsonValue& row : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray()) cells << cell.toString();
        rows << cells;
    }
    return rows;
}

// Returns an empty array when the file cannot be opened.
QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// Visit 3's HN gets a quote and a comma so that quoting in the exported file is tested.
void CodeCorrectionTest::exportWritesTheListAsShown() {
    CorrectionYear y;
    writeReferenceFile();
    visittest::exec(DataConnection(),
                    "UPDATE OutpatientHdr2 SET HN = 'H\"N,3' WHERE TransactionNumber = 3");
    FrmEditErrorCode* w = open("FormEditICD10");
    QVERIFY(w);
    QTemporaryDir out;
    const QString path = out.filePath("errors.csv");
    vxtest::PromptScript script;
    // The typed j00 is exported as shown on screen, name included, even though it was never saved.
    type(w, "editCode_0", "j00");  // shown, not saved
    script.saveFile(path).message(kResultOk);
    click(w, "BtnExport");
    FINISHED(script);
    QCOMPARE(script.last().englishText, QString("Export Complete."));

    const QString sub = "ลูกข่าย \"หนึ่ง\", ก";
    const QString admit = ToShortDateText(QDate(2024, 3, 14)) + " 10:05:00";
    const QList<QStringList> expected{
        {"Network Code", "Hospital Name", "Main Code", "Card No", "Admit Date", "HN", "Code",
         "Name"},
        {kSub, sub, kMain, kCard, admit, "HN1", "J00", "หวัด"},
        {kSub, sub, kMain, kCard, admit, "HN1", "Q99", ""},
        {kUnknownSub, "", kMain, kCard, ToShortDateText(QDate(2024, 3, 16)) + " 08:30:00", "H\"N,3",
         "A00", ""}};
    QCOMPARE(readCsv(path), expected);
    // Every one of the four lines ends in CRLF, and no bare LF appears. Card and main codes are
    // written as ="…" cells. An empty hospital name is written as "".
    const QByteArray bytes = bytesOf(path);
    QVERIFY(bytes.startsWith("Network Code,"));
    QCOMPARE(bytes.count("\r\n"), 4);
    QCOMPARE(bytes.count('\n'), 4);
    QVERIFY(bytes.contains(",=\"110000001\",=\"1234567890123\","));
    QVERIFY(bytes.contains("\r\n=\"110000009S\",\"\","));

    // Network mode: empty code cells; a name a spreadsheet would compute is written as text.
    FrmEditErrorCode* network = open("FormEditSubCodeInvalid");
    QVERIFY(network);
    script.saveFile(path).message(kResultOk);
    click(network, "BtnExport");
    FINISHED(script);
    const QByteArray networkBytes = bytesOf(path);
    QCOMPARE(networkBytes.count(",=\"\",\"\"\r\n"), 2);
    QVERIFY(networkBytes.contains("=\"=" + EncodeWindows874("ลูกข่าย๒") + "\""));
    QCOMPARE(readCsv(path).at(1).at(1), QString("=ลูกข่าย๒"));
}

// Saving into a folder that does not exist raises a Save Error box whose text starts "Err Save To
// CSV".
void CodeCorrectionTest::exportFaults() {
    CorrectionYear y;
    writeReferenceFile();
    FrmEditErrorCode* w = open("FormEditICD10");
    QVERIFY(w);
    vxtest::PromptScript script;
    script.saveFile("/nonexistent-folder/errors.csv").box("Ok");
    click(w, "BtnExport");
    FINISHED(script);
    QCOMPARE(script.last().caption, QString("Save Error"));
    QVERIFY(script.last().text.startsWith("Err Save To CSV\r\n"));

    // An empty path from the save dialog counts as cancelled. No box follows, so none is queued.
    script.saveFile(QString());  // cancelled
    click(w, "BtnExport");
    FINISHED(script);

    // No listed rows: no dialog at all.
    type(w, "editCardNo", kCard2);
    click(w, "btnOk");
    QVERIFY(listed(w).isEmpty());
    click(w, "BtnExport");
    FINISHED(script);
    QVERIFY(!QFile::exists(QDir::current().filePath("filea")));
}

namespace {

// Files left in the application's Temp folder.
QStringList leftInTemp() {
    return QDir(state().AppFolder + "/Temp").entryList(QDir::Files);
}

QStringList attachedFiles() {
    QSqlQuery q(DataConnection());
    QStringList names;
    if (q.exec("PRAGMA database_list"))
        while (q.next()) names << q.value(1).toString();
    return names;
}

}  // namespace

// content selects how the reference file is spoiled. told is the start of the Thai reason the box
// and label must show. The damaged-catalog and unreadable-content cases share one reason, and
// damaged rows get their own.
void CodeCorrectionTest::unreadableReferenceFile_data() {
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("told");  // the Thai reason
    const QString missing = "ไม่พบแฟ้มรหัสอ้างอิง TempHospital2567.mdb ในโฟลเดอร์โปรแกรม (";
    const QString damaged = "แฟ้มรหัสอ้างอิง TempHospital2567.mdb ในโฟลเดอร์โปรแกรม (";
    const QString noTable =
        "แฟ้มรหัสอ้างอิง TempHospital2567.mdb ไม่มีตาราง ICD10 หรือคอลัมน์ "
        "ICD10Code, Description, IsLocked ที่ต้องใช้";
    QTest::newRow("missing") << "missing"
                             << "FormEditICD10" << missing;
    QTest::newRow("missing, network codes") << "missing"
                                            << "FormEditSubCodeInvalid" << missing;
    QTest::newRow("empty") << "empty"
                           << "FormEditICD10" << damaged;
    QTest::newRow("text") << "text"
                          << "FormEditICD9CM" << damaged;
    QTest::newRow("damaged catalog") << "damaged catalog"
                                     << "FormEditICD10" << damaged;
    QTest::newRow("damaged rows") << "damaged rows"
                                  << "FormEditICD10"
                                  << "อ่านรายการไม่ได้ เพราะแฟ้มรหัสอ้างอิง TempHospital2567.mdb "
                                     "หรือแฟ้มข้อมูลของปีบริการเสียหาย";
    QTest::newRow("no ICD10") << "no ICD10"
                              << "FormEditCauseCode" << noTable;
    QTest::newRow("access without ICD10") << "access without ICD10"
                                          << "FormEditICD10" << noTable;
}

// Without a readable reference code file the check cannot run: the clerk is
// told why in Thai, the window shows it in place of a list that would look like
// a clean year, and nothing can be saved, removed or exported from it; nothing
// is written anywhere. Once the file is there, Load lists again.
void CodeCorrectionTest::unreadableReferenceFile() {
    QFETCH(QString, content);
    QFETCH(QString, key);
    QFETCH(QString, told);
    CorrectionYear y;
    // The reference file is removed first, so "missing" needs nothing more. "no ICD10" writes a
    // file that holds only the ICD9CM and HealthOffice tables. "access" copies an unrelated Jet
    // fixture file. "empty" and "text" create the file with no content or with one CSV line.
    QFile::remove(referencePath());
    if (content == "no ICD10") {
        writeReferenceFile({"ICD9CM", "HealthOffice"});
    } else if (content.startsWith("access")) {
        QVERIFY(
            QFile::copy(vxtest::fixturesFolder() + "/jet/DateTestDatabase.mdb", referencePath()));
    } else if (content.startsWith("damaged")) {
        writeReferenceFile();
        // Page 1 holds the file's catalog; the tables' rows follow on their own pages.
        if (content == "damaged catalog")
            damageReferenceFile(100, 3900);
        else
            damageReferenceFile(4096, 3 * 4096);
    } else if (content != "missing") {
        QFile file(referencePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (content == "text") file.write("Network Code,Hospital Name\r\n");
    }
    // Snapshots of the reference file's bytes and the diagnosis rows, taken before opening. The
    // later checks show the window wrote nothing to either.
    QFile before(referencePath());
    const QByteArray bytes = before.open(QIODevice::ReadOnly) ? before.readAll() : QByteArray();
    before.close();
    const QString visits = stored(
        "SELECT COUNT(*) || '/' || GROUP_CONCAT(DiagnosisCode || COALESCE(CauseCode, '')) "
        "FROM OutpatientDiagnosisDtl2");
    StatusPanels::clearHistory();

    vxtest::PromptScript script;
    // Opening raises exactly one critical box. It must give the Thai reason and no English error
    // words.
    script.box("Ok");
    FrmEditErrorCode* w = open(key);
    QVERIFY(w);
    FINISHED(script);
    const QString text = script.last().text;
    QVERIFY2(text.startsWith(told), qPrintable(text));
    QVERIFY2(text.contains("\nจึงตรวจสอบรหัสที่ผิดพลาดไม่ได้ และยังแก้ไขข้อมูลในหน้าจอนี้ไม่ได้"),
             qPrintable(text));
    for (const char* english : {"Could not", "file", "database", "malformed"})
        QVERIFY2(!text.contains(english), qPrintable(text));
    QCOMPARE(script.last().icon, QString("critical"));
    QVERIFY(listed(w).isEmpty());
    QVERIFY(w->problem());
    QVERIFY(w->findChild<QLabel*>("lblReferenceProblem")->isVisibleTo(w));
    QVERIFY2(label(w, "lblReferenceProblem").startsWith(told),
             qPrintable(label(w, "lblReferenceProblem")));
    for (int index : {2, 5}) QVERIFY(!ToolbarButton(w->toolbarMenu(), index)->isEnabled());
    for (const char* control : {"BtnExport", "editCardNo", "btnPatientList"})
        QVERIFY(!w->findChild<QWidget*>(control)->isEnabled());

    // Neither Save nor Delete does anything, and nothing is told saved.
    admintest::press(w, 2);
    admintest::press(w, 5);
    FINISHED(script);
    QVERIFY(!StatusPanels::messageHistory().contains("Saving.......Completed."));
    QCOMPARE(stored("SELECT COUNT(*) FROM OutpatientHdr2"), QString("3"));
    QCOMPARE(stored("SELECT COUNT(*) || '/' || GROUP_CONCAT(DiagnosisCode || "
                    "COALESCE(CauseCode, '')) FROM OutpatientDiagnosisDtl2"),
             visits);
    QFile after(referencePath());
    QCOMPARE(after.open(QIODevice::ReadOnly) ? after.readAll() : QByteArray(), bytes);
    QVERIFY2(leftInTemp().isEmpty(), qPrintable(leftInTemp().join(", ")));
    QCOMPARE(attachedFiles(), QStringList({"main"}));

    // Load tries the file again: once it is there, the window lists and works.
    writeReferenceFile();
    click(w, "btnOk");
    FINISHED(script);
    const QMap<QString, int> rows{{"FormEditICD10", 3},
                                  {"FormEditICD9CM", 1},
                                  {"FormEditCauseCode", 1},
                                  {"FormEditSubCodeInvalid", 2}};
    QCOMPARE(listed(w).size(), rows.value(key));
    QVERIFY(!w->problem());
    QVERIFY(!w->findChild<QLabel*>("lblReferenceProblem")->isVisibleTo(w));
    QVERIFY(ToolbarButton(w->toolbarMenu(), key == "FormEditSubCodeInvalid" ? 5 : 2)->isEnabled());
    QVERIFY(w->findChild<QWidget*>("editCardNo")->isEnabled());
}

// Yes is answered only after the lock has been released, so the retry succeeds. No is checked in
// both an ICD10 mode and network mode.
void CodeCorrectionTest::listingMeetsALock_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("answer");
    QTest::newRow("Yes once it is gone") << "FormEditICD10" << kResultYes;
    QTest::newRow("No") << "FormEditICD10" << kResultNo;
    QTest::newRow("No, network codes") << "FormEditSubCodeInvalid" << kResultNo;
}

// Another workstation holds the whole year file while the list is read: the
// clerk is asked to try again, as the other reads ask, and is not told that
// the reference file cannot be read. Yes once the lock is gone lists as
// usual, every command at hand. No leaves no list and says so in place of it,
// with nothing to save, remove or export, until Load lists again.
void CodeCorrectionTest::listingMeetsALock() {
    QFETCH(QString, key);
    QFETCH(QString, answer);
    CorrectionYear y;
    writeReferenceFile();
    FrmEditErrorCode* w = open(key);
    QVERIFY(w);
    const QStringList before = listed(w);
    QVERIFY(!before.isEmpty());
    // The command that writes in each mode: remove (5) in network mode, Save (2) otherwise.
    const int command = key == "FormEditSubCodeInvalid" ? 5 : 2;

    // Another connection holds an exclusive transaction, so Load meets a lock and asks whether to
    // retry. On Yes, the transaction is committed the moment the question shows, so the retry
    // finds the year free.
    datatest::OtherUser other;
    other.exec("BEGIN EXCLUSIVE");
    vxtest::PromptScript script;
    script.message(answer);
    if (answer == kResultYes) script.whenShown([&] { other.exec("COMMIT"); });
    click(w, "btnOk");
    FINISHED(script);
    QCOMPARE(script.last().englishText,
             QString("Record  is in use by another user. Cannot Lock. Retry?"));
    // No leaves no list. The Thai label says the year is in use, and Save or remove and Export are
    // disabled until the lock is gone and Load runs again.
    if (answer == kResultNo) {
        QVERIFY(listed(w).isEmpty());
        QVERIFY(w->problem());
        QCOMPARE(label(w, "lblReferenceProblem"),
                 QString("ยังไม่ได้อ่านรายการ เพราะมีผู้อื่นใช้งานข้อมูลของปีบริการอยู่ "
                         "จึงตรวจสอบรหัสไม่ได้ กด Load เพื่ออ่านรายการอีกครั้ง"));
        QVERIFY(!ToolbarButton(w->toolbarMenu(), command)->isEnabled());
        QVERIFY(!w->findChild<QWidget*>("BtnExport")->isEnabled());
        other.exec("COMMIT");
        click(w, "btnOk");
        FINISHED(script);
    }
    // Either way the list ends the same as before the lock. No visit was removed.
    QCOMPARE(listed(w), before);
    QVERIFY(!w->problem());
    QVERIFY(!w->findChild<QLabel*>("lblReferenceProblem")->isVisibleTo(w));
    QVERIFY(ToolbarButton(w->toolbarMenu(), command)->isEnabled());
    for (const char* control : {"BtnExport", "editCardNo", "btnPatientList"})
        QVERIFY(w->findChild<QWidget*>(control)->isEnabled());
    QCOMPARE(stored("SELECT COUNT(*) FROM OutpatientHdr2"), QString("3"));
}

void CodeCorrectionTest::longListScrolls() {
    CorrectionYear y;
    writeReferenceFile();
    // Seven more Q98 lines on visit 1 make ten listed rows. The grid shows eight lines (editCode_0
    // to editCode_7), so the scroll bar's maximum is 10 - 8 = 2.
    for (int row = 3; row < 10; ++row) QVERIFY(addDiagnosis(1, kSub, kCard, row, "Q98"));
    FrmEditErrorCode* w = open("FormEditICD10");
    QVERIFY(w);
    QCOMPARE(listed(w).size(), 10);
    QCOMPARE(w->grid()->scrollBar()->maximum(), 2);

    box(w, "editCode_7")->setFocus();
    // Down on the bottom visible box scrolls the grid by one row instead of moving focus. After
    // two scrolls the top row is 2, the list's end, and the third Down does nothing.
    QTest::keyClick(box(w, "editCode_7"), Qt::Key_Down);
    QCOMPARE(w->grid()->topRow(), 1);
    QCOMPARE(label(w, "editSurgeryIndex_0"), QString(" 2. "));
    QCOMPARE(QApplication::focusWidget(), box(w, "editCode_7"));
    QTest::keyClick(box(w, "editCode_7"), Qt::Key_Down);
    QTest::keyClick(box(w, "editCode_7"), Qt::Key_Down);  // the last row: nothing moves
    QCOMPARE(w->grid()->topRow(), 2);
    QCOMPARE(QApplication::focusWidget(), box(w, "editCode_7"));

    // A row without a code far down the list is brought into view by the save's check.
    w->grid()->scrollBar()->setValue(0);
    box(w, "editCode_0")->setFocus();
    QTest::keyClick(box(w, "editCode_0"), Qt::Key_Up);  // the top: a beep, the focus stays
    QCOMPARE(QApplication::focusWidget(), box(w, "editCode_0"));
    type(w, "editCode_0", "J00");
    vxtest::PromptScript script;
    // Rows 2 to 10 keep their loaded codes; make the last one empty.
    w->grid()->scrollBar()->setValue(2);
    type(w, "editCode_7", "Q97");
    w->grid()->scrollBar()->setValue(0);
    script.message(kResultOk);
    admintest::press(w, 2);
    FINISHED(script);
    QCOMPARE(w->grid()->topRow(), 2);
    QCOMPARE(QApplication::focusWidget(), box(w, "editCode_7"));
}

QTEST_MAIN(CodeCorrectionTest)
#include "tst_codecorrection.moc"
