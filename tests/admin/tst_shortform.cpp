/*
 * Exercises the shared code-and-name editor window for physicians, hospital code conversion and
 * wards through its toolbar commands, comparing what the window shows, asks and reports with what
 * ends up in a temporary year database. Each test gets a fresh TestYear and a user CLERK whose
 * privilege levels setLevels can lower. Prompts the window raises are answered in order by a
 * PromptScript built before the command that raises them, and every test checks finished()
 * afterwards, printing report() on failure. Stored rows are read back through the year's check()
 * connection. Import tests build a second year file with makeSourceYear and feed its path to the
 * scripted file dialog.
 */
#include "admin/shortform/frmshortform.h"
#include "admin/testyear.h"
#include "app/windowregistration.h"
#include "core/data/connections.h"
#include "core/data/fieldconvert.h"
#include "core/dispatch/dispatcher.h"
#include "core/dispatch/windowhost.h"
#include "core/state/sharedstate.h"
#include "core/ui/msgbox.h"
#include "core/ui/statusbar.h"
#include "support/promptscript.h"
#include "support/savequestion.h"
#include "support/testenv.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QToolBar>

using namespace vx;
using admintest::press;
using admintest::typeInto;

namespace {

// Binds values positionally in list order, so each '?' in sql takes the value at the same index.
// QVERIFY2 returns only from this helper: a failure is recorded with the SQL as its message, but
// the calling test goes on to its next line.
void exec(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {}) {
    QSqlQuery q(db);
    QVERIFY2(q.prepare(sql), qPrintable(sql));
    for (const QVariant& v : values) q.addBindValue(v);
    QVERIFY2(q.exec(), qPrintable(sql));
}

}  // namespace

// QTest runs init before and cleanup after every slot below, and runs a data slot's rows one at a
// time through the slot of the same name.
class ShortFormTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void typesSavesReopensAndFinds_data();
    void typesSavesReopensAndFinds();
    void typingAnExistingCodeBringsItsName();
    void passingThroughTheCodeKeepsAnEditedName();
    void modeTextsByLanguage_data();
    void modeTextsByLanguage();
    void incompleteInputIsRefused_data();
    void incompleteInputIsRefused();
    void overLongTextIsCutToTheColumn();
    void failedWriteIsNotReportedAsSaved();
    void savePrivilegeByNewOrChanged_data();
    void savePrivilegeByNewOrChanged();
    void physicianInUseIsNotDeleted_data();
    void physicianInUseIsNotDeleted();
    void wardDeleteNeedsItsPrivilegeOnly();
    void listChoosesARow();
    void importAddsMissingPhysiciansOnce();
    void importTakesTextsWholeOrRefusesTheFile_data();
    void importTakesTextsWholeOrRefusesTheFile();
    void importRefusesAFileThatIsNoYearDatabase_data();
    void importRefusesAFileThatIsNoYearDatabase();
    void importButtonOnlyForPhysicians();
    void saveQuestionOfEachCommand_data();
    void saveQuestionOfEachCommand();

private:
    // Opens the window registered under key, handing it argument. Callers check the result for
    // null before using it.
    FrmShortForm* open(const QString& key, const QVariant& argument = QString());
    // The table and column names are placed into the SQL text and only the code is bound, so
    // callers must pass literal names.
    QString storedName(const QString& table, const QString& codeColumn, const QString& nameColumn,
                       const QString& code) const;
    // Counts every row of table through the same check connection as storedName.
    int rowCount(const QString& table) const;
    void setLevels(int formTemp, int window);
    QString makeSourceYear(const QString& fileName, const QList<QPair<QString, QString>>& doctors);
    // Opens the physician window and imports the file at path through its
    // Import button: the file dialog answered, then one message box.
    bool importPhysicians(const QString& path, vxtest::PromptScript& script);

    // Owns the year database used by one test. init replaces it and cleanup destroys it.
    std::unique_ptr<admintest::TestYear> year_;
};

// The rows come from SaveQuestion, which the privilege test also uses with the same argument.
void ShortFormTest::saveQuestionOfEachCommand_data() {
    vxtest::SaveQuestion::addRows("list");
}

// Yes stores the ward once and clears the window as Save does, whichever
// command asked; No drops the typing; Cancel keeps it.
void ShortFormTest::saveQuestionOfEachCommand() {
    vxtest::SaveQuestion asked;
    FrmShortForm* w = open("FormWard");
    QVERIFY(w);
    typeInto(w->findChild<QLineEdit*>("editCode"), "W7");
    typeInto(w->findChild<QLineEdit*>("editName"), "หอเจ็ด");
    vxtest::PromptScript script;
    // The row's question is put to the window, and script answers the prompts it raises. answered
    // then judges the result by a Ward row counter, the code box's name and the code that was
    // typed.
    asked.ask(w, script);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // The lambda counts Ward rows, so answered can tell whether the ward was stored once, not at
    // all, or twice.
    QVERIFY2(asked.answered({w, [this] { return rowCount("Ward"); }, "editCode", "W7"}),
             qPrintable(asked.report()));
}

