#pragma once

#include "core/files/sharedpath.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace vx {

// Which hospitals a central file carries; a network file carries its own
// hospital's rows only.
enum class TransferScope { Network, All, Supra, One };

// The base name of a network hospital's file: "C_03_2548" (Buddhist era).
QString NetworkBaseName(const QString& subHospitalCode, const QDate& month);
// The base name of a main hospital's file to the agency:
// "<7-digit>(<9-digit>)_MM_YYYY_All", "..._Supra" or "..._<hospital code>".
QString CentralBaseName(const QString& code7, const QString& mainHospitalCode, const QDate& month,
                        TransferScope scope, const QString& hospitalCode = QString());
// Whether a hospital code can be part of a file's name: ASCII digits and
// letters only (the codes are digits, a network or supra hospital's followed
// by "S" or "T"; the 7-digit lookup's "ProgrammerErr" is letters).
bool FitsFileName(const QString& code);
// The description text of a central scope: "ALL", "SUPRA" or "SELECT".
QString ScopeDescription(TransferScope scope);

// The one description row of a transfer file.
struct TransferDescription {
    QString month;  // "01/MM/YYYY", Buddhist era
    QString mainHospitalCode;
    QString mainHospitalName;
    QString subHospitalCode;
    QString subHospitalName;
    QString hospitalType;
    QString description;
};

// Reads the first description row of an open transfer database. Throws
// DataError when the table is missing or empty.
TransferDescription ReadTransferDescription(const QSqlDatabase& transfer);
// Adds the description row to an open transfer database. Throws DataError.
void WriteTransferDescription(const QSqlDatabase& transfer, const TransferDescription& row);

// A transfer file opened for reading: the zip's database extracted into a
// folder of its own under the work folder.
struct ExtractedTransfer {
    QString baseName;
    QString folder;        // made for this opening; removed with the database
    QString databasePath;  // folder/<base>.mdb
};

// Extracts the database of the zip zipPath (named by the zip's own base name)
// into a fresh work folder of this clerk's alone under workFolder (Temp when
// empty), held for the process; the paths go through its descriptor. Nothing is
// extracted from a zip that is unreadable, lacks the entry or names any entry
// with a folder part; error then says why, naming the folder as the clerk knows it.
std::optional<ExtractedTransfer> ExtractTransferFile(const QString& zipPath,
                                                     const QString& workFolder = QString(),
                                                     QString* error = nullptr);
// Removes an extracted or working database with its own folder.
void RemoveTransferFiles(const QString& databasePath);

// Zips the database into zipPath (one entry under its bare name), then reads
// the zip back whole: true only when the entry is there and reads back intact
// with the database's size.
bool ZipTransferDatabase(const QString& databasePath, const QString& zipPath,
                         QString* error = nullptr);

// Copies file to target, replacing a file of that name only once the copy is
// whole (written beside it under another name, checked, then renamed).
bool CopyWholeFile(const QString& file, const QString& target, QString* error = nullptr);
// The two halves of CopyWholeFile, for copies that go into place together:
// the whole copy beside target under a temporary name (empty text when it
// cannot be written), then that copy renamed over target in one step.
// A copy PlaceCopy put in place, known by its file (device and inode), which
// the rename keeps.
struct PlacedCopy {
    QString path;
    quint64 device = 0;
    quint64 inode = 0;
};
QString StageCopy(const QString& file, const QString& target, QString* error = nullptr);
bool PlaceCopy(const QString& staged, const QString& target, QString* error = nullptr,
               PlacedCopy* placed = nullptr);
// Takes a placed copy back: removed while its name still holds that very file.
// Another workstation may have put its own copy of the same name there since
// (two exports of one month at once): that one stays.
void RemovePlacedCopy(const PlacedCopy& copy);

// The folder for work files of the exchange under the program folder.
QString ExchangeWorkFolder();
// A folder of its own for one piece of work, under parent (the work folder
// Temp when empty), marked with this host and process while it is in use;
// empty text when none can be made. In Temp, which is kept sticky, it is a
// HeldWorkFolder only this clerk may enter, kept for the process
// (KeepHeldWorkFolder) and given as its path through its descriptor
// ("/proc/self/fd/N"); elsewhere it is made under its own name.
// Opens the work folder Temp, made when missing and kept sticky.
FolderHandle OpenExchangeWorkFolder();
QString MakeWorkSubfolder(const QString& prefix, const QString& parent = QString());
// What the user is told when no work folder can be made there.
QString WorkFolderUnwritableText(const QString& workFolder = QString());

}  // namespace vx
