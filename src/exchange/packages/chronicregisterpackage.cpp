/*
 * Builds the main hospital's chronic register package and lets a network hospital take one into
 * its open year. On the main side, TransferChronicRegister gives DeliverPackage a fill step. That
 * step copies Doctor, ChronicPatient and ChronicDiagnosis, and adds a description naming the main
 * hospital and the year. On the network side, UpdateChronicRegister asks for the zip, and
 * UpdateChronicRegisterFromPackage extracts it. It then reads the description and patient count
 * through a read-only connection and asks packageAccepted. Last, it attaches the extracted
 * database as RegisterPackage and replaces the register in one write transaction. The read-only
 * connection is closed before the attach, and the extracted files are removed before each return
 * that follows extraction.
 */
#include "exchange/packages/chronicregisterpackage.h"

#include "core/data/connections.h"
#include "core/data/dataerror.h"
#include "core/data/sqlexec.h"
#include "core/state/sharedstate.h"
#include "core/ui/prompt.h"
#include "core/ui/windowhelpers.h"
#include "exchange/packages/packagedelivery.h"
#include "exchange/packages/packagefill.h"
#include "exchange/transfer/exchangemonth.h"
#include "yeardata/schema/schema.h"
#include "yeardata/yeardb/yeardb.h"

#include <QApplication>
#include <QSqlQuery>