void ShortFormTest::initTestCase() {
    // Registers the window keys once for the whole run, so open() and OpenFormByKey can resolve
    // names such as FormWard.
    RegisterSystemWindows();
}

// The CLERK row must be inserted before setLevels, because its UPDATE only changes an existing
// row. Setting CurrentUser makes the windows check CLERK's levels.
void ShortFormTest::init() {
    year_ = std::make_unique<admintest::TestYear>();
    exec(DataConnection(), "INSERT INTO Users (UserName, Password) VALUES ('CLERK', 'x')");
    exec(DataConnection(), "INSERT INTO UserPrivilege (UserName, Form0) VALUES ('CLERK', 3)");
    setLevels(3, 3);
    state().CurrentUser = "CLERK";
}

void ShortFormTest::cleanup() {
    // Destroying the year here means no test sees rows left by the one before it.
    year_.reset();
}

// The tests use formTemp as the level that governs saving new or changed rows. They use window as
// the level for the editors' own commands: wardDeleteNeedsItsPrivilegeOnly lowers only that one to
// refuse a delete.
void ShortFormTest::setLevels(int formTemp, int window) {
    // FormTemp is Form64; the three editor keys are Form8, Form9 and Form10.
    exec(DataConnection(),
         "UPDATE UserPrivilege SET Form64 = ?, Form8 = ?, Form9 = ?, Form10 = ? WHERE UserName = "
         "'CLERK'",
         {formTemp, window, window, window});
}

FrmShortForm* ShortFormTest::open(const QString& key, const QVariant& argument) {
    return admintest::openWindow<FrmShortForm>(key, argument);
}

QString ShortFormTest::storedName(const QString& table, const QString& codeColumn,
                                  const QString& nameColumn, const QString& code) const {
    // Reads through year_->check(), not DataConnection(), so the value comes from the year file
    // itself.
    QSqlQuery q(year_->check());
    q.prepare(QString("SELECT %1 FROM %2 WHERE %3 = ?").arg(nameColumn, table, codeColumn));
    q.addBindValue(code);
    q.exec();
    return q.next() ? q.value(0).toString() : QString("<none>");
}

int ShortFormTest::rowCount(const QString& table) const {
    QSqlQuery q(year_->check());
    q.exec("SELECT COUNT(*) FROM " + table);
    // -1 on a failed query makes a count comparison fail instead of reading as zero.
    return q.next() ? q.value(0).toInt() : -1;
}

// Each row gives a window key, its table, the code and name columns, and the Thai caption the
// window must show.
void ShortFormTest::typesSavesReopensAndFinds_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("codeColumn");
    QTest::addColumn<QString>("nameColumn");
    QTest::addColumn<QString>("caption");
    QTest::newRow("physician") << "FormPhysician"
                               << "Doctor"
                               << "DoctorCode"
                               << "DoctorName"
                               << "ข้อมูลแพทย์";
    QTest::newRow("code conversion") << "FormHospitalCodeTrans"
                                     << "HospitalCodeTrans"
                                     << "HospitalCode9Digit"
                                     << "HospitalCode7Digit"
                                     << "ตั้งค่าแปลงรหัสโรงพยาบาล";
    QTest::newRow("ward") << "FormWard"
                          << "Ward"
                          << "WardCode"
                          << "Description"
                          << "หอผู้ป่วย";
}

