// Every command the agency edition's menus reach, opened against a year on
// its server and its main action run once. The year is small and made the way
// an agency's year is made: a main hospital saves a month through its own
// record saves, exports it, and the agency receives the file.

#include "admin/testyear.h"
#include "app/mainwindow/frmmain.h"
#include "app/mainwindow/menudefs.h"
#include "app/windowregistration.h"
#include "chronic/register/registrationrecord.h"
#include "chronic/services/servicerecord.h"
#include "core/data/columnfacts.h"
#include "core/dispatch/dispatcher.h"
#include "core/dispatch/windowhost.h"
#include "core/forms/recordwindow.h"
#include "core/state/sharedstate.h"
#include "exchange/exchangesites.h"
#include "exchange/export/monthlyexport.h"
#include "exchange/receipt/centralreceipt.h"
#include "exchange/transfer/transferfile.h"
#include "imports/recordsetxml.h"
#include "inpatient/admissions/admissionrecord.h"
#include "outpatient/tst_codecorrection_kit.h"
#include "reports/frmreports.h"
#include "reports/layer/reportoutput.h"
#include "reports/layer/reporttemplate.h"
#include "support/pgyear.h"
#include "support/promptscript.h"
#include "support/testenv.h"
#include "support/waits.h"

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

using namespace vx;
using importtest::names;
using importtest::recordsetXml;

