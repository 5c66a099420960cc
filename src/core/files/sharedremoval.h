#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace vx {

// What lies in the shared program folder is outside input: while a folder
// there is removed, another clerk may put a link in place of any folder in it,
// or of the folder itself. A removal never leaves the folder it was given: it
// holds each folder by a descriptor, opened without following a link, and
// removes names relative to it; a link met on the way is removed, never
// followed.

// Removes folder with everything in it. It is first renamed to privateName
// (beside it; empty: "<name>.part-<owner tag>", a name of this process that a
// later start can attribute). A link or file found in its place is removed
// itself. True when it is gone.
bool RemoveSharedFolder(const QString& folder, const QString& privateName = QString());
// Removes everything in folder but the entries it holds under the kept names.
// True when nothing else is left.
bool EmptySharedFolder(const QString& folder, const QStringList& kept = {});
// The same for a folder held by its descriptor.
bool EmptyOpenedFolder(int folderFd, const QStringList& kept = {});
// Told the path of each folder whose listing was read, before anything in it
// is removed; tests swap entries at that moment. Empty: none.
void SetSharedRemovalListedHook(std::function<void(const QString& folder)> hook);

}  // namespace vx
