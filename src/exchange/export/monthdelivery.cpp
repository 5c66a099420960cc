#include "exchange/export/monthdelivery.h"

#include "core/state/sharedstate.h"
#include "exchange/transfer/workowner.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace vx {

namespace {

qint64 nanoseconds(const struct timespec& at) {
    return qint64(at.tv_sec) * 1000000000 + at.tv_nsec;
}

// The folder's real path with the name, so that one place named twice (the
// chosen folder may be SentData, or a link to it) counts once.
QString sameName(const QString& place) {
    const QFileInfo info(place);
    QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (folder.isEmpty()) folder = info.absolutePath();
    return folder + QLatin1Char('/') + info.fileName();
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

}  // namespace

FileStanding StandingOf(const QString& path) {
    struct stat file {};
    if (::lstat(QFile::encodeName(path).constData(), &file) != 0) return {};
    return {true,
            quint64(file.st_dev),
            quint64(file.st_ino),
            qint64(file.st_size),
            nanoseconds(file.st_mtim),
            nanoseconds(file.st_ctim)};
}

MonthDelivery::MonthDelivery(const QStringList& places) {
    QStringList seen;
    for (const QString& place : places) {
        const QString same = sameName(place);
        if (seen.contains(same)) continue;
        seen << same;
        targets_ << place;
        before_.push_back(StandingOf(place));
    }
}

MonthDelivery::~MonthDelivery() {
    removeStaged();
}

bool MonthDelivery::stage(const QString& zip, QString* reason) {
    for (const QString& target : targets_) {
        RemoveAbandonedStagedCopies(QFileInfo(target).absolutePath());
        const QString copy = StageCopy(zip, target, reason);
        if (copy.isEmpty()) {
            removeStaged();
            return false;
        }
        staged_ << copy;
    }
    return true;
}

bool MonthDelivery::place(QString* reason) {
    for (qsizetype i = 0; i < targets_.size(); ++i) {
        if (StandingOf(targets_[i]) == before_[size_t(i)]) continue;
        if (reason) *reason = overtakenText(targets_[i]);
        removeStaged();
        return false;
    }
    for (qsizetype i = 0; i < staged_.size(); ++i) {
        PlacedCopy copy;
        if (PlaceCopy(staged_[i], targets_[i], reason, &copy)) {
            placed_.push_back(copy);
            continue;
        }
        staged_ = staged_.mid(i + 1);
        takeBack();
        return false;
    }
    staged_.clear();
    return true;
}

void MonthDelivery::takeBack() {
    for (const PlacedCopy& copy : placed_) RemovePlacedCopy(copy);
    placed_.clear();
    removeStaged();
}

bool MonthDelivery::holds(const QString& file) const {
    const FileStanding standing = StandingOf(file);
    for (const PlacedCopy& copy : placed_)
        if (standing.present && standing.device == copy.device && standing.inode == copy.inode)
            return true;
    return false;
}

void MonthDelivery::removeStaged() {
    for (const QString& copy : staged_) QFile::remove(copy);
    staged_.clear();
}

}  // namespace vx
