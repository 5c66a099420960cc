/*
 * Builds a real monthly export for the main hospital and passes its transfer file to the two
 * summary builders, BuildExchangeReport and BuildImportSummary. Each builder writes a report data
 * file whose ImportExportReport table should hold one row, which reportRow reads back by field
 * name. centralFile supplies the transfer file, with or without a deleted stay. The slots check
 * where each report file lies and who may enter its folder, where the two builders agree and where
 * they differ, and that a dropped view fails only the build that reads it.
 */
#include "core/state/sharedstate.h"
#include "exchange/export/monthlyexport.h"
#include "exchange/summary/exchangesummary.h"
#include "exchange/transfer/workfiles.h"
#include "exchangesites.h"
#include "support/promptscript.h"

#include <QSqlRecord>
#include <QTest>

#include <sys/stat.h>

using namespace vx;
using namespace exchangetest;

namespace {

// The month handed to both the export and the builders, as its first day.
const QDate kMarch(2024, 3, 1);

// The eighteen count and payment fields of the report row, from InpatientMainNumber to
// ChronicPatientSubPayment: three groups by three hospital types, each with Number and Payment.
QStringList groupFields() {
    QStringList fields;
    for (const QString group : {"Inpatient", "Outpatient", "ChronicPatient"})
        for (const QString type : {"Main", "Supra", "Sub"})
            fields << group + type + "Number" << group + type + "Payment";
    return fields;
}

// Maps the first row of ImportExportReport by field name; an empty map means the table has no
// rows, and a "second row" key marks a table holding more than one.
QVariantMap reportRow(const QString& path) {
    FileDb file(path);
    QSqlQuery q(file.db());
    q.exec("SELECT * FROM ImportExportReport");
    QVariantMap row;
    if (q.next())
        for (int i = 0; i < q.record().count(); ++i) row[q.record().fieldName(i)] = q.value(i);
    if (q.next()) row["second row"] = true;
    return row;
}

// The main hospital's March of every hospital type sent to the agency; the
// working database is returned.
QString centralFile(Site& m, bool withDeleted) {
    // Worked figures: T1's three stays give InpatientSupraNumber 3 and a payment of 500 + 250.5 +
    // 7 = 757.5; the direct OutpatientHdr row gives OutpatientMainNumber 12; N1's visit and
    // chronic service give the Sub figures. With withDeleted the third stay is passed 1 instead of
    // 0.
    m.addHospital("N1", "SUB", "รพ.ลูกข่าย");
    m.addHospital("T1", "SUPRA", "รพ.ระดับสูง");
    m.stay(1, "M1", "1111111111111", "2024-03-01", "2024-03-03", 0, 1000, "MAIN");
    m.stay(1, "T1", "2222222222222", "2024-03-02", "2024-03-04", 0, 500, "SUPRA");
    m.stay(2, "T1", "3333333333333", "2024-03-02", "2024-03-05", 0, 250.5, "SUPRA");
    m.stay(3, "T1", "4444444444444", "2024-03-02", "2024-03-06", withDeleted ? 1 : 0, 7, "SUPRA");
    m.visit(1, "N1", "5555555555555", "2024-03-05 10:00:00", "0", 0, 120);
    m.chronicService(1, "N1", "5555555555555", "2024-03-07", 80);
    exec(m.db(),
         "INSERT INTO OutpatientHdr (Months, MainHospitalCode, SubHospitalCode, HospitalType, "
         "NetAmount, NumberOfVisitor) VALUES ('2024-03-01', 'M1', 'M1', 'MAIN', 900, 12)");
    exec(m.db(),
         "INSERT INTO ChronicPatient (MainHospitalCode, SubHospitalCode, IDCardNumber, "
         "HospitalType) VALUES ('M1', 'N1', '5555555555555', 'SUB')");
    // The export's two message boxes are answered here.
    vxtest::PromptScript script;
    script.box().box();
    ExportRequest r;
    r.scope = TransferScope::All;
    r.month = kMarch;
    r.outputFolder = m.file("SentData");
    const ExportOutcome outcome = RunMonthlyExport(r);
    // Empty when the export did not send; callers that need the file check for that.
    return outcome.sent ? outcome.databasePath : QString();
}

}  // namespace

