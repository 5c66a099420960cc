// Checks and imports outpatient visits from another platform's file and sets
// the rate beside plain prepared inserts of the same rows. Prints the figures
// (visits per second, ratio, peak memory at two sizes); asserts nothing.

#include "core/data/connections.h"
#include "core/state/sharedstate.h"
#include "core/ui/prompt.h"
#include "imports/otherplatform/outpatientcheck.h"
#include "imports/otherplatform/outpatientimport.h"
#include "yeardata/schema/schemacolumnfacts.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>

using namespace vx;

namespace {

// Peak resident size of the whole process so far. getrusage reports ru_maxrss in kilobytes on
// Linux, so dividing by 1024 gives megabytes. The value never drops, so the second run's figure
// also covers the first.
long peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// Any failed statement ends the program through qFatal with the SQL text, so a seeding or
// table-creation error cannot pass as a fast run.
void exec(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql)) qFatal("%s", qPrintable(sql));
}

// A 13-character card: "1" then i modulo 20000 padded to 12 digits, so i = 20005 gives
// "1000000000005". The wrap repeats the 20000 cards that seedYear writes as patients, so each
// visit's card names a seeded patient.
QString card(int i) {
    return QStringLiteral("1%1").arg(i % 20000, 12, 10, QLatin1Char('0'));
}

// Example: i = 20301 gives 20301 / 20000 * 7 + 20301 % 300 = 7 + 201 = 208 days after 2024-01-01,
// hour 8 + 20301 % 9 = 14 and minute 21, so "2024-07-27 14:21:00". Hours stay between 08 and 16.
QString moment(int i) {
    // Five visits per person, on different days.
    return QDate(2024, 1, 1).addDays(i / 20000 * 7 + i % 300).toString(Qt::ISODate) +
           QStringLiteral(" %1:%2:00")
               .arg(8 + i % 9, 2, 10, QLatin1Char('0'))
               .arg(i % 60, 2, 10, QLatin1Char('0'));
}

// Fills a year with the reference rows the file's visits point at, all in one transaction:
// hospital M1 with its own sub N1, 20000 patients, diagnosis codes J0000 to J1999, procedure codes
// starting with 8, and doctors D0 to D199. Both the plain copy and the checked copy get the same
// rows, so the two runs start alike.
void seedYear(QSqlDatabase db) {
    db.transaction();
    exec(db,
         "INSERT INTO MainHospital (MainHospitalCode, HospitalType, FullName) VALUES ('M1', "
         "'MAIN', 'M')");
    exec(db,
         "INSERT INTO SubHospital (SubHospitalCode, MainHospitalCode, HospitalType, FullName, "
         "ThisHospital) VALUES ('N1', 'M1', 'SUB', 'N', 1)");
    QSqlQuery q(db);
    q.prepare(
        "INSERT INTO Patient (IDCardNumber, PrefixName, Name, LastName, Sex) VALUES (?, "
        "'นาย', 'ทดสอบ', 'นามสกุล', '1')");
    for (int i = 0; i < 20000; ++i) {
        q.addBindValue(card(i));
        q.exec();
    }
    // INSERT OR IGNORE lets a code already present in the copied data file stay without failing
    // exec.
    for (int i = 0; i < 2000; ++i) {
        exec(db,
             QStringLiteral("INSERT OR IGNORE INTO ICD10 (ICD10Code, IsLocked) VALUES ('J%1', 0)")
                 .arg(i, 4, 10, QLatin1Char('0')));
        exec(db,
             QStringLiteral("INSERT OR IGNORE INTO ICD9CM (ICD9Code, IsLocked) VALUES ('8%1', 0)")
                 .arg(i, 3, 10, QLatin1Char('0')));
    }
    for (int i = 0; i < 200; ++i)
        exec(db, QStringLiteral("INSERT OR IGNORE INTO Doctor (DoctorCode) VALUES ('D%1')").arg(i));
    db.commit();
}