namespace {

// A schema name from the test support's random name helper; year_ opens the agency's year in it,
// and print() requires every report request to list it as its first location.
const QString kSchema = vxtest::randomSchemaName("ac");
// The one card number shared by the registration, the chronic service and both stays, so every
// record the agency receives belongs to the same person.
const QString kCard = "3100100123456";
const QString kMain = "M1";

// What a row does once its window is open.
enum class Action { Open, Replace, Copy, Receive, Print, PrintEachOption, Refused };

// Paths filled by makeMainHospitalMonths: the March zip feeds receiveMarch, the April zip feeds
// the Receive row, and mainYear is the file the Copy and Refused rows choose in the open dialog.
struct Files {
    QString marchZip;
    QString aprilZip;
    QString mainYear;  // a copy of the main hospital's year file
};

// Builds one UPDATE from every UserPrivilege column whose name starts with "form" in any case;
// columns Form0 and Form1 give "UPDATE UserPrivilege SET Form0 = 3, Form1 = 3 WHERE UserName = ?".
void grantEveryLevel(const QSqlDatabase& db, const QString& user) {
    QStringList levels;
    for (const QString& column : TableColumnNames(db, "UserPrivilege"))
        if (column.startsWith("form", Qt::CaseInsensitive)) levels << column + " = 3";
    vxtest::runSql(db, "UPDATE UserPrivilege SET " + levels.join(", ") + " WHERE UserName = ?",
                   {user});
}

// The reference lists the national updates bring, here written into the year.
void referenceLists(const QSqlDatabase& db) {
    vxtest::runSql(db,
                   "INSERT INTO ChronicDisease (ChronicDiseaseCode, Description) VALUES "
                   "('1', 'เบาหวาน'), ('2', 'ความดัน')");
    // E11 and A09 are the codes the stays and the chronic service use as diagnoses.
    vxtest::runSql(db,
                   "INSERT INTO ICD10 (ICD10Code, Description, IsLocked) VALUES "
                   "('E11', 'เบาหวาน', 0), ('A09', 'Diarrhoea', 0), ('J00', 'หวัด', 0)");
    vxtest::runSql(db,
                   "INSERT INTO ICD9CM (ICD9Code, Description, IsLocked) VALUES ('99.99', 'x', 0)");
    // This mapping supplies the 1234567 at the head of the exported zip names.
    vxtest::runSql(db,
                   "INSERT INTO HospitalCodeTrans (HospitalCode9Digit, HospitalCode7Digit) "
                   "VALUES ('M1', '1234567')");
}

// A main-hospital stay for kCard; socialSatang is in satang, so 1234550 becomes 12345.50 baht,
// which receiveMarch reads back as 12345.5000.
admissions::AdmissionRecord stay(const QDate& admit, int days, qint64 socialSatang) {
    admissions::AdmissionRecord r;
    r.key = {0, kMain, kMain, kCard};
    r.hospitalType = "MAIN";
    r.hn = "HN1";
    r.sex = "1";
    r.name = "นาย สมชาย ใจดี";
    r.birthDate = QDate(1970, 3, 1);
    // The AN is "AN" plus the admission's month and day, so an admission on 10 March gives AN0310,
    // the text the FormCheckInpatientAdmit row expects in its report.
    r.an = "AN" + admit.toString("MMdd");
    r.admitDate = admit;
    // The discharge is admit plus days: 10 March plus 4 is 14 March, so March's stay stays inside
    // its month.
    r.outDate = admit.addDays(days);
    r.numberOfDays = days;
    r.doctorCode = "D1";
    r.statusCode = "2";
    r.typeCode = "1";
    r.mainDiagnosis = "A09";
    r.diagnoses = {{"E11", "", "2", ""}};
    r.charges[0] = {socialSatang, 0, 0, 0};
    r.totalSocial = socialSatang;
    r.grandTotal = socialSatang;
    return r;
}

// Renders a report request to PDF; the reason it could not, or its text.
QString rendered(const ReportRequest& request, const QString& pdf) {
    // Returns "<no page>" when no page is rendered and "<error> " plus the message on a template
    // error; print() treats any result starting with "<" as a failure, so real report text must
    // not begin with that character.
    try {
        if (RenderReportToPdf(request, pdf) < 1) return "<no page>";
    } catch (const ReportTemplateError& error) {
        return "<error> " + error.message();
    }
    QProcess text;
    // pdftotext writes the text to standard output because the output file is "-"; -layout keeps
    // the columns in place.
    text.start("pdftotext", {"-layout", pdf, "-"});
    text.waitForFinished(vxtest::kHangMs);
    return QString::fromUtf8(text.readAllStandardOutput());
}

// The request the window's Print hands to the report runner.
ReportRequest printRequest(RecordWindow* w) {
    // The scripted dialog takes the request from the report window and closes it with BtnClose, so
    // nothing is printed from here; rendering happens later in rendered().
    ReportRequest handed;
    vxtest::PromptScript script;
    script.dialog([&](QDialog* d) {
        handed = qobject_cast<frmReports*>(d)->request();
        QTest::mouseClick(d->findChild<QPushButton*>("BtnClose"), Qt::LeftButton);
    });
    admintest::press(w, 6);
    // A dialog that never opened leaves handed default-built with an empty templateName, which
    // print() then reports as nothing printed.
    if (!script.finished()) qWarning("%s", qPrintable(script.report()));
    return handed;
}

// One data row of commandRuns; key is the form key handed to OpenFormByKey or openWindow, and
// menusOfferNoOtherCommand counts every key here as covered.
struct Row {
    QString key;
    Action action;
    QString expected;  // a text the action must show or print
};

// The agency's commands: its menus in a per-visit year, the receive command of
// Import/Export and the check window's keys, which the dispatcher opens.
QList<Row> rows() {
    // The order of these appends is the order commandRuns runs its rows, and later rows depend on
    // earlier ones: the Receive row expects March already stored and raises the stay count from 1
    // to 2.
    QList<Row> all;
    for (const char* key : {"FormUsers", "FormUserPrivilege", "FormChangePassword",
                            "FormOutpatient2", "FormChronicPatientInformation", "FormEditICD10",
                            "FormEditICD9CM", "FormEditCauseCode", "FormEditSubCodeInvalid"})
        all.append({key, Action::Open, {}});
    // Reached from the physician pick lists of the visit and chronic windows.
    all.append({"FormPhysician", Action::Open, {}});
    // The reference updates come before the copies, which read the lists.
    for (const char* key : {"FormUpdateChronicDisease", "FormUpdateICD10", "FormUpdateICD9CM",
                            "FormUpdateHospitalCodeTrans"})
        all.append({key, Action::Replace, "นำข้อมูลเข้า"});
    // The Copy row's text is the last message shown after the main hospital's year file is picked.
    all.append({"FormImportOtherLastYear", Action::Copy, "นำเข้าข้อมูลอื่นๆ เสร็จเรียบร้อยแล้ว"});
    // The agency has no insured persons outside 2557: the job stops at its first check.
    all.append(
        {"FormImportOPFromOldData", Action::Refused, "ต้องนำเข้าข้อมูลผู้ประกันตนก่อนที่จะนำเข้าข้อมูลผู้ป่วยนอก"});
    all.append({"FormKOVImport", Action::Receive, "การรับข้อมูลเข้าส่วนกลางเรียบร้อยแล้ว"});
    // Both print kinds go through print(), which prints once for each visible and enabled service
    // or data-check option.
    all.append({"FormSummarizeService", Action::PrintEachOption, {}});
    all.append({"FormCheckOutpatient", Action::PrintEachOption, {}});
    for (const char* key :
         {"FormCheckInpatient180Day", "FormCheckInpatientRoomDay", "FormCheckInpatientSocialPaid",
          "FormCheckInpatientHNAN", "FormCheckChronicpayment"})
        all.append({key, Action::Print, {}});
    // March's received stay was admitted and discharged within the month.
    all.append({"FormCheckInpatientAdmit", Action::Print, "AN0310"});
    return all;
}

// The form keys of the menu items the main window shows, in menu order.
QStringList shownMenuKeys(const FrmMain& w) {
    // Maps each submenu array to the array and item index that opens it.
    QHash<QString, std::pair<QString, int>> parentOf;
    for (const MenuArrayDef& def : MainMenuDefs())
        for (const MenuItemDef& item : def.items)
            if (!item.submenu.isEmpty()) parentOf.insert(item.submenu, {def.array, item.index});
    // A top-level array is shown when its menu's action is visible; a submenu is shown when its
    // opening item is visible and its parent array is shown, checked recursively up to the top; an
    // array with no opening item finds no parent and counts as hidden.
    std::function<bool(const MenuArrayDef&)> shown = [&](const MenuArrayDef& def) {
        if (!def.menuName.isEmpty()) return w.menuNamed(def.menuName)->menuAction()->isVisible();
        const auto [array, index] = parentOf.value(def.array);
        for (const MenuArrayDef& parent : MainMenuDefs())
            if (parent.array == array)
                return w.menuItem(array, index)->isVisible() && shown(parent);
        return false;
    };
    QStringList keys;
    // Keys come in MainMenuDefs order; items with an empty key are skipped, and an item counts
    // only if both it and its whole chain of menus are visible.
    for (const MenuArrayDef& def : MainMenuDefs())
        for (const MenuItemDef& item : def.items)
            if (!item.key.isEmpty() && w.menuItem(def.array, item.index)->isVisible() && shown(def))
                keys << item.key;
    return keys;
}

// Returns the first item with this key, or nullptr; the test only passes keys taken from
// shownMenuKeys, which come from the same definitions.
QAction* menuItemOfKey(const FrmMain& w, const QString& key) {
    for (const MenuArrayDef& def : MainMenuDefs())
        for (const MenuItemDef& item : def.items)
            if (item.key == key) return w.menuItem(def.array, item.index);
    return nullptr;
}

}  // namespace

