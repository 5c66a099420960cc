/*
 * Tests the window that carries the old program's chronic-patient register into the open year.
 * Each test builds a year with ImportYear, fills its insured list (Patient) and sometimes earlier
 * ChronicPatient rows, and writes a CheckChronic file through OldProgramFile. It then opens the
 * window by its key and drives it with a PromptScript that answers the file dialog and the closing
 * message box. The checks cover the message, the OK button's state, that no write transaction is
 * left open, and the rows of ChronicPatient and ChronicDiagnosis. A failed import must leave those
 * rows as they were and the file in place.
 */
#include "app/windowregistration.h"
#include "core/data/fieldconvert.h"
#include "core/data/sqlexec.h"
#include "core/dispatch/dispatcher.h"
#include "core/dispatch/windowhost.h"
#include "exchange/window/frmimportexport.h"
#include "imports/importyear.h"
#include "support/promptscript.h"

#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QTest>

using namespace vx;
using importtest::ImportYear;

namespace {

// Window key used both to open the window and to find it among the loaded forms.
const QString kKey = QStringLiteral("FormImportOldChronicPatient");
// Every OldProgramFile uses this one connection name, so a test holds only one at a time. The
// destructor removes the name so the next test can add it again.
const QString kOld = QStringLiteral("OldProgramTestFile");

// The old program's file: its CheckChronic table, made as a SQLite file here
// (the reader's own tests cover the Access form).
class OldProgramFile {
public:
    // The file is old/ZRN.mdb under the year's folder. flagType lets a test make the disease
    // columns TEXT so that values like "yes" or "maybe" can be stored. The columns are NatID,
    // HOSPMAIN, HN, eight flags, Doctor1 to 8 and DiagDate1 to 8, 27 in all, and person() fills
    // them in that order.
    OldProgramFile(const ImportYear& year, const QString& flagType = "INTEGER")
        : path_(year.file("old/ZRN.mdb")) {
        // The folder is made first, since opening a SQLite file does not create missing folders.
        QDir(year.folder()).mkpath("old");
        auto db = QSqlDatabase::addDatabase("QSQLITE", kOld);
        db.setDatabaseName(path_);
        db.open();
        QStringList columns{"NatID TEXT", "HOSPMAIN TEXT", "HN TEXT"};
        // The flag at position n (1 to 8) is disease number n in the checks: flags {1, 2, 8} come
        // back as ChronicDiseaseCode 1, 2 and 8.
        for (const char* d : {"Diabetes", "Hypertension", "Hepatitis", "Heart", "CVA", "Malignancy",
                              "Aids", "Pulmonary"})
            columns.append(QString(d) + " " + flagType);
        for (int n = 1; n <= 8; ++n) columns.append(QString("Doctor%1 TEXT").arg(n));
        for (int n = 1; n <= 8; ++n) columns.append(QString("DiagDate%1 TEXT").arg(n));
        exec("CREATE TABLE CheckChronic (" + columns.join(", ") + ")");
    }
    // Closes the connection before removing its name.
    ~OldProgramFile() {
        QSqlDatabase::database(kOld).close();
        QSqlDatabase::removeDatabase(kOld);
    }
    const QString& path() const { return path_; }
    // Runs on the old file's connection, not on the year's.
    void exec(const QString& sql, const QVariantList& values = {}) const {
        hospitaltest::exec(QSqlDatabase::database(kOld), sql, values);
    }
    // A row with the given disease flags (1 to 8) set, physician Dn and date 2020-01-0n.
    void person(const QString& card, const QString& hospital, const QList<int>& diseases,
                const QVariant& setValue = 1, const QString& date2 = "2020-01-02") const {
        // HN is built from the card's last two characters, so card 1000000000001 gets HN-01, as
        // the expected rows show.
        QVariantList values{card, hospital, "HN-" + card.right(2)};
        // Diseases not listed get 0. setValue lets a test store a text flag in place of 1.
        for (int n = 1; n <= 8; ++n) values.append(diseases.contains(n) ? setValue : QVariant(0));
        for (int n = 1; n <= 8; ++n) values.append(QString("D%1").arg(n));
        // Only DiagDate2 takes date2. With "no date", disease 2's DiagnosisDate comes back null in
        // the first test.
        for (int n = 1; n <= 8; ++n) values.append(n == 2 ? date2 : QString("2020-01-0%1").arg(n));
        // One placeholder per value, which is 27 for the table made above.
        exec("INSERT INTO CheckChronic VALUES (" + QStringList(values.size(), "?").join(", ") + ")",
             values);
    }

private:
    QString path_;
};

// Every insured person has sex M and birth date 1960-07-08, which the imported registrations are
// expected to carry.
void insuredPerson(const QString& card, const QString& prefix, const QString& name,
                   const QString& last) {
    hospitaltest::exec(DataConnection(),
                       "INSERT INTO Patient (IDCardNumber, PrefixName, Name, LastName, Sex, "
                       "BirthDate) VALUES (?, ?, ?, ?, 'M', '1960-07-08')",
                       {card, prefix, name, last});
}

// Returns null when the key is not among the loaded forms, so each caller checks the result before
// using it.
FrmImportExport* openWindow() {
    OpenFormByKey(kKey);
    const int index = FindOpenFormByKey(kKey);
    return index < 0 ? nullptr
                     : qobject_cast<FrmImportExport*>(WindowHost::loadedForms().at(index));
}

// Reads through the year's check connection. Each row's columns are joined with '|', and NULL is
// written as <null> so it cannot be mistaken for empty text.
QStringList rows(const ImportYear& year, const QString& sql) {
    QSqlQuery q(year.check());
    q.exec(sql);
    QStringList out;
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < q.record().count(); ++i)
            row.append(q.value(i).isNull() ? "<null>" : q.value(i).toString());
        out.append(row.join('|'));
    }
    return out;
}

