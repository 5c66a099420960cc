#pragma once

#include "exchange/transfer/transferfile.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vx {

// A network hospital's transfer file opened by its main hospital: extracted,
// read, and found to be addressed to this main hospital by one of its network
// hospitals.
struct OpenedNetworkFile {
    ExtractedTransfer files;
    TransferDescription description;
    QDate month;
};

// Opens the zip chosen by the main hospital (the open year is DataConnection).
// Every outcome is shown to the user; nullopt when the file is refused, and
// nothing of it then stays in the work folder.
std::optional<OpenedNetworkFile> OpenNetworkTransferFile(const QString& zipPath);

// The tables of a network hospital's file that the merge reads, each value of
// which it judges (FindUnfitValues) before anything is merged.
const QStringList& MergedTables();

// Checks (CheckNetworkImport) and merges the opened file into the open year:
// the physicians, the sending hospital's chronic services of the month for the
// file's patients and the services the file holds again, its visits found in
// the file and its numbering rows are replaced by the file's, in one
// transaction; a failure leaves the year as it was. A year service that a file
// service of the same number and card but another date would replace is first
// listed to the clerk, who calls it the same service, moved (replaced), or
// another service (kept), or merges nothing (AskAboutServicesOfAnotherDate).
// Another patient's service held under a number of the file, and another
// service so kept, takes a new number, and the completion message names it
// with the month to send to the agency again; it also names each service of
// the month that the file's month removes without holding it. The
// workstation's check log holds the whole merge: the check's findings, the
// question's list and answer, and every service removed or renumbered, true
// whatever moment the program is killed (KeepMergeLog); a merge that fails
// after the check ends its log with the failure. A lock of another
// workstation that outlasts the wait asks the save's question first: Yes runs the merge again.
// Every outcome is shown; true when merged.
bool MergeNetworkFile(const OpenedNetworkFile& file);

// Told each step of the merge's writing once it is done ("room made" and
// "kept" inside its transaction, "committed", "placed", "forgotten"); tests
// see through it what a kill at that moment would leave. Empty: none.
void SetMergeStepObserver(std::function<void(const QString& step)> observer);

}  // namespace vx
