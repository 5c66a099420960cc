#pragma once

#include <QSqlDatabase>
#include <QString>

namespace vx {

// File names of a service year's folder.
inline const QString kYearDataFile = QStringLiteral("ZRN_Data.mdb");
inline const QString kYearZipFile = QStringLiteral("ZRN_Data.zip");

// A private connection to one SQLite file, closed and removed with the object.
// It never creates a missing file.
class SqliteFile {
public:
    explicit SqliteFile(const QString& path, bool readOnly = false);
    ~SqliteFile();
    SqliteFile(const SqliteFile&) = delete;
    SqliteFile& operator=(const SqliteFile&) = delete;

    // False with a reason when the file is missing or cannot be opened.
    bool open(QString* error);
    QSqlDatabase db() const;
    // Runs one statement; false with the engine's text in error.
    bool exec(const QString& statement, QString* error);

private:
    QString path_;
    QString name_;
    bool readOnly_;
};

// Writes a consistent copy of the year file as name in the folder held by
// folderFd (where name must not exist) with VACUUM INTO, then checks it with
// YearFileProblem: the copy is a snapshot of one read transaction, so another
// workstation writing meanwhile can neither tear it nor be blocked for long.
// The copy is compacted on the way. The file is made and written through the
// held folder, and a copy that fails is removed there, only while its name
// still holds it; shownFolder names the folder in messages.
bool SnapshotYearFileInto(const QString& yearFile, int folderFd, const QString& name,
                          const QString& shownFolder, QString* error);

// Copies the regular file source (never a FIFO or device in its place) as the
// new file name into the folder held by folderFd, flushed to disk. False with
// the system's error number in failure when it cannot; nothing half-written
// stays.
bool CopyFileInto(const QString& source, int folderFd, const QString& name, int* failure);

// Empty when path is a whole year database file, of the current layout or of
// the earlier one the upgrade knows (CheckYearFile); otherwise why not.
QString YearFileProblem(const QString& path);

// Opens and reads the file once so that SQLite rolls back a journal left by a
// writer that stopped; afterwards the file stands alone and can be replaced.
bool SettleSqliteFile(const QString& path, QString* error);

// Puts replacement in target's place in one rename, after flushing it to disk
// and giving it target's mode and group (ShareAsReplacement); target stays as
// it was when this fails.
bool ReplaceFileAtomically(const QString& replacement, const QString& target, QString* error);

// The journal files SQLite may keep beside a database.
QStringList SqliteSideFiles(const QString& path);

}  // namespace vx
