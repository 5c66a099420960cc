#pragma once

#include "exchange/transfer/transferfile.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace vx {

// A file at a path as seen without following a link: none, or which file it
// is and when it was last changed. Any file put there since tells apart.
struct FileStanding {
    bool present = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    bool operator==(const FileStanding&) const = default;
};
FileStanding StandingOf(const QString& path);

// The copies of one month's file (the chosen folder and SentData). Made before
// the file is filled, it notes how each place stands then; another export of
// the same month that put its file in one of the places since was filled
// later, and its file is never replaced by this one. Staged copies not placed
// are removed with it.
class MonthDelivery {
public:
    // Each place once: the chosen folder may be SentData itself.
    explicit MonthDelivery(const QStringList& places);
    ~MonthDelivery();
    MonthDelivery(const MonthDelivery&) = delete;
    MonthDelivery& operator=(const MonthDelivery&) = delete;

    // Writes the zip whole beside each place under a temporary name; false
    // with reason when one cannot be written, and none is left then.
    bool stage(const QString& zip, QString* reason);
    // Renames the staged copies into place, to be run while the year's write
    // lock is held (every export's placing holds it, so no other placing runs
    // meanwhile). False when another export placed a file of the month since
    // this one looked, or when a copy cannot be placed (reason tells which);
    // no copy of this export stays in place then.
    bool place(QString* reason);
    // Takes back the copies placed, leaving another export's own.
    void takeBack();
    // Whether file is one of the copies placed (the chosen folder may be the
    // folder the zip was made in).
    bool holds(const QString& file) const;

private:
    void removeStaged();

    QStringList targets_;
    std::vector<FileStanding> before_;
    QStringList staged_;
    std::vector<PlacedCopy> placed_;
};

}  // namespace vx
