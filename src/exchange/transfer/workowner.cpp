#include "exchange/transfer/workowner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSysInfo>

#include <cerrno>
#include <csignal>

namespace vx {

namespace {

const QString kMarkName = QStringLiteral(".owner");
const QString kStagedInfix = QStringLiteral(".part-");
const QStringList kWorkFolderPatterns = {QStringLiteral("export-*"), QStringLiteral("package-*"),
                                         QStringLiteral("open-*")};

bool processEnded(qint64 pid) {
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

QString readMark(const QString& folder) {
    QFile mark(QDir(folder).filePath(kMarkName));
    if (!mark.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(mark.read(1024)).trimmed();
}

}  // namespace

QString OwnerTag() {
    return QString::number(QCoreApplication::applicationPid()) + QLatin1Char('@') +
           QSysInfo::machineHostName();
}

bool IsAbandonedHere(const QString& tag) {
    const qsizetype at = tag.indexOf(QLatin1Char('@'));
    if (at <= 0) return false;
    bool isNumber = false;
    const qint64 pid = tag.left(at).toLongLong(&isNumber);
    if (!isNumber || pid <= 0) return false;
    return tag.mid(at + 1) == QSysInfo::machineHostName() && processEnded(pid);
}

bool MarkWorkFolder(const QString& folder) {
    QSaveFile mark(QDir(folder).filePath(kMarkName));
    return mark.open(QIODevice::WriteOnly) && mark.write(OwnerTag().toUtf8()) >= 0 && mark.commit();
}

int RemoveAbandonedWorkFolders(const QString& workFolder) {
    int removed = 0;
    const QFileInfoList folders =
        QDir(workFolder).entryInfoList(kWorkFolderPatterns, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo& folder : folders) {
        if (folder.isSymLink() || !IsAbandonedHere(readMark(folder.filePath()))) continue;
        if (QDir(folder.filePath()).removeRecursively()) ++removed;
    }
    return removed;
}

QString StagedCopyName(const QString& target) {
    return target + kStagedInfix + OwnerTag();
}

void RemoveAbandonedStagedCopies(const QString& folder) {
    const QFileInfoList files = QDir(folder).entryInfoList(
        {QLatin1Char('*') + kStagedInfix + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
    for (const QFileInfo& file : files) {
        const QString name = file.fileName();
        const QString tag = name.mid(name.lastIndexOf(kStagedInfix) + kStagedInfix.size());
        if (IsAbandonedHere(tag)) QFile::remove(file.filePath());
    }
}

}  // namespace vx