void ShortFormTest::typesSavesReopensAndFinds() {
    QFETCH(QString, key);
    QFETCH(QString, table);
    QFETCH(QString, codeColumn);
    QFETCH(QString, nameColumn);
    QFETCH(QString, caption);
    FrmShortForm* w = open(key);
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), caption);
    QCOMPARE(w->tableName(), table);
    auto* code = w->findChild<QLineEdit*>("editCode");
    auto* name = w->findChild<QLineEdit*>("editName");
    // The code box must hold focus as soon as the window opens.
    QCOMPARE(QApplication::focusWidget(), code);

    vxtest::PromptScript script;
    // The code has surrounding spaces, a lower-case letter and a quote. The name also carries a
    // quote and an SQL fragment, which must be stored as plain text.
    typeInto(code, "  k'1 ");
    typeInto(name, "  นพ. สมชาย 'ใจดี'; DROP TABLE Doctor; ");
    StatusPanels::clearHistory();
    // Command 2 is Save, as the status messages checked below show.
    press(w, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    const QStringList statuses = StatusPanels::messageHistory();
    // If "please wait" were missing, indexOf would give -1 and any found "Completed" would still
    // pass this check. The next line rules that case out.
    QVERIFY(statuses.indexOf("Saving.......Completed.") >
            statuses.indexOf("Saving.......please wait."));
    QVERIFY(statuses.contains("Saving.......please wait."));
    // A successful save empties the code box and leaves the window clean.
    QVERIFY(code->text().isEmpty());
    QVERIFY(!w->isDirty());
    // typeInto cannot put more than maxLength characters into the box, so the expected name is the
    // typed text cut the same way. It is trimmed when compared below.
    const QString typed = QString("  นพ. สมชาย 'ใจดี'; DROP TABLE Doctor; ").left(name->maxLength());
    QVERIFY(w->close());
    // Flushing deferred deletes destroys the closed window before the same key is opened again. w
    // must not be used until it is reassigned.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The stored code is "K'1", which is the typed "  k'1 " trimmed and upper-cased.
    QCOMPARE(storedName(table, codeColumn, nameColumn, "K'1"), typed.trimmed());

    // Opened again on that code (a pick list's Edit): the row is shown, clean.
    w = open(key, "K'1");
    QVERIFY(w);
    // The argument given to open() fills the code box and loads its row without dirtying the
    // window.
    QCOMPARE(w->findChild<QLineEdit*>("editCode")->text(), QString("K'1"));
    QCOMPARE(w->findChild<QLineEdit*>("editName")->text(),
             storedName(table, codeColumn, nameColumn, "K'1"));
    QVERIFY(!w->isDirty());
    QCOMPARE(ExchangeSlot(1).toString(), QString());
}

void ShortFormTest::typingAnExistingCodeBringsItsName() {
    // The row is inserted before the window opens, so typing its code has a match to load.
    exec(DataConnection(), "INSERT INTO Ward (WardCode, Description) VALUES ('W1', 'หอชาย')");
    FrmShortForm* w = open("FormWard");
    QVERIFY(w);
    auto* code = w->findChild<QLineEdit*>("editCode");
    auto* name = w->findChild<QLineEdit*>("editName");
    // Lower-case "w1" still finds 'W1', so the lookup matches codes in upper case.
    typeInto(code, "w1");
    // Moving focus out of the code box is what loads the name. A name loaded this way leaves the
    // window clean.
    name->setFocus();
    QCOMPARE(name->text(), QString("หอชาย"));
    QVERIFY(!w->isDirty());
    vxtest::PromptScript script;  // New asks nothing
    // Command 3 is New. Because the window is clean, the script expects no prompt.
    press(w, 3);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QVERIFY(name->text().isEmpty());

    // A code that no row has, passed in by the dispatcher, leaves nothing stale.
    typeInto(code, "w1");
    name->setFocus();
    // The code box holds "w1" at this point, and passing the unknown code NOPE must still clear
    // both boxes.
    OpenFormByKey("FormWard", "NOPE", true);
    QVERIFY(code->text().isEmpty());
    QVERIFY(name->text().isEmpty());
}

// Leaving the code box again when the code has not changed must not reload the row over a name
// that has been typed. The window stays dirty, and Save stores the new name.
void ShortFormTest::passingThroughTheCodeKeepsAnEditedName() {
    exec(DataConnection(), "INSERT INTO Doctor VALUES ('D1', 'Old name')");
    FrmShortForm* w = open("FormPhysician", "D1");
    QVERIFY(w);
    auto* code = w->findChild<QLineEdit*>("editCode");
    auto* name = w->findChild<QLineEdit*>("editName");
    typeInto(name, "New name");
    code->setFocus();
    name->setFocus();
    QCOMPARE(name->text(), QString("New name"));
    QVERIFY(w->isDirty());
    press(w, 2);
    QCOMPARE(storedName("Doctor", "DoctorCode", "DoctorName", "D1"), QString("New name"));
}

