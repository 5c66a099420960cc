#pragma once

#include "exchange/transfer/outgoingcopy.h"
#include "exchange/transfer/transferfile.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace vx {

// The copies of one month's file (the chosen folder and SentData), put in
// place from the export's held work folder (OutgoingCopy). Every export's
// placing is counted in the year, in the write transaction that holds it; an
// export of the same month whose placing was counted after this one looked,
// before its file was filled, was filled later, and its file is never
// replaced by this one. A file a clerk deleted or copied there by hand is no
// export's placing: it is replaced. Staged copies not placed are removed with
// it.
class MonthDelivery {
public:
    // Each place once: the chosen folder may be SentData itself. The places
    // are of one file name; db is the year's connection; work holds the zip
    // and outlives this delivery.
    MonthDelivery(const QSqlDatabase& db, const HeldWorkFolder& work, const QStringList& places);
    ~MonthDelivery();
    MonthDelivery(const MonthDelivery&) = delete;
    MonthDelivery& operator=(const MonthDelivery&) = delete;

    // Notes, before the file is filled, how many placings of the month's file
    // the year counts. Throws DataError.
    void look();
    // Readies a whole copy of the work folder's zip for each place, the
    // place's folder held from now on; false with reason when one cannot be
    // made, or a link or special file stands in a place (told as what it is),
    // and none is left then.
    bool stage(const QString& zipName, QString* reason);
    // Renames the staged copies into place and counts the placing, to be run
    // inside a write transaction of the year (every export's placing holds
    // one, so no other placing runs meanwhile). The file each replaces, the one sent before, is
    // kept aside until settle() or takeBack(): at every moment the place holds the one or the
    // other, whole. False when another export placed a file of the month since this one looked, or
    // when a copy cannot be placed or the file sent before cannot be kept (reason tells which); no
    // copy of this export stays in place then, unless it could not be taken back, which reason
    // tells too. Throws DataError, the copies placed then left for takeBack().
    bool place(QString* reason);
    // Takes back the copies placed: the file sent before is put back where
    // one was, showing its own date again, and another export's own copy is
    // left. Empty text, or which copy stays in its place, not sent, and why.
    QString takeBack();
    // Once the copies placed count as sent: the files sent before that were
    // kept aside go. Empty text, or what stays and why.
    QString settle();

private:
    void removeStaged();

    struct Placed {
        PlacedCopy copy;
        QString kept;  // the file sent before, kept aside; empty: none
        const OutgoingCopy* staged = nullptr;
        // The times the file sent before had, which it shows again once put back.
        struct timespec keptTimes[2] = {};
    };

    QSqlDatabase db_;
    const HeldWorkFolder& work_;
    QString name_;
    qint64 placingsBefore_ = 0;
    QStringList targets_;
    std::vector<std::unique_ptr<OutgoingCopy>> staged_;
    std::vector<Placed> placed_;
};

// Told each step of an export's placing ("kept" and "placed" for each copy,
// "committed" once the year counts them as sent, "settled" when the files
// sent before are gone); tests see what a kill or a failure at that moment
// leaves. Empty: none.
void SetExportStepObserver(std::function<void(const QString& step)> observer);
// Adds more, when there is any, on a line of its own after reason.
void TellAlso(QString* reason, const QString& more);
void ExportStepDone(const char* step);

}  // namespace vx