// Writes the other platform's file as one SQLite table whose untyped columns are exactly
// OutpatientColumns(). It fills one row per visit in one transaction. Any column not set below
// stays null.
void makeFile(const QString& path, int visits) {
    QSqlDatabase file = QSqlDatabase::addDatabase("QSQLITE", "BenchFile");
    file.setDatabaseName(path);
    file.open();
    const QStringList columns = otherplatform::OutpatientColumns();
    exec(file, "CREATE TABLE Outpatient (" + columns.join(", ") + ")");
    QSqlQuery q(file);
    q.prepare("INSERT INTO Outpatient (" + columns.join(", ") + ") VALUES (" +
              QStringList(columns.size(), "?").join(", ") + ")");
    file.transaction();
    for (int i = 0; i < visits; ++i) {
        QVariantList row(columns.size());
        // Places a value by column name, so the row keeps the order of OutpatientColumns whatever
        // order the sets below use.
        auto set = [&](const QString& column, const QVariant& value) {
            row[columns.indexOf(column)] = value;
        };
        set("TransactionNumber", i);
        set("MainHospitalCode", "M1");
        set("ServiceHospitalCode", "N1");
        set("IDCardNumber", card(i));
        set("HN", QString::number(i % 20000));
        set("BirthDate", "1970-01-01");
        set("AdmitDate", moment(i));
        set("DiagnosisCode1", QStringLiteral("J%1").arg(i % 2000, 4, 10, QLatin1Char('0')));
        set("DoctorCode1", QStringLiteral("D%1").arg(i % 200));
        set("DiagnosisCode2", QStringLiteral("J%1").arg((i + 7) % 2000, 4, 10, QLatin1Char('0')));
        set("DoctorCode2", QStringLiteral("D%1").arg(i % 200));
        set("ICD9Code1", QStringLiteral("8%1").arg(i % 1000, 3, 10, QLatin1Char('0')));
        set("OperatingDate1", moment(i).left(10));
        set("OperatingDoctorCode1", QStringLiteral("D%1").arg(i % 200));
        set("SocialPaid1", 100.25);
        set("PatientPaid2", 20);
        set("TotalSocialPaid", 100.25);
        set("TotalPatientPaid", 20);
        set("TotalOthersPaid", 0);
        set("GrandTotal", 120.25);
        // Values bind by position in column order, matching the placeholders prepared above.
        for (const QVariant& v : row) q.addBindValue(v);
        if (!q.exec()) qFatal("file row");
    }
    file.commit();
    file.close();
    // Dropping the last handle before removeDatabase lets Qt remove the connection without it
    // still being in use.
    file = QSqlDatabase();
    QSqlDatabase::removeDatabase("BenchFile");
}

// The same rows written by plain prepared inserts, without checks or lookups.
double plainRate(QSqlDatabase year, int visits) {
    // Writes one header, two diagnosis rows, two charge rows and one surgery row per visit, with
    // fixed codes. Timing runs from the first prepare to the commit. The rate is visits per
    // second: 50000 visits in 2.5 s gives 20000.
    QElapsedTimer timer;
    timer.start();
    year.transaction();
    QSqlQuery h(year), d(year), s(year), c(year);
    h.prepare(
        "INSERT INTO OutpatientHdr2 (TransactionNumber, MainHospitalCode, SubHospitalCode, "
        "IDCardNumber, NumOfService, HN, HospitalType, Name, Sex, Status, BirthDate, "
        "AdmitDate, ISTRANSF, TotalSocialPaid, TotalPatientPaid, TotalOthersPaid, "
        "GrandTotal, UserRecord, TimeRecord, NewDate) VALUES (?, 'M1', 'N1', ?, 1, ?, "
        "'SUB', 'x', '1', '0', '1970-01-01', ?, 0, 100.25, 20, 0, 120.25, 'B', "
        "'2024-01-01', '2024-01-01')");
    d.prepare(
        "INSERT INTO OutpatientDiagnosisDtl2 (TransactionNumber, MainHospitalCode, "
        "SubHospitalCode, IDCardNumber, DiagnosisNumber, DiagnosisCode, DoctorCode) VALUES "
        "(?, 'M1', 'N1', ?, ?, 'J0001', 'D1')");
    s.prepare(
        "INSERT INTO OutpatientSurgeryDtl2 (TransactionNumber, MainHospitalCode, "
        "SubHospitalCode, IDCardNumber, SurgeryNumber, ICD9Code, OperatingDate, "
        "OperatingDoctorCode) VALUES (?, 'M1', 'N1', ?, 0, '8001', '2024-01-01', 'D1')");
    c.prepare(
        "INSERT INTO OutpatientChargesDtl2 (TransactionNumber, MainHospitalCode, "
        "SubHospitalCode, IDCardNumber, MedicalServiceFeeCode, SocialPaid, PatientPaid, "
        "OthersPaid) VALUES (?, 'M1', 'N1', ?, ?, 1, 0, 0)");
    for (int i = 0; i < visits; ++i) {
        // Numbers run from 1000000 upward, one per visit. Each visit's detail rows reuse its
        // header's number and card.
        const int number = 1000000 + i;
        h.addBindValue(number);
        h.addBindValue(card(i));
        h.addBindValue(QString::number(i));
        h.addBindValue(moment(i));
        h.exec();
        for (int n = 0; n < 2; ++n) {
            d.addBindValue(number);
            d.addBindValue(card(i));
            d.addBindValue(n);
            d.exec();
            c.addBindValue(number);
            c.addBindValue(card(i));
            c.addBindValue(QString::number(n + 1));
            c.exec();
        }
        s.addBindValue(number);
        s.addBindValue(card(i));
        s.exec();
    }
    year.commit();
    return visits / (timer.nsecsElapsed() / 1e9);
}

