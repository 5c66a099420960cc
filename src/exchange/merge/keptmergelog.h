#pragma once

#include "exchange/checks/steplog.h"

#include <QtGlobal>

namespace vx {

// A merge that removes or renumbers services tells the clerk so in its log,
// with the months to send to the agency again. The log is a file and the
// year a database: neither can be written with the other at one stroke, and
// the program may be killed between the two. So the merge keeps its whole
// log in the year, in the transaction that makes the changes, and puts in
// place, before that transaction ends, the same log with a closing line that
// says the changes are being written. Once they are, the merge puts the log
// in place without that line and forgets the year's copy. A merge stopped
// after its changes reached the year leaves its copy there, and the next
// merge, on any workstation, puts it in place (PlaceKeptMergeLogs). A merge
// stopped before leaves no copy: its log keeps the closing line, and the next
// merge of its own workstation, which rewrites that log, first says there
// that its changes were not made.

// Inside the merge's write transaction: keeps done, the log as it is to read
// once the changes are made, in the year, and puts it in place with the
// closing line that says they are being written. Its key for
// ForgetKeptMergeLog. Throws DataError.
qint64 KeepMergeLog(const StepLog& done);

// After done was put in place: the year's copy is no longer needed. A
// failure leaves it for the next merge, which puts it in place again.
void ForgetKeptMergeLog(qint64 key);

// At the start of a merge: each log an earlier merge kept in the year, which
// the program did not put in place after its changes were made, begins this
// merge's log (followed by a blank line); the workstation that made it finds
// it again in its own log when that log is still the one that says the
// changes are being written. Once this log is in place the year's copies are
// forgotten. This workstation's own log that still says a merge's changes
// are being written, with no copy in the year, begins this merge's log
// followed by a line saying they were not made. Throws DataError.
void PlaceKeptMergeLogs(StepLog& log);

}  // namespace vx
