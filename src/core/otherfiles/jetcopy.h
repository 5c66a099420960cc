#pragma once

#include <QString>
#include <QStringList>

namespace vx {

class JetReader;

// Copies the tables (exact names) of a Jet file into the SQLite file at
// sqlitePath (created when missing) in one transaction: same table and column
// names, columns in the file's order, every row. Throws DataError; on failure
// nothing of the copy is kept in the SQLite file.
void CopyJetTables(const JetReader& reader, const QStringList& tables, const QString& sqlitePath);

}  // namespace vx
