/*
 * Copies chronic-disease registrations from the old program's database file into the open year.
 * Every CheckChronic row is read into memory first. Then, inside one write transaction, each row's
 * person is looked up in Patient and every value it would store is tested against its column. Only
 * after all rows pass are each person's ChronicPatient and ChronicDiagnosis rows deleted and
 * rewritten. A DataError from any step rolls the whole transaction back, the window job turns it
 * into a message, and the registration function adds the job to the exchange window as its own
 * mode.
 */
#include "imports/oldchronic/oldchronicimport.h"

#include "core/data/dataaccess.h"
#include "core/data/dataerror.h"
#include "core/data/recordset.h"
#include "core/data/sqlexec.h"
#include "core/otherfiles/otherdatafile.h"
#include "core/state/sharedstate.h"
#include "core/ui/prompt.h"
#include "exchange/window/exchangejobwindow.h"
#include "exchange/window/exchangemodes.h"
#include "imports/importjobs/valuefaults.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace vx {

namespace {

const QString kConnection = QStringLiteral("OldProgramFile");
// kDiseaseColumns is ordered so that position plus one is the disease number: column n-1 pairs
// with Doctor n and DiagDate n, so Diabetes becomes disease code 1 and Pulmonary code 8.
constexpr int kDiseases = 8;
const QStringList kDiseaseColumns = {QStringLiteral("Diabetes"),  QStringLiteral("Hypertension"),
                                     QStringLiteral("Hepatitis"), QStringLiteral("Heart"),
                                     QStringLiteral("CVA"),       QStringLiteral("Malignancy"),
                                     QStringLiteral("Aids"),      QStringLiteral("Pulmonary")};

// The columns CheckChronic must have, in select order: NatID, HOSPMAIN, HN, the eight flags, then
// Doctor1 to Doctor8 and DiagDate1 to DiagDate8, 27 in all.
QStringList checkChronicColumns() {
    QStringList columns{QStringLiteral("NatID"), QStringLiteral("HOSPMAIN"), QStringLiteral("HN")};
    columns += kDiseaseColumns;
    for (int n = 1; n <= kDiseases; ++n) columns.append(QStringLiteral("Doctor%1").arg(n));
    for (int n = 1; n <= kDiseases; ++n) columns.append(QStringLiteral("DiagDate%1").arg(n));
    return columns;
}

// A disease flag: a Yes/No value, a number, or true/false/yes/no text; empty is
// false. Anything else is no truth value.
bool truthValue(const QVariant& value, const QString& column, const QString& card) {
    if (value.isNull()) return false;
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    bool number = false;
    // Numbers and numeric text both pass here: 0 or "0" is false, while 2.5 or "-1" is true. Text
    // such as "Yes" fails the conversion and falls through to the word test, which is lower-cased
    // so "YES" and "yes" match.
    const double n = value.toDouble(&number);
    if (number) return n != 0;
    const QString text = value.toString().trimmed().toLower();
    if (text.isEmpty() || text == QLatin1String("false") || text == QLatin1String("no"))
        return false;
    if (text == QLatin1String("true") || text == QLatin1String("yes")) return true;
    // Any other text, for example "x", refuses the whole import and names the value, the column
    // and the card.
    throw DataError(kValueRefused, QStringLiteral("ค่า '%1' ใน Field %2 ของผู้ประกันตน รหัส '%3' "
                                                  "ไม่ใช่ค่า True หรือ False")
                                       .arg(ShownValue(value.toString()), column, card));
}

// Selects which fault test requireFit applies: Code runs CodeTextFault, Text runs TextLengthFault.
enum class Kind { Code, Text };

// A value that its column of the open year cannot take as it is refuses the
// file, named by the old file's column (named): a text too long, a part of
// which would be another value, or a code holding a control character.
void requireFit(const QString& table, const QString& column, Kind kind, const QString& named,
                const QVariant& value, const QString& card) {
    // Null values are never tested.
    if (value.isNull()) return;
    // The column's facts are looked up again on each call through the open year's connection.
    const ColumnFacts facts = LookupColumnFacts(DataConnection(), table, column);
    const QString text = value.toString();
    const QString fault =
        kind == Kind::Code ? CodeTextFault(facts, text) : TextLengthFault(facts, text);
    if (!fault.isEmpty())
        throw DataError(kValueRefused, QStringLiteral("ค่า '%1' ใน Field %2 ของผู้ประกันตน รหัส '%3' %4")
                                           .arg(ShownValue(text), named, card, fault));
}

// The insured-list data copied into a registration: the joined name, plus birth date and sex as
// Patient holds them.
struct Person {
    QString name;
    QVariant birthDate;
    QVariant sex;
};

// Looks up the card in Patient, and no row means the caller passes the old row over. The name
// joins prefix, name and last name with single spaces and trims the ends, so an empty prefix gives
// "Name LastName" rather than a leading space.
std::optional<Person> insuredPerson(const QString& card) {
    QSqlQuery query = ExecuteSql(
        DataConnection(),
        QStringLiteral("SELECT PrefixName, Name, LastName, BirthDate, Sex FROM Patient WHERE "
                       "IDCardNumber = ?"),
        {card});
    if (!query.next()) return std::nullopt;
    const QString name = query.value(0).toString() + QLatin1Char(' ') + query.value(1).toString() +
                         QLatin1Char(' ') + query.value(2).toString();
    return Person{name.trimmed(), query.value(3), query.value(4)};
}

void addRow(const QString& table, const QList<std::pair<QString, QVariant>>& values) {
    Recordset rows;
    // The WHERE 1 = 0 select fetches no rows but gives the recordset the table's columns, so
    // addNew can fill a fresh row by column name.
    OpenRecordset(DataConnection(), rows,
                  QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table));
    rows.addNew();
    for (const auto& [column, value] : values) SetFieldValue(rows, column, value);
    rows.update();
}