// Picks the file through the window's "..." and presses OK, which ends in one message.
void runImport(vxtest::PromptScript& script, FrmImportExport* w, const QString& path) {
    // The answers are queued before the clicks because the dialog and the message box appear
    // during them, in that order.
    script.openFile(path).box("Ok");
    w->findChild<QPushButton*>("btnFileList")->click();
    w->findChild<QPushButton*>("btnOk")->click();
}

}  // namespace

class CarryOverOldChronicTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterSystemWindows(); }

    void oldRegisterReplacesTheOpenYears();
    void textsAreStoredWhole();
    void failedImportChangesNothing_data();
    void failedImportChangesNothing();
    void emptyInsuredListIsRefused();
    void captionKeepsTheEnglishDesignCaption_data();
    void captionKeepsTheEnglishDesignCaption();
};

// Five file rows and 4 counted: card 9 is not insured, so it is skipped. Card 3 appears twice, and
// only the later row (220000002, disease 4) remains. Card 2 has no disease set, yet its
// registration still replaces the earlier 'old' row, and its diagnosis 5 is dropped.
void CarryOverOldChronicTest::oldRegisterReplacesTheOpenYears() {
    ImportYear year;
    hospitaltest::exec(DataConnection(), "UPDATE UserPrivilege SET Form26 = 3");
    insuredPerson("1000000000001", "นาย", "สมชาย", "ใจดี");
    // Empty prefix and last name leave just the name, with no extra spaces; the apostrophe checks
    // that text is not pasted into SQL.
    insuredPerson("1000000000002", "", "O'Neil", "");
    insuredPerson("1000000000003", "นาง", "ซ้ำ", "สอง");
    hospitaltest::exec(DataConnection(),
                       "INSERT INTO ChronicPatient (MainHospitalCode, SubHospitalCode, "
                       "IDCardNumber, Name, HospitalType) VALUES ('110000001', '110000009', "
                       "'1000000000002', 'old', 'SUB')");
    hospitaltest::exec(DataConnection(),
                       "INSERT INTO ChronicDiagnosis (MainHospitalCode, SubHospitalCode, "
                       "IDCardNumber, ChronicDiseaseCode) VALUES ('110000001', '110000009', "
                       "'1000000000002', '5')");
    OldProgramFile old(year);
    old.person("1000000000001", "1100001", {1, 2, 8}, 1, "no date");
    old.person("1000000000002", "110000001", {});
    old.person("1000000000009", "110000001", {1});
    old.person("1000000000003", "110000001", {3});
    old.person("1000000000003", "220000002", {4});

    vxtest::PromptScript script;
    FrmImportExport* w = openWindow();
    QVERIFY(w);
    runImport(script, w, old.path());
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.shown().first().caption, QString("Select Source File"));
    QCOMPARE(script.shown().first().details.value("filter").toString(), QString("ZRN.mdb"));
    // The count is of insured file rows read (4), not of registrations kept (3).
    QCOMPARE(script.last().text, QString("รับทะเบียนผู้ป่วยโรคเรื้อรังเข้า 4 รายการ"));
    QCOMPARE(script.last().caption, QString());
    // OK stays disabled after a success but is enabled again after a failure.
    QVERIFY(!w->findChild<QPushButton*>("btnOk")->isEnabled());
    QVERIFY(!InWriteTransaction(DataConnection()));

    QCOMPARE(
        rows(year,
             "SELECT MainHospitalCode, SubHospitalCode, IDCardNumber, HN, Name, Sex, "
             "BirthDate, HospitalType, Deleted FROM ChronicPatient ORDER BY "
             "IDCardNumber"),
        (QStringList{"1100001|1100001|1000000000001|HN-01|นาย สมชาย ใจดี|M|1960-07-08|MAIN|0",
                     "110000001|110000001|1000000000002|HN-02|O'Neil|M|1960-07-08|MAIN|0",
                     "220000002|220000002|1000000000003|HN-03|นาง ซ้ำ สอง|M|1960-07-08|MAIN|0"}));
    QCOMPARE(
        rows(year,
             "SELECT MainHospitalCode, IDCardNumber, ChronicDiseaseCode, DoctorCode, "
             "DiagnosisDate FROM ChronicDiagnosis ORDER BY IDCardNumber, "
             "ChronicDiseaseCode"),
        (QStringList{"1100001|1000000000001|1|D1|2020-01-01", "1100001|1000000000001|2|D2|<null>",
                     "1100001|1000000000001|8|D8|2020-01-08",
                     "220000002|1000000000003|4|D4|2020-01-04"}));
    // The source file is not deleted after a successful import.
    QVERIFY(QFile::exists(old.path()));
}