// Registers Action so it can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(Action)

class AgencyCommandsPgTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void commandRuns_data();
    void commandRuns();
    void menusOfferNoOtherCommand();

private:
    void makeMainHospitalMonths();
    void receiveMarch();
    void replace(const QString& key);
    void print(RecordWindow* w, const QString& key, const QString& expected);

    // Holds the exported zips, the copy of the main year and the XML files replace() writes, for
    // the whole run.
    QTemporaryDir outbox_;
    Files files_;
    // The agency's year on the PostgreSQL server, opened in initTestCase and closed in
    // cleanupTestCase.
    vxtest::PgYearSession year_;
};

// The main hospital M1 registers a chronic patient, saves a stay and a chronic
// service in March and a stay in April, and sends each month to the agency.
void AgencyCommandsPgTest::makeMainHospitalMonths() {
    const QString outbox = outbox_.path();
    // A separate main-edition site whose year produces the months the agency later receives.
    exchangetest::Site m(kEditionMain, kMain, "MAIN");
    state().BuddhistEra = true;
    state().Today = QDate(2024, 5, 2);
    m.addHospital("N1", "SUB", "รพ.ลูกข่าย");
    m.doctor("D1", "หมอหนึ่ง");
    referenceLists(m.db());
    grantEveryLevel(m.db(), "SUPERVISOR");

    ChronicRegistration registration;
    registration.mainHospitalCode = registration.subHospitalCode = kMain;
    registration.hospitalType = "MAIN";
    registration.idCardNumber = kCard;
    registration.hn = "HN1";
    registration.name = "สมชาย ใจดี";
    registration.birthDate = QDate(1970, 3, 1);
    registration.sex = "1";
    registration.diseases = LoadDiseaseList();
    registration.diseases[0].ticked = true;
    registration.diseases[0].doctorCode = "D1";
    registration.diseases[0].diagnosisDate = QDate(2024, 1, 5);
    // The registration must report no gap before it is saved.
    QVERIFY(CheckRegistration(registration).gap == RegistrationGap::None);
    QVERIFY(SaveChronicRegistration(registration));
    ChronicService service;
    service.mainHospitalCode = service.subHospitalCode = kMain;
    service.hospitalType = "MAIN";
    service.idCardNumber = kCard;
    service.hn = "HN1";
    service.serviceDate = QDate(2024, 3, 7);
    // 30000 plus 5025 satang is 350.25 baht, the TotalFee receiveMarch expects.
    service.medicalFeeSatang = 30000;
    service.othersFeeSatang = 5025;
    service.diagnosisCodes = {"E11"};
    QVERIFY(SaveChronicService(service));
    // Two stays: 10 March for 4 days at 12345.50 baht and 2 April for 3 days at 8000.00 baht, one
    // for each exported month.
    for (auto r : {stay(QDate(2024, 3, 10), 4, 1234550), stay(QDate(2024, 4, 2), 3, 800000)})
        QCOMPARE(admissions::SaveAdmission(r), NumberedSaveOutcome::Saved);

    // Each month is exported with scope All; the script expects two boxes, and the export's
    // intermediate database files are removed while the zip stays in the outbox.
    for (const QDate& month : {QDate(2024, 3, 1), QDate(2024, 4, 1)}) {
        ExportRequest request;
        request.scope = TransferScope::All;
        request.month = month;
        request.outputFolder = outbox;
        vxtest::PromptScript script;
        script.box().box();  // the notice that the export runs, then its success
        const ExportOutcome outcome = RunMonthlyExport(request);
        RemoveTransferFiles(outcome.databasePath);
        QVERIFY2(outcome.sent && script.finished(), qPrintable(script.report()));
        QCOMPARE(script.last().text, QString("การส่งข้อมูลไปยังส่วนกลางเรียบร้อยแล้ว"));
    }
    // With BuddhistEra set, 2024 is written as 2567, so the March file is
    // 1234567(M1)_03_2567_All.zip.
    files_.marchZip = outbox + "/1234567(M1)_03_2567_All.zip";
    files_.aprilZip = outbox + "/1234567(M1)_04_2567_All.zip";
    QDir(outbox).mkpath("2566");
    files_.mainYear = outbox + "/2566/ZRN_Data.mdb";
    QVERIFY(QFile::copy(m.yearFile(), files_.mainYear));
}

