/*
 * Shared helpers for checking another platform's visit and stay files before import. Per-record
 * checks append fault lines to a QStringList; whole-file checks write to the TransferLog directly.
 * Checks that test hospitals, patients, ICD codes or text lengths ask YearLookups.
 * WriteRecordHeading and WriteFaultGroup then write a record's collected lines into the log as one
 * indented block.
 */
#include "imports/otherplatform/recordchecks.h"

#include "imports/importjobs/valuefaults.h"

#include "core/state/sharedstate.h"

namespace vx::otherplatform {

// Every check runs even after a fault, so the log gathers all faults in one pass; the log is
// closed only when a fault was found.
bool WriteFileFaults(const QSqlDatabase& file, TransferLog& log, const QString& heading,
                     std::initializer_list<FileCheck> checks) {
    log.line(heading);
    bool fault = false;
    for (FileCheck check : checks)
        if (check(file, log)) fault = true;
    if (fault) log.close();
    return fault;
}

bool WriteAgeFaults(
    FileRows& rows, const QString& ageAt, TransferLog& log,
    const std::function<QString(const FileRow& row, const QDateTime& birth)>& details) {
    FileRow row(rows);
    bool found = false;
    while (rows.next()) {
        const auto birth = row.moment(QStringLiteral("BirthDate"));
        const auto at = row.moment(ageAt);
        if (!birth || !at) continue;
        // Only the years are subtracted, and birthdays are ignored: someone born in December 2000
        // counts as 15 in January 2015. Rows missing either date are skipped.
        const int age = at->date().year() - birth->date().year();
        // Both ends of the range are allowed.
        if (age >= 15 && age <= 150) continue;
        found = true;
        log.line();
        log.line(kPersonFault + row.text(QStringLiteral("IDCardNumber")) + QStringLiteral(" อายุ ") +
                 QString::number(age) + QStringLiteral(" ปี"));
        log.line(details(row, *birth));
    }
    return found;
}

bool IsCauseLetter(const QString& code) {
    // Only the first character is tested, case-sensitively, so "v01" is not a cause code.
    return !code.isEmpty() && QStringLiteral("VWXY").contains(code.at(0));
}

// A sum that has become none stays none through every later addition.
std::optional<qint64> PlusAmount(std::optional<qint64> sum, std::optional<qint64> part) {
    return sum && part ? std::optional<qint64>(*sum + *part) : std::nullopt;
}

std::optional<qint64> CheckedAmount(const FileRow& row, const QString& column, QStringList& lines) {
    // Finds the column's place by name, then defers to the overload below.
    return CheckedAmount(row, row.place(column), column, lines);
}

std::optional<qint64> CheckedAmount(const FileRow& row, int place, const QString& column,
                                    QStringList& lines) {
    const std::optional<qint64> amount = row.amountAt(place);
    // The line shows the value as it stands and the column it came from.
    if (!amount)
        lines << QStringLiteral("- ค่า '") + ShownValue(row.textAt(place)) +
                     QStringLiteral("' ใน Field '") + column + QStringLiteral("' ไม่ใช่ตัวเลข");
    return amount;
}

// The three keys are checked independently, so one row can get up to three lines.
void CheckRecordKeys(const FileRow& row, YearLookups& year, QStringList& lines) {
    const QString main = row.text(QStringLiteral("MainHospitalCode"));
    const QString service = row.text(QStringLiteral("ServiceHospitalCode"));
    const QString card = row.text(QStringLiteral("IDCardNumber"));
    if (main != state().ThisMainHospitalCode)
        lines << QStringLiteral("- รหัสโรงพยาบาลหลัก '") + ShownValue(main) +
                     QStringLiteral("' ไม่ใช่โรงพยาบาลหลักของท่าน");
    if (!year.hospitalExists(service))
        lines << QStringLiteral("- รหัสโรงพยาบาลที่ให้บริการ '") + ShownValue(service) +
                     QStringLiteral("' ไม่ใช่โรงพยาบาลในเครือข่ายของท่าน");
    if (!year.patientExists(card))
        lines << QStringLiteral("- รหัสผู้ประกันตน '") + ShownValue(card) +
                     QStringLiteral("' ไม่พบในฐานข้อมูลผู้ประกันตนของท่าน");
}

void CheckTextsFit(const FileRow& row, YearLookups& year, const QString& table,
                   const QStringList& columns, QStringList& lines) {
    for (const QString& column : columns) {
        // overlongText gives an empty text when the value fits.
        const QString line = year.overlongText(table, column, column, row.text(column));
        if (!line.isEmpty()) lines << line;
    }
}

void CheckTransferHospital(const FileRow& row, YearLookups& year, QStringList& lines) {
    const QString transfer = row.text(QStringLiteral("TransferToHospitalCode"));
    // An empty transfer code passes.
    if (!transfer.isEmpty() && !year.hospitalExists(transfer))
        lines << QStringLiteral("- รหัสโรงพยาบาลที่ส่งต่อ '") + transfer +
                     QStringLiteral("' ไม่ใช่โรงพยาบาลในเครือข่าย");
}

void CheckDiagnosisCode(const QString& code, YearLookups& year, QStringList& lines) {
    // No value means the code was not found; true means it is an exception. A cause-letter code
    // gets its own extra line whatever the lookup said.
    const std::optional<bool> locked = year.icd10Locked(code);
    if (!locked)
        lines << QStringLiteral("    - ไม่พบรหัส ICD10 '") + code + QStringLiteral("' อยู่ในฐานข้อมูล");
    else if (*locked)
        lines << QStringLiteral("    - รหัส ICD10 '") + code + QStringLiteral("' เป็นรหัสโรคยกเว้น");
    if (IsCauseLetter(code))
        lines << QStringLiteral("    - รหัส ICD10 '") + code + QStringLiteral("' เป็นรหัสของ Cause");
}

void CheckCause(const QString& code, const QString& cause, QStringList& lines) {
    // Codes starting with S or T need a cause, and any cause given must start with V, W, X or Y.
    if ((code.startsWith(QLatin1Char('S')) || code.startsWith(QLatin1Char('T'))) && cause.isEmpty())
        lines << QStringLiteral("    - รหัส ICD10 '") + code + QStringLiteral("' จะต้องมี Cause");
    if (!cause.isEmpty() && !IsCauseLetter(cause))
        lines << QStringLiteral("    - รหัส ICD10 '") + cause + QStringLiteral("' ไม่ใช่รหัส Cause");
}

void CheckProcedureCode(const QString& code, YearLookups& year, QStringList& lines) {
    const std::optional<bool> locked = year.icd9Locked(code);
    if (!locked)
        lines << QStringLiteral("    - ไม่พบรหัส ICD9 '") + code + QStringLiteral("' อยู่ในฐานข้อมูล");
    else if (*locked)
        lines << QStringLiteral("    - รหัส ICD9 '") + code + QStringLiteral("' เป็นรหัสยกเว้น");
}

void WriteRecordHeading(TransferLog& log, const QString& transaction) {
    log.line();
    log.line(QStringLiteral("    - ข้อมูลผิดพลาด Transaction หมายเลข  '") + ShownValue(transaction) +
             QLatin1Char('\''));
}

void WriteFaultGroup(TransferLog& log, const QString& title, const QStringList& lines) {
    // An empty group writes nothing, not even its title.
    if (lines.isEmpty()) return;
    log.line(title);
    // Each line is indented under the group's title.
    for (const QString& line : lines) log.line(QStringLiteral("            ") + line);
}

}  // namespace vx::otherplatform
