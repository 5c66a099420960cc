/*
 * Exercises the chronic register and service records on a server year of the agency edition.
 * initTestCase opens year kYear through PgYearSession, sets the shared state and stores the clerk,
 * hospitals, diseases, physicians and ICD10 codes once for the whole case. Before each test, init
 * empties the chronic tables and GenerateTransaction, so each test starts with no registrations
 * and transaction numbering starts again. One test calls the record functions directly and checks
 * the stored columns. The other drives the patient-information window and a scripted selection
 * dialog.
 */
#include "admin/testyear.h"
#include "app/windowregistration.h"
#include "chronic/chronicsamples.h"
#include "chronic/register/frmchronicpatientinformation.h"
#include "chronic/register/registrationrecord.h"
#include "chronic/services/servicerecord.h"
#include "core/data/connections.h"
#include "core/dispatch/windowhost.h"
#include "core/state/sharedstate.h"
#include "support/pgyear.h"
#include "support/promptscript.h"
#include "support/testenv.h"
#include "yeardata/schema/schema.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

using namespace vx;

namespace {

// A year of this test's own, so that the other server tests never meet it.
const QString kYear = "2536";
using chronictest::kCard;

// Returns whether the statement ran, so that callers can wrap it in QVERIFY.
bool run(const QString& sql, const QVariantList& values = {}) {
    return vxtest::runSql(DataConnection(), sql, values);
}

// Reads the first column of every row as text. On failure it returns a single element starting
// "<error> " with the driver's message, so a QCOMPARE shows the cause. A NULL value comes back as
// an empty string, because that is what toString gives for a null QVariant.
QStringList column(const QString& sql) {
    QSqlQuery q(DataConnection());
    QStringList out;
    if (!q.exec(sql)) return {"<error> " + q.lastError().text()};
    while (q.next()) out << q.value(0).toString();
    return out;
}

// Ticks disease index 1 (code "2") with physician D1, diagnosed on 2 Feb 2004. The HN "HN-" + main
// tells which hospital a loaded row came from, and the quotes in the name make the server store
// quoted text.
ChronicRegistration registration(const QString& main) {
    ChronicRegistration r =
        chronictest::sampleRegistration(main, "HN-" + main, {1}, QDate(2004, 2, 2));
    r.name = "นาย 'สมชาย'";
    return r;
}

}  // namespace

// The agency keeps every main hospital's register and services on the server.
class ChronicAgencyPgTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void registerAndServicesOnTheServer();
    void windowCorrectsAndWithdrawsTheFoundRegistration();

private:
    vxtest::PgYearSession year_;
};

void ChronicAgencyPgTest::initTestCase() {
    // Everything after this line needs the server that this check requires.
    VXTEST_REQUIRE_PG_SERVER();
    RegisterSystemWindows();
    QString error;
    // The shared state below is set after the year is open, and the rows are inserted through the
    // connection this opens.
    QVERIFY2(year_.open(kEditionAgency, kYear, &error), qPrintable(error));
    state().BuddhistEra = true;
    state().CurrentServiceYear = "2547";
    state().ServiceYearNumber = 2004;
    state().Today = QDate(2004, 6, 15);
    state().CurrentUser = "CLERK";
    state().LanguageFlag = 1;
    QVERIFY(run("INSERT INTO Users (UserName, Password) VALUES ('CLERK', 'x')"));
    QVERIFY(
        run("INSERT INTO UserPrivilege (UserName, Form0, Form17, Form18, Form64) VALUES "
            "('CLERK', 3, 3, 3, 3)"));
    // No hospital row is marked ThisHospital: the agency keeps records for M001 and M002 alike.
    QVERIFY(
        run("INSERT INTO SubHospital (SubHospitalCode, MainHospitalCode, HospitalType, "
            "FullName, ThisHospital) VALUES ('M001', 'M001', 'MAIN', 'รพ.หลัก', 0), "
            "('N001', 'M001', 'SUB', 'รพ.เครือข่าย', 0), ('M002', 'M002', 'MAIN', 'รพ.อื่น', 0)"));
    for (int code = 1; code <= 10; ++code)
        QVERIFY(run("INSERT INTO ChronicDisease (ChronicDiseaseCode, Description) VALUES (?, ?)",
                    {QString::number(code), QString("โรค %1").arg(code)}));
    QVERIFY(run(
        "INSERT INTO Doctor (DoctorCode, DoctorName) VALUES ('D1', 'หมอ'), ('D2', 'Dr O''Brien')"));
    QVERIFY(
        run("INSERT INTO ICD10 (ICD10Code, Description, IsLocked) VALUES ('E11', 'เบาหวาน', 0), "
            "('I10', 'ความดัน', 0)"));
}

void ChronicAgencyPgTest::cleanupTestCase() {
    year_.close();
}

// Reference rows from initTestCase are kept. Clearing GenerateTransaction is what lets the first
// service saved in a test get transaction number 1.
void ChronicAgencyPgTest::init() {
    for (const char* table : {"ChronicPatient", "ChronicDiagnosis", "ChronicPayment",
                              "ChronicDetail", "GenerateTransaction"})
        QVERIFY(run(QString("DELETE FROM ") + table));
}

