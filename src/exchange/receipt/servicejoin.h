#pragma once

#include <QDate>

#include <vector>

namespace vx {

// The marks of a receipt: its receive date and whether it came on time.
struct ServiceMarks {
    QDate receiveDate;
    int onTime = 0;
};

// A row of one hospital's card as all receipts carried it: its number (none for
// marks an earlier version kept without one) and date, whether any file carried
// it live, deleted, or live beside another live number of its card and date,
// and its earliest receipt.
struct ServiceEntry {
    bool hasNumber = true;
    qint64 number = 0;
    QDate date;
    bool ownService = false;  // the main hospital's own (its code as the service hospital)
    bool everLive = false;
    bool everDeleted = false;
    bool shared = false;
    bool numberElsewhere = false;  // its number carried live with another card or date
    ServiceMarks marks;
};

// The marks each entry of one hospital's card takes: the earliest among the
// entries of its service (the earliest date, on time before late on one date).
// The main hospital's own services are told by their number, which no merge
// changes. A network hospital's service is followed, among rows carried live:
// - renumbered: two numbers on one date, neither ever deleted nor carried beside
//   another number of the date, where either number carries another live card
//   or date and the date is deleted under no other number (the merge gave the service a
//   new number and its old one to another service; a file carrying both is a
//   second service of the day, and a deletion a service entered again);
// - moved: one number on two dates, neither of them renumbered.
std::vector<ServiceMarks> MarksOfServices(const std::vector<ServiceEntry>& card);

}  // namespace vx