void AgencyCommandsPgTest::initTestCase() {
    VXTEST_REQUIRE_PG_SERVER();
    RegisterSystemWindows();
    makeMainHospitalMonths();
    // A failed QVERIFY inside makeMainHospitalMonths only leaves that function, so the failure is
    // checked here before anything else runs.
    if (QTest::currentTestFailed()) return;
    QVERIFY(QFile::exists(files_.marchZip) && QFile::exists(files_.aprilZip));
    QString error;
    QVERIFY2(year_.open(kEditionAgency, kSchema, &error), qPrintable(error));
    SharedState& s = state();
    // The server's connection settings and the agency schema are copied into the shared state
    // along with the year 2567, whose number is 2024.
    const vxtest::PgServer server = vxtest::pgServer();
    s.SqlServerName = server.host;
    s.SqlServerPort = server.port;
    s.DbUser = server.user;
    s.DbPassword = server.password;
    s.SqlDatabaseName = server.database;
    s.BuddhistEra = true;
    s.YearDbName = kSchema;
    s.CurrentServiceYear = "2567";
    s.ServiceYearNumber = 2024;
    s.Today = QDate(2024, 5, 20);
    s.LanguageFlag = 1;
    // The clerk is created with Form0 and then raised to level 3 on every form column.
    QVERIFY(vxtest::addPgClerk("Form0"));
    grantEveryLevel(DataConnection(), "CLERK");
    // Temp is where receiveMarch extracts the March zip.
    QDir(s.AppFolder).mkpath("Temp");
    codecorrectiontest::writeReferenceFile();
    // March is received last, once the year and the shared state are in place.
    receiveMarch();
}

void AgencyCommandsPgTest::cleanupTestCase() {
    year_.close();
}