void ChronicAgencyPgTest::registerAndServicesOnTheServer() {
    vxtest::PromptScript script;
    // Index 9 holding code "10" shows the server also returns the diseases in numeric order.
    QCOMPARE(LoadDiseaseList().at(9).diseaseCode, QString("10"));
    QVERIFY2(SaveChronicRegistration(registration("M001")), qPrintable(script.texts().join("|")));
    QVERIFY(SaveChronicRegistration(registration("M002")));
    // Saving M001 again replaces its diagnosis rather than adding one: the table ends with one row
    // per main hospital. Each expected string is main + disease code + physician + date, e.g.
    // "M001" + "2" + "D1" + "2004-02-02".
    QVERIFY(SaveChronicRegistration(registration("M001")));
    QCOMPARE(column("SELECT MainHospitalCode || ChronicDiseaseCode || DoctorCode || "
                    "CAST(DiagnosisDate AS text) FROM ChronicDiagnosis ORDER BY 1"),
             QStringList({"M0012D12004-02-02", "M0022D12004-02-02"}));
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // With M002 preferred, the load returns that hospital's row, so its HN is HN-M002.
    QCOMPARE(LoadChronicRegistration(kCard, "M002")->hn, QString("HN-M002"));

    // The sample service belongs to main hospital M001 and is given at N001. Its 123457 satang of
    // medical fee are stored as 1234.57.
    ChronicService s = chronictest::sampleService("N001", "HN", QDate(2004, 5, 1), 123457, 0);
    QVERIFY(SaveChronicService(s, "N001"));
    QCOMPARE(s.transactionNumber, 1);
    QVERIFY(HasServiceOnDay(kCard, QDate(2004, 5, 1)));
    QCOMPARE(CheckChronicService(s, true), ServiceGap::None);
    // 2 Feb 2004 is the registration's only diagnosis date, so a service a day earlier is refused
    // and one on that day is not.
    QCOMPARE(ServiceDateRefusal(QDate(2004, 2, 1), kCard), kServiceDateBeforeRegistration);
    QCOMPARE(ServiceDateRefusal(QDate(2004, 2, 2), kCard), QString());
    auto loaded = LoadChronicService(1, "M001", "N001");
    QVERIFY(loaded);
    QCOMPARE(loaded->medicalFeeSatang, 123457);
    // The saved service has a blank middle diagnosis. Saving the loaded copy again renumbers the
    // details without the gap, giving 1E11 and 2I10.
    QVERIFY(SaveChronicService(*loaded));
    QCOMPARE(column("SELECT CAST(DiagnosisNumber AS text) || DiagnosisCode FROM ChronicDetail "
                    "ORDER BY DiagnosisNumber"),
             QStringList({"1E11", "2I10"}));
    QCOMPARE(column("SELECT CAST(MedicalFee AS text) FROM ChronicPayment").value(0).toDouble(),
             1234.57);

    // Withdrawing only M002's registration leaves the payment alone, because that payment belongs
    // to main hospital M001. Withdrawing M001 afterwards is what marks the payment deleted.
    QVERIFY(WithdrawChronicRegistration(kCard, true, "M002"));
    QCOMPARE(
        column("SELECT MainHospitalCode || CAST(Deleted AS text) FROM ChronicPatient ORDER BY 1"),
        QStringList({"M0010", "M0021"}));
    QCOMPARE(column("SELECT CAST(Deleted AS text) FROM ChronicPayment"), QStringList({"0"}));
    QVERIFY(WithdrawChronicRegistration(kCard, true, "M001"));
    QCOMPARE(column("SELECT CAST(Deleted AS text) FROM ChronicPayment"), QStringList({"1"}));
}

void ChronicAgencyPgTest::windowCorrectsAndWithdrawsTheFoundRegistration() {
    // Only M002's registration exists, because init cleared the table, so the search has one row
    // to offer.
    QVERIFY(SaveChronicRegistration(registration("M002")));
    auto* w = admintest::openWindow<FrmChronicPatientInformation>("FormChronicPatientInformation");
    QVERIFY(w);
    vxtest::PromptScript script;
    // The script answers the next dialog by selecting the grid's first row and clicking OK. After
    // press(w, 4), that registration's HN is in the window.
    script.dialog([](QDialog* d) {
        auto* grid = d->findChild<QTableView*>("TableData");
        grid->setCurrentIndex(grid->model()->index(0, 0));
        d->findChild<QPushButton*>("BtnOk")->click();
    });
    admintest::press(w, 4);
    QCOMPARE(w->findChild<QLineEdit*>("editHospitalNo")->text(), QString("HN-M002"));
    // Index 3 is disease code 4. It is given physician D2 and the Buddhist-era date 03/03/2547.
    w->findChild<QCheckBox*>("chkChronicCode_3")->click();
    admintest::typeInto(w->findChild<QLineEdit*>("editPhysicianCode_3"), "D2");
    admintest::typeInto(w->findChild<QLineEdit*>("editDiagnosisDate_3"), "03/03/2547");
    // Moving focus out of the date field ends its edit before press(w, 2) saves. The check that
    // follows shows code 2 kept with D1 and code 4 added with D2.
    w->findChild<QLineEdit*>("editBirthDate")->setFocus();
    admintest::press(w, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(column("SELECT ChronicDiseaseCode || DoctorCode FROM ChronicDiagnosis ORDER BY 1"),
             QStringList({"2D1", "4D2"}));
    delete w;
}

QTEST_MAIN(ChronicAgencyPgTest)
#include "tst_chronicagency_pg.moc"
