#pragma once

#include <QSqlError>
#include <QString>

namespace vx {

// What the hospital-code lookups give for a code that has no conversion.
inline const QString kNoConversion = QStringLiteral("ProgrammerErr");

// Hospital codes between the 9-digit national form and the legacy 7-digit form,
// through HospitalCodeTrans of the open year (DataConnection). The converted code
// (empty text when its column is empty), or kNoConversion when no row lists the
// code. A failed query also gives kNoConversion and is reported through error.
QString HospitalCode7To9(const QString& code, QSqlError* error = nullptr);
QString HospitalCode9To7(const QString& code, QSqlError* error = nullptr);

}  // namespace vx
