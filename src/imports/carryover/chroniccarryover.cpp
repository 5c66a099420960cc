/*
 * Carries the previous service year's chronic register into the open year. ImportChronicLastYear
 * checks that insured persons exist, then finds last year's file through the system database or a
 * file the user picks, and passes it to ImportChronicPatientData. ImportChronicPatientData reads
 * both source tables whole. Inside one write transaction it then reads this hospital's codes and
 * appends registrations, then diagnoses; on any failure it rolls back and rethrows. Both steps
 * share one OwnCodes, which keeps only this hospital's rows and widens a 7-digit code into its
 * 9-digit ones.
 */
#include "imports/carryover/chroniccarryover.h"

#include "imports/carryover/sourcerows.h"

#include "core/data/dataerror.h"
#include "core/data/sqlexec.h"
#include "core/data/systemdatabase.h"
#include "core/state/sharedstate.h"
#include "core/ui/prompt.h"
#include "core/values/hospitalcodes.h"
#include "imports/importjobs/valuefaults.h"
#include "yeardata/yeardb/yeardb.h"
#include "yeardata/yearfile/yearlayout.h"

#include <QFileInfo>
#include <QMultiHash>
#include <QSet>
#include <QSqlQuery>

namespace vx {

namespace {

const QString kCaption = QStringLiteral("นำเข้าทะเบียนผู้ป่วยเรื้อรัง");

// The insert order of a carried registration: carryRegistrations builds its 19 values in exactly
// this order, so a column moved here must be moved there too.
const QStringList kRegistrationColumns = {QStringLiteral("MainHospitalCode"),
                                          QStringLiteral("SubHospitalCode"),
                                          QStringLiteral("IDCardNumber"),
                                          QStringLiteral("Name"),
                                          QStringLiteral("HN"),
                                          QStringLiteral("Sex"),
                                          QStringLiteral("CardStartDate"),
                                          QStringLiteral("CardExpiryDate"),
                                          QStringLiteral("BirthDate"),
                                          QStringLiteral("Status"),
                                          QStringLiteral("Available"),
                                          QStringLiteral("Orders"),
                                          QStringLiteral("Minis"),
                                          QStringLiteral("Region"),
                                          QStringLiteral("HospitalType"),
                                          QStringLiteral("NewDate"),
                                          QStringLiteral("EditDate"),
                                          QStringLiteral("EditBy"),
                                          QStringLiteral("Deleted")};
// The first three columns are the key that ties a diagnosis to its registration, and the first
// four are the key of one diagnosis; carryDiagnoses slices them with mid.
const QStringList kDiagnosisColumns = {
    QStringLiteral("MainHospitalCode"), QStringLiteral("SubHospitalCode"),
    QStringLiteral("IDCardNumber"),     QStringLiteral("ChronicDiseaseCode"),
    QStringLiteral("DoctorCode"),       QStringLiteral("DiagnosisDate")};

// The source columns read: the registration's own hospital fields are not.
QStringList readRegistrationColumns() {
    // This leaves 17 columns, with MainHospitalCode at index 0, IDCardNumber at 1, Region at 12
    // and NewDate from 13, which are the indices carryRegistrations slices by.
    QStringList columns = kRegistrationColumns;
    columns.removeOne(QStringLiteral("SubHospitalCode"));
    columns.removeOne(QStringLiteral("HospitalType"));
    return columns;
}

// Holds this hospital's own 9-digit code, its 7-digit form, and the 7-to-9 conversion rows; one
// 7-digit code may map to several 9-digit codes.
struct OwnCodes {
    QString m9;
    QString m7;
    QMultiHash<QString, QString> nineOfSeven;

