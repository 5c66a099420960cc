#include "exchange/export/monthdelivery.h"

#include "core/data/sqlexec.h"
#include "core/files/sharedfolder.h"
#include "core/files/sharedpath.h"
#include "core/state/sharedstate.h"
#include "exchange/transfer/outgoingcopy.h"
#include "exchange/transfer/workowner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace vx {

namespace {

std::function<void(const QString&)>& stepObserver() {
    static std::function<void(const QString&)> observer;
    return observer;
}

// The folder's real path with the name, so that one place named twice (the
// chosen folder may be SentData, or a link to it) counts once.
QString sameName(const QString& place) {
    const QFileInfo info(place);
    QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (folder.isEmpty()) folder = info.absolutePath();
    return folder + QLatin1Char('/') + info.fileName();
}

const QString kPlacings = QStringLiteral("SentMonthFile");

// How many times an export put the month's file of that name in place, as
// the year counts them; none in a year no export counted in yet.
qint64 placingsOf(const QSqlDatabase& db, const QString& name) {
    QSqlQuery table = ExecuteSql(
        db, QStringLiteral("SELECT 1 FROM main.sqlite_master WHERE type = 'table' AND name = ?"),
        {kPlacings});
    if (!table.next()) return 0;
    table.finish();
    QSqlQuery q = ExecuteSql(
        db, QStringLiteral("SELECT Placings FROM main.%1 WHERE Name = ?").arg(kPlacings), {name});
    return q.next() ? q.value(0).toLongLong() : 0;
}

// Counts this placing, in the write transaction that holds it.
void countPlacing(const QSqlDatabase& db, const QString& name) {
    ExecuteSql(db, QStringLiteral("CREATE TABLE IF NOT EXISTS main.%1 (Name TEXT PRIMARY KEY, "
                                  "Placings INTEGER NOT NULL)")
                       .arg(kPlacings));
    ExecuteSql(db,
               QStringLiteral("INSERT INTO main.%1 (Name, Placings) VALUES (?, 1) ON CONFLICT "
                              "(Name) DO UPDATE SET Placings = Placings + 1")
                   .arg(kPlacings),
               {name});
}

// What the clerk of an export that another export of the month overtook is told.
QString overtakenText(const QString& place) {
    const QString name = QFileInfo(place).fileName();
    return BilingualText{
        QStringLiteral("Another workstation sent this month (%1) while this file was being "
                       "prepared. This file is older and was not sent. Please export the "
                       "month again.")
            .arg(name),
        QStringLiteral("เครื่องอื่นได้ส่งข้อมูลเดือนนี้ (%1) ระหว่างที่เครื่องนี้กำลังเตรียมไฟล์ "
                       "ไฟล์ของเครื่องนี้เก่ากว่าจึงไม่ได้ส่ง กรุณาส่งข้อมูลเดือนนี้ใหม่อีกครั้ง")
            .arg(name)}
        .pick();
}

QByteArray nameIn(const QString& path) {
    return QFile::encodeName(QFileInfo(path).fileName());
}

// The file sent before that could not be kept aside while the new one replaces it.
QString cannotKeepText(const QString& target, const QString& why) {
    const QFileInfo info(target);
    const QString folder = QDir::toNativeSeparators(info.absolutePath());
    return BilingualText{
        QStringLiteral("The file %1 sent before could not be kept in the folder %2 while the "
                       "new one replaces it (%3). Nothing was sent. Check that the folder may "
                       "be written to and has room, then try again.")
            .arg(info.fileName(), folder, why),
        QStringLiteral("ไม่สามารถเก็บไฟล์ %1 ที่ส่งไว้ก่อนหน้านี้ในโฟลเดอร์ %2 ระหว่างที่ไฟล์ใหม่แทนที่ได้ (%3) "
                       "จึงยังไม่ได้ส่งข้อมูล กรุณาตรวจสอบว่ามีสิทธิ์เขียนในโฟลเดอร์และมีพื้นที่ว่างพอ "
                       "แล้วลองอีกครั้ง")
            .arg(info.fileName(), folder, why)}
        .pick();
}

// A whole copy of the regular file name of folder under asideName, a file of
// its own written through the folder's descriptor: its time is its writing, so
// that the kept name counts from its giving, while the file sent before keeps
// its own date. (A second name would share the file's time: stamping it would
// move the date of the file delivered, and leaving it would make the kept name
// look older than a twin machine's boot.) The copy takes the file's mode and
// group, and times gets the file's own times, which the copy shows again when
// it is put back. False, errno telling why, and nothing left, when no whole
// copy can be made.
bool copyAside(int folder, const QByteArray& name, const QByteArray& asideName,
               struct timespec times[2]) {
    struct stat file {};
    const int copy = CopyRegularFileBetween(folder, QFile::decodeName(name), folder,
                                            QFile::decodeName(asideName), &file);
    if (copy < 0) return false;
    times[0] = file.st_atim;
    times[1] = file.st_mtim;
    // Sharing is best effort: a file system without owners (a memory stick)
    // refuses it.
    ReplacementShare(folder, QFile::decodeName(name)).applyTo(copy);
    const bool lasting = ::fsync(copy) == 0;
    const int error = errno;
    ::close(copy);
    if (!lasting) ::unlinkat(folder, asideName.constData(), 0);
    errno = error;
    return lasting;
}

// Keeps the regular file in target's place (name in the held folder), the
// copy sent before, as a whole copy under its kept name, so that a failure
// before the marks are committed can put it back; the file in place is only
// read, and keeps its date. Empty kept when there is none. A kill leaves the
// kept name with this process's tag, which the next export into that folder
// removes.
bool keepEarlier(int folder, const QString& target, QString* kept, struct timespec times[2],
                 QString* reason) {
    kept->clear();
    const QByteArray name = nameIn(target);
    struct stat file {};
    if (::fstatat(folder, name.constData(), &file, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(file.st_mode))
        return true;
    const QString aside = KeptCopyName(target);
    const QByteArray asideName = nameIn(aside);
    // A name of this process's alone: what stands there is a leftover.
    ::unlinkat(folder, asideName.constData(), 0);
    if (copyAside(folder, name, asideName, times)) {
        *kept = aside;
        return true;
    }
    if (reason) *reason = cannotKeepText(target, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

// A copy taken back that stays in its place, not counted as sent; kept names
// the file sent before where it waits aside.
QString copyStaysText(const QString& target, const QString& kept, const QString& why) {
    const QString place = QDir::toNativeSeparators(target);
    if (kept.isEmpty())
        return BilingualText{
            QStringLiteral("This export's file %1 could not be taken back (%2): it stays there "
                           "and does not count as sent. Please export the month again.")
                .arg(place, why),
            QStringLiteral("ไม่สามารถนำไฟล์ %1 ของการส่งครั้งนี้ออกได้ (%2) ไฟล์ยังอยู่ที่เดิมแต่ไม่นับว่าส่งแล้ว "
                           "กรุณาส่งข้อมูลเดือนนี้ใหม่อีกครั้ง")
                .arg(place, why)}
            .pick();
    const QString aside = QDir::toNativeSeparators(kept);
    return BilingualText{
        QStringLiteral("The file sent before could not be put back in its place (%3): %1 now "
                       "holds this export's file, which does not count as sent, and the file "
                       "sent before is kept as %2. Please export the month again: the next "
                       "export into that folder puts its file in place and removes the kept one.")
            .arg(place, aside, why),
        QStringLiteral("ไม่สามารถนำไฟล์ที่ส่งไว้ก่อนหน้านี้กลับเข้าที่ได้ (%3) ขณะนี้ %1 เป็นไฟล์ของการส่งครั้งนี้ "
                       "ซึ่งไม่นับว่าส่งแล้ว และไฟล์ที่ส่งไว้ก่อนหน้านี้เก็บไว้เป็น %2 กรุณาส่งข้อมูลเดือนนี้ใหม่อีกครั้ง "
                       "การส่งครั้งต่อไปไปยังโฟลเดอร์นั้นจะวางไฟล์ใหม่และลบไฟล์ที่เก็บไว้")
            .arg(place, aside, why)}
        .pick();
}

bool holdsCopy(int folder, const PlacedCopy& copy) {
    struct stat file {};
    return ::fstatat(folder, nameIn(copy.path).constData(), &file, AT_SYMLINK_NOFOLLOW) == 0 &&
           quint64(file.st_dev) == copy.device && quint64(file.st_ino) == copy.inode;
}

// Gives the kept copy, through its descriptor, the times of the file sent
// before, and makes them last, before the copy takes its place again: the
// place never shows that file with another date, not even after a power cut.
// Until the rename the kept name shows that date: a kill in between leaves a
// kept copy of an ended process, which the next export into that folder on
// this machine removes.
bool showsEarlierTimes(int folder, const QByteArray& keptName, const struct timespec times[2]) {
    const int fd =
        ::openat(folder, keptName.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat file {};
    bool given = ::fstat(fd, &file) == 0;
    if (given && !S_ISREG(file.st_mode)) {
        given = false;
        errno = EINVAL;
    }
    given = given && ::futimens(fd, times) == 0 && ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    errno = error;
    return given;
}

// Puts the kept file back in place of the copy placed, in one step, showing
// the times the file sent before had; when the place no longer holds that copy
// (another file was put there since), the kept one just goes. A copy displaced
// while it was placed (the staged name swapped for another's file) is replaced
// by the kept file all the same. Empty text, or what stays and why.
QString putBack(int folder, const PlacedCopy& copy, const QString& kept,
                const struct timespec times[2], bool displaced) {
    const QByteArray keptName = nameIn(kept);
    if (!displaced && !holdsCopy(folder, copy)) {
        ::unlinkat(folder, keptName.constData(), 0);
        return QString();
    }
    if (showsEarlierTimes(folder, keptName, times) &&
        ::renameat(folder, keptName.constData(), folder, nameIn(copy.path).constData()) == 0)
        return QString();
    return copyStaysText(copy.path, kept, QString::fromLocal8Bit(std::strerror(errno)));
}

// Takes a placed copy back: removed while its name still holds that very
// file. Another workstation may have put its own copy of the same name there
// since (two exports of one month at once): that one stays. Empty text, or
// what stays and why.
QString removePlaced(int folder, const PlacedCopy& copy) {
    if (!holdsCopy(folder, copy) || ::unlinkat(folder, nameIn(copy.path).constData(), 0) == 0)
        return QString();
    return copyStaysText(copy.path, QString(), QString::fromLocal8Bit(std::strerror(errno)));
}

// Removes a kept file once the copy that replaced it counts as sent.
bool dropKept(int folder, const QString& kept) {
    return ::unlinkat(folder, nameIn(kept).constData(), 0) == 0 || errno == ENOENT;
}

// A kept file that stays after the month was sent.
QString keptLeftText(const QString& kept) {
    const QString path = QDir::toNativeSeparators(kept);
    return BilingualText{
        QStringLiteral("The month was sent. The copy of the file sent before, %1, could not be "
                       "removed; a later export into that folder removes it.")
            .arg(path),
        QStringLiteral("ส่งข้อมูลเดือนนี้แล้ว แต่ไม่สามารถลบสำเนาไฟล์ที่ส่งไว้ก่อนหน้านี้ %1 ได้ "
                       "การส่งข้อมูลครั้งต่อไปไปยังโฟลเดอร์นั้นจะลบให้")
            .arg(path)}
        .pick();
}

}  // namespace

void TellAlso(QString* reason, const QString& more) {
    if (!reason || more.isEmpty()) return;
    if (!reason->isEmpty()) *reason += QLatin1Char('\n');
    *reason += more;
}

void SetExportStepObserver(std::function<void(const QString& step)> observer) {
    stepObserver() = std::move(observer);
}

void ExportStepDone(const char* step) {
    if (stepObserver()) stepObserver()(QString::fromLatin1(step));
}

MonthDelivery::MonthDelivery(const QSqlDatabase& db, const HeldWorkFolder& work,
                             const QStringList& places)
    : db_(db), work_(work), name_(QFileInfo(places.value(0)).fileName()) {
    QStringList seen;
    for (const QString& place : places) {
        const QString same = sameName(place);
        if (seen.contains(same)) continue;
        seen << same;
        targets_ << place;
    }
}

void MonthDelivery::look() {
    placingsBefore_ = placingsOf(db_, name_);
}

MonthDelivery::~MonthDelivery() {
    removeStaged();
}

bool MonthDelivery::stage(const QString& zipName, QString* reason) {
    for (qsizetype i = 0; i < targets_.size(); ++i) {
        RemoveAbandonedStagedCopies(QFileInfo(targets_[i]).absolutePath());
        auto copy = std::make_unique<OutgoingCopy>(work_, targets_[i]);
        // The last place takes the zip itself; the others copies of it.
        if (!copy->stage(zipName, i == targets_.size() - 1, reason)) {
            removeStaged();
            return false;
        }
        staged_.push_back(std::move(copy));
    }
    return true;
}

bool MonthDelivery::place(QString* reason) {
    if (placingsOf(db_, name_) != placingsBefore_) {
        if (reason) *reason = overtakenText(name_);
        removeStaged();
        return false;
    }
    for (const std::unique_ptr<OutgoingCopy>& staged : staged_) {
        Placed placed;
        placed.staged = staged.get();
        PlacedCopy copy;
        if (!keepEarlier(staged->folderFd(), staged->target(), &placed.kept, placed.keptTimes,
                         reason)) {
            TellAlso(reason, takeBack());
            return false;
        }
        placed_.push_back(placed);
        ExportStepDone("kept");
        if (!staged->place(reason, &copy)) {
            // In place but not lasting, or displaced: taken back all the same.
            if (!copy.path.isEmpty()) placed_.back().copy = copy;
            if (staged->displaced()) placed_.back().copy.path = staged->target();
            TellAlso(reason, takeBack());
            return false;
        }
        placed_.back().copy = copy;
        ExportStepDone("placed");
    }
    countPlacing(db_, name_);
    return true;
}

QString MonthDelivery::takeBack() {
    QStringList left;
    for (const Placed& placed : placed_) {
        const int folder = placed.staged->folderFd();
        const bool displaced = placed.staged->displaced();
        if (placed.kept.isEmpty())
            left << removePlaced(folder, placed.copy);
        else if (placed.copy.path.isEmpty())
            dropKept(folder, placed.kept);
        else
            left << putBack(folder, placed.copy, placed.kept, placed.keptTimes, displaced);
    }
    placed_.clear();
    removeStaged();
    left.removeAll(QString());
    return left.join(QLatin1Char('\n'));
}

QString MonthDelivery::settle() {
    QStringList left;
    for (const Placed& placed : placed_)
        if (!placed.kept.isEmpty() && !dropKept(placed.staged->folderFd(), placed.kept))
            left << keptLeftText(placed.kept);
    for (Placed& placed : placed_) placed.kept.clear();
    return left.join(QLatin1Char('\n'));
}

void MonthDelivery::removeStaged() {
    // The folders held stay for the copies placed, until this delivery goes.
    if (placed_.empty()) staged_.clear();
}

}  // namespace vx