// Every value the row's registration would store, its flags and the name
// joined from the insured list included, fits its column, before anything is
// written.
void requireFittingValues(const QSqlRecord& row, const Person& person) {
    const QString card = row.value(QStringLiteral("NatID")).toString();
    const QString registrations = QStringLiteral("ChronicPatient");
    const QVariant hospital = row.value(QStringLiteral("HOSPMAIN"));
    // HOSPMAIN is tested against both hospital columns because replaceRegistration stores it in
    // each.
    requireFit(registrations, QStringLiteral("IDCardNumber"), Kind::Code, QStringLiteral("NatID"),
               card, card);
    for (const char* column : {"MainHospitalCode", "SubHospitalCode"})
        requireFit(registrations, QLatin1String(column), Kind::Code, QStringLiteral("HOSPMAIN"),
                   hospital, card);
    requireFit(registrations, QStringLiteral("HN"), Kind::Text, QStringLiteral("HN"),
               row.value(QStringLiteral("HN")), card);
    requireFit(registrations, QStringLiteral("Name"), Kind::Text, QStringLiteral("Name"),
               person.name, card);
    // Only set flags produce a diagnosis row, so only their doctor codes are tested. An unreadable
    // flag throws here, before anything is written.
    for (int n = 1; n <= kDiseases; ++n) {
        const QString column = kDiseaseColumns.at(n - 1);
        if (!truthValue(row.value(column), column, card)) continue;
        const QString doctor = QStringLiteral("Doctor%1").arg(n);
        requireFit(QStringLiteral("ChronicDiagnosis"), QStringLiteral("DoctorCode"), Kind::Code,
                   doctor, row.value(doctor), card);
    }
}

// Removes every registration and diagnosis the card has under any hospital, then adds one
// ChronicPatient row and one ChronicDiagnosis row per set flag. For a card that appears twice, the
// second call deletes what the first wrote.
void replaceRegistration(const QSqlRecord& row, const Person& person) {
    const QString card = row.value(QStringLiteral("NatID")).toString();
    const QVariant hospital = row.value(QStringLiteral("HOSPMAIN"));
    for (const char* table : {"ChronicDiagnosis", "ChronicPatient"})
        ExecuteSql(
            DataConnection(),
            QStringLiteral("DELETE FROM %1 WHERE IDCardNumber = ?").arg(QLatin1String(table)),
            {card});
    // Both hospital columns get HOSPMAIN, and HospitalType is fixed to MAIN.
    addRow(QStringLiteral("ChronicPatient"),
           {{QStringLiteral("MainHospitalCode"), hospital},
            {QStringLiteral("SubHospitalCode"), hospital},
            {QStringLiteral("IDCardNumber"), card},
            {QStringLiteral("HN"), row.value(QStringLiteral("HN"))},
            {QStringLiteral("Name"), person.name},
            {QStringLiteral("BirthDate"), person.birthDate},
            {QStringLiteral("Sex"), person.sex},
            {QStringLiteral("HospitalType"), QStringLiteral("MAIN")}});
    for (int n = 1; n <= kDiseases; ++n) {
        const QString column = kDiseaseColumns.at(n - 1);
        if (!truthValue(row.value(column), column, card)) continue;
        // The disease code is the flag's position as text: a set Hypertension flag (n = 2) gives
        // ChronicDiseaseCode "2" with Doctor2 and DiagDate2.
        addRow(QStringLiteral("ChronicDiagnosis"),
               {{QStringLiteral("MainHospitalCode"), hospital},
                {QStringLiteral("SubHospitalCode"), hospital},
                {QStringLiteral("IDCardNumber"), card},
                {QStringLiteral("ChronicDiseaseCode"), QString::number(n)},
                {QStringLiteral("DoctorCode"), row.value(QStringLiteral("Doctor%1").arg(n))},
                {QStringLiteral("DiagnosisDate"), row.value(QStringLiteral("DiagDate%1").arg(n))}});
    }
}

