/*
 * Sweeps the work folders this workstation left behind: `.newyear-*` folders in the program
 * folder, then `.restore-*` and `.staging-*` folders in each of its subfolders, each pattern
 * handed to RemoveAbandonedWorkFolders.
 */
#include "years/yearadmin/yearworkleftovers.h"

#include "exchange/transfer/workowner.h"

#include <QDir>
#include <QFileInfo>

namespace vx {

void RemoveAbandonedYearWork(const QString& programFolder) {
    RemoveAbandonedWorkFolders(programFolder, {QStringLiteral(".newyear-*")});
    const QFileInfoList folders =
        QDir(programFolder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo& folder : folders) {
        // Linked folders are skipped, so nothing reached through a link is swept.
        if (folder.isSymLink()) continue;
        RemoveAbandonedWorkFolders(folder.filePath(),
                                   {QStringLiteral(".restore-*"), QStringLiteral(".staging-*")});
    }
}

}  // namespace vx
