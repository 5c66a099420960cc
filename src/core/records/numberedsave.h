#pragma once

#include <QString>
#include <QVariantList>

#include <functional>

namespace vx {

class Recordset;

// What became of the save of a numbered record.
enum class NumberedSaveOutcome {
    Saved,       // written and committed
    Refused,     // the privilege was refused: nothing begun
    NotClaimed,  // the header could not be added or locked: rolled back
    Failed,      // a database error, reported and rolled back
};

// A record whose header is numbered per hospital (a visit, an admission): the
// header row by its whole key, and what writes its fields and its detail rows.
struct NumberedSave {
    QString headerTable;
    QString keyCondition;  // " WHERE ..." with ? placeholders for keyValues
    QVariantList keyValues;
    QString numberingTable;
    // The header's fields, given the record's number (drawn for a new record).
    std::function<void(Recordset& header, bool isNew, qint32 number)> writeHeader;
    // Replaces the detail rows, after the header is written.
    std::function<void()> writeDetails;
};

// Saves in one write transaction on DataConnection. The privilege "FormTemp"
// (3 new, 2 change) is asked before the write lock, so that no login box
// waits inside the transaction; a new record draws its number inside it. A
// record removed meanwhile is not added again under a change's privilege.
// Errors go to HandleDataError (a locked row may be retried). Once saved,
// number holds the record's number.
NumberedSaveOutcome RunNumberedSave(const NumberedSave& save, qint32& number);

}  // namespace vx
