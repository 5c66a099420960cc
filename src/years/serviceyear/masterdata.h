#pragma once

#include <QSqlDatabase>
#include <QString>

namespace vx {

// Copies the master data of the service year before year (physicians, the
// numbering rows of network and supra hospitals, every hospital, the users and
// their privileges) into the new year's database, all in one transaction. Rows
// the new database already holds under the same key (a template's own hospital
// rows) give way to the previous year's. Nothing is copied when the year before
// is not listed. On failure a critical box says why, nothing of the copy stays,
// and the result is false.

// The SQLite editions: the new year's file.
bool CopyMasterDataIntoFile(const QString& year, const QString& newYearFile);
// The agency edition: the new year's schema on server.
bool CopyMasterDataIntoSchema(const QString& year, const QSqlDatabase& server);

}  // namespace vx