// Texts of one character and of their column's full size are stored whole.
void CarryOverOldChronicTest::textsAreStoredWhole() {
    // Both sides of the limits: one-character HN, hospital and physician for card 1, and
    // 15-character HN and physician for card 2.
    ImportYear year;
    hospitaltest::exec(DataConnection(), "UPDATE UserPrivilege SET Form26 = 3");
    insuredPerson("1000000000001", "นาย", "ก", "ข");
    insuredPerson("1000000000002", "นาย", "ค", "ง");
    OldProgramFile old(year);
    old.person("1000000000001", "1", {1});
    old.person("1000000000002", "110000001", {1});
    const QString hn = QString("ห้").repeated(7) + "x";  // 15 characters
    const QString doctor = QString(15, 'D');
    old.exec("UPDATE CheckChronic SET HN = '7', Doctor1 = 'D' WHERE NatID = '1000000000001'");
    old.exec("UPDATE CheckChronic SET HN = ?, Doctor1 = ? WHERE NatID = '1000000000002'",
             {hn, doctor});
    vxtest::PromptScript script;
    FrmImportExport* w = openWindow();
    QVERIFY(w);
    runImport(script, w, old.path());
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().text, QString("รับทะเบียนผู้ป่วยโรคเรื้อรังเข้า 2 รายการ"));
    QCOMPARE(rows(year,
                  "SELECT p.MainHospitalCode, p.HN, d.DoctorCode FROM ChronicPatient p "
                  "JOIN ChronicDiagnosis d ON d.IDCardNumber = p.IDCardNumber ORDER BY "
                  "p.IDCardNumber"),
             (QStringList{"1|7|D", "110000001|" + hn + "|" + doctor}));
}