namespace vx {

using namespace Qt::Literals::StringLiterals;

namespace {

// Name of the read-only connection that readPackage opens; it is closed on success and on failure,
// so it is never open while the package is attached under kPackageSchema.
const QString kPackageConnection = u"ChronicRegisterPackage"_s;
// The schema the extracted database is attached under on DataConnection; replaceRegister reads the
// package tables through this name.
const QString kPackageSchema = u"RegisterPackage"_s;
const QString kRegisterCaption = u"ทะเบียนผู้ป่วยโรคเรื้อรัง"_s;
// The tables the package carries, in the order they are both filled on the main side and inserted
// on the network side.
const QStringList kRegisterTables = {u"Doctor"_s, u"ChronicPatient"_s, u"ChronicDiagnosis"_s};

// LanguageFlag 1 selects the Thai text; any other value gives the English text.
QString inLanguage(const QString& english, const QString& thai) {
    return state().LanguageFlag == 1 ? thai : english;
}

void refuse(const QString& english, const QString& thai) {
    PlatformMessageBox(inLanguage(english, thai), kRegisterCaption, u"critical"_s);
}

// A zero number is left out, so an extraction failure shows only its reason; a DataError's number
// is placed directly before its description.
void showUpdateError(qint32 number, const QString& description) {
    QString line = description;
    if (number != 0) line = QString::number(number) + description;
    PlatformMessageBox(u"ไม่สามารถนำข้อมูลเข้าได้สมบูรณ์\n"_s + line, u"Update Error"_s, u"critical"_s);
}

// True only when the Yes button is the answer; any other answer gives false, so the caller stops.
bool answeredYes(const QString& english, const QString& thai) {
    return PlatformMessageBox(inLanguage(english, thai), kRegisterCaption, u"question"_s,
                              {u"Yes"_s, u"No"_s}) == QLatin1String("Yes");
}

// The first column of the first row as an int; 0 when the query yields no row.
int countOf(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {}) {
    QSqlQuery q = ExecuteSql(db, sql, values);
    return q.next() ? q.value(0).toInt() : 0;
}

// What the network side reads of a package before it changes anything.
struct PackageFacts {
    TransferDescription description;
    // Row count of the package's ChronicPatient; 0 lets packageAccepted warn that loading would
    // empty a non-empty register.
    int patients = 0;
};

// Opens the extracted database read-only, then closes the connection both on success and on any
// exception, which it rethrows, so the same connection name is free for the next call.
PackageFacts readPackage(const QString& databasePath) {
    SqliteOpenOptions options;
    options.readOnly = true;
    PackageFacts facts;
    try {
        const QSqlDatabase db = OpenSqliteConnection(kPackageConnection, databasePath, options);
        facts.description = ReadTransferDescription(db);
        facts.patients = countOf(db, u"SELECT COUNT(*) FROM ChronicPatient"_s);
    } catch (...) {
        CloseConnection(kPackageConnection);
        throw;
    }
    CloseConnection(kPackageConnection);
    return facts;
}

// The main hospital of this network hospital, from its own row.
QString ownMainHospitalCode() {
    // The own row is the one with ThisHospital = 1 that is not 'MAIN'; with no such row a
    // DataError is raised, which the update shows as an update error.
    QSqlQuery q = ExecuteSql(DataConnection(),
                             u"SELECT MainHospitalCode FROM SubHospital WHERE HospitalType <> "
                             u"'MAIN' AND ThisHospital = 1"_s);
    if (!q.next())
        RaiseDataError(DataErrorNumber::NoCurrentRow, u"This hospital's own record is missing."_s);
    return q.value(0).toString();
}

QString buddhistYear(int year) {
    // The shown year is the year plus kBuddhistEraShift.
    return QString::number(year + kBuddhistEraShift);
}

// The user's consent where the package is not plainly this hospital's next
// register; false when it is refused or declined (the refusal is shown).
bool packageAccepted(const PackageFacts& facts) {
    const TransferDescription& d = facts.description;
    // The checks run in order and the first refusal stops: description, then main hospital, then
    // service year, then empty register; only the last two can be overridden by Yes.
    if (d.description != kChronicRegisterDescription) {
        refuse(u"The file chosen is not a chronic register from the main hospital."_s,
               u"ไฟล์ที่เลือกไม่ใช่ทะเบียนผู้ป่วยโรคเรื้อรังจากโรงพยาบาลหลัก"_s);
        return false;
    }
    // An empty main hospital code is refused before the own row is compared, so a blank
    // description never passes.
    if (d.mainHospitalCode.isEmpty() || d.mainHospitalCode != ownMainHospitalCode()) {
        refuse(u"This register belongs to another main hospital (%1)."_s.arg(d.mainHospitalCode),
               u"ทะเบียนในไฟล์นี้ไม่ใช่ของโรงพยาบาลหลักของท่าน (%1)"_s.arg(d.mainHospitalCode));
        return false;
    }
    // When the month text does not parse into a valid date, the question shows the raw text in
    // place of a year.
    const QDate month = MonthOfDescription(d.month);
    if (month.year() != state().ServiceYearNumber &&
        !answeredYes(
            u"This register is of service year %1, the open year is %2. Do you want "
            u"to load it?"_s.arg(month.isValid() ? buddhistYear(month.year()) : d.month,
                                 buddhistYear(state().ServiceYearNumber)),
            u"ทะเบียนในไฟล์นี้เป็นของปีการให้บริการ %1 แต่ปีที่เปิดอยู่คือ %2 "
            u"คุณต้องการนำข้อมูลเข้าหรือไม่"_s.arg(month.isValid() ? buddhistYear(month.year()) : d.month,
                                            buddhistYear(state().ServiceYearNumber))))
        return false;
    // An empty package is questioned only when the own register has rows; an empty package onto an
    // empty register goes through without asking.
    if (facts.patients == 0 &&
        countOf(DataConnection(), u"SELECT COUNT(*) FROM ChronicPatient"_s) > 0 &&
        !answeredYes(u"The register in this file is empty: loading it empties your chronic "
                     u"register. Do you want to go on?"_s,
                     u"ทะเบียนในไฟล์นี้ไม่มีผู้ป่วย การนำข้อมูลเข้าจะลบทะเบียนผู้ป่วยโรคเรื้อรังทั้งหมดของท่าน "
                     u"คุณต้องการดำเนินการต่อหรือไม่"_s))
        return false;
    return true;
}

void run(const QString& sql) {
    ExecuteSql(DataConnection(), sql);
}

// Clears all of ChronicPatient and ChronicDiagnosis, but only the Doctor codes the package holds,
// so local physicians absent from the package stay. Each table then gets the package's rows under
// its Access-flavour column list, in one write transaction that is rolled back and rethrown on any
// failure.
void replaceRegister() {
    const auto columns = [](const QString& table) {
        return schema::findTable(table)->columnNames(schema::Flavour::Access).join(u", "_s);
    };
    BeginWriteTransaction(DataConnection());
    try {
        run(u"DELETE FROM main.ChronicPatient"_s);
        run(u"DELETE FROM main.ChronicDiagnosis"_s);
        run(u"DELETE FROM main.Doctor WHERE DoctorCode IN (SELECT DoctorCode FROM %1.Doctor)"_s.arg(
            kPackageSchema));
        // Columns are named on both sides of the INSERT, so a different column order in either
        // database does not shift values.
        for (const QString& table : kRegisterTables)
            run(u"INSERT INTO main.%1 (%2) SELECT %2 FROM %3.%1"_s.arg(table, columns(table),
                                                                       kPackageSchema));
        CommitWriteTransaction(DataConnection());
    } catch (...) {
        RollbackWriteTransaction(DataConnection());
        throw;
    }
}

// Runs without throwing and ignores the result; it only detaches after a failure, so the original
// error is the one shown.
void quietly(const QString& sql) {
    QSqlQuery q(DataConnection());
    q.exec(sql);
}

}  // namespace

// The fill runs inside FillPackageDatabase, which makes the year file available to
// CopyTableByName; the description row is written after the tables.
void FillChronicRegisterDatabase(const QString& databasePath, const QString& yearFile,
                                 const TransferDescription& description) {
    FillPackageDatabase(databasePath, yearFile, [&description](const QSqlDatabase& db) {
        for (const QString& table : kRegisterTables) CopyTableByName(db, table);
        WriteTransferDescription(db, description);
    });
}

// Reads the own 'MAIN' row joined to MainHospital; with no MainHospital row the main hospital name
// reads as an empty string. The month is the first of January of the open service year.
TransferDescription OwnRegisterDescription() {
    QSqlQuery q = ExecuteSql(
        DataConnection(),
        u"SELECT s.MainHospitalCode, m.FullName, s.SubHospitalCode, s.FullName FROM SubHospital "
        u"AS s LEFT JOIN MainHospital AS m ON m.MainHospitalCode = s.MainHospitalCode "
        u"WHERE s.HospitalType = 'MAIN' AND s.ThisHospital = 1"_s);
    if (!q.next())
        RaiseDataError(DataErrorNumber::NoCurrentRow, u"This hospital's own record is missing."_s);
    TransferDescription d;
    d.month = DescriptionMonthText(QDate(state().ServiceYearNumber, 1, 1));
    d.mainHospitalCode = q.value(0).toString();
    d.mainHospitalName = q.value(1).toString();
    d.subHospitalCode = q.value(2).toString();
    d.subHospitalName = q.value(3).toString();
    d.hospitalType = u"MAIN"_s;
    d.description = kChronicRegisterDescription;
    return d;
}

// The template is ZRN_Transfer.mdb in the application folder; the description is built when the
// fill runs, inside DeliverPackage, not when the build is set up.
bool TransferChronicRegister(const QString& folder) {
    PackageBuild build;
    build.zipName = kChronicPackageZip;
    build.templateFile = state().AppFolder + u"/ZRN_Transfer.mdb"_s;
    const QString yearFile = YearFilePath(state().YearDbName);
    build.fill = [&yearFile](const QString& database) {
        FillChronicRegisterDatabase(database, yearFile, OwnRegisterDescription());
    };
    build.completed = {u"Preparing Data for Network completed ...."_s,
                       u"การจัดเตรียมทะเบียนโรคเรื้อรังสำหรับโรงพยาบาลเครือข่ายเรียบร้อยแล้ว"_s};
    build.errorNumberShown = false;
    return DeliverPackage(build, folder);
}

// An extraction failure is shown with its reason alone, and progress 0 is reported only after a
// successful extraction.
bool UpdateChronicRegisterFromPackage(const QString& zipPath,
                                      const RegisterUpdateProgress& progress) {
    QString reason;
    const std::optional<ExtractedTransfer> files =
        ExtractTransferFile(zipPath, ExchangeWorkFolder(), &reason);
    if (!files) {
        showUpdateError(0, reason);
        return false;
    }
    if (progress) progress(0);
    // Set only once ATTACH succeeds, so a later failure detaches only what was attached.
    bool attached = false;
    try {
        // A refused package is removed from the work folder with nothing attached or changed.
        if (!packageAccepted(readPackage(files->databasePath))) {
            RemoveTransferFiles(files->databasePath);
            return false;
        }
        ExecuteSql(DataConnection(), u"ATTACH DATABASE ? AS "_s + kPackageSchema,
                   {files->databasePath});
        attached = true;
        {
            // The busy cursor's scope closes before the detach and before any error box, so the
            // cursor is restored in both cases.
            BusyCursor busy;
            replaceRegister();
        }
        ExecuteSql(DataConnection(), u"DETACH DATABASE "_s + kPackageSchema);
    } catch (const DataError& error) {
        if (attached) quietly(u"DETACH DATABASE "_s + kPackageSchema);
        RemoveTransferFiles(files->databasePath);
        showUpdateError(error.number(), error.description());
        return false;
    }
    // The extracted files are removed before progress 100 and the success message.
    RemoveTransferFiles(files->databasePath);
    if (progress) progress(100);
    PlatformMessageBox(u"นำข้อมูลเข้าเรียบร้อยแล้ว"_s, kRegisterCaption, u"information"_s);
    return true;
}

// The hook's dialog takes a "description|pattern" filter, and the fallback dialog takes a Qt
// "description (patterns)" filter starting in the application folder; both list the two spellings.
void UpdateChronicRegister(const RegisterUpdateHooks& hooks) {
    const QString title = u"Select File"_s;
    // File names compare with case here: offer both spellings of the extension.
    const QString filter =
        u"ZRN_ChronicPatient.Zip|ZRN_ChronicPatient.Zip ZRN_ChronicPatient.zip"_s;
    const QString chosen = hooks.chooseFile
                               ? hooks.chooseFile(title, filter)
                               : ChooseOpenFile(title, state().AppFolder,
                                                u"ZRN_ChronicPatient.Zip (ZRN_ChronicPatient.Zip "
                                                u"ZRN_ChronicPatient.zip)"_s);
    if (chosen.isEmpty()) return;
    // The window is shown and pending events other than user input are processed, so it paints
    // before the update blocks.
    if (hooks.showWindow) hooks.showWindow();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    UpdateChronicRegisterFromPackage(chosen, hooks.progress);
}

}  // namespace vx