// Feeds centralFile's output to both builders and reads their single row back with reportRow.
class ExchangeSummaryTest : public QObject {
    Q_OBJECT
private slots:
    // Each build's report data file lies in a work folder of the clerk's own
    // under Temp, which no other clerk may enter: the names a build once took
    // in Temp itself (another workstation's file, a FIFO at its journal's
    // name) are passed over and never touched, and the file goes with its
    // folder.
    void reportFileLiesInAFolderOfItsOwn() {
        Site m(kEditionMain, "M1", "MAIN");
        const QString transfer = centralFile(m, false);
        // A file placed at the name a report file takes, and a FIFO at its journal's name; both
        // must be left as they are.
        const QString elsewhere = m.file("Temp/TempRpt.mdb");
        {
            QFile f(elsewhere);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("another workstation's summary");
        }
        QVERIFY(::mkfifo(QFile::encodeName(elsewhere + "-journal").constData(), 0666) == 0);
        const ReportData first =
            BuildExchangeReport(transfer, kMarch, SummaryNames::MainHospital, true);
        const ReportData second = BuildImportSummary(transfer, kMarch);
        QVERIFY(first.built && second.built);
        QVERIFY(first.path != second.path);
        // Each file is named TempRpt.mdb, and its folder sits directly under Temp and starts with
        // "report-".
        for (const ReportData* data : {&first, &second}) {
            QCOMPARE(QFileInfo(data->path).fileName(), QString("TempRpt.mdb"));
            const QFileInfo folder(ShownWorkText(QFileInfo(data->path).path(), data->path));
            QCOMPARE(folder.absolutePath(), m.file("Temp"));
            QVERIFY2(folder.fileName().startsWith("report-"), qPrintable(folder.filePath()));
            QCOMPARE(int(folder.permissions() & 0x0077), 0);  // nothing for group and others
            QCOMPARE(reportRow(data->path).value("InpatientSupraNumber").toInt(), 3);
        }
        // The pre-placed file still holds its bytes and the FIFO is still a FIFO.
        QFile f(elsewhere);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("another workstation's summary"));
        struct stat fifo {};
        QVERIFY(::lstat(QFile::encodeName(elsewhere + "-journal").constData(), &fifo) == 0 &&
                S_ISFIFO(fifo.st_mode));
        const QString firstFolder = ShownWorkText(QFileInfo(first.path).path(), first.path);
        // Removing one report's data removes its folder and leaves the other report untouched;
        // once both go, no report-* folder, hidden or not, remains.
        RemoveReportData(first.path);
        QVERIFY(!QFileInfo::exists(firstFolder));
        QVERIFY(QFile::exists(second.path));
        RemoveReportData(second.path);
        QCOMPARE(QDir(m.file("Temp")).entryList({"report-*"}, QDir::Dirs | QDir::Hidden),
                 QStringList());
        RemoveTransferFiles(transfer);
    }

    void bothBuildersAgreeOnAFileWithoutDeletedRows() {
        Site m(kEditionMain, "M1", "MAIN");
        const QString transfer = centralFile(m, false);
        QVERIFY(!transfer.isEmpty());
        state().BuddhistEra = true;  // the stored month is an ordinary date in every era
        vxtest::PromptScript script;
        const ReportData exchange =
            BuildExchangeReport(transfer, kMarch, SummaryNames::MainHospital, true);
        const ReportData import = BuildImportSummary(transfer, kMarch);
        QVERIFY(exchange.built && import.built);
        QVERIFY(exchange.path != import.path);
        const QVariantMap a = reportRow(exchange.path);
        const QVariantMap b = reportRow(import.path);
        QVERIFY(!a.contains("second row"));
        // Compared only where the exchange builder wrote a value, since it leaves template nulls
        // for types without rows, as checked at the end.
        for (const QString& field :
             groupFields() + QStringList{"ForMonth", "HospitalName", "HospitalType"})
            if (!a.value(field).isNull())
                QVERIFY2(a.value(field).toString() == b.value(field).toString(), qPrintable(field));
        QCOMPARE(a.value("ForMonth").toString(), QString("2024-03-01"));
        QCOMPARE(a.value("InpatientSupraNumber").toInt(), 3);
        QCOMPARE(a.value("InpatientSupraPayment").toDouble(), 757.5);
        QCOMPARE(a.value("OutpatientMainNumber").toInt(), 12);
        // The single N1 visit; the exchange builder fills this figure when its last argument is
        // true.
        QCOMPARE(a.value("Outpatient2SubNumber").toInt(), 1);
        QCOMPARE(a.value("ChronicPatientSubPayment").toDouble(), 80.0);
        QCOMPARE(a.value("NumberOfChronicPatient").toInt(), 1);
        // The name comes out as "รพ.แม่ข่าย" for MainHospital, against "รพ.M1" for SubHospital in
        // the next slot.
        QCOMPARE(a.value("HospitalName").toString(), QString("รพ.แม่ข่าย"));
        QCOMPARE(a.value("HospitalType").toString(), QString("MAIN"));
        // A type without rows: left as the template gives it, or counted as nothing.
        QVERIFY(a.value("InpatientSubNumber").isNull());
        QCOMPARE(b.value("InpatientSubNumber").toInt(), 0);
        QVERIFY(b.value("Outpatient2SubNumber").isNull());
        RemoveTransferFiles(transfer);
    }

    void deletedRowsAndMonthlyTotalsYears() {
        Site m(kEditionMain, "M1", "MAIN");
        const QString transfer = centralFile(m, true);
        vxtest::PromptScript script;
        const ReportData exchange =
            BuildExchangeReport(transfer, kMarch, SummaryNames::SubHospital, false);
        const ReportData import = BuildImportSummary(transfer, kMarch);
        const QVariantMap a = reportRow(exchange.path);
        const QVariantMap b = reportRow(import.path);
        // With the third stay deleted the exchange builder counts two Supra stays while the import
        // summary still counts all three.
        QCOMPARE(a.value("InpatientSupraNumber").toInt(), 2);
        QCOMPARE(b.value("InpatientSupraNumber").toInt(), 3);
        // With its last argument false the exchange builder leaves the Outpatient2 figures unset.
        QVERIFY(a.value("Outpatient2SubNumber").isNull());
        QCOMPARE(a.value("HospitalName").toString(), QString("รพ.M1"));
        QCOMPARE(b.value("HospitalName").toString(), QString("รพ.แม่ข่าย"));
        RemoveTransferFiles(transfer);
    }

    void missingQueryFailsOnlyWhereItIsRead() {
        Site m(kEditionMain, "M1", "MAIN");
        const QString transfer = centralFile(m, false);
        {
            // Scoped so the file is closed before the builders open it.
            FileDb file(transfer);
            exec(file.db(), "DROP VIEW v_Outpatient2");
        }
        vxtest::PromptScript script;
        // Without the Outpatient2 figures the dropped view is never read, so this build succeeds.
        QVERIFY(BuildExchangeReport(transfer, kMarch, SummaryNames::MainHospital, false).built);
        // The error box raised by the build that does read the view.
        script.box();
        const ReportData failed =
            BuildExchangeReport(transfer, kMarch, SummaryNames::MainHospital, true);
        QVERIFY2(script.finished(), qPrintable(script.report()));
        QVERIFY(!failed.built);
        QCOMPARE(script.last().caption, QString("Error Report"));
        QVERIFY(script.last().text.startsWith("ข้อมูลรายงานเกิดความผิดพลาด\n"));
        // The failed build still leaves its file, holding no row.
        QVERIFY(QFile::exists(failed.path));
        QVERIFY(reportRow(failed.path).isEmpty());
        RemoveTransferFiles(transfer);
    }
};

QTEST_MAIN(ExchangeSummaryTest)
#include "tst_exchangesummary.moc"
