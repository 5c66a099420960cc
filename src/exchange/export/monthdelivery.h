#pragma once

#include "exchange/transfer/transferfile.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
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

// The copies of one month's file (the chosen folder and SentData). Every
// export's placing is counted in the year, in the write transaction that
// holds it; an export of the same month whose placing was counted after this
// one looked, before its file was filled, was filled later, and its file is
// never replaced by this one. A file a clerk deleted or copied there by hand
// is no export's placing: it is replaced. Staged copies not placed are
// removed with it.
class MonthDelivery {
public:
    // Each place once: the chosen folder may be SentData itself. The places
    // are of one file name; db is the year's connection.
    MonthDelivery(const QSqlDatabase& db, const QStringList& places);
    ~MonthDelivery();
    MonthDelivery(const MonthDelivery&) = delete;
    MonthDelivery& operator=(const MonthDelivery&) = delete;

    // Notes, before the file is filled, how many placings of the month's file
    // the year counts. Throws DataError.
    void look();
    // Writes the zip whole beside each place under a temporary name; false
    // with reason when one cannot be written, and none is left then.
    bool stage(const QString& zip, QString* reason);
    // Renames the staged copies into place and counts the placing, to be run
    // inside a write transaction of the year (every export's placing holds
    // one, so no other placing runs meanwhile). The file each replaces, the one sent before, is
    // kept aside until settle() or takeBack(): at every moment the place holds the one or the
    // other, whole. False when another export placed a file of the month since this one looked, or
    // when a copy cannot be placed or the file sent before cannot be kept (reason tells which); no
    // copy of this export stays in place then. Throws DataError, the copies placed then left for
    // takeBack().
    bool place(QString* reason);
    // Takes back the copies placed: the file sent before is put back where
    // one was, and another export's own copy is left.
    void takeBack();
    // Once the copies placed count as sent: the files sent before that were
    // kept aside go. Empty text, or what stays and why.
    QString settle();
    // Whether file is one of the copies placed (the chosen folder may be the
    // folder the zip was made in).
    bool holds(const QString& file) const;

private:
    void removeStaged();

    struct Placed {
        PlacedCopy copy;
        QString kept;  // the file sent before, kept aside; empty: none
    };

    QSqlDatabase db_;
    QString name_;
    qint64 placingsBefore_ = 0;
    QStringList targets_;
    QStringList staged_;
    std::vector<Placed> placed_;
};

// Told each step of an export's placing ("kept" and "placed" for each copy,
// "committed" once the year counts them as sent, "settled" when the files
// sent before are gone); tests see what a kill or a failure at that moment
// leaves. Empty: none.
void SetExportStepObserver(std::function<void(const QString& step)> observer);
void ExportStepDone(const char* step);

}  // namespace vx
