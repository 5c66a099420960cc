/*
 * Runs the folder-permission command that the README documents, against a test folder and group,
 * and checks whether a path's status changed since this boot. The command is read from the README
 * and its example folder and group name are swapped for the given ones. The result then runs under
 * sh with its output passed through.
 */
#include "support/permissioncommand.h"

#include "core/files/workstation.h"
#include "support/testenv.h"
#include "support/waits.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <sys/stat.h>

#include <chrono>

namespace vxtest {

namespace {

// The command as the README gives it, for its program folder /srv/vexmir and
// its group clerks; empty when the README holds it no longer.
QString commandInReadme() {
    // The README lies two levels above the fixtures folder.
    QFile readme(QDir::cleanPath(fixturesFolder() + QStringLiteral("/../../README.md")));
    if (!readme.open(QIODevice::ReadOnly)) return {};
    // Captures the text inside backticks that begins with this mkdir and find pair; simplified()
    // then folds its whitespace.
    static const QRegularExpression command(
        QStringLiteral("`(mkdir -p /srv/vexmir/Temp && find /srv/vexmir [^`]*)`"));
    return command.match(QString::fromUtf8(readme.readAll())).captured(1).simplified();
}

// Wraps the text in single quotes and writes each quote inside as '\'', so "O'Hara" becomes
// 'O'\''Hara'.
QString shellQuoted(const QString& text) {
    return QLatin1Char('\'') + QString(text).replace(QLatin1String("'"), QLatin1String("'\\''")) +
           QLatin1Char('\'');
}

}  // namespace

bool RunPermissionCommand(const QString& folder, gid_t group) {
    QString command = commandInReadme();
    if (command.isEmpty()) {
        qWarning("the README gives no permission command");
        return false;
    }
    // Only the whole word clerks is replaced, by the group's number.
    command.replace(QStringLiteral("/srv/vexmir"), shellQuoted(folder))
        .replace(QRegularExpression(QStringLiteral("\\bclerks\\b")), QString::number(group));
    QProcess shell;
    shell.setProcessChannelMode(QProcess::ForwardedChannels);
    shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
    // Fails on a timeout after kHangMs, a crash or a non-zero exit.
    return shell.waitForFinished(kHangMs) && shell.exitStatus() == QProcess::NormalExit &&
           shell.exitCode() == 0;
}

// Compares the inode change time, in nanoseconds, with the boot start; a path that lstat cannot
// read gives false.
bool StatusChangedSinceThisBootBegan(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return false;
    const std::chrono::nanoseconds changed =
        std::chrono::seconds(info.st_ctim.tv_sec) + std::chrono::nanoseconds(info.st_ctim.tv_nsec);
    return std::chrono::system_clock::time_point(
               std::chrono::duration_cast<std::chrono::system_clock::duration>(changed)) >
           vx::ThisBootBegan();
}

}  // namespace vxtest