    // An empty code is never owned, even when m9 or m7 is empty.
    bool owns(const QString& code) const { return !code.isEmpty() && (code == m9 || code == m7); }
    // The 9-digit codes a source code stands for: a 7-digit code gives one per
    // conversion row, a 9-digit code itself; a code without one fails.
    QStringList converted(const QString& code) const {
        // A 9-digit code passes unchanged; a 7-digit code with two conversion rows yields two
        // codes, and so two inserted rows in each carry step.
        if (code.size() == 9) return {code};
        const QStringList nines = code.size() == 7 ? nineOfSeven.values(code) : QStringList();
        // This is thrown inside the write transaction, so the whole carry-over is rolled back.
        if (nines.isEmpty())
            throw DataError(DataErrorNumber::Unspecified,
                            QStringLiteral("No 9-digit code for hospital code '%1'.").arg(code));
        return nines;
    }
};

OwnCodes readOwnCodes() {
    OwnCodes codes;
    QSqlQuery own = ExecuteSql(
        DataConnection(),
        QStringLiteral("SELECT MainHospitalCode FROM SubHospital WHERE ThisHospital = 1"));
    // Only the first ThisHospital row is used; with none, m9 stays empty.
    if (own.next()) codes.m9 = own.value(0).toString();
    QSqlError error;
    codes.m7 = HospitalCode9To7(codes.m9, &error);
    // A failed 9-to-7 conversion aborts the import before any row is written.
    if (error.isValid()) throw DataError(DataErrorNumber::Unspecified, error.text());
    QSqlQuery trans = ExecuteSql(
        DataConnection(),
        QStringLiteral("SELECT HospitalCode7Digit, HospitalCode9Digit FROM HospitalCodeTrans"));
    while (trans.next())
        codes.nineOfSeven.insert(trans.value(0).toString(), trans.value(1).toString());
    return codes;
}

// A card counts as insured only when the open year's Patient table holds it.
bool isInsured(const QString& card) {
    return OpenYearHasRow(QStringLiteral("Patient"), {QStringLiteral("IDCardNumber")}, {card});
}

void insertRow(const QString& table, const QStringList& columns, const QVariantList& values) {
    // The whole-text check runs before the insert, so it comes ahead of anything written for the
    // row.
    RequireWholeTexts(table, columns, values);
    InsertOpenYearRow(table, columns, values);
}

void carryRegistrations(const SourceRows& rows, const OwnCodes& codes) {
    QSet<QString> carried;
    for (const QVariantList& row : rows) {
        const QString card = row.at(1).toString();
        // The first row seen for a card wins, which is why the source is sorted. Later rows of the
        // same card are skipped, and so are cards with no Patient row and cards the open year
        // already registers.
        if (!codes.owns(row.at(0).toString()) || carried.contains(card) || !isInsured(card) ||
            OpenYearHasRow(QStringLiteral("ChronicPatient"), {QStringLiteral("IDCardNumber")},
                           {card}))
            continue;
        // The card is marked before conversion, so it is tried once even when it has several
        // 9-digit codes.
        carried.insert(card);
        for (const QString& code : codes.converted(row.at(0).toString())) {
            // The main and sub hospital codes both take the converted code.
            QVariantList values{code, code};
            // Trace: 2 codes + 12 values (IDCardNumber to Region) + HospitalType MAIN + 4 values
            // (NewDate to Deleted) = 19 columns.
            values.append(row.mid(1, 12));
            values.append(QStringLiteral("MAIN"));
            values.append(row.mid(13));
            insertRow(QStringLiteral("ChronicPatient"), kRegistrationColumns, values);
        }
    }
}

void carryDiagnoses(const SourceRows& rows, const OwnCodes& codes) {
    // Whether a card had diagnoses before this run.
    QHash<QString, bool> diagnosedBefore;
    // The answer is cached at a card's first lookup, before this run inserts anything for it. So
    // all source diagnoses of a new card are carried, while a card with any earlier diagnosis gets
    // none.
    const auto hadDiagnosis = [&](const QString& card) {
        if (!diagnosedBefore.contains(card))
            diagnosedBefore.insert(card, OpenYearHasRow(QStringLiteral("ChronicDiagnosis"),
                                                        {QStringLiteral("IDCardNumber")}, {card}));
        return diagnosedBefore.value(card);
    };
    for (const QVariantList& row : rows) {
        const QString card = row.at(2).toString();
        if (!codes.owns(row.at(0).toString()) || hadDiagnosis(card) || !isInsured(card)) continue;
        for (const QString& code : codes.converted(row.at(0).toString())) {
            const QVariantList key{code, code, card};
            // A diagnosis needs a registration holding this code as both hospital codes, whether
            // carried now or already there. A disease code the card already has under that
            // registration is skipped, which also drops duplicates within the source.
            if (!OpenYearHasRow(QStringLiteral("ChronicPatient"), kDiagnosisColumns.mid(0, 3),
                                key) ||
                OpenYearHasRow(QStringLiteral("ChronicDiagnosis"), kDiagnosisColumns.mid(0, 4),
                               key + QVariantList{row.at(3)}))
                continue;
            // The key plus ChronicDiseaseCode, DoctorCode and DiagnosisDate fill the six diagnosis
            // columns.
            insertRow(QStringLiteral("ChronicDiagnosis"), kDiagnosisColumns, key + row.mid(3));
        }
    }
}

int insuredCount() {
    QSqlQuery query = ExecuteSql(DataConnection(), QStringLiteral("SELECT COUNT(*) FROM Patient"));
    // The count is zero when the query returns no row.
    return query.next() ? query.value(0).toInt() : 0;
}

// The previous year's data file from GroupList, or the one the user picks;
// empty when there is none, or when the user would not wait for another
// workstation's lock on the year list.
QString previousYearFile(ImportProgress& progress) {
    // The previous year is the current service year less one, e.g. 2566 gives 2565.
    const QString previous = QString::number(state().CurrentServiceYear.toInt() - 1);
    std::optional<QString> dbName;
    // A false result from RunOnSystemDatabase returns empty, so nothing is imported.
    if (!RunOnSystemDatabase([&](const QSqlDatabase&) { dbName = FindYearDbName(previous); }))
        return QString();
    if (dbName) return YearFilePath(*dbName);
    PlatformMessageBox(QStringLiteral("ไม่มีข้อมูลของปีที่แล้ว กรุณาเลือกไฟล์ฐานข้อมูลที่ต้องการนำเข้า"), kCaption,
                       QStringLiteral("information"));
    const QString chosen =
        progress.chooseFile(QStringLiteral("Select Source File"),
                            QStringLiteral("ZRN_Data.mdb|ZRN_Data*.mdb|*.mdb|*.mdb"));
    // A cancelled dialog or a path that does not exist yields empty, which the caller treats as
    // nothing to do.
    return !chosen.isEmpty() && QFileInfo::exists(chosen) ? chosen : QString();
}

}  // namespace

void ImportChronicPatientData(const QString& sourcePath) {
    // The layout and table checks run before any row is read, and every row is read before the
    // transaction begins.
    RefuseNewerSource(sourcePath);
    OtherDataFile file(sourcePath);
    file.requireTables({{QStringLiteral("ChronicPatient"), kRegistrationColumns},
                        {QStringLiteral("ChronicDiagnosis"), kDiagnosisColumns}});
    // A null Deleted sorts as not deleted; this order puts each card's preferred registration
    // first for carryRegistrations.
    const SourceRows registrations = ReadSourceRows(
        file, QStringLiteral("SELECT %1 FROM ChronicPatient ORDER BY COALESCE(Deleted, 0), "
                             "EditDate DESC, NewDate DESC")
                  .arg(ColumnList(readRegistrationColumns())));
    const SourceRows diagnoses = ReadSourceRows(
        file, QStringLiteral("SELECT %1 FROM ChronicDiagnosis").arg(ColumnList(kDiagnosisColumns)));
    try {
        BeginWriteTransaction(DataConnection());
        const OwnCodes codes = readOwnCodes();
        // Registrations go first because carryDiagnoses looks for them in the open year.
        carryRegistrations(registrations, codes);
        carryDiagnoses(diagnoses, codes);
        CommitWriteTransaction(DataConnection());
    } catch (...) {
        // Any exception, not only DataError, rolls back every row of both tables before it
        // propagates.
        RollbackWriteTransaction(DataConnection());
        throw;
    }
    PlatformMessageBox(QStringLiteral("นำเข้าทะเบียนผู้ป่วยเรื้อรังจากปีก่อนเสร็จเรียบร้อยแล้ว"),
                       QStringLiteral("ZRN"), QStringLiteral("information"));
}

void ImportChronicLastYear(ImportProgress& progress) {
    // The window stands, bar hidden, before any message or dialog of the job.
    progress.hideBar();
    progress.showWindow();
    try {
        // Nothing can be carried without insured persons, since every carried row needs a Patient
        // entry.
        if (insuredCount() == 0) {
            PlatformMessageBox(QStringLiteral("ต้องนำเข้าข้อมูลผู้ประกันตนก่อนที่จะนำเข้าข้อมูลผู้ป่วยเรื้อรัง"),
                               kCaption, QStringLiteral("critical"));
            return;
        }
        const QString path = previousYearFile(progress);
        if (path.isEmpty()) return;
        // Only DataError is caught below; any other exception leaves this function.
        ImportChronicPatientData(path);
    } catch (const DataError& error) {
        // A value of the file that cannot be taken is named, so that it can be
        // corrected; a file this version may not read is told as such.
        const bool named = error.number() == kValueRefused || error.number() == kNewerLayoutRefused;
        ShowImportFailure(QStringLiteral("ไม่สามารถนำเข้าข้อมูลได้") +
                          (named ? QLatin1Char('\n') + error.description() : QString()));
    }
}

}  // namespace vx