void ShortFormTest::modeTextsByLanguage_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("language");
    // Language 0 gives the English texts and 1 gives the Thai texts.
    QTest::addColumn<QStringList>("texts");  // caption, code label, name label
    QTest::newRow("physician, English")
        << "FormPhysician" << 0 << QStringList{"Physician", "Physician Code :", "Full Name :"};
    QTest::newRow("physician, Thai")
        << "FormPhysician" << 1
        << QStringList{"ข้อมูลแพทย์", "เลขที่ใบประกอบวิชาชีพเวชกรรม :", "ชื่อ-สกุล :"};
    QTest::newRow("code conversion, English")
        << "FormHospitalCodeTrans" << 0
        << QStringList{"Hospital Code Transfer",
                       "Hospital Code 9 Digit :", "HospitalCode 7 Digit :"};
    QTest::newRow("code conversion, Thai")
        << "FormHospitalCodeTrans" << 1
        << QStringList{"ตั้งค่าแปลงรหัสโรงพยาบาล", "รหัสโรงพยาบาล 9 หลัก :", "รหัสโรงพยาบาล 7 หลัก :"};
    QTest::newRow("ward, English")
        << "FormWard" << 0 << QStringList{"Ward", "Ward Code :", "Ward Name :"};
    QTest::newRow("ward, Thai") << "FormWard" << 1
                                << QStringList{"หอผู้ป่วย", "รหัสหอผู้ป่วย :", "ชื่อหอผู้ป่วย :"};
}

void ShortFormTest::modeTextsByLanguage() {
    QFETCH(QString, key);
    QFETCH(int, language);
    QFETCH(QStringList, texts);
    // The language is set before open, because the labels are read once the window is built.
    state().LanguageFlag = language;
    FrmShortForm* w = open(key);
    QVERIFY(w);
    QCOMPARE(QStringList({w->windowTitle(), w->findChild<QLabel*>("LabelCode")->text(),
                          w->findChild<QLabel*>("LabelName")->text()}),
             texts);
}

// An empty code and a code made only of spaces both count as missing. A name made only of spaces
// counts as missing too. The focused column names the box that must hold focus after the refusal.
void ShortFormTest::incompleteInputIsRefused_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("focused");
    QTest::newRow("empty code") << ""
                                << "Someone"
                                << "editCode";
    QTest::newRow("blank code") << "   "
                                << "Someone"
                                << "editCode";
    QTest::newRow("empty name") << "D9"
                                << "  "
                                << "editName";
}

void ShortFormTest::incompleteInputIsRefused() {
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, focused);
    FrmShortForm* w = open("FormPhysician");
    QVERIFY(w);
    typeInto(w->findChild<QLineEdit*>("editName"), name);
    typeInto(w->findChild<QLineEdit*>("editCode"), code);
    vxtest::PromptScript script;
    // Exactly one message box is scripted, answered with 1. Its caption and Thai text are checked
    // below, and no Doctor row may appear.
    script.message("1");
    press(w, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().thaiText, state().MsgIncompleteField.thai);
    QCOMPARE(script.last().caption, QString("MESSAGE"));
    QCOMPARE(QApplication::focusWidget()->objectName(), focused);
    QCOMPARE(rowCount("Doctor"), 0);
}

void ShortFormTest::overLongTextIsCutToTheColumn() {
    FrmShortForm* w = open("FormPhysician");
    QVERIFY(w);
    auto* code = w->findChild<QLineEdit*>("editCode");
    auto* name = w->findChild<QLineEdit*>("editName");
    // The box limits, 15 and 100, match the physician columns.
    QCOMPARE(code->maxLength(), 15);
    QCOMPARE(name->maxLength(), 100);
    typeInto(code, QString(20, 'a'));
    typeInto(name, QString(120, QChar(0x0E01)));
    press(w, 2);
    // 20 'a' typed keep 15, which are stored upper-cased as 15 'A'. The 120 Thai letters keep 100.
    QCOMPARE(storedName("Doctor", "DoctorCode", "DoctorName", QString(15, 'A')),
             QString(100, QChar(0x0E01)));
}

