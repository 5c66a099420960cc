#pragma once

// A service year 2567 for the report tests: the year's file with a few rows of
// every kind the reports read, the shared state pointing at it, and helpers to
// render a request to PDF and read its text back with pdftotext.

#include "admin/testyear.h"
#include "core/data/connections.h"
#include "core/files/reporthandoff.h"
#include "core/state/sharedstate.h"
#include "reports/frmreports.h"
#include "reports/layer/reportoutput.h"
#include "reports/reportsregistration.h"
#include "support/promptscript.h"
#include "support/testenv.h"
#include "support/waits.h"
#include "yeardata/schema/schema.h"

#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <utility>

namespace reporttest {

inline void exec(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {}) {
    QSqlQuery q(db);
    QVERIFY2(q.prepare(sql), qPrintable(q.lastError().text() + " : " + sql));
    for (const QVariant& v : values) q.addBindValue(v);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text() + " : " + sql));
}

inline void addVisit(const QSqlDatabase& db, int number, const QString& hospital,
                     const QString& card, const QString& name, const QString& admit,
                     const QVariant& status, int deleted, double social, double grand) {
    exec(db,
         "INSERT INTO OutpatientHdr2 (TransactionNumber, MainHospitalCode, SubHospitalCode, "
         "IDCardNumber, "
         "HN, Name, Status, AdmitDate, TotalSocialPaid, TotalPatientPaid, TotalOthersPaid, "
         "GrandTotal, Deleted) "
         "VALUES (?, '1100', ?, ?, 'HN1', ?, ?, ?, ?, 0, ?, ?, ?)",
         {number, hospital, card, name, status, admit, social, grand - social, grand, deleted});
}

inline void addStay(const QSqlDatabase& db, int number, const QString& hospital,
                    const QString& card, const QString& name, const QString& out, int deleted,
                    double social, double grand) {
    exec(db,
         "INSERT INTO InpatientHdr (TransactionNumber, MainHospitalCode, SubHospitalCode, "
         "HospitalType, "
         "IDCardNumber, AN, Name, AdmitDate, OutDate, NumberOfDays, TotalSocialPaid, "
         "TotalPatientPaid, "
         "TotalOthersPaid, GrandTotal, Deleted) VALUES (?, '1100', ?, 'MAIN', ?, 'AN1', ?, ?, ?, "
         "2, ?, 0, ?, ?, ?)",
         {number, hospital, card, name, out, out, social, grand - social, grand, deleted});
}

