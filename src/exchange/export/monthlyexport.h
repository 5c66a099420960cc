#pragma once

#include "exchange/transfer/transferfile.h"

#include <QDate>
#include <QString>

#include <functional>

namespace vx {

// One month of the open year (DataConnection) sent as a transfer file: a
// network hospital's month to its main hospital (TransferScope::Network), or a
// main hospital's month to the agency in one of the three central scopes.
struct ExportRequest {
    TransferScope scope = TransferScope::Network;
    QDate month;           // first day
    QString outputFolder;  // where the zip is delivered besides SentData
    QString hospitalCode;  // TransferScope::One
    // Told each step of a central export ("EndSubHospital" ...).
    std::function<void(const QString& caption)> progress;
};

struct ExportOutcome {
    bool sent = false;
    // The working database (also after a failure, when it was made); the caller
    // removes it with RemoveTransferFiles when done with it.
    QString databasePath;
};

// Builds, zips, checks and delivers the file; every outcome is shown to the
// user. The file counts as sent only once its zip reads back whole and both
// copies are in place; only then does a central export mark as sent the
// per-visit records the file carries, those the year still holds as the file
// carries them (a visit saved meanwhile stays unsent). A month holding a value
// its receiver would refuse (FindUnsendableValues: the agency's tables of a
// central file, the merge's of a network file), or a year holding a live row
// in the export's scope that no month would send for its date
// (FindRowsOfNoMonth), is not sent: they are listed before anything is zipped.
// A chronic service of no month in a year after 2547, which no window of any
// edition opens, holds no month back: it is named as not sent when the month
// is. A hospital code of the file's name that is empty, not digits and
// letters only, or too long for a file's name is refused, saying which,
// before any file is made. The file is made in a work folder of this clerk's
// alone and reaches its places from there (MonthDelivery). A file filled before another export of
// the same month (another workstation's) put its file in place, as the year
// counts placings, is older than that one and replaces it nowhere: it is not
// sent, and the clerk is told to export again; a copy a clerk deleted or
// changed by hand is replaced. The copies are put in place and the visits
// marked in one step under the year's write lock. A failure before the marks
// are committed marks nothing and leaves in each place the file sent before;
// once they are, the month counts as sent, and a later step's failure is told
// after the completion, never undoing it. A crash leaves in each place, whole,
// the file sent before or the new one; between putting the two copies in
// place it can leave the first alone, unmarked, until the next export of the
// month replaces both.
ExportOutcome RunMonthlyExport(const ExportRequest& request);

}  // namespace vx
