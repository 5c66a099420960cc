#pragma once

#include "outpatient/codecorrection/errormodes.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace vx {
class OtherDataFile;
}

namespace vx::codecorrection {

// The reference code file of the open service year (TempHospital<year>.mdb in
// the program folder, SQLite or Access), opened read-only for one mode of the
// code-correction window while the window is open:
// - its own read-only connection serves the code check and the code pick list;
// - the mode's table is made readable inside statements on the data
//   connection: attached to a year file (SQLite cannot attach inside a
//   transaction, so this happens once, when the window opens), or copied as a
//   list of codes into a temporary table of the server's session.
// Nothing here writes the file.
// The columns the mode reads from its reference table.
QStringList ReferenceColumns(const ModeFacts& facts);

class ReferenceCodes {
public:
    // Throws DataError naming the file when it is missing, not a database, or
    // lacks the mode's table or one of its columns.
    ReferenceCodes(const ModeFacts& facts, const QSqlDatabase& data);
    ~ReferenceCodes();
    ReferenceCodes(const ReferenceCodes&) = delete;
    ReferenceCodes& operator=(const ReferenceCodes&) = delete;

    static QString filePathFor(const QString& serviceYear);

    // The reference table as statements on the data connection name it.
    const QString& tableOnData() const { return tableOnData_; }
    // The name of the file's own read-only connection (for pick lists).
    const QString& connectionName() const { return connectionName_; }

    // The description of code when the mode accepts it; none otherwise.
    std::optional<QString> describe(const QString& code) const;
    // The pick list's statement of the mode's acceptable codes.
    QString pickListSql() const;

private:
    void attachToYearFile();
    void copyToServerSession();
    // Detaches the file, or drops its copy on the server.
    void release();

    const ModeFacts& facts_;
    QSqlDatabase data_;
    std::unique_ptr<OtherDataFile> file_;
    QString connectionName_;
    QString alias_;
    QString tableOnData_;
    bool attached_ = false;
    bool serverCopy_ = false;
};

}  // namespace vx::codecorrection