void ShortFormTest::failedWriteIsNotReportedAsSaved() {
    // The trigger aborts every insert into Ward, so the save reaches the database and fails there.
    exec(DataConnection(),
         "CREATE TRIGGER refuse_ward BEFORE INSERT ON Ward BEGIN SELECT RAISE(ABORT, 'refused'); "
         "END");
    FrmShortForm* w = open("FormWard");
    QVERIFY(w);
    auto* name = w->findChild<QLineEdit*>("editName");
    typeInto(w->findChild<QLineEdit*>("editCode"), "W7");
    typeInto(name, "หอใหม่");
    vxtest::PromptScript script;
    script.message("1");  // the database error
    StatusPanels::clearHistory();
    press(w, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // After the failed write there is no "Completed" status, the window is still dirty, the typed
    // name is kept and the table stays empty.
    QVERIFY(!StatusPanels::messageHistory().contains("Saving.......Completed."));
    QVERIFY(w->isDirty());
    QCOMPARE(name->text(), QString("หอใหม่"));
    QCOMPARE(rowCount("Ward"), 0);
}

void ShortFormTest::savePrivilegeByNewOrChanged_data() {
    // The level is passed to setLevels as the formTemp level, and existing says whether D1 is
    // already stored. The rows show that level 2 may change an existing row but not add one, level
    // 1 may do neither, and level 3 may add one.
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("existing");
    QTest::addColumn<bool>("saved");
    QTest::newRow("change with level 2") << 2 << true << true;
    QTest::newRow("new with level 2") << 2 << false << false;
    QTest::newRow("change with level 1") << 1 << true << false;
    QTest::newRow("new with level 3") << 3 << false << true;
}

void ShortFormTest::savePrivilegeByNewOrChanged() {
    QFETCH(int, level);
    QFETCH(bool, existing);
    QFETCH(bool, saved);
    if (existing) exec(DataConnection(), "INSERT INTO Doctor VALUES ('D1', 'Old name')");
    setLevels(level, 3);
    FrmShortForm* w = open("FormPhysician");
    QVERIFY(w);
    auto* name = w->findChild<QLineEdit*>("editName");
    typeInto(w->findChild<QLineEdit*>("editCode"), "D1");
    typeInto(name, "New name");
    vxtest::PromptScript script;
    if (!saved) script.message("2");  // the refusal's login box, cancelled
    StatusPanels::clearHistory();
    press(w, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // On a refusal, the earlier state must remain: the old name when D1 existed, otherwise no row
    // at all.
    const QString expected = saved ? "New name" : existing ? "Old name" : "<none>";
    QCOMPARE(storedName("Doctor", "DoctorCode", "DoctorName", "D1"), expected);
    QCOMPARE(w->isDirty(), !saved);
    // A refused save keeps the typing on screen and the window dirty. A successful save clears it.
    QCOMPARE(name->text(), saved ? QString() : QString("New name"));
    QCOMPARE(StatusPanels::messageHistory().contains("Saving.......Completed."), saved);
}

void ShortFormTest::physicianInUseIsNotDeleted_data() {
    // Each usage is one or two statements joined by "; ". message is the expected end of the
    // refusal text, or empty when the delete must go through.
    QTest::addColumn<QString>("usage");
    QTest::addColumn<QString>("message");
    const QString inpatient = "ผู้ป่วยใน";
    QTest::newRow("live admission")
        << "INSERT INTO InpatientHdr (TransactionNumber, MainHospitalCode, SubHospitalCode, "
           "IDCardNumber, DoctorPatientCode, Deleted) VALUES (1, 'M', 'S', '1', 'D1', 0)"
        << inpatient;
    // A header marked Deleted = 1 does not count as a use, so the physician may be deleted.
    QTest::newRow("deleted admission only")
        << "INSERT INTO InpatientHdr (TransactionNumber, MainHospitalCode, SubHospitalCode, "
           "IDCardNumber, DoctorPatientCode, Deleted) VALUES (1, 'M', 'S', '1', 'D1', 1)"
        << "";
    QTest::newRow("inpatient procedure")
        << "INSERT INTO InpatientSurgeryDtl (TransactionNumber, MainHospitalCode, SubHospitalCode, "
           "IDCardNumber, SurgeryNumber, OperatingDoctorCode) VALUES (1, 'M', 'S', '1', 0, 'D1')"
        << inpatient;
    QTest::newRow("live visit diagnosis")
        << "INSERT INTO OutpatientHdr2 (TransactionNumber, MainHospitalCode, SubHospitalCode, "
           "IDCardNumber, Deleted) VALUES (1, 'M', 'S', '1', 0); INSERT INTO "
           "OutpatientDiagnosisDtl2 (TransactionNumber, MainHospitalCode, SubHospitalCode, "
           "IDCardNumber, DiagnosisNumber, DoctorCode) VALUES (1, 'M', 'S', '1', 0, 'D1')"
        << "ผู้ป่วยนอก";
    QTest::newRow("live visit procedure")
        << "INSERT INTO OutpatientHdr2 (TransactionNumber, MainHospitalCode, SubHospitalCode, "
           "IDCardNumber, Deleted) VALUES (1, 'M', 'S', '1', 0); INSERT INTO OutpatientSurgeryDtl2 "
           "(TransactionNumber, MainHospitalCode, SubHospitalCode, IDCardNumber, SurgeryNumber, "
           "OperatingDoctorCode) VALUES (1, 'M', 'S', '1', 0, 'D1')"
        << "ผู้ป่วยนอก";
    QTest::newRow("deleted visit")
        << "INSERT INTO OutpatientHdr2 (TransactionNumber, MainHospitalCode, SubHospitalCode, "
           "IDCardNumber, Deleted) VALUES (1, 'M', 'S', '1', 1); INSERT INTO "
           "OutpatientDiagnosisDtl2 (TransactionNumber, MainHospitalCode, SubHospitalCode, "
           "IDCardNumber, DiagnosisNumber, DoctorCode) VALUES (1, 'M', 'S', '1', 0, 'D1')"
        << "";
    QTest::newRow("chronic diagnosis")
        << "INSERT INTO ChronicDiagnosis (MainHospitalCode, SubHospitalCode, IDCardNumber, "
           "ChronicDiseaseCode, DoctorCode) VALUES ('M', 'S', '1', '1', 'D1')"
        << "ผู้ป่วยเรื้อรัง";
}

void ShortFormTest::physicianInUseIsNotDeleted() {
    QFETCH(QString, usage);
    QFETCH(QString, message);
    exec(DataConnection(), "INSERT INTO Doctor VALUES ('D1', 'Dr One')");
    // Each exec prepares one statement, so the two-statement usages are split on "; " and run one
    // by one.
    for (const QString& statement : usage.split("; ")) exec(DataConnection(), statement);
    FrmShortForm* w = open("FormPhysician", "D1");
    QVERIFY(w);
    vxtest::PromptScript script;
    // The first scripted answer, 6, goes to the delete confirmation. An Ok box is scripted only
    // for the rows that expect a refusal.
    script.message("6");
    if (!message.isEmpty()) script.box("Ok");
    // Command 5 is Delete. Its first prompt is always the MsgConfirmDelete confirmation checked
    // below.
    press(w, 5);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.shown().first().thaiText, state().MsgConfirmDelete.thai);
    if (message.isEmpty()) {
        QCOMPARE(storedName("Doctor", "DoctorCode", "DoctorName", "D1"), QString("<none>"));
        QVERIFY(w->findChild<QLineEdit*>("editCode")->text().isEmpty());
    } else {
        // The refusal begins with a fixed sentence and ends with the place the physician is used
        // in. Both the row and the code box stay as they were.
        QVERIFY(script.last().text.endsWith(message));
        QVERIFY(script.last().text.startsWith("ไม่สามารถลบข้อมูลแพทย์ท่านนี้ได้"));
        QCOMPARE(storedName("Doctor", "DoctorCode", "DoctorName", "D1"), QString("Dr One"));
        QCOMPARE(w->findChild<QLineEdit*>("editCode")->text(), QString("D1"));
    }
}

// A ward used by a live admission is still deleted when allowed. Unlike a physician, a ward is
// refused only by the window level, which is set to 2 first and to 3 afterwards.
void ShortFormTest::wardDeleteNeedsItsPrivilegeOnly() {
    exec(DataConnection(), "INSERT INTO Ward VALUES ('W1', 'หอชาย')");
    exec(DataConnection(),
         "INSERT INTO InpatientHdr (TransactionNumber, MainHospitalCode, SubHospitalCode, "
         "IDCardNumber, WardCode, Deleted) VALUES (1, 'M', 'S', '1', 'W1', 0)");
    setLevels(3, 2);
    FrmShortForm* w = open("FormWard", "W1");
    QVERIFY(w);
    {
        vxtest::PromptScript script;
        script.message("6").message("2");  // confirmed, then the refusal's login cancelled
        press(w, 5);
        QVERIFY2(script.finished(), qPrintable(script.report()));
    }
    // The refused delete leaves both the stored row and the name on screen.
    QCOMPARE(storedName("Ward", "WardCode", "Description", "W1"), QString("หอชาย"));
    QCOMPARE(w->findChild<QLineEdit*>("editName")->text(), QString("หอชาย"));
    setLevels(3, 3);
    {
        vxtest::PromptScript script;
        script.message("6");
        press(w, 5);
        QVERIFY2(script.finished(), qPrintable(script.report()));
    }
    QCOMPARE(storedName("Ward", "WardCode", "Description", "W1"), QString("<none>"));
    QVERIFY(w->findChild<QLineEdit*>("editName")->text().isEmpty());
}

void ShortFormTest::listChoosesARow() {
    exec(DataConnection(), "INSERT INTO Doctor VALUES ('D1', 'Dr One'), ('D2', 'Dr Two')");
    FrmShortForm* w = open("FormPhysician");
    QVERIFY(w);
    vxtest::PromptScript script;
    QStringList headers;
    // The callback reads the grid's headers, makes the D2 row current and clicks BtnOk. The window
    // then shows D2 and its name, and stays clean.
    script.dialog([&](QDialog* d) {
        auto* grid = d->findChild<QTableView*>("TableData");
        QAbstractItemModel* model = grid->model();
        for (int c = 0; c < model->columnCount(); ++c)
            headers << model->headerData(c, Qt::Horizontal).toString();
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->index(r, 0).data().toString() == "D2")
                grid->setCurrentIndex(model->index(r, 0));
        d->findChild<QPushButton*>("BtnOk")->click();
    });
    // Command 4 opens the list dialog handled by the callback above.
    press(w, 4);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(headers, QStringList({"รหัส", "ชื่อ"}));
    QCOMPARE(w->findChild<QLineEdit*>("editCode")->text(), QString("D2"));
    QCOMPARE(w->findChild<QLineEdit*>("editName")->text(), QString("Dr Two"));
    QVERIFY(!w->isDirty());
}