// The rows every report test reads.
inline void fillYear(const QSqlDatabase& db) {
    exec(db,
         "INSERT INTO SubHospital (SubHospitalCode, MainHospitalCode, HospitalType, FullName, "
         "ThisHospital) "
         "VALUES ('1100', '1100', 'MAIN', 'โรงพยาบาลแม่ข่าย', 1), "
         "('1101', '1100', 'SUB', 'โรงพยาบาลลูกข่าย O''Hara', 0)");
    exec(db,
         "INSERT INTO Patient (IDCardNumber, PrefixName, Name, LastName) VALUES "
         "('3100000000001', 'นาย', 'สมชาย', 'ใจดี'), ('3100000000002', NULL, 'สมหญิง', 'รักไทย')");
    addVisit(db, 1, "1100", "3100000000001", "สมชาย ใจดี", "2024-01-15 09:30:00", QVariant(), 0, 500,
             800);
    addVisit(db, 2, "1101", "3100000000002", "สมหญิง รักไทย", "2024-03-02 10:00:00", "0", 0, 12000,
             15000);
    addVisit(db, 3, "1100", "3100000000001", "สมชาย ใจดี", "2024-02-20 00:00:00", "2", 0, 9000,
             9500);
    addVisit(db, 4, "1100", "3100000000002", "ลบแล้ว ไม่แสดง", "2024-02-21 00:00:00", QVariant(), 1,
             1, 1);
    addVisit(db, 5, "1101", "3100000000001", "กมล O'Brien 50%", "2024-03-31 23:00:00", QVariant(),
             0, 10000, 9999.99);
    exec(db,
         "INSERT INTO OutpatientDiagnosisDtl2 (TransactionNumber, MainHospitalCode, "
         "SubHospitalCode, "
         "IDCardNumber, DiagnosisNumber, DiagnosisCode) VALUES (1, '1100', '1100', "
         "'3100000000001', 1, 'J00'), "
         "(1, '1100', '1100', '3100000000001', 2, 'I10')");
    addStay(db, 1, "1100", "3100000000001", "สมชาย ใจดี", "2024-04-10", 0, 40000, 60000);
    addStay(db, 2, "1101", "3100000000002", "สมหญิง รักไทย", "2024-05-01", 0, 60000, 49000);
    addStay(db, 3, "1100", "3100000000002", "ลบแล้ว ไม่แสดง", "2024-05-02", 1, 90000, 90000);
    exec(db,
         "INSERT INTO InpatientDiagnosisDtl (TransactionNumber, MainHospitalCode, SubHospitalCode, "
         "IDCardNumber, DiagnosisNumber, DiagnosisCode) VALUES (1, '1100', '1100', "
         "'3100000000001', 1, 'K35')");
    exec(db,
         "INSERT INTO ChronicDisease (ChronicDiseaseCode, Description) VALUES "
         "('1', 'เบาหวาน'), ('2', 'ความดันโลหิตสูง'), ('10', 'โรคไต')");
    exec(db,
         "INSERT INTO ChronicPatient (MainHospitalCode, SubHospitalCode, IDCardNumber, Name, HN, "
         "Deleted) VALUES "
         "('1100', '1100', '3100000000001', 'สมชาย ใจดี', 'H1', 0), "
         "('1100', '1101', '3100000000002', 'สมหญิง รักไทย', 'H2', 0), "
         "('1100', '1100', '3100000000009', 'ถอนทะเบียน แล้ว', 'H9', 1)");
    exec(db,
         "INSERT INTO ChronicDiagnosis (MainHospitalCode, SubHospitalCode, IDCardNumber, "
         "ChronicDiseaseCode) "
         "VALUES ('1100', '1100', '3100000000001', '1'), ('1100', '1100', '3100000000001', '10'), "
         "('1100', '1101', '3100000000002', '2'), ('1100', '1100', '3100000000009', '1')");
    exec(db,
         "INSERT INTO ChronicPayment (TransactionNumber, MainHospitalCode, SubHospitalCode, "
         "HospitalType, "
         "IDCardNumber, ServiceDate, MedicalFee, OthersFee, TotalFee, Deleted) VALUES "
         "(1, '1100', '1100', 'MAIN', '3100000000001', '2024-06-01', 300, 50, 350, 0), "
         "(2, '1100', '1101', 'SUB', '3100000000002', '2024-06-05', 1000, 0, 1000, 0), "
         "(3, '1100', '1100', 'MAIN', '3100000000001', '2024-06-07', 7, 0, 7, 1)");
    exec(db,
         "INSERT INTO ChronicDetail (TransactionNumber, MainHospitalCode, SubHospitalCode, "
         "IDCardNumber, "
         "DiagnosisNumber, DiagnosisCode) VALUES (1, '1100', '1100', '3100000000001', 1, 'E11')");
    exec(db,
         "INSERT INTO OutpatientHdr (Months, MainHospitalCode, SubHospitalCode, HospitalType, "
         "NumberOfVisitor, "
         "TotalFee, TotalAmount, NetAmount, Deleted) VALUES "
         "('2024-03-01', '1100', '1100', 'MAIN', 120, 5000, 5000, 4500, 0), "
         "('2024-04-01', '1100', '1100', 'MAIN', 80, 3000, 3000, 2900, 0), "
         "('2024-03-01', '1100', '1101', 'SUB', 40, 1000, 1000, 1000, 0)");
    exec(db,
         "INSERT INTO OutpatientLabDtl (Months, MainHospitalCode, SubHospitalCode, LabCode, "
         "NumberOfPatients) "
         "VALUES ('2024-03-01', '1100', '1100', 'L01', 12)");
}

// The clerk of the report tests, made the current user, with level 3 on
// every window.
inline void addClerkWithEveryRight(const QSqlDatabase& db) {
    exec(db, "INSERT INTO Users (UserName, Password) VALUES ('CLERK', 'x')");
    exec(db, "INSERT INTO UserPrivilege (UserName) VALUES ('CLERK')");
    QStringList levels;
    for (const QString& column : vx::schema::privilegeColumns()) levels << column + " = 3";
    exec(db, "UPDATE UserPrivilege SET " + levels.join(", "));
    vx::state().CurrentUser = "CLERK";
}

// Presses Print on w and catches the request it hands to the report runner,
// whose window is closed unseen.
inline void printToRunner(vx::RecordWindow* w, vx::ReportRequest* handed) {
    vxtest::PromptScript script;
    script.dialog([&](QDialog* d) {
        *handed = qobject_cast<vx::frmReports*>(d)->request();
        QTest::mouseClick(d->findChild<QPushButton*>("BtnClose"), Qt::LeftButton);
    });
    admintest::press(w, 6);
    QVERIFY2(script.finished(), qPrintable(script.report()));
}

