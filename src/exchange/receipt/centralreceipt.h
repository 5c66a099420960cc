#pragma once

#include "exchange/transfer/transferfile.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include <exception>

namespace vx {

// A central file that the agency does not take, with the reason in both
// languages and, where the server gave one, its own text as the detail; nothing
// of it has been written.
class ReceiptRefused : public std::exception {
public:
    ReceiptRefused(QString english, QString thai, QString detail = QString())
        : english_(std::move(english)), thai_(std::move(thai)), detail_(std::move(detail)) {}
    const QString& english() const { return english_; }
    const QString& thai() const { return thai_; }
    const QString& detail() const { return detail_; }
    const char* what() const noexcept override { return "central file refused"; }

private:
    QString english_;
    QString thai_;
    QString detail_;
};

struct ReceiptOptions {
    QDate receiveDate;
    bool late = false;  // Late chosen instead of On Time
};

// Receives a main hospital's central file into the central database (a
// PostgreSQL year schema) in one transaction: the tables found by key are
// updated or appended, the headers marked and their details replaced, the
// details appended. A chronic service's marks are the earliest of all the
// receipts that carried it, under whatever number or date (servicemarks.h). The file is taken only
// when its description names a main hospital; the fourteen received tables are there with the
// transfer template's columns in its order; every row names the file's main hospital (a numbering
// row: the main hospital or one of the file's hospitals, under its own code); every received detail
// row has its header in the file; and every value is one its column takes (texts as a save would
// store them, numbers and dates only as the program stores them, judged as each is sent). Any
// failure rolls the whole receipt back and is thrown: ReceiptRefused for a file the agency does not
// take (a value the server refused, such as a text that is no UTF-8, included), DataError for the
// rest; a lock another user held past the connection's wait is a DataError that isLocked(), after
// which the receipt may run again.
void ReceiveCentralFile(const QSqlDatabase& central, const QSqlDatabase& file,
                        const ReceiptOptions& options);

// The receive window's receipt of the extracted database receivedDatabase into
// the open year (DataConnection): reads the receive date (day first), checks
// and receives the file, and shows the outcome. A lock met past the wait asks
// the save's retry question: Yes receives the file again from the start, No
// ends the receipt. True only once committed.
bool ImportReceivedData(const QString& receivedDatabase, const QString& receiveDateText, bool late);

}  // namespace vx
