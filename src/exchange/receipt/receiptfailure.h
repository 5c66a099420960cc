#pragma once

#include "exchange/receipt/centralreceipt.h"

#include <QString>

namespace vx {

class DataError;

// What the clerk is told when the server does not take a receipt: first what
// went wrong and what to do, in the clerk's words; the server's own text
// follows as the detail.

// A value of the received file that the server would not store in its column,
// found while the receipt copied the file's rows.
struct RefusedValue {
    QString fileName;  // the received file, as the clerk chose it
    QString table;
    qint64 row = 0;    // the row's place (rowid) in the file's table; 0 when unknown
    QString column;    // empty when unknown
    QString value;     // as the file holds it; empty when unknown
    QString sqlState;  // the server's condition code
    QString serverText;
};

// True for the server's codes of a value it cannot store (bad number, date,
// encoding, size): the sender's data, to be corrected and sent again.
bool IsRefusedValueState(const QString& sqlState);

// The refusal of a file holding such a value.
ReceiptRefused RefusalOfValue(const RefusedValue& value);

// A receipt that met another user's lock and was not run again.
ReceiptRefused RefusalOfLock(const QString& fileName, const DataError& error);

// Any other failure while reading the file or writing the central year.
ReceiptRefused RefusalOfFailure(const QString& fileName, const DataError& error);

// Where the server's COPY met a fault, from its context line ("COPY t, line 21,
// column c: ..."): the line (1 for the first row sent) and the column as the
// server spells it. Line 0 when the context does not say.
struct CopyPlace {
    qint64 line = 0;
    QString column;
};
CopyPlace CopyPlaceOf(const QString& context);

}  // namespace vx
