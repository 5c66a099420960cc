#include "yeardata/yearfile/yearfileinuse.h"

#include "core/files/sharedfolder.h"
#include "core/files/sharedpath.h"
#include "core/files/workstation.h"
#include "core/state/sharedstate.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace vx {

namespace {

constexpr std::chrono::minutes kRefreshEvery{1};
constexpr int kMarkAttempts = 3;
const QString kMarkerSuffix = QStringLiteral(".lock");

QString canonicalKey(const QString& yearFile) {
    return QFileInfo(yearFile).absoluteFilePath();
}

QString ownMarkerName() {
    QString name = WorkstationId().left(64);
    for (QChar& c : name)
        if (!c.isLetterOrNumber() && c != u'.' && c != u'_' && c != u'-' && c != u'+') c = u'_';
    return name + QLatin1Char('_') + QString::number(QCoreApplication::applicationPid()) +
           kMarkerSuffix;
}

// The lines a lock file of Qt begins with (process id, program, machine), so
// that marks of either kind read alike; the machine as its workstation id.
QByteArray ownMarkerContents() {
    return QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
           QCoreApplication::applicationName().toUtf8() + '\n' + WorkstationId().toUtf8() + '\n';
}

// The mark is written in the folder held open, as a regular file of this
// process's name: a link or FIFO a clerk put there is refused, not followed.
bool writeMarker(const QString& path, QString* problem) {
    QString why;
    const FolderHandle folder = OpenSharedFolder(QFileInfo(path).absolutePath(), true, &why);
    const QString name = QFileInfo(path).fileName();
    if (folder.isValid()) why = SharedFileProblem(folder.fd(), name, path);
    if (!why.isEmpty()) {
        if (problem) *problem = why;
        return false;
    }
    const int fd =
        ::openat(folder.fd(), QFile::encodeName(name).constData(),
                 O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    const QByteArray contents = ownMarkerContents();
    const bool written = file.write(contents) == contents.size() && file.flush();
    if (written) ShareOpenedFile(folder.fd(), fd);
    file.close();
    if (!written) ::unlinkat(folder.fd(), QFile::encodeName(name).constData(), 0);
    return written;
}

struct MarkHolder {
    qint64 pid = 0;
    QString workstation;  // its workstation id
};

// What a mark in the held mark folder tells: its holder where its text names
// one, and its entry's times; or why this user could not read it (errno).
struct ReadMark {
    std::optional<MarkHolder> holder;
    struct stat entry {};
    int unreadable = 0;
};

// A lock file of Qt gives the host name, then the machine id and the boot id;
// the program's own marks give the workstation id on the host's line.
std::optional<MarkHolder> holderIn(const QByteArray& text) {
    const QList<QByteArray> lines = text.split('\n');
    if (lines.size() < 3) return std::nullopt;
    bool isNumber = false;
    const qint64 pid = lines[0].trimmed().toLongLong(&isNumber);
    if (!isNumber || pid <= 0) return std::nullopt;
    const QString host = QString::fromUtf8(lines[2].trimmed());
    if (lines.size() < 5) return MarkHolder{pid, host};
    return MarkHolder{pid, WorkstationIdOf(host, lines[4].trimmed(), lines[3].trimmed())};
}

// The mark name in the held folder, read as the work folders' marks are:
// never through a link, never waiting on a FIFO. Only a regular file is a
// mark; anything else a clerk put there is none. One this user cannot read
// (another user's, of mode 0600) is still a mark, judged by its time alone.
std::optional<ReadMark> readMark(int folderFd, const char* name) {
    ReadMark mark;
    if (::fstatat(folderFd, name, &mark.entry, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(mark.entry.st_mode))
        return std::nullopt;
    const int fd = ::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Gone meanwhile, or swapped for a link: no mark, as anything else
        // that is no regular file.
        if (errno == ENOENT || errno == ELOOP) return std::nullopt;
        mark.unreadable = errno;
        return mark;
    }
    char text[4096];
    ssize_t length = -1;
    struct stat opened {};
    const bool isFile = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode);
    if (isFile) {
        mark.entry = opened;
        length = ::read(fd, text, sizeof text);
        if (length < 0) mark.unreadable = errno;
    }
    ::close(fd);
    if (!isFile) return std::nullopt;
    if (length >= 0) mark.holder = holderIn(QByteArray(text, length));
    return mark;
}

bool markIsLive(const ReadMark& mark) {
    if (mark.holder) {
        const QString tag =
            QString::number(mark.holder->pid) + QLatin1Char('@') + mark.holder->workstation;
        if (IsAbandonedHere(tag, MarkTimeOf(mark.entry))) return false;
        // A process of this boot runs; one of another boot that refreshed its
        // mark since this boot began is another machine's, judged as one.
        if (IsThisBoot(mark.holder->workstation)) return true;
    }
    const QDateTime refreshed = QDateTime::fromSecsSinceEpoch(mark.entry.st_mtim.tv_sec, Qt::UTC);
    return refreshed >
           QDateTime::currentDateTimeUtc().addSecs(
               -std::chrono::duration_cast<std::chrono::seconds>(kYearFileStaleAfter).count());
}

// The mark folder removed when no mark is left in it, and this process's mark
// before when given, through the year folder held: a folder swapped for a link
// meanwhile leads no removal elsewhere.
void removeOwnMark(const QString& markFolder, const QString& marker = QString()) {
    const QFileInfo folder(markFolder);
    QString problem;
    const FolderHandle year = OpenSharedFolder(folder.absolutePath(), false, &problem);
    if (!year.isValid()) return;
    const QByteArray folderName = QFile::encodeName(folder.fileName());
    if (!marker.isEmpty()) {
        const FolderHandle held(::openat(year.fd(), folderName.constData(),
                                         O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (held.isValid())
            ::unlinkat(held.fd(), QFile::encodeName(QFileInfo(marker).fileName()).constData(), 0);
    }
    ::unlinkat(year.fd(), folderName.constData(), AT_REMOVEDIR);
}

// The marks this process holds, refreshed by one background thread so that a
// busy user-interface thread never lets them look abandoned.
class MarkerRegistry {
public:
    ~MarkerRegistry() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (refresher_.joinable()) refresher_.join();
        std::lock_guard lock(mutex_);
        for (const auto& [key, marker] : held_) removeOwnMark(YearFileMarkerFolder(key), marker);
        held_.clear();
    }

    bool mark(const QString& yearFile, QString* problem) {
        std::lock_guard lock(mutex_);
        const QString key = canonicalKey(yearFile);
        if (held_.count(key)) return true;
        const QString folder = YearFileMarkerFolder(key);
        const QString marker = folder + QLatin1Char('/') + ownMarkerName();
        for (int attempt = 0; attempt < kMarkAttempts; ++attempt) {
            if (writeMarker(marker, problem)) {
                held_.emplace(key, marker);
                if (!refresher_.joinable()) refresher_ = std::thread([this] { refreshLoop(); });
                return true;
            }
            // Its last holder may have removed the folder meanwhile; an empty
            // folder this user may not write in (another clerk's, made before
            // marks were shared) is made anew.
            removeOwnMark(folder);
        }
        return false;
    }

    void release(const QString& yearFile) {
        std::lock_guard lock(mutex_);
        const QString key = canonicalKey(yearFile);
        const auto held = held_.find(key);
        if (held == held_.end()) return;
        // The folder goes only when no other mark is left.
        removeOwnMark(YearFileMarkerFolder(key), held->second);
        held_.erase(held);
    }

private:
    void refreshLoop() {
        std::unique_lock lock(mutex_);
        while (!wake_.wait_for(lock, kRefreshEvery, [this] { return stopping_; })) {
            for (const auto& [key, marker] : held_) {
                // A mark removed by someone who judged it wrongly is made again.
                if (::utimensat(AT_FDCWD, QFile::encodeName(marker).constData(), nullptr,
                                AT_SYMLINK_NOFOLLOW) != 0)
                    writeMarker(marker, nullptr);
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::map<QString, QString> held_;
    std::thread refresher_;
};

MarkerRegistry& registry() {
    static MarkerRegistry instance;
    return instance;
}

bool missing(int folderFd, const QByteArray& name) {
    struct stat info {};
    return ::fstatat(folderFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 &&
           errno == ENOENT;
}

// The mark folder held open, never through a link, whoever made it: the
// program makes none there. Invalid with problem empty when there is none;
// with problem saying why when anything else is in its place or it cannot be
// opened.
FolderHandle openMarkFolder(const QString& markFolder, QString* problem) {
    const QFileInfo mark(markFolder);
    bool blocked = false;
    const FolderHandle year = OpenSharedFolder(mark.absolutePath(), false, problem, &blocked);
    struct stat info {};
    if (!year.isValid()) {
        if (!blocked && ::lstat(QFile::encodeName(mark.absolutePath()).constData(), &info) != 0 &&
            errno == ENOENT)
            problem->clear();
        return FolderHandle();
    }
    const QByteArray name = QFile::encodeName(mark.fileName());
    FolderHandle held(
        ::openat(year.fd(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (held.isValid()) return held;
    const int error = errno;
    if (missing(year.fd(), name)) return held;
    if (::fstatat(year.fd(), name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        !S_ISDIR(info.st_mode))
        *problem = S_ISLNK(info.st_mode) ? SharedFileProblem(year.fd(), mark.fileName(), markFolder)
                                         : NotAFolderText(markFolder);
    else
        *problem = ThaiThenEnglish(QStringLiteral("ไม่สามารถเปิดโฟลเดอร์ %1 ได้ (%2)")
                                       .arg(QDir::toNativeSeparators(markFolder),
                                            QString::fromLocal8Bit(std::strerror(error))),
                                   QStringLiteral("Cannot open the folder %1: %2")
                                       .arg(QDir::toNativeSeparators(markFolder),
                                            QString::fromLocal8Bit(std::strerror(error))));
    return FolderHandle();
}

// A mark that cannot be read may be a workstation's that has the year open.
QString unreadableMarkText(const QString& mark, int error) {
    const QString path = QDir::toNativeSeparators(mark);
    const QString why = QString::fromLocal8Bit(std::strerror(error));
    const auto minutes = kYearFileStaleAfter.count();
    return BilingualText{
        QStringLiteral("This user cannot read the in-use mark %1 (%2). It may be that of a "
                       "workstation that has the service year open, so the year counts as in use "
                       "until %3 minutes after the mark last changed.")
            .arg(path, why)
            .arg(minutes),
        QStringLiteral("ผู้ใช้นี้ไม่สามารถอ่านไฟล์แสดงการเปิดใช้ปี %1 ได้ (%2) "
                       "ไฟล์นี้อาจเป็นของเครื่องที่กำลังเปิดปีที่ให้บริการนี้อยู่ "
                       "จึงถือว่าปีนี้ยังเปิดใช้อยู่จนกว่าจะครบ %3 นาทีหลังจากไฟล์นี้เปลี่ยนแปลงครั้งล่าสุด")
            .arg(path, why)
            .arg(minutes)}
        .pick();
}

// The marks of the held mark folder judged: whether one this user read
// counts, what the clerk is told of the first that counts though it could not
// be read, and those found dead.
struct MarksFound {
    bool live = false;
    QString liveUnread;
    QList<QByteArray> dead;
};

MarksFound judgeMarks(DIR* entries, int folderFd, const QString& markFolder) {
    MarksFound found;
    while (const dirent* entry = ::readdir(entries)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (!name.endsWith(kMarkerSuffix)) continue;
        const std::optional<ReadMark> mark = readMark(folderFd, entry->d_name);
        if (!mark) continue;
        // A mark this user could not read is left to those who can judge it.
        if (!markIsLive(*mark)) {
            if (!mark->unreadable) found.dead.append(QByteArray(entry->d_name));
        } else if (!mark->unreadable) {
            found.live = true;
        } else if (found.liveUnread.isEmpty()) {
            found.liveUnread =
                unreadableMarkText(markFolder + QLatin1Char('/') + name, mark->unreadable);
        }
    }
    return found;
}

}  // namespace

QString YearFileMarkerFolder(const QString& yearFile) {
    const QFileInfo info(yearFile);
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() +
           QStringLiteral(".inuse");
}

bool MarkYearFileInUse(const QString& yearFile, QString* problem) {
    return registry().mark(yearFile, problem);
}

void ReleaseYearFileInUse(const QString& yearFile) {
    registry().release(yearFile);
}

bool IsYearFileInUse(const QString& yearFile, QString* cannotTell) {
    // Read and cleaned through the folder held open. Marks that cannot be
    // read may be live ones: whatever lies in the mark folder's place but a
    // folder, or a folder that cannot be opened, counts as use.
    QString problem;
    const FolderHandle held = openMarkFolder(YearFileMarkerFolder(yearFile), &problem);
    if (!held.isValid()) {
        if (problem.isEmpty()) return false;
        if (cannotTell) *cannotTell = YearUseUnknownText(problem);
        return true;
    }
    const int listed = ::dup(held.fd());
    DIR* entries = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!entries) {
        if (listed >= 0) ::close(listed);
        if (cannotTell)
            *cannotTell = YearUseUnknownText(QString::fromLocal8Bit(std::strerror(errno)));
        return true;
    }
    ::rewinddir(entries);  // the copy shares the held descriptor's place
    const MarksFound marks = judgeMarks(entries, held.fd(), YearFileMarkerFolder(yearFile));
    ::closedir(entries);
    for (const QByteArray& name : marks.dead)
        ::unlinkat(held.fd(), name.constData(), 0);  // where this user may
    if (marks.live || marks.liveUnread.isEmpty()) return marks.live;
    if (cannotTell) *cannotTell = marks.liveUnread;
    return true;
}

QString YearUseUnknownText(const QString& problem) {
    return BilingualText{QStringLiteral("Whether the service year is open at another "
                                        "workstation cannot be told, so its file is left as it "
                                        "is."),
                         QStringLiteral("ไม่สามารถตรวจได้ว่าปีการให้บริการนี้เปิดใช้อยู่ที่เครื่องอื่นหรือไม่ "
                                        "จึงไม่แก้ไขไฟล์ของปีนี้")}
               .pick() +
           QLatin1Char('\n') + problem;
}

}  // namespace vx