// Points the shared state of an agency edition at the given year's schema on
// the PostgreSQL test server; the returned program folder holds its files.
inline std::unique_ptr<vxtest::TestProgramFolder> useServerYear(const QString& year) {
    auto folder = std::make_unique<vxtest::TestProgramFolder>(vx::kEditionAgency);
    const vxtest::PgServer server = vxtest::pgServer();
    vx::SharedState& s = vx::state();
    s.SqlServerName = server.host;
    s.SqlServerPort = server.port;
    s.DbUser = server.user;
    s.DbPassword = server.password;
    s.SqlDatabaseName = server.database;
    s.YearDbName = year;
    s.CurrentServiceYear = "2557";
    s.ServiceYearNumber = 2014;
    return folder;
}

class ReportYear {
public:
    ReportYear() {
        vx::RegisterReportsWindows();
        vx::SharedState& s = vx::state();
        s.YearDbName = QStringLiteral("2567");
        s.CurrentServiceYear = QStringLiteral("2567");
        s.ThisSubHospitalCode = QStringLiteral("1100");
        s.ThisMainHospitalCode = QStringLiteral("1100");
        s.Today = QDate(2024, 7, 1);
        fillYear(admintest::TestYear::check());
        if (qEnvironmentVariableIsSet("VX_KEEP_PDF")) out_.setAutoRemove(false);
    }
    admintest::TestYear& year() { return year_; }
    QString pdf(const QString& name) const { return out_.filePath(name + QStringLiteral(".pdf")); }

private:
    admintest::TestYear year_;
    QTemporaryDir out_{QDir::tempPath() + QStringLiteral("/vxreport-XXXXXX")};
};

// The Thai fonts draw shifted tone marks and vowels with glyphs of the Thai
// private-use block; a PDF names them by those code points. Read back, they are
// the ordinary characters again, and sara am is one character, not nikhahit and
// sara aa; pdftotext's blank beside a shifted mark is dropped.
inline QString readableThai(QString text) {
    static const ushort pua[] = {0x0E10, 0x0E34, 0x0E35, 0x0E36, 0x0E37, 0x0E48, 0x0E49,
                                 0x0E4A, 0x0E4B, 0x0E4C, 0x0E48, 0x0E49, 0x0E4A, 0x0E4B,
                                 0x0E4C, 0x0E0D, 0x0E31, 0x0E4D, 0x0E47, 0x0E48, 0x0E49,
                                 0x0E4A, 0x0E4B, 0x0E4C, 0x0E38, 0x0E39, 0x0E3A};
    static const QRegularExpression blankBeside(QStringLiteral(
        " (?=[\\x{F700}-\\x{F71A}])|(?<=[\\x{F700}-\\x{F71A}]) (?=[\\x{0E01}-\\x{0E5B}])"));
    text.remove(blankBeside);
    for (QChar& c : text)
        if (c.unicode() >= 0xF700 && c.unicode() <= 0xF71A) c = QChar(pua[c.unicode() - 0xF700]);
    text.replace(QString::fromUtf8("\u0E4D\u0E32"), QString(QChar(0x0E33)));
    // Latin text is shaped with ligatures ("ff" in a temporary folder's name);
    // read back they are single characters.
    static const std::pair<ushort, const char*> ligatures[] = {
        {0xFB00, "ff"}, {0xFB01, "fi"}, {0xFB02, "fl"}, {0xFB03, "ffi"}, {0xFB04, "ffl"}};
    for (const auto& [ligature, letters] : ligatures)
        text.replace(QChar(ligature), QLatin1String(letters));
    // Marks come in the order the glyphs were drawn; compare them in canonical order.
    return text.normalized(QString::NormalizationForm_C);
}

// The text pdftotext reads from the file, in the order it was written.
inline QString pdfText(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), path, QStringLiteral("-")});
    if (!p.waitForFinished(vxtest::kHangMs)) return QString();
    return readableThai(QString::fromUtf8(p.readAllStandardOutput()));
}

// Renders the request into a PDF and returns its text; pages receives the count.
inline QString renderText(const vx::ReportRequest& request, const QString& pdfPath,
                          int* pages = nullptr) {
    const int count = vx::RenderReportToPdf(request, pdfPath);
    if (pages) *pages = count;
    return pdfText(pdfPath);
}

}  // namespace reporttest