QString ShortFormTest::makeSourceYear(const QString& fileName,
                                      const QList<QPair<QString, QString>>& doctors) {
    // The source year is a copy of this year's ZRN_Data.MDB, placed under fileName in the same
    // folder.
    const QString path = year_->file(fileName);
    QFile::copy(year_->file("ZRN_Data.MDB"), path);
    {
        auto db = QSqlDatabase::addDatabase("QSQLITE", "source");
        db.setDatabaseName(path);
        db.open();
        for (const auto& [code, name] : doctors)
            exec(db, "INSERT INTO Doctor VALUES (?, ?)", {code, name});
        db.close();
    }
    QSqlDatabase::removeDatabase("source");
    return path;
}

// Returns false only when the window fails to open. The caller checks the script afterwards.
bool ShortFormTest::importPhysicians(const QString& path, vxtest::PromptScript& script) {
    FrmShortForm* w = open("FormPhysician");
    if (!w) return false;
    // The file dialog is answered with path and the single result box with Ok. Command 8 is
    // Import.
    script.openFile(path).box("Ok");
    press(w, 8);
    return true;
}

void ShortFormTest::importAddsMissingPhysiciansOnce() {
    // D1 exists locally before the import and appears in the source under another name.
    exec(DataConnection(), "INSERT INTO Doctor VALUES ('D1', 'Kept here')");
    const QString source =
        makeSourceYear("it's 2566 ZRN_Data.mdb", {{"D1", "Other name"}, {"D2", "นพ. 'สอง'"}});
    FrmShortForm* w = open("FormPhysician");
    QVERIFY(w);
    // Importing twice must leave the count at 2. D1 keeps the local name, and D2 is added on the
    // first round and never again.
    for (int round = 0; round < 2; ++round) {
        vxtest::PromptScript script;
        script.openFile(source).box("Ok");
        press(w, 8);
        QVERIFY2(script.finished(), qPrintable(script.report()));
        QCOMPARE(script.shown().first().caption, QString("เลือกฐานข้อมูลที่มีข้อมูลแพทย์ที่ต้องการนำเข้า"));
        QCOMPARE(script.last().text, QString("นำเข้าข้อมูลแพทย์เรียบร้อยแล้ว"));
        QCOMPARE(script.last().caption, QString("ZRN"));
        QCOMPARE(rowCount("Doctor"), 2);
    }
    QCOMPARE(storedName("Doctor", "DoctorCode", "DoctorName", "D1"), QString("Kept here"));
    QCOMPARE(storedName("Doctor", "DoctorCode", "DoctorName", "D2"), QString("นพ. 'สอง'"));

    // Answering the file dialog with an empty path cancels the import, so no result box is
    // scripted.
    vxtest::PromptScript cancelled;
    cancelled.openFile(QString());
    press(w, 8);
    QVERIFY2(cancelled.finished(), qPrintable(cancelled.report()));
}

