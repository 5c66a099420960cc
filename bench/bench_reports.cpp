// Renders the per-visit outpatient list of one month of 20,000 visits (each with
// two diagnoses and a charge) to PDF and times the first preview page. Prints
// pages per second and peak memory beside the bare query on the same engine;
// asserts nothing.

#include "benchwindows.h"

#include "core/state/sharedstate.h"
#include "reports/layer/reportoutput.h"
#include "reports/layer/reportpreview.h"
#include "reports/query/reportprints.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPdfWriter>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Reads one kB figure from the kernel's status file: for key "VmHWM:" and a line "VmHWM:   51234
// kB", it drops the key, trims, and takes the first space-separated field, 51234. Returns -1 when
// the file cannot be opened or no line starts with key.
long statusKb(const char* key) {
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Builds the program folder under target: the system template copied as ZRN_System.MDB, the data
// template under the year folder 2567, and every report template under Report, all taken from the
// bin folder beside the bench's own folder.
void copyProgramFiles(const QString& target) {
    const QDir built(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin"));
    QDir().mkpath(target + QStringLiteral("/Report"));
    QDir().mkpath(target + QStringLiteral("/2567"));
    QFile::copy(built.filePath(QStringLiteral("ZRN_SystemTemplate.MDB")),
                target + QStringLiteral("/ZRN_System.MDB"));
    QFile::copy(built.filePath(QStringLiteral("ZRN_Data.MDB")),
                target + QStringLiteral("/2567/ZRN_Data.MDB"));
    const QDir reports(built.filePath(QStringLiteral("Report")));
    for (const QString& name : reports.entryList(QDir::Files))
        QFile::copy(reports.filePath(name), target + QStringLiteral("/Report/") + name);
}

// Replaces the three outpatient tables' contents with visits synthetic visits: one header row, two
// diagnosis rows and one charge row each, all under the same transaction number and card, on a
// named SQLite connection of its own.
void fillMonth(const QString& file, int visits) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
    db.setDatabaseName(file);
    db.open();
    QSqlQuery q(db);
    // Emptied first, so the 20,000 run does not also carry the 5,000 visits of the run before it.
    q.exec(QStringLiteral("DELETE FROM OutpatientHdr2"));
    q.exec(QStringLiteral("DELETE FROM OutpatientDiagnosisDtl2"));
    q.exec(QStringLiteral("DELETE FROM OutpatientChargesDtl2"));
    // All inserts go in one transaction; otherwise SQLite would commit each statement on its own.
    db.transaction();
    QSqlQuery hdr(db);
    hdr.prepare(QStringLiteral(
        "INSERT INTO OutpatientHdr2 (TransactionNumber, MainHospitalCode, SubHospitalCode, "
        "IDCardNumber, HN, "
        "Name, AdmitDate, TotalSocialPaid, TotalPatientPaid, TotalOthersPaid, GrandTotal, Deleted) "
        "VALUES (?, '1100', '1100', ?, ?, ?, ?, ?, 0, 0, ?, 0)"));
    QSqlQuery dtl(db);
    dtl.prepare(
        QStringLiteral("INSERT INTO OutpatientDiagnosisDtl2 (TransactionNumber, MainHospitalCode, "
                       "SubHospitalCode, IDCardNumber, DiagnosisNumber, DiagnosisCode) "
                       "VALUES (?, '1100', '1100', ?, ?, ?)"));
    QSqlQuery charge(db);
    charge.prepare(
        QStringLiteral("INSERT INTO OutpatientChargesDtl2 (TransactionNumber, MainHospitalCode, "
                       "SubHospitalCode, IDCardNumber, MedicalServiceFeeCode, SocialPaid) "
                       "VALUES (?, '1100', '1100', ?, '01', ?)"));
    for (int n = 1; n <= visits; ++n) {
        // The card is 31000 followed by n padded to eight digits: n = 42 gives 3100000000042.
        const QString card = QStringLiteral("31000%1").arg(n, 8, 10, QLatin1Char('0'));
        // Days cycle through 1 + n % 31, so every day from 1 to 31 gets visits; n = 30 lands on
        // day 31 and n = 31 on day 1.
        const QString day =
            QDate(2024, 3, 1 + n % 31).toString(Qt::ISODate) + QStringLiteral(" 09:00:00");
        hdr.addBindValue(n);
        hdr.addBindValue(card);
        hdr.addBindValue(QStringLiteral("HN%1").arg(n));
        hdr.addBindValue(QStringLiteral("ผู้ป่วยทดสอบ ลำดับที่ %1").arg(n));
        hdr.addBindValue(day);
        // TotalSocialPaid runs from 100 to 999 and GrandTotal is 50 more; the charge row below
        // repeats the same social amount, so the charges add up to the header.
        hdr.addBindValue(100 + n % 900);
        hdr.addBindValue(150 + n % 900);
        hdr.exec();
        for (int d = 1; d <= 2; ++d) {
            dtl.addBindValue(n);
            dtl.addBindValue(card);
            dtl.addBindValue(d);
            dtl.addBindValue(d == 1 ? QStringLiteral("J00") : QStringLiteral("I10"));
            dtl.exec();
        }
        charge.addBindValue(n);
        charge.addBindValue(card);
        charge.addBindValue(100 + n % 900);
        charge.exec();
    }
    db.commit();
    db.close();
    // The handle is dropped before removeDatabase, which Qt expects once no QSqlDatabase still
    // refers to the connection.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
}

vx::ReportRequest monthRequest() {
    vx::QueryReportValues v;
    v.fromDate = QStringLiteral("01/03/2024");
    v.toDate = QStringLiteral("31/03/2024");
    return vx::QueryReportRequest(QStringLiteral("FormOutpatient2PerTransaction"), v);
}

// Times the report's own SQL with its bindings on the report's database, reading every column of
// every row forward-only, so the figure holds the engine's share without layout or painting.
double bareQuerySeconds(vx::PreparedReport& prepared) {
    QElapsedTimer t;
    t.start();
    vx::ReportRenderer& r = prepared.renderer();
    QSqlQuery query(prepared.database());
    query.setForwardOnly(true);
    query.prepare(r.sql());
    for (auto it = r.bindings().cbegin(); it != r.bindings().cend(); ++it)
        query.bindValue(it.key(), it.value());
    query.exec();
    qint64 rows = 0;
    while (query.next()) {
        for (int i = 0; i < query.record().count(); ++i) query.value(i);
        ++rows;
    }
    return t.nsecsElapsed() / 1e9;
}

void runMonth(const QString& folder, int visits) {
    fillMonth(folder + QStringLiteral("/2567/ZRN_Data.MDB"), visits);
    const vx::ReportRequest request = monthRequest();

    QElapsedTimer t;
    t.start();
    {
        // As the runner's Preview does it: the first page laid out and painted at once.
        auto prepared = std::make_unique<vx::PreparedReport>(request, QString(), false);
        vx::ReportPageView view(*prepared);
        const QImage first = view.pageImage(0);
        // The timer started before the report was prepared, so firstPage includes preparing it as
        // well as laying out and painting page 0, and allPages counts from the same start.
        const double firstPage = t.nsecsElapsed() / 1e9;
        prepared->renderer().layout();
        const double allPages = t.nsecsElapsed() / 1e9;
        std::printf(
            "%6d visits: preview's first page after %.3f s; all %d pages laid out after %.3f s\n",
            visits, firstPage, prepared->renderer().pageCount(), allPages);
        std::printf("%6d visits: bare query (all rows, all columns) %.3f s\n", visits,
                    bareQuerySeconds(*prepared));
    }

    // The preview's report and view are gone before the PDF run, which times a fresh request
    // through both passes; 400 pages in 2.0 s would print 200 pages/s.
    const QString pdf = folder + QStringLiteral("/month.pdf");
    t.restart();
    const int pages = vx::RenderReportToPdf(request, pdf);
    const double seconds = t.nsecsElapsed() / 1e9;
    std::printf(
        "%6d visits: PDF of %d pages in %.2f s, %.0f pages/s (layout pass + paint pass), %lld KB\n",
        visits, pages, seconds, pages / seconds, QFileInfo(pdf).size() / 1024);
    // VmHWM is the peak since the process began, so the second month's figure also bounds the
    // first; VmRSS is what is resident now.
    std::printf("%6d visits: peak memory %ld KB, now %ld KB\n", visits, statusKb("VmHWM:"),
                statusKb("VmRSS:"));
}

}  // namespace

int main(int argc, char** argv) {
    // The platform is picked before QApplication is built, since it reads QT_QPA_PLATFORM when it
    // starts.
    vxbench::ChooseWindowPlatform();
    QApplication app(argc, argv);
    vxbench::PrintWindowPlatform();
    QTemporaryDir dir;
    // The files are copied before InitGlobals is handed the folder; the year and hospital codes
    // set below match the 2567 folder and the '1100' codes that fillMonth writes.
    copyProgramFiles(dir.path());
    vx::InitMessages();
    vx::InitGlobals(vx::kEditionNetwork, dir.path());
    vx::SharedState& s = vx::state();
    s.YearDbName = QStringLiteral("2567");
    s.CurrentServiceYear = QStringLiteral("2567");
    s.ThisSubHospitalCode = QStringLiteral("1100");
    std::printf("peak memory at start %ld KB\n", statusKb("VmHWM:"));
    // The months run in order on the same data file, each replacing the one before.
    for (int visits : {5000, 20000}) runMonth(dir.path(), visits);
    return 0;
}