void AgencyCommandsPgTest::receiveMarch() {
    // Unpacks the March zip into Temp; the receive date is given in the Buddhist year, and one
    // message box is expected.
    const auto extracted = ExtractTransferFile(files_.marchZip, state().AppFolder + "/Temp");
    QVERIFY(extracted);
    vxtest::PromptScript script;
    script.box();
    QVERIFY(ImportReceivedData(extracted->databasePath, "15/04/2567", false));
    QVERIFY2(script.finished(), qPrintable(script.report()));
    RemoveTransferFiles(extracted->databasePath);
    // Exactly one stay and one chronic payment arrive, the March ones; April's stay is left for
    // the Receive row.
    QCOMPARE(vxtest::pgValue("SELECT COUNT(*) FROM InpatientHdr"), QString("1"));
    QCOMPARE(vxtest::pgValue("SELECT COUNT(*) FROM ChronicPayment"), QString("1"));
    // 1234550 satang of social charge gives 12345.5000 for both the grand total and the social
    // part.
    QCOMPARE(vxtest::pgValue("SELECT GrandTotal || '|' || TotalSocialPaid FROM InpatientHdr"),
             QString("12345.5000|12345.5000"));
    QCOMPARE(vxtest::pgValue("SELECT TotalFee FROM ChronicPayment"), QString("350.25"));
}

void AgencyCommandsPgTest::commandRuns_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("expected");  // a text the action must show or print
    // Each row is named by its key, so a failure names the command.
    for (const Row& row : rows())
        QTest::newRow(qPrintable(row.key)) << row.key << row.action << row.expected;
}