void ShortFormTest::importTakesTextsWholeOrRefusesTheFile_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("named");  // how the refusal names the value; empty: taken
    // Thai letters with their marks, each a character of the column's size.
    const QString fullName = QString("ห้").repeated(50);
    QTest::newRow("name of its full size in Thai") << "D3" << fullName << "";
    // A pair of surrogates is one character, as the column counts them.
    QTest::newRow("name of its full size ending in an emoji")
        << "D3" << QString(99, 'x') + QString::fromUtf8("\xF0\x9F\x98\x80") << "";
    QTest::newRow("code of its full size") << QString(15, '7') << "Dr Three"
                                           << "";
    QTest::newRow("name one too long")
        << "D3" << fullName + "x"
        << "ค่า '" + ShownValue(fullName + "x") +
               "' ใน Field DoctorName ของตาราง Doctor (DoctorCode = D3) ยาวเกิน 100 ตัวอักษร";
    // "นายแพทย์สมชาย " is 14 characters, so ten of them make 140, and the 10-character ending
    // brings the total to 150. The refusal shows only the first 60 characters followed by "...".
    const QString name150 = QString("นายแพทย์สมชาย ").repeated(10) + "ใจดีมากมาก";
    QTest::newRow("name of 150")
        << "D3" << name150
        << "ค่า '" + name150.left(60) +
               "...' ใน Field DoctorName ของตาราง Doctor (DoctorCode = D3) ยาวเกิน 100 ตัวอักษร";
    // A code that is too long is quoted whole, and the refusal carries no key in parentheses,
    // unlike the name refusals.
    QTest::newRow("code one too long")
        << QString(16, '7') << "Dr Three"
        << "ค่า '7777777777777777' ใน Field DoctorCode ของตาราง Doctor ยาวเกิน 15 ตัวอักษร";
    // The 20 characters are "ว." plus 18 digits. The code is quoted in full, even though it is
    // longer than the 15 the column takes.
    QTest::newRow("code of 20") << "ว.123456789012345678"
                                << "Dr Three"
                                << "ค่า 'ว.123456789012345678' ใน Field DoctorCode ของตาราง Doctor "
                                   "ยาวเกิน 15 ตัวอักษร";
}

