#pragma once

#include <QSqlDatabase>
#include <QStringList>

namespace vx::otherplatform {

inline const QString kInpatientTable = QStringLiteral("Inpatient");
inline constexpr int kInpatientDiagnoses = 4;
inline constexpr int kInpatientOperations = 4;
inline constexpr int kInpatientFeeRows = 17;

// The columns of the file's Inpatient table the check and the import read.
QStringList InpatientColumns();

// Checks the file's Inpatient table against the open year and rewrites
// TransferLog.txt: stays repeated in the file and ages first, then every stay.
// Duplicates of recorded stays are listed and asked about. True when the import
// may go on. Throws DataError when a stay lacks its admission or discharge date.
bool CheckImportInpatient(const QSqlDatabase& file);

}  // namespace vx::otherplatform
