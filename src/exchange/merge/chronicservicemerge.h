#pragma once

#include "exchange/checks/steplog.h"
#include "exchange/merge/loggedlist.h"

#include <QDate>
#include <QString>
#include <QVariant>

#include <vector>

namespace vx {

// The chronic services of a network hospital's file (attached to
// DataConnection as kTransferSchema) merged into the open year. A year's
// service the file's replace is one of the sending hospital's of the merged
// month for the file's patients, or the same service: the same key and card on
// the same day, or on another day when the clerk calls it the same service,
// moved. Any other year service under a key of the file is kept under a new
// number.

// A year's chronic service the merge kept under a new number.
struct RenumberedService {
    qint32 from = 0;
    qint32 to = 0;
    QString mainHospitalCode;
    QString subHospitalCode;
    QString idCardNumber;
    QVariant serviceDate;
    bool inServiceYear = false;  // its date places it in a month of the service year
    bool samePatient = false;    // the file's service under its number is the same patient's
};

// A year's chronic service as the merge names it to the clerk.
struct ServiceOfTheYear {
    qint32 number = 0;
    QString subHospitalCode;
    QString idCardNumber;
    QVariant serviceDate;
    QVariant totalFee;
    bool deleted = false;
};

// What the merge did to the year's services to make room for the file's.
struct RoomMade {
    // Services of the month removed by the month rule that the file holds
    // under no key and card of its own (one the main hospital's clerk recorded
    // for the network hospital, say).
    std::vector<ServiceOfTheYear> removed;
    std::vector<RenumberedService> renumbered;
};

// Before anything is merged: lists the year's services that a file service of
// the same key and card but another date would replace, each side with its
// deletion mark (in a message box, and in the merge's log after its earlier
// lines), and asks the clerk whether each is the same service, moved (Yes), or
// another service (No), or to merge nothing (Cancel, or the box closed); the
// answer follows the list in the log. False when nothing is to be merged.
// What the clerk called moved is kept for MakeRoomForFileServices in a work
// table of the connection, until DropChronicMergeTables. Throws DataError.
bool AskAboutServicesOfAnotherDate(const QString& hospital, const QDate& month, StepLog& log);

// Inside the merge's write transaction, after AskAboutServicesOfAnotherDate
// allowed the merge, so that the file's services and diagnoses can be
// appended as they are: removes the year's services the file replaces, with
// their diagnoses, and gives the services kept under a key of the file the
// next number free in the year and the file (from this hospital's own
// series), their diagnoses with them.
RoomMade MakeRoomForFileServices(const QString& hospital, const QDate& month);

void DropChronicMergeTables();

// The completion message's lists of the services removed without a service
// of the file in their place and of those renumbered, each with the month to
// send to the agency again, which the merge's log also holds.
std::vector<ListSection> MergeNoteSections(const RoomMade& made);

}  // namespace vx
