#pragma once

// The rules and log lines the checks of another platform's visits and stays
// share: the persons' ages, the keys of a record, its diagnosis and procedure
// codes, and the blocks of fault lines in TransferLog.txt.

#include "exchange/checks/transferlog.h"
#include "imports/otherplatform/codelookups.h"
#include "imports/otherplatform/otherplatformframe.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vx::otherplatform {

// The start of a line about one insured person's rows.
inline const QString kPersonFault = QStringLiteral("    - ข้อมูลผิดพลาด เลขบัตรประชาชน  '");

// A check of the whole file; true when it wrote a fault.
using FileCheck = bool (*)(const QSqlDatabase& file, TransferLog& log);

// Heads the log with heading and runs the checks of the whole file, every one,
// in order; true when any found a fault, the log then closed.
bool WriteFileFaults(const QSqlDatabase& file, TransferLog& log, const QString& heading,
                     std::initializer_list<FileCheck> checks);

// For each row of rows (IDCardNumber, BirthDate and ageAt at least) whose
// person is not 15 to 150 years old at ageAt, the fault line and the line
// details gives of his dates; true when any.
bool WriteAgeFaults(
    FileRows& rows, const QString& ageAt, TransferLog& log,
    const std::function<QString(const FileRow& row, const QDateTime& birth)>& details);

// A code of an external cause (its first letter V, W, X or Y).
bool IsCauseLetter(const QString& code);

// The sum of two amounts; none when either is none (no number is never 0).
std::optional<qint64> PlusAmount(std::optional<qint64> sum, std::optional<qint64> part);

// The amount of column, noting in lines when it is there but no number: the
// fault names the column and its value, not only the total it spoils.
std::optional<qint64> CheckedAmount(const FileRow& row, const QString& column, QStringList& lines);
// The same for a column whose place is known.
std::optional<qint64> CheckedAmount(const FileRow& row, int place, const QString& column,
                                    QStringList& lines);

// The row's main hospital is this one, its service hospital one of the network
// and its insured person registered; a line for each that is not.
void CheckRecordKeys(const FileRow& row, YearLookups& year, QStringList& lines);
// The file's texts that no lookup tests fit the columns of table that store
// them, of the same names: a line for each that is too long.
void CheckTextsFit(const FileRow& row, YearLookups& year, const QString& table,
                   const QStringList& columns, QStringList& lines);
// The hospital the patient was sent on to, if any, is of the network.
void CheckTransferHospital(const FileRow& row, YearLookups& year, QStringList& lines);

// A diagnosis code is in the year's ICD10, not an exception and not a cause.
void CheckDiagnosisCode(const QString& code, YearLookups& year, QStringList& lines);
// An injury's code (S, T) has a cause, and the cause given is one.
void CheckCause(const QString& code, const QString& cause, QStringList& lines);
// A procedure code is in the year's ICD9 and not an exception.
void CheckProcedureCode(const QString& code, YearLookups& year, QStringList& lines);

// The heading of the block of one record's faults.
void WriteRecordHeading(TransferLog& log, const QString& transaction);
// A group of the block: its title, then its lines further in.
void WriteFaultGroup(TransferLog& log, const QString& title, const QStringList& lines);

}  // namespace vx::otherplatform