// Builds a fresh temporary directory for each size from the built data file and system template.
// It times plain inserts on one copy, then the check and import on another copy, and prints one
// line.
void runSize(const QString& built, int visits) {
    QTemporaryDir dir;
    QFile::copy(built + "/ZRN_Data.MDB", dir.filePath("ZRN_Data.MDB"));
    QFile::copy(built + "/ZRN_SystemTemplate.MDB", dir.filePath("ZRN_System.MDB"));
    QDir(dir.path()).mkpath("Temp");
    const QString year = dir.filePath("year.mdb");
    const QString plain = dir.filePath("plain.mdb");
    QFile::copy(dir.filePath("ZRN_Data.MDB"), year);
    QFile::copy(dir.filePath("ZRN_Data.MDB"), plain);
    // Owner read and write, so the copies can be written whatever permissions the source files
    // carried.
    QFile(year).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    QFile(plain).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    InitGlobals(kEditionNetwork, dir.path());
    state().CurrentUser = "BENCH";
    state().ServiceYearNumber = 2024;
    // Codes M1 and N1 match the hospital rows seedYear writes.
    state().ThisMainHospitalCode = "M1";
    state().ThisSubHospitalCode = "N1";
    OpenSqliteConnection(kSystemConnection, dir.filePath("ZRN_System.MDB"));
    QSqlDatabase plainDb = OpenSqliteConnection("BenchPlain", plain);
    seedYear(plainDb);
    const double plainVisits = plainRate(plainDb, visits);
    // The plain connection closes before the data connection opens on the other copy, so the two
    // runs share no file.
    CloseConnection("BenchPlain");

    QSqlDatabase db = OpenSqliteConnection(kDataConnection, year);
    seedYear(db);
    const QString filePath = dir.filePath("file.db");
    makeFile(filePath, visits);
    {
        QSqlDatabase file = QSqlDatabase::addDatabase("QSQLITE", "BenchRead");
        file.setDatabaseName(filePath);
        file.open();
        QElapsedTimer timer;
        timer.start();
        // Check and import are timed apart and then summed, so the rate counts both. Example:
        // 50000 visits over 1.5 s of checking and 3.5 s of importing gives 10000 visits/s.
        const bool passed = otherplatform::CheckImportOutpatient2(file, [] { return false; });
        const double checkSeconds = timer.nsecsElapsed() / 1e9;
        timer.restart();
        const auto written = otherplatform::ImportOutpatientVisits(file, nullptr);
        const double importSeconds = timer.nsecsElapsed() / 1e9;
        const double rate = visits / (checkSeconds + importSeconds);
        // The ratio divides the checked rate by the plain one: 10000/s against 40000/s prints
        // 0.25. An empty import result prints -1 as the written count.
        std::printf(
            "%7d visits  check %s %6.2f s  import %6d %6.2f s  %8.0f visits/s  plain "
            "%8.0f/s  ratio %.2f  peak %ld MB\n",
            visits, passed ? "ok " : "BAD", checkSeconds, written.value_or(-1), importSeconds, rate,
            plainVisits, rate / plainVisits, peakMegabytes());
        file.close();
    }
    // removeDatabase comes after the block, so the handle opened inside it is already gone.
    QSqlDatabase::removeDatabase("BenchRead");
    CloseConnection(kDataConnection);
    CloseConnection(kSystemConnection);
}

}  // namespace

int main(int argc, char** argv) {
    // Set before QApplication is built, so the run needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A count below 1000, or a non-number that atoi reads as 0, becomes 1000. With no argument the
    // count is 50000.
    const int visits = argc > 1 ? std::max(1000, atoi(argv[1])) : 50000;
    const QString built = QDir(QCoreApplication::applicationDirPath() + "/../bin").absolutePath();
    InitMessages();
    schema::InstallSchemaColumnFacts();
    // Answers every prompt with a default answer, so no dialog waits for input during the run.
    Prompt::setHandler([](const PromptRequest&) { return PromptAnswer(); });
    // Memory should stay flat: the smaller run first, then the full one.
    runSize(built, visits / 5);
    runSize(built, visits);
    return 0;
}
