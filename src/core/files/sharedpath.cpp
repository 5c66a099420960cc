/*
 * Opens folders and files under the shared program folder one name at a time through descriptors,
 * and builds the two-language messages shown when something is in the way. walkTo splits a path
 * into a starting folder and names; OpenFolderOfProgram opens the start and passes each name to
 * stepInto, which opens it without following a link, makes it when allowed, and follows a link
 * only through openThroughLink. The FolderHandle returned owns the last descriptor.
 * SharedFileProblem, CreateNewSharedFile and OpenRegularFileToRead use such a handle to refuse
 * links and non-regular files at a file's name.
 */
#include "core/files/sharedpath.h"

#include "core/files/sharedfolder.h"
#include "core/state/sharedstate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>

namespace vx {

namespace {

// No O_NOFOLLOW here: the walk's starting folder is opened through any link in its path, while
// stepInto adds O_NOFOLLOW for each name below it.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

std::optional<struct stat> statAt(int folderFd, const QString& name) {
    struct stat info {};
    // AT_SYMLINK_NOFOLLOW describes a link as itself, not what it leads to.
    if (::fstatat(folderFd, QFile::encodeName(name).constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return info;
}

QString linkTarget(int folderFd, const QString& name) {
    char target[4096];
    const ssize_t size =
        ::readlinkat(folderFd, QFile::encodeName(name).constData(), target, sizeof target);
    // readlinkat does not end the text with a null, so its size bounds it; a failure gives empty
    // text.
    return size < 0 ? QString() : QFile::decodeName(QByteArray(target, int(size)));
}

std::optional<uid_t> ownerOf(const QString& path) {
    struct stat info {};
    // stat follows links, so this is the owner of what the path leads to; an empty path has no
    // owner, leaving only root's links as the installation's.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return info.st_uid;
}

// A link the installation made: root's, or the program folder's owner's.
bool isInstallationLink(const struct stat& link, const QString& programFolder) {
    if (link.st_uid == 0) return true;
    const std::optional<uid_t> owner = ownerOf(programFolder);
    return owner && link.st_uid == *owner;
}

QString cannotOpenText(const QString& path, int error) {
    const QString reason = QString::fromLocal8Bit(std::strerror(error));
    return ThaiThenEnglish(
        QStringLiteral("ไม่สามารถเปิดโฟลเดอร์ %1 ได้ (%2)").arg(shown(path), reason),
        QStringLiteral("Cannot open the folder %1: %2").arg(shown(path), reason));
}

// Where the walk starts and the names it takes from there.
struct Walk {
    QString base;
    QStringList names;
    // Inside the program folder, where any clerk may have put a link.
    bool shared = false;
};

Walk walkTo(const QString& folder, const QString& programFolder) {
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QString app = programFolder.isEmpty()
                            ? QString()
                            : QDir::cleanPath(QFileInfo(programFolder).absoluteFilePath());
    // The '/' test keeps /opt/vx2 from counting as inside /opt/vx. For /opt/vx/data/y1 the walk
    // starts at /opt/vx with names data and y1.
    if (!app.isEmpty() && (path == app || path.startsWith(app + QLatin1Char('/'))))
        return {app, path.mid(app.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts), true};
    // Elsewhere (a folder the user chose), from the nearest one that is there.
    Walk walk{path, {}, false};
    // At least one name is always taken off, so even an existing last folder is opened by stepInto
    // without following a link. For /home/u/out/new with only /home/u there, the walk starts at
    // /home/u with names out and new.
    while (walk.base != QLatin1String("/") &&
           (walk.names.isEmpty() || !QFileInfo::exists(walk.base))) {
        const QFileInfo info(walk.base);
        walk.names.prepend(info.fileName());
        walk.base = info.absolutePath();
    }
    return walk;
}

// Opens the folder the link name in the folder leads to, when the link may be
// followed. The link is read once, through a descriptor of the link itself:
// its owner is judged and its target read from that one link, and the target
// is then opened by itself (a relative one from the link's folder, as the
// system would), so a swap of the name meanwhile leads nowhere else.
int openThroughLink(int folderFd, const QString& name, const Walk& walk) {
    // O_PATH with O_NOFOLLOW opens the link itself, and readlinkat with an empty name reads that
    // very link; one byte is left for the closing null.
    const int link =
        ::openat(folderFd, QFile::encodeName(name).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (link < 0) return -1;
    struct stat info {};
    char target[PATH_MAX];
    ssize_t size = -1;
    if (::fstat(link, &info) == 0 && S_ISLNK(info.st_mode) &&
        (!walk.shared || isInstallationLink(info, walk.base)))
        size = ::readlinkat(link, "", target, sizeof target - 1);
    ::close(link);
    // Failure to read, a name that is no longer a link, or an owner refused all end here, reported
    // as ELOOP, the error an O_NOFOLLOW open of a link gives.
    if (size <= 0) {
        errno = ELOOP;
        return -1;
    }
    target[size] = '\0';
    // A relative target is resolved from the link's folder and an absolute one ignores folderFd;
    // links inside the target are followed.
    return ::openat(folderFd, target, kFolderFlags);
}

// One step of the walk: the folder name in parent, made when missing and
// make is set. -1 with problem set when it cannot be used.
int stepInto(int parentFd, const QString& name, const QString& path, const Walk& walk, bool make,
             QString* problem, bool* blocked) {
    const QByteArray native = QFile::encodeName(name);
    // Three attempts let a name that vanished after a failed open, or a mkdir lost to another
    // maker, be looked at again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = ::openat(parentFd, native.constData(), kFolderFlags | O_NOFOLLOW);
        if (fd >= 0) return fd;
        const int error = errno;
        const std::optional<struct stat> there = statAt(parentFd, name);
        if (!there) {
            // Nothing there: only a missing name with make set goes on to be made; otherwise the
            // open's error is reported.
            if (error != ENOENT || !make) {
                *problem = cannotOpenText(path, error);
                return -1;
            }
            // Another workstation may make the same folder at the same moment.
            if (::mkdirat(parentFd, native.constData(), 0700) == 0) {
                const int made = ::openat(parentFd, native.constData(), kFolderFlags | O_NOFOLLOW);
                if (made >= 0) ShareOpenedFolder(parentFd, made);
                if (made >= 0) return made;
            }
            // A refused mkdir, often EEXIST from a folder made meanwhile, or a failed open of the
            // new one, goes round to look at the name again.
            continue;
        }
        if (S_ISLNK(there->st_mode)) {
            if (const int fd = openThroughLink(parentFd, name, walk); fd >= 0) return fd;
            *problem = LinkInTheWayText(path, linkTarget(parentFd, name));
            *blocked = true;
            return -1;
        }
        if (!S_ISDIR(there->st_mode)) {
            *problem = NotAFolderText(path);
            *blocked = true;
            return -1;
        }
    }
    *problem = cannotOpenText(path, errno);
    return -1;
}

}  // namespace

FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept {
    // The self check keeps the held descriptor from being closed and then handed back to itself.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

FolderHandle::~FolderHandle() {
    if (fd_ >= 0) ::close(fd_);
}

int FolderHandle::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

FolderHandle OpenSharedFolder(const QString& folder, bool make, QString* problem, bool* blocked) {
    return OpenFolderOfProgram(state().AppFolder, folder, make, problem, blocked);
}

FolderHandle OpenFolderOfProgram(const QString& programFolder, const QString& folder, bool make,
                                 QString* problem, bool* blocked) {
    QString why;
    bool inTheWay = false;
    const Walk walk = walkTo(folder, programFolder);
    // A failure here records why and leaves the handle invalid, so the loop below stops at once.
    FolderHandle current(::open(QFile::encodeName(walk.base).constData(), kFolderFlags));
    if (!current.isValid()) why = cannotOpenText(walk.base, errno);
    QString path = walk.base;
    for (const QString& name : walk.names) {
        if (!current.isValid()) break;
        path += QLatin1Char('/') + name;
        // stepInto runs while the parent is still held; the assignment closes the parent only
        // after the next step returns.
        current = FolderHandle(stepInto(current.fd(), name, path, walk, make, &why, &inTheWay));
    }
    // why stays empty on success, so problem is cleared then.
    if (problem) *problem = why;
    if (blocked) *blocked = inTheWay;
    return current;
}

QString SharedFileProblem(int folderFd, const QString& name, const QString& path) {
    const std::optional<struct stat> there = statAt(folderFd, name);
    // Nothing there is no problem either: a new file may be made at the name.
    if (!there || S_ISREG(there->st_mode)) return QString();
    if (S_ISLNK(there->st_mode)) return LinkInTheWayText(path, linkTarget(folderFd, name));
    return NotARegularFileText(path, there->st_mode);
}

QString SharedFileProblem(const QString& path) {
    QString problem;
    bool blocked = false;
    const FolderHandle folder =
        OpenSharedFolder(QFileInfo(path).absolutePath(), false, &problem, &blocked);
    // A folder that is missing or unreadable is left to the caller's own check.
    if (!folder.isValid()) return blocked ? problem : QString();
    return SharedFileProblem(folder.fd(), QFileInfo(path).fileName(), path);
}

bool CreateNewSharedFile(const QString& path, QString* problem) {
    const FolderHandle folder = OpenSharedFolder(QFileInfo(path).absolutePath(), false, problem);
    if (!folder.isValid()) return false;
    const QString name = QFileInfo(path).fileName();
    // O_EXCL: never through a link, never over a file that is there.
    const int fd = ::openat(folder.fd(), QFile::encodeName(name).constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    const int error = errno;
    // A regular file already there gives no problem text, so the system's error, for instance
    // "File exists", is shown instead.
    QString why = SharedFileProblem(folder.fd(), name, path);
    if (why.isEmpty())
        why = ThaiThenEnglish(QStringLiteral("ไม่สามารถสร้างไฟล์ %1 ได้ (%2)")
                                  .arg(shown(path), QString::fromLocal8Bit(std::strerror(error))),
                              QStringLiteral("Cannot make the file %1: %2")
                                  .arg(shown(path), QString::fromLocal8Bit(std::strerror(error))));
    if (problem) *problem = why;
    return false;
}

int OpenRegularFileToRead(const QString& path, QString* problem) {
    // Non-blocking: opening a FIFO would otherwise wait for a writer.
    constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
    const QFileInfo file(path);
    int fd = -1;
    if (walkTo(file.absolutePath(), state().AppFolder).shared) {
        // A file of the program folder (a template, a year) is reached through
        // its folder held, and a link at its name is not followed: it could
        // lead to a file the clerk reading may read and no other.
        QString why;
        const FolderHandle folder = OpenSharedFolder(file.absolutePath(), false, &why);
        if (!folder.isValid()) {
            *problem = why.isEmpty() ? cannotOpenText(file.absolutePath(), errno) : why;
            return -1;
        }
        fd = ::openat(folder.fd(), QFile::encodeName(file.fileName()).constData(),
                      kReadFlags | O_NOFOLLOW);
        const int error = errno;
        if (fd < 0) {
            const QString inTheWay = SharedFileProblem(folder.fd(), file.fileName(), path);
            if (!inTheWay.isEmpty()) {
                *problem = inTheWay;
                // SharedFileProblem's own calls may change errno, so the open's error is put back
                // for the message below.
                errno = error;
                return -1;
            }
        }
        errno = error;
    } else {
        // Outside the program folder the path is opened as given, links followed.
        fd = ::open(QFile::encodeName(path).constData(), kReadFlags);
    }
    struct stat info {};
    // fstat checks what was actually opened, not the name, so a FIFO or device swapped in is still
    // caught.
    if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) return fd;
    const int error = errno;
    // An opened descriptor of the wrong kind is closed and described by its kind; a failed open is
    // described by its error.
    if (fd >= 0) ::close(fd);
    if (fd < 0)
        *problem =
            ThaiThenEnglish(QStringLiteral("ไม่สามารถเปิดไฟล์ %1 ได้ (%2)")
                                .arg(shown(path), QString::fromLocal8Bit(std::strerror(error))),
                            QStringLiteral("Cannot open the file %1: %2")
                                .arg(shown(path), QString::fromLocal8Bit(std::strerror(error))));
    else
        *problem = NotARegularFileText(path, info.st_mode);
    return -1;
}

QString PathThroughFolder(int folderFd, const QString& name) {
    // Folder descriptor 7 and name y.db give /proc/self/fd/7/y.db; an empty name gives the folder
    // itself with a closing slash.
    return QStringLiteral("/proc/self/fd/%1/").arg(folderFd) + name;
}

QString ShownWithFolderName(QString text, const QString& shownFolder) {
    // Any digits after /proc/self/fd/ match, so /proc/self/fd/7/y.db is shown as shownFolder
    // followed by /y.db.
    static const QRegularExpression held(QStringLiteral("/proc/self/fd/\\d+"));
    return text.replace(held, QDir::toNativeSeparators(shownFolder));
}

QString ThaiThenEnglish(const QString& thai, const QString& english) {
    return thai + QLatin1Char('\n') + english;
}

QString LinkInTheWayText(const QString& path, const QString& target) {
    return ThaiThenEnglish(
        QStringLiteral("%1 เป็นลิงก์ (symbolic link) ไปยัง %2 โปรแกรมจะไม่เขียนผ่านลิงก์นี้ "
                       "กรุณาแจ้งผู้ดูแลระบบให้ลบลิงก์นี้ออก")
            .arg(shown(path), shown(target)),
        QStringLiteral("%1 is a symbolic link to %2; the program does not write through it. Ask "
                       "the system administrator to remove the link.")
            .arg(shown(path), shown(target)));
}

namespace {

// What kind of file stands where a regular file belongs, in both languages.
struct KindWords {
    QString thai;
    QString english;
};

std::optional<KindWords> kindWords(mode_t kind) {
    // S_IFMT keeps the type bits only; a kind of 0, a regular file or a link has no words and
    // takes the general text below.
    switch (kind & S_IFMT) {
        case S_IFIFO:
            return KindWords{QStringLiteral("FIFO"), QStringLiteral("a FIFO")};
        case S_IFDIR:
            return KindWords{QStringLiteral("โฟลเดอร์"), QStringLiteral("a folder")};
        case S_IFCHR:
        case S_IFBLK:
            return KindWords{QStringLiteral("อุปกรณ์"), QStringLiteral("a device")};
        case S_IFSOCK:
            return KindWords{QStringLiteral("ซ็อกเก็ต"), QStringLiteral("a socket")};
        default:
            return std::nullopt;
    }
}

}  // namespace

QString NotARegularFileText(const QString& path, mode_t kind) {
    if (const std::optional<KindWords> words = kindWords(kind))
        return ThaiThenEnglish(
            QStringLiteral("%1 เป็น%2 ไม่ใช่ไฟล์ข้อมูลธรรมดา โปรแกรมจึงไม่ใช้ กรุณาแจ้งผู้ดูแลระบบให้ลบออก")
                .arg(shown(path), words->thai),
            QStringLiteral("%1 is %2, not a plain file; the program does not use it. Ask the "
                           "system administrator to remove it.")
                .arg(shown(path), words->english));
    return ThaiThenEnglish(
        QStringLiteral("%1 ไม่ใช่ไฟล์ข้อมูลธรรมดา (อาจเป็น FIFO โฟลเดอร์ หรืออุปกรณ์) โปรแกรมจึงไม่ใช้ "
                       "กรุณาแจ้งผู้ดูแลระบบให้ลบออก")
            .arg(shown(path)),
        QStringLiteral("%1 is not a plain file (a FIFO, a folder or a device); the program does "
                       "not use it. Ask the system administrator to remove it.")
            .arg(shown(path)));
}

QString NotAFolderText(const QString& path) {
    return ThaiThenEnglish(
        QStringLiteral("%1 เป็นไฟล์ ไม่ใช่โฟลเดอร์ที่โปรแกรมใช้ กรุณาแจ้งผู้ดูแลระบบให้ลบไฟล์นี้ออก")
            .arg(shown(path)),
        QStringLiteral("%1 is a file where the program keeps a folder. Ask the system "
                       "administrator to remove the file.")
            .arg(shown(path)));
}

}  // namespace vx