QList<QSqlRecord> readCheckChronic(OtherDataFile& file) {
    // requireTables refuses a file whose CheckChronic table or any of its 27 columns is absent,
    // before anything is selected.
    file.requireTables({{QStringLiteral("CheckChronic"), checkChronicColumns()}});
    QList<QSqlRecord> rows;
    const QSqlDatabase db = file.openConnection(kConnection);
    QSqlQuery query = ExecuteSql(
        db, QStringLiteral("SELECT %1 FROM CheckChronic").arg(checkChronicColumns().join(u", ")));
    while (query.next()) rows.append(query.record());
    return rows;
}

// True only when Patient holds at least one row; an empty result also counts as none.
bool hasInsuredPersons() {
    QSqlQuery query = ExecuteSql(DataConnection(), QStringLiteral("SELECT COUNT(*) FROM Patient"));
    return query.next() && query.value(0).toInt() > 0;
}

}  // namespace

int ImportOldChronicRegister(const QString& oldFilePath) {
    OtherDataFile file(oldFilePath);
    const QList<QSqlRecord> rows = readCheckChronic(file);
    int taken = 0;
    // Two passes run inside the transaction: the first finds each row's person and tests every
    // value, the second writes. A refused value therefore throws before any registration is
    // deleted, and the catch rolls back and rethrows whatever was thrown.
    try {
        BeginWriteTransaction(DataConnection());
        QList<std::pair<QSqlRecord, Person>> registrations;
        for (const QSqlRecord& row : rows) {
            const std::optional<Person> person =
                insuredPerson(row.value(QStringLiteral("NatID")).toString());
            // Cards absent from Patient are passed over and not counted.
            if (!person) continue;
            requireFittingValues(row, *person);
            registrations.append({row, *person});
        }
        for (const auto& [row, person] : registrations) {
            replaceRegistration(row, person);
            ++taken;
        }
        CommitWriteTransaction(DataConnection());
    } catch (...) {
        RollbackWriteTransaction(DataConnection());
        throw;
    }
    return taken;
}

void ImportOldChronicPatient(ExchangeJobWindow& window) {
    // The old program's file is the user's own, read in place: closing the
    // window must delete nothing.
    window.setTransferDatabasePath(QString());
    const QString failure = QStringLiteral("ไม่สามารถนำเข้าข้อมูลได้");
    int taken = 0;
    try {
        // With Patient empty, every row would be passed over, so the user is sent to import
        // insured persons first.
        if (!hasInsuredPersons()) {
            PlatformMessageBox(QStringLiteral("กรุณานำเข้าข้อมูลผู้ประกันตนก่อน"), QString(), QString());
            return;
        }
        // Only DataError is caught below; any other exception leaves this function.
        taken = ImportOldChronicRegister(window.fileText());
    } catch (const DataError& error) {
        // Why, so that the file or the value can be corrected.
        const QString reason =
            error.description().isEmpty() ? error.messageText() : error.description();
        // When both description and message text are empty, the general failure line is shown
        // alone.
        PlatformMessageBox(reason.isEmpty() ? failure : failure + QLatin1Char('\n') + reason,
                           QString(), QString());
        return;
    }
    // LanguageFlag 1 shows the Thai message with the count; any other value shows the fixed
    // English text.
    PlatformMessageBox(state().LanguageFlag == 1
                           ? QStringLiteral("รับทะเบียนผู้ป่วยโรคเรื้อรังเข้า %1 รายการ").arg(taken)
                           : QStringLiteral("Import data completed ...."),
                       QString(), QString());
    // OK is disabled only after a completed import; both early returns leave it as it was.
    window.setOkEnabled(false);
}

void RegisterOldChronicImportMode() {
    // Registers the mode key with its Thai title, the old-import layout, the file filter and the
    // job wrapped by RunExchangeJob.
    RegisterExchangeMode({QStringLiteral("FormImportOldChronicPatient"),
                          {QString(), QStringLiteral("รับทะเบียนผู้ป่วยเรื้อรังจากฐานข้อมูลเก่า")},
                          ExchangeLayout::OldImport,
                          QStringLiteral("ZRN.mdb|ZRN.mdb"),
                          RunExchangeJob(ImportOldChronicPatient),
                          {}});
}

}  // namespace vx