// Physicians of another data file are taken whole or not at all: a text
// longer than its column is named and nothing is imported, not even the
// physicians before it. A cut text would be another physician, and the
// month's export would refuse it.
void ShortFormTest::importTakesTextsWholeOrRefusesTheFile() {
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, named);
    // D1 exists locally, and the source's own D1 must not overwrite it whichever way the import
    // ends.
    exec(DataConnection(), "INSERT INTO Doctor VALUES ('D1', 'Kept here')");
    const QString source =
        makeSourceYear("ZRN_Data 2566.mdb", {{"D1", "Other name"}, {"D2", "Dr Two"}, {code, name}});
    vxtest::PromptScript script;
    QVERIFY(importPhysicians(source, script));
    QVERIFY2(script.finished(), qPrintable(script.report()));
    if (named.isEmpty()) {
        QCOMPARE(script.last().text, QString("นำเข้าข้อมูลแพทย์เรียบร้อยแล้ว"));
        QCOMPARE(rowCount("Doctor"), 3);
        QCOMPARE(storedName("Doctor", "DoctorCode", "DoctorName", code), name);
        QCOMPARE(storedName("Doctor", "DoctorCode", "DoctorName", "D1"), QString("Kept here"));
        return;
    }
    // A refusal puts a fixed first line and a newline before the named value and uses the critical
    // icon. Only the local D1 remains.
    QCOMPARE(script.last().text, "ไม่สามารถนำเข้าข้อมูลได้\n" + named);
    QCOMPARE(script.last().icon, QString("critical"));
    QCOMPARE(rowCount("Doctor"), 1);
    QCOMPARE(storedName("Doctor", "DoctorCode", "DoctorName", "D1"), QString("Kept here"));
}

// One source is a plain text file and the other is an SQLite file that has no Doctor table.
void ShortFormTest::importRefusesAFileThatIsNoYearDatabase_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("text file") << "text";
    QTest::newRow("database without physicians") << "empty database";
}

void ShortFormTest::importRefusesAFileThatIsNoYearDatabase() {
    QFETCH(QString, kind);
    const QString path = year_->file("other.mdb");
    if (kind == "text") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a database at all, just words\n");
    } else {
        auto db = QSqlDatabase::addDatabase("QSQLITE", "other");
        db.setDatabaseName(path);
        QVERIFY(db.open());
        exec(db, "CREATE TABLE Something (A TEXT)");
        db.close();
        // db is reset to an empty handle before removeDatabase, so no copy of the connection
        // remains.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("other");
    }
    exec(DataConnection(), "INSERT INTO Doctor VALUES ('D1', 'Kept here')");
    vxtest::PromptScript script;
    QVERIFY(importPhysicians(path, script));
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // Both kinds end in the same refusal, and the local D1 is the only physician left.
    QVERIFY(script.last().text.startsWith("ไม่สามารถนำเข้าข้อมูลได้\n"));
    QVERIFY(script.last().text.contains("ไม่ใช่ฐานข้อมูลของปีบริการ"));
    QCOMPARE(rowCount("Doctor"), 1);
}

void ShortFormTest::importButtonOnlyForPhysicians() {
    FrmShortForm* physicians = open("FormPhysician");
    FrmShortForm* wards = open("FormWard");
    QVERIFY(physicians && wards);
    // Command 8's button is visible only on the physician window.
    QVERIFY(ToolbarButton(physicians->toolbarMenu(), 8)->isVisible());
    QVERIFY(!ToolbarButton(wards->toolbarMenu(), 8)->isVisible());
    vxtest::PromptScript script;  // the ward window does not import
    // Calling the command directly on the ward window must raise no prompt, and the empty script
    // checks that.
    wards->ToolbarCommand(8);
    QVERIFY2(script.finished(), qPrintable(script.report()));
}

QTEST_MAIN(ShortFormTest)
#include "tst_shortform.moc"
