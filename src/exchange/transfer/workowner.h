#pragma once

#include <QString>

namespace vx {

// The program folder, and with it the work folder Temp, may be shared by
// several workstations. Work left there names the host and the process that
// made it, so that a start-up removes only work of this host whose process has
// ended (a crash or a kill), never that of a program still running elsewhere.

// "<process id>@<host>" of this process.
QString OwnerTag();
// True when tag names this host and a process that is no longer running.
// Tags of other hosts, and text that is no tag, are never abandoned.
bool IsAbandonedHere(const QString& tag);

// Marks a work folder just made as this process's; false when the mark cannot
// be written (a read-only work folder).
bool MarkWorkFolder(const QString& folder);
// Removes the exchange work folders (export-*, package-*, open-*) under
// workFolder that this host's ended processes left behind. Folders without a
// mark, of other hosts or of live processes, and every other file, stay.
// Returns how many were removed.
int RemoveAbandonedWorkFolders(const QString& workFolder);

// The temporary name under which a copy of file is written beside target
// before it is renamed into place.
QString StagedCopyName(const QString& target);
// Removes, from folder, staged copies that this host's ended processes left.
void RemoveAbandonedStagedCopies(const QString& folder);

}  // namespace vx