// A fault of "flag", "column", "text", "text value" or "name" picks the damage done in the test.
// Column and value are used only for "text value" and "name". The lengths are one or more over the
// limits in the messages: 16 against 15, 11 against 10.
void CarryOverOldChronicTest::failedImportChangesNothing_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("named");  // after the failure text
    const QString card = " ของผู้ประกันตน รหัส '1000000000002' ";
    QTest::newRow("flag that is no truth value")
        << "flag" << QString() << QString()
        << "ค่า 'maybe' ใน Field Hypertension" + card + "ไม่ใช่ค่า True หรือ False";
    // A fault of the file itself is told in the reader's words, naming the file (%1).
    const QString check = " กรุณาตรวจสอบว่าเลือกไฟล์ถูกต้อง หรือขอไฟล์ใหม่จากผู้ส่ง";
    QTest::newRow("column missing") << "column" << QString() << QString()
                                    << "ตาราง 'CheckChronic' ในไฟล์ '%1' ไม่มีคอลัมน์ 'Doctor5'" + check;
    QTest::newRow("not a data file")
        << "text" << QString() << QString()
        << "ไฟล์ '%1' ไม่ใช่ฐานข้อมูล Access หรือ SQLite หรือไฟล์เสียหาย" + check;
    // A text longer than its column: a part of it would be another value.
    const QString hn20 = "HN-12345678901234567";
    const QString far = QString(500, '7');
    QTest::newRow("HN one too long")
        << "text value"
        << "HN" << QString(16, '7')
        << "ค่า '7777777777777777' ใน Field HN" + card + "ยาวเกิน 15 ตัวอักษร";
    QTest::newRow("HN of 20") << "text value"
                              << "HN" << hn20
                              << "ค่า '" + hn20 + "' ใน Field HN" + card + "ยาวเกิน 15 ตัวอักษร";
    QTest::newRow("HN far too long")
        << "text value"
        << "HN" << far << "ค่า '" + ShownValue(far) + "' ใน Field HN" + card + "ยาวเกิน 15 ตัวอักษร";
    QTest::newRow("main hospital too long")
        << "text value"
        << "HOSPMAIN" << QString(11, '1')
        << "ค่า '11111111111' ใน Field HOSPMAIN" + card + "ยาวเกิน 10 ตัวอักษร";
    QTest::newRow("physician too long")
        << "text value"
        << "Doctor2" << QString(16, 'D')
        << "ค่า 'DDDDDDDDDDDDDDDD' ใน Field Doctor2" + card + "ยาวเกิน 15 ตัวอักษร";
    // Codes hold no control character, as a save would refuse one.
    const QString control = " มีอักขระควบคุมซึ่งใช้ในรหัสไม่ได้";
    // The tab is shown as '?' in the message. chopped(1) drops the card text's trailing space
    // before the control-character words.
    QTest::newRow("physician with a tab")
        << "text value"
        << "Doctor2"
        << "D\t2"
        << "ค่า 'D?2' ใน Field Doctor2" + card.chopped(1) + control;
    QTest::newRow("main hospital with a line break")
        << "text value"
        << "HOSPMAIN"
        << "110000001\n"
        << "ค่า '110000001?' ใน Field HOSPMAIN" + card.chopped(1) + control;
    // The registration's name is joined from the insured list's three names.
    const QString longName = QString("สมศักดิ์").repeated(12) + "ศรี";  // 99 characters
    // Joined as prefix, space, name, space, last name: 3 + 1 + 99 + 1 + 1 = 105 characters, over
    // the 100 limit.
    QTest::newRow("joined name too long") << "name"
                                          << "Name" << longName
                                          << "ค่า '" + ShownValue("นาย " + longName + " ง") +
                                                 "' ใน Field Name" + card + "ยาวเกิน 100 ตัวอักษร";
}

