#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

namespace vx {

inline const QString kPackageSource = QStringLiteral("PackageSource");

// Opens databasePath on a connection of its own with the file sourceFile
// attached as kPackageSource, runs work inside one transaction and commits.
// A failure rolls back, closes and throws DataError on.
void FillPackageDatabase(const QString& databasePath, const QString& sourceFile,
                         const std::function<void(const QSqlDatabase& db)>& work);

// Appends every row of table from the attached source, column by name.
void CopyTableByName(const QSqlDatabase& db, const QString& table);

}  // namespace vx
