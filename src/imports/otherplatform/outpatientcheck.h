#pragma once

#include "imports/otherplatform/otherplatformframe.h"

#include <QSqlDatabase>
#include <QStringList>

#include <functional>

namespace vx::otherplatform {

inline const QString kOutpatientTable = QStringLiteral("Outpatient");
inline constexpr int kOutpatientSlots = 10;
inline constexpr int kOutpatientFeeRows = 18;

// The numbered columns of a visit: slots 1 to kOutpatientSlots, fee rows 1 to
// kOutpatientFeeRows.
struct OutpatientNumberedColumns {
    NumberedColumn diagnosis{QStringLiteral("DiagnosisCode"), kOutpatientSlots};
    NumberedColumn cause{QStringLiteral("CauseCode"), kOutpatientSlots};
    NumberedColumn doctor{QStringLiteral("DoctorCode"), kOutpatientSlots};
    NumberedColumn icd9{QStringLiteral("ICD9Code"), kOutpatientSlots};
    NumberedColumn operated{QStringLiteral("OperatingDate"), kOutpatientSlots};
    NumberedColumn surgeon{QStringLiteral("OperatingDoctorCode"), kOutpatientSlots};
    NumberedColumn social{QStringLiteral("SocialPaid"), kOutpatientFeeRows};
    NumberedColumn patient{QStringLiteral("PatientPaid"), kOutpatientFeeRows};
    NumberedColumn others{QStringLiteral("OthersPaid"), kOutpatientFeeRows};
};
const OutpatientNumberedColumns& OutpatientColumn();

// The columns of the file's Outpatient table the check and the import read.
QStringList OutpatientColumns();

// Checks the file's Outpatient table against the open year and rewrites
// TransferLog.txt: the whole-file checks (ages, visits of one person within 30
// minutes), then every visit in the file's order. showRepeatLog is asked for
// every visit: duplicates are reported (and asked about) only while it holds.
// True when the import may go on. Throws DataError when a row cannot be read.
bool CheckImportOutpatient2(const QSqlDatabase& file, const std::function<bool()>& showRepeatLog);

}  // namespace vx::otherplatform
