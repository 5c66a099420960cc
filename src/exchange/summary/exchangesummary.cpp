/*
 * Builds the one-row data file that the "ImportExportInformation" summary report reads, and opens
 * the report on it. Each build first makes a private work folder under Temp (newReportFile) and
 * copies the program folder's template into it. It then opens that copy writable and the transfer
 * or received database read-only through BuildConnections. insertRow starts a transaction and adds
 * the month's row, the fill steps set its columns one UPDATE at a time, and COMMIT or ROLLBACK
 * ends it. The export path reads figures from the database's saved views and shows its own errors;
 * the import path counts straight from the header tables and leaves errors to its caller.
 */
#include "exchange/summary/exchangesummary.h"

#include "core/data/connections.h"
#include "core/data/dataerror.h"
#include "core/data/sqlexec.h"
#include "core/files/reporthandoff.h"
#include "core/files/sharedpath.h"
#include "core/state/sharedstate.h"
#include "core/ui/prompt.h"
#include "exchange/transfer/transferfile.h"
#include "exchange/transfer/workfiles.h"
#include "exchange/transfer/workowner.h"

#include <QFileInfo>
#include <QSqlQuery>

namespace vx {

namespace {

// The names under which BuildConnections opens its two connections and later closes them again.
const QString kReportConnection = QStringLiteral("ExchangeReportData");
const QString kSourceConnection = QStringLiteral("ExchangeReportSource");
// kTypes and kTypeWords are parallel by index: the HospitalType value matched in the source pairs
// with the word put into the report's column names, so "SUPRA" with group "Inpatient" fills
// InpatientSupraNumber and InpatientSupraPayment.
const QStringList kTypes = {QStringLiteral("MAIN"), QStringLiteral("SUPRA"), QStringLiteral("SUB")};
const QStringList kTypeWords = {QStringLiteral("Main"), QStringLiteral("Supra"),
                                QStringLiteral("Sub")};

// One saved view, the column it counts with, and the group word that begins the report columns it
// fills; all are Latin-1 literals.
struct ViewFigures {
    const char* view;
    const char* countColumn;
    const char* group;
};

// Both connections of a build, closed on every path.
class BuildConnections {
public:
    BuildConnections(const QString& reportPath, const QString& sourcePath) {
        report_ = OpenSqliteConnection(kReportConnection, reportPath);
        SqliteOpenOptions readOnly;
        readOnly.readOnly = true;
        source_ = OpenSqliteConnection(kSourceConnection, sourcePath, readOnly);
    }
    // The handles are reset before CloseConnection so that no QSqlDatabase held here still refers
    // to a connection when it is removed by name.
    ~BuildConnections() {
        report_ = QSqlDatabase();
        source_ = QSqlDatabase();
        CloseConnection(kSourceConnection);
        CloseConnection(kReportConnection);
    }
    BuildConnections(const BuildConnections&) = delete;
    BuildConnections& operator=(const BuildConnections&) = delete;
    const QSqlDatabase& report() const { return report_; }
    const QSqlDatabase& source() const { return source_; }

private:
    QSqlDatabase report_;
    QSqlDatabase source_;
};

// Column names are spliced into the SQL text and only the values are bound. With no WHERE, the
// UPDATE writes to every row the table holds, the month's row among them.
void setFields(const QSqlDatabase& report, const QString& number, const QString& payment,
               const QVariant& count, const QVariant& total) {
    ExecuteSql(report,
               QStringLiteral("UPDATE ImportExportReport SET %1 = ?, %2 = ?").arg(number, payment),
               {count, total});
}

void setField(const QSqlDatabase& report, const QString& field, const QVariant& value) {
    ExecuteSql(report, QStringLiteral("UPDATE ImportExportReport SET %1 = ?").arg(field), {value});
}

// Opens the transaction that the caller must end with COMMIT or ROLLBACK; the month is written as
// ISO yyyy-MM-dd text.
void insertRow(const QSqlDatabase& report, const QDate& month) {
    ExecuteSql(report, QStringLiteral("BEGIN"));
    ExecuteSql(report, QStringLiteral("INSERT INTO ImportExportReport (ForMonth) VALUES (?)"),
               {month.toString(Qt::ISODate)});
}

void fromView(const BuildConnections& c, const ViewFigures& figures) {
    for (qsizetype i = 0; i < kTypes.size(); ++i) {
        QSqlQuery q = ExecuteSql(
            c.source(),
            QStringLiteral("SELECT %1, Total FROM %2 WHERE HospitalType = ? LIMIT 1")
                .arg(QString::fromLatin1(figures.countColumn), QString::fromLatin1(figures.view)),
            {kTypes.at(i)});
        // A hospital type the view has no row for leaves its two columns as the template has them.
        if (!q.next()) continue;
        // For example, group "Outpatient" and i = 0 give the prefix "OutpatientMain", so the
        // columns OutpatientMainNumber and OutpatientMainPayment.
        const QString prefix = QString::fromLatin1(figures.group) + kTypeWords.at(i);
        setFields(c.report(), prefix + QStringLiteral("Number"), prefix + QStringLiteral("Payment"),
                  q.value(0), q.value(1));
    }
}

// Outpatient figures count visitors (NumOfVisitor) rather than transactions; v_Outpatient2 is read
// only for a per-visit year; names decides which hospital's name is written.
void fillFromViews(const BuildConnections& c, SummaryNames names, bool perVisitYear) {
    fromView(c, {"v_Inpatient", "NumberOfTransaction", "Inpatient"});
    if (perVisitYear) fromView(c, {"v_Outpatient2", "NumberOfTransaction", "Outpatient2"});
    fromView(c, {"v_Outpatient", "NumOfVisitor", "Outpatient"});
    fromView(c, {"v_ChronicPayment", "NumberOfTransaction", "ChronicPatient"});
    QSqlQuery patients = ExecuteSql(
        c.source(), QStringLiteral("SELECT NumberOfChronicPatient FROM v_ChronicPatient LIMIT 1"));
    if (patients.next())
        setField(c.report(), QStringLiteral("NumberOfChronicPatient"), patients.value(0));
    const TransferDescription d = ReadTransferDescription(c.source());
    setField(c.report(), QStringLiteral("HospitalName"),
             names == SummaryNames::MainHospital ? d.mainHospitalName : d.subHospitalName);
    setField(c.report(), QStringLiteral("HospitalType"), d.hospitalType);
}

// A count and a sum over one table and hospital type, no row left out.
void fromTable(const BuildConnections& c, const QString& table, const QString& count,
               const QString& total, const QString& group) {
    for (qsizetype i = 0; i < kTypes.size(); ++i) {
        // count arrives as a whole SQL expression (COUNT or SUM of a column). COALESCE turns the
        // NULL that SUM gives over no rows into 0, and the payment is rounded to two decimals.
        QSqlQuery q =
            ExecuteSql(c.source(),
                       QStringLiteral("SELECT COALESCE(%1, 0), COALESCE(ROUND(SUM(%2), 2), 0) "
                                      "FROM %3 WHERE HospitalType = ?")
                           .arg(count, total, table),
                       {kTypes.at(i)});
        // An aggregate without GROUP BY always yields one row, even for a type with no rows, so
        // next() is not checked and such a type gets 0 and 0.
        q.next();
        const QString prefix = group + kTypeWords.at(i);
        setFields(c.report(), prefix + QStringLiteral("Number"), prefix + QStringLiteral("Payment"),
                  q.value(0), q.value(1));
    }
}

// The template's bytes into the report data file of this build's own work
// folder. Only a regular file is copied: a FIFO in the template's place would
// wait for ever, a device would never end.
void copyTemplate(const QString& path) {
    const QString templatePath = state().AppFolder + QStringLiteral("/TempRpt.mdb");
    const QFileInfo file(path);
    // Only a folder newReportFile made and still holds is found; any other folder raises
    // DataError.
    const HeldWorkFolder* work = HeldWorkFolderAt(file.path());
    // The generic text is set in advance; CopyIntoWorkFolder may overwrite it with its own reason.
    QString error = WorkFolderUnwritableText();
    if (!work || !CopyIntoWorkFolder(templatePath, *work, file.fileName(), &error))
        RaiseDataError(DataErrorNumber::Unspecified, error);
}

// The report data file lies in a work folder of this clerk's alone under
// Temp, held by its descriptor from the build to the removal: no other clerk
// can change the figures between the build and the report, nor put anything
// in the file's place.
ReportData newReportFile() {
    // What stands in Temp's way is told as it is.
    QString problem;
    if (!OpenSharedFolder(ExchangeWorkFolder(), true, &problem).isValid())
        RaiseDataError(DataErrorNumber::Unspecified,
                       problem.isEmpty() ? WorkFolderUnwritableText() : problem);
    // An empty name means the subfolder could not be made.
    const QString folder = MakeWorkSubfolder(QStringLiteral("report"));
    if (folder.isEmpty()) RaiseDataError(DataErrorNumber::Unspecified, WorkFolderUnwritableText());
    // built stays false until the row has been committed.
    return ReportData{folder + QStringLiteral("/TempRpt.mdb"), false};
}

}  // namespace

void RemoveReportData(const QString& reportDataPath) {
    // The file's whole folder goes, not just the file.
    if (!reportDataPath.isEmpty()) RemoveWorkFolder(QFileInfo(reportDataPath).path());
}

// Only DataError is caught and shown; any other exception passes to the caller.
ReportData BuildExchangeReport(const QString& transferDatabase, const QDate& month,
                               SummaryNames names, bool perVisitYear) {
    // If newReportFile itself fails, data keeps an empty path, so RemoveReportData does nothing
    // with it.
    ReportData data;
    try {
        data = newReportFile();
        copyTemplate(data.path);
        // The connections live inside the try block, so they are closed during unwinding, before
        // the message box is shown.
        BuildConnections c(data.path, transferDatabase);
        insertRow(c.report(), month);
        try {
            fillFromViews(c, names, perVisitYear);
            ExecuteSql(c.report(), QStringLiteral("COMMIT"));
        } catch (...) {
            // ROLLBACK runs through a bare query, so a failure of its own cannot throw over the
            // exception being rethrown.
            QSqlQuery(c.report()).exec(QStringLiteral("ROLLBACK"));
            throw;
        }
        // A failure before this point returns a path with built false, so the caller can still
        // remove the folder.
        data.built = true;
    } catch (const DataError& error) {
        PlatformMessageBox(QStringLiteral("ข้อมูลรายงานเกิดความผิดพลาด\n") +
                               QString::number(error.number()) +
                               ShownWorkText(error.description(), transferDatabase),
                           QStringLiteral("Error Report"), QStringLiteral("critical"));
    }
    return data;
}

ReportData BuildImportSummary(const QString& receivedDatabase, const QDate& month,
                              const std::function<void(const QString&)>& handOver) {
    // A failure here leaves no folder behind, so handOver is called only once one exists.
    ReportData data = newReportFile();
    if (handOver) handOver(data.path);
    copyTemplate(data.path);
    BuildConnections c(data.path, receivedDatabase);
    insertRow(c.report(), month);
    try {
        // Inpatient and chronic rows are counted by transaction; outpatient rows sum their visitor
        // counts.
        fromTable(c, QStringLiteral("InpatientHdr"), QStringLiteral("COUNT(TransactionNumber)"),
                  QStringLiteral("GrandTotal"), QStringLiteral("Inpatient"));
        fromTable(c, QStringLiteral("OutpatientHdr"), QStringLiteral("SUM(NumberOfVisitor)"),
                  QStringLiteral("NetAmount"), QStringLiteral("Outpatient"));
        fromTable(c, QStringLiteral("ChronicPayment"), QStringLiteral("COUNT(TransactionNumber)"),
                  QStringLiteral("TotalFee"), QStringLiteral("ChronicPatient"));
        const TransferDescription d = ReadTransferDescription(c.source());
        // Unlike the export path, the import summary always shows the main hospital's name.
        setField(c.report(), QStringLiteral("HospitalName"), d.mainHospitalName);
        setField(c.report(), QStringLiteral("HospitalType"), d.hospitalType);
        ExecuteSql(c.report(), QStringLiteral("COMMIT"));
    } catch (...) {
        QSqlQuery(c.report()).exec(QStringLiteral("ROLLBACK"));
        throw;
    }
    data.built = true;
    return data;
}

void ShowExchangeReport(const QString& reportDataPath) {
    // The exchange windows carry a report control of their own: the summary goes
    // straight to the preview, without the runner dialog.
    ReportRequest request;
    request.templateName = QStringLiteral("ImportExportInformation");
    request.locations = {reportDataPath};
    ShowReportPreview(request);
}

}  // namespace vx
