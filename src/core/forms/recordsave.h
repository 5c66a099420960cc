#pragma once

#include <QString>
#include <QVariantList>

#include <functional>

namespace vx {

class Recordset;

// Runs one step of a write on DataConnection. A database error goes to
// HandleDataError: its retry runs the step again; otherwise the step failed
// and the transaction, if any, has been rolled back. A failure while checking
// a privilege is shown with its number and ends the step the same way.
bool RunWriteStep(const std::function<void()>& step);

// The save of a record window, after its checks have passed: in one write
// transaction on DataConnection the row is read by its key, the privilege is
// checked (level 3 for a new row, 2 for a change), the row is claimed with
// AddNewWithRetry or UpdateWithRetry, its fields and detail rows are written and
// the transaction is committed. A database error goes to HandleDataError, whose
// retry runs the failing step again. Only a committed save reports
// "Saving.......Completed." and returns true; anything else leaves the database
// as it was.
struct RecordSave {
    QString keyQuery;  // the row by its key, with ? placeholders
    QVariantList keyValues;
    QString privilegeKey = QStringLiteral("FormTemp");
    // Off only where the login that opened the year is all the save needs.
    bool checkPrivilege = true;
    std::function<void(Recordset& row, bool isNew)> writeFields;
    std::function<void(bool isNew)> writeDetails;  // optional
};
bool RunRecordSave(const RecordSave& save);

// The deletion of a record window's record, after the user confirmed it and
// the usage checks passed: in one write transaction, the window's privilege at
// level 3, then remove, then the commit. True only when committed.
struct RecordDelete {
    QString privilegeKey;
    std::function<void()> remove;
};
bool RunRecordDelete(const RecordDelete& deletion);

}  // namespace vx