// Card 1's earlier 'kept' registration must outlive the failed import, which shows that nothing of
// the partial run stays in the open year.
void CarryOverOldChronicTest::failedImportChangesNothing() {
    QFETCH(QString, fault);
    QFETCH(QString, column);
    QFETCH(QString, value);
    QFETCH(QString, named);
    ImportYear year;
    hospitaltest::exec(DataConnection(), "UPDATE UserPrivilege SET Form26 = 3");
    insuredPerson("1000000000001", "นาย", "ก", "ข");
    insuredPerson("1000000000002", "นาย", "ค", "ง");
    hospitaltest::exec(DataConnection(),
                       "INSERT INTO ChronicPatient (MainHospitalCode, SubHospitalCode, "
                       "IDCardNumber, Name, HospitalType) VALUES ('110000001', '110000001', "
                       "'1000000000001', 'kept', 'MAIN')");
    QString path;
    {
        // Opened in its own block so the connection is closed before year.write overwrites the
        // file and before the window reads it.
        OldProgramFile old(year, "TEXT");
        path = old.path();
        old.person("1000000000001", "110000001", {1});
        // Card 2's flag is a text truth value: "yes" is accepted, and "maybe" is the "flag" fault.
        old.person("1000000000002", "110000001", {2}, fault == "flag" ? "maybe" : "yes");
        if (fault == "column") old.exec("ALTER TABLE CheckChronic DROP COLUMN Doctor5");
        if (fault == "text value")
            old.exec("UPDATE CheckChronic SET " + column + " = ? WHERE NatID = '1000000000002'",
                     {value});
    }
    // The name fault is made in the insured list, not in the file, because the registration's name
    // is joined from Patient.
    if (fault == "name")
        hospitaltest::exec(DataConnection(),
                           "UPDATE Patient SET Name = ? WHERE IDCardNumber = '1000000000002'",
                           {value});
    if (fault == "text") year.write(path, "no data file");
    vxtest::PromptScript script;
    FrmImportExport* w = openWindow();
    QVERIFY(w);
    runImport(script, w, path);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().text,
             "ไม่สามารถนำเข้าข้อมูลได้\n" + (named.contains("%1") ? named.arg(path) : named));
    QVERIFY(w->findChild<QPushButton*>("btnOk")->isEnabled());
    QCOMPARE(rows(year, "SELECT IDCardNumber, Name FROM ChronicPatient"),
             QStringList{"1000000000001|kept"});
    QCOMPARE(year.count("ChronicDiagnosis"), 0);
    QVERIFY(QFile::exists(path));
}

// No Patient rows at all: the import is refused before anything is written.
void CarryOverOldChronicTest::emptyInsuredListIsRefused() {
    ImportYear year;
    hospitaltest::exec(DataConnection(), "UPDATE UserPrivilege SET Form26 = 3");
    OldProgramFile old(year);
    old.person("1000000000001", "110000001", {1});
    vxtest::PromptScript script;
    FrmImportExport* w = openWindow();
    QVERIFY(w);
    runImport(script, w, old.path());
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().text, QString("กรุณานำเข้าข้อมูลผู้ประกันตนก่อน"));
    QCOMPARE(year.count("ChronicPatient"), 0);
}

void CarryOverOldChronicTest::captionKeepsTheEnglishDesignCaption_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("caption");
    // LanguageFlag 1 gives the Thai caption; 0 keeps the window's English design caption.
    QTest::newRow("Thai") << 1 << "รับทะเบียนผู้ป่วยเรื้อรังจากฐานข้อมูลเก่า";
    QTest::newRow("English") << 0 << "Import / Export";
}

void CarryOverOldChronicTest::captionKeepsTheEnglishDesignCaption() {
    QFETCH(int, language);
    QFETCH(QString, caption);
    ImportYear year;
    hospitaltest::exec(DataConnection(), "UPDATE UserPrivilege SET Form26 = 3");
    state().LanguageFlag = language;
    vxtest::PromptScript script;
    FrmImportExport* w = openWindow();
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QVERIFY(w);
    const QString shown = w->windowTitle();
    // The window is deleted and the flag is reset to 1 before the compare, since a failing
    // QCOMPARE returns at once and would leave both behind for later tests.
    delete w;
    state().LanguageFlag = 1;
    QCOMPARE(shown, caption);
}

QTEST_MAIN(CarryOverOldChronicTest)
#include "tst_carryover_oldchronic.moc"