void AgencyCommandsPgTest::commandRuns() {
    QFETCH(QString, key);
    QFETCH(Action, action);
    QFETCH(QString, expected);
    // Created before the switch, the script records every prompt each action shows; with nothing
    // queued, any unexpected prompt leaves it unfinished.
    vxtest::PromptScript script;
    switch (action) {
        case Action::Open: {
            OpenFormByKey(key);
            QVERIFY2(script.finished(), qPrintable(script.report()));
            QVERIFY2(FindOpenFormByKey(key) >= 0, "the window did not open");
            break;
        }
        case Action::Replace:
            return replace(key);
        case Action::Copy:
        case Action::Refused:
            // The open-file dialog is answered with the main hospital's year copy, then one box is
            // expected whose text must match the row's.
            script.openFile(files_.mainYear).box();
            OpenFormByKey(key);
            QVERIFY2(script.finished(), qPrintable(script.report()));
            QCOMPARE(script.last().text, expected);
            break;
        case Action::Receive: {
            auto* w = admintest::openWindow<QWidget>(key);
            QVERIFY(w);
            // The April zip is chosen through btnFileList and received on 10/05/2567; afterwards
            // the agency holds two stays, March's and April's.
            script.openFile(files_.aprilZip);
            QTest::mouseClick(w->findChild<QPushButton*>("btnFileList"), Qt::LeftButton);
            w->findChild<QLineEdit*>("editReceiveDate")->setText("10/05/2567");
            script.box();
            QTest::mouseClick(w->findChild<QPushButton*>("btnOk"), Qt::LeftButton);
            QVERIFY2(script.finished(), qPrintable(script.report()));
            QCOMPARE(script.last().text, expected);
            QCOMPARE(vxtest::pgValue("SELECT COUNT(*) FROM InpatientHdr"), QString("2"));
            break;
        }
        case Action::Print:
        case Action::PrintEachOption: {
            auto* w = admintest::openWindow<RecordWindow>(key);
            QVERIFY(w);
            QVERIFY2(script.finished(), qPrintable(script.report()));
            print(w, key, expected);
            break;
        }
    }
    // Deleting every loaded window and flushing deferred deletes lets the next row start with none
    // open, which FindOpenFormByKey and the empty-window check in menusOfferNoOtherCommand rely
    // on.
    for (QWidget* w : WindowHost::loadedWindows()) delete w;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Every key the agency's menus show in a per-visit year has its row above,
// or its menu item does nothing in this edition: no window, no message.
void AgencyCommandsPgTest::menusOfferNoOtherCommand() {
    QStringList covered;
    for (const Row& row : rows()) covered << row.key;
    // A main window in the agency edition, with its menus shown for the year and enabled, as a
    // clerk would see them.
    FrmMain w(kEditionAgency, state().AppFolder);
    w.ApplyEdition();
    w.ShowMenusForYear(true);
    w.EnableMenus(true);
    QStringList idle;
    for (const QString& key : shownMenuKeys(w)) {
        if (covered.contains(key)) continue;
        vxtest::PromptScript script;
        // Each shown key without a row is triggered with an empty script: it must show no prompt
        // and load no window.
        menuItemOfKey(w, key)->trigger();
        QVERIFY2(script.finished() && script.shown().isEmpty(), qPrintable(script.report()));
        QVERIFY2(WindowHost::loadedWindows().isEmpty(), qPrintable(key));
        idle << key;
    }
    // The patient reports of Report > Outpatient2 and Report > Chronic Patient.
    QCOMPARE(idle, QStringList({"FormOutpatient2PerTransaction", "FormSummarizeOutpatient2",
                                "FormRptOutpatientFee", "FormChronicPatientRegister",
                                "FormSummarizeChronicRegister"}));
}

// Writes the key's reference list as XML into the outbox, answers the open-file dialog with it and
// expects one information box starting with the same text the Replace rows carry; only the four
// Replace keys have files here.
void AgencyCommandsPgTest::replace(const QString& key) {
    const QHash<QString, QByteArray> files{
        {"FormUpdateChronicDisease",
         recordsetXml(names({"ChronicDiseaseCode", "Description", "Point"}),
                      {{"1", "เบาหวาน", "1"}, {"2", "ความดัน", "1"}})},
        {"FormUpdateICD10", recordsetXml(names({"ICD10Code", "Description", "IsChronicDisease",
                                                "ChronicDiseaseCode", "IsLocked"}),
                                         {{"E11", "เบาหวาน", "1", "1", "0"},
                                          {"A09", "Diarrhoea", "0", "<null>", "0"}})},
        {"FormUpdateICD9CM",
         recordsetXml(names({"ICD9Code", "Description", "IsLocked"}), {{"99.99", "x", "0"}})},
        {"FormUpdateHospitalCodeTrans",
         recordsetXml(names({"HospitalCode9Digit", "HospitalCode7Digit", "Name", "Remark"}),
                      {{"M1", "1234567", "รพ.หลัก", "<null>"}})}};
    const QString path = outbox_.filePath(key + ".xml");
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(files.value(key));
    out.close();
    vxtest::PromptScript script;
    script.openFile(path).box();
    OpenFormByKey(key);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QVERIFY2(script.last().text.startsWith("นำข้อมูลเข้า"), qPrintable(script.last().text));
    QCOMPARE(script.last().icon, QString("information"));
}

void AgencyCommandsPgTest::print(RecordWindow* w, const QString& key, const QString& expected) {
    // Collects the visible, enabled OptService_ and OptCheckData_ choices; with none, a single
    // nullptr makes the loop print once with the window's defaults.
    QList<QRadioButton*> options;
    for (QRadioButton* option : w->findChildren<QRadioButton*>())
        if (option->objectName().startsWith("OptService_") ||
            option->objectName().startsWith("OptCheckData_"))
            if (option->isVisibleTo(w) && option->isEnabled()) options << option;
    if (options.isEmpty()) options << nullptr;
    // Month 03/2567 is March 2024, the month already received, and it is typed only when the
    // window shows a month box.
    if (auto* month = w->findChild<QLineEdit*>("editMonth"); month && month->isVisibleTo(w))
        admintest::typeInto(month, "03/2567");
    if (auto* chronic = w->findChild<QRadioButton*>("OptChronic_0");
        chronic && chronic->isVisibleTo(w))
        chronic->setChecked(true);
    QTemporaryDir out;
    // For each choice: take the request, require a template name and kSchema as first location,
    // render it, and look for the expected text; the label, such as "FormSummarizeService
    // OptService_2", names the failing choice.
    for (QRadioButton* option : options) {
        if (option) option->setChecked(true);
        const ReportRequest request = printRequest(w);
        const QString label = key + (option ? " " + option->objectName() : QString());
        QVERIFY2(!request.templateName.isEmpty(), qPrintable(label + ": nothing was printed"));
        QVERIFY2(!request.locations.isEmpty() && request.locations.first() == kSchema,
                 qPrintable(label + ": " + request.locations.join(", ")));
        const QString text = rendered(request, out.filePath("report.pdf"));
        QVERIFY2(!text.startsWith("<"), qPrintable(label + ": " + text));
        if (!expected.isEmpty()) QVERIFY2(text.contains(expected), qPrintable(label + ": " + text));
    }
}

QTEST_MAIN(AgencyCommandsPgTest)
#include "tst_agencycommands_pg.moc"
