/*
 * Runs the database writes of record windows step by step. RunWriteStep wraps one step with error
 * handling and retries. RunRecordSave and RunRecordDelete chain such steps inside one write
 * transaction and roll back when a privilege or a row claim is refused.
 */
#include "core/forms/recordsave.h"

#include "core/data/dataaccess.h"
#include "core/data/dataerror.h"
#include "core/data/recordlocks.h"
#include "core/data/recordset.h"
#include "core/data/sqlexec.h"
#include "core/dispatch/privileges.h"
#include "core/state/sharedstate.h"
#include "core/ui/msgbox.h"
#include "core/ui/statusbar.h"

namespace vx {

bool RunWriteStep(const std::function<void()>& step) {
    // The step is repeated only while HandleDataError returns 0. A privilege error rolls back
    // here, and any other standard exception is reported as an unspecified data error with no
    // retry.
    for (;;) {
        try {
            step();
            return true;
        } catch (const DataError& error) {
            if (HandleDataError(error) != 0) return false;
        } catch (const PrivilegeError& error) {
            ShowPrivilegeError(error);
            RollbackWriteTransaction(DataConnection());
            return false;
        } catch (const std::exception& error) {
            HandleDataError(
                DataError(DataErrorNumber::Unspecified, QString::fromLocal8Bit(error.what())));
            return false;
        }
    }
}

namespace {

// A refused privilege or row: nothing was written, so nothing is kept.
bool abandon() {
    RollbackWriteTransaction(DataConnection());
    return false;
}

}  // namespace

bool RunRecordSave(const RecordSave& save) {
    const QSqlDatabase db = DataConnection();
    Recordset row;
    bool isNew = false;
    bool allowed = false;
    bool claimed = false;
    if (!RunWriteStep([&] { BeginWriteTransaction(db); })) return false;
    // Reading the row and checking the privilege form one step, so a retry reads the row again
    // before checking. No matching row means a new record, which needs the add-delete level.
    if (!RunWriteStep([&] {
            OpenRecordset(db, row, save.keyQuery, save.keyValues);
            isNew = row.recordCount() == 0;
            allowed = !save.checkPrivilege ||
                      CheckPrivilege(save.privilegeKey, isNew ? LevelAddDelete : LevelChange);
        }))
        return false;
    if (!allowed) return abandon();
    if (!RunWriteStep([&] { claimed = isNew ? AddNewWithRetry(row) : UpdateWithRetry(row); }))
        return false;
    if (!claimed) return abandon();

    ShowStatusMessage(QStringLiteral("Saving.......please wait."));
    const bool written = RunWriteStep([&] {
        save.writeFields(row, isNew);
        row.update();
        if (save.writeDetails) save.writeDetails(isNew);
    });
    // The recordset is closed whether or not writing succeeded. A failure in writing or in the
    // commit clears the status message instead of reporting completion.
    row.close();
    if (!written || !RunWriteStep([&] { CommitWriteTransaction(db); })) {
        ShowStatusMessage(QString());
        return false;
    }
    ShowStatusMessage(QStringLiteral("Saving.......Completed."));
    return true;
}

bool RunRecordDelete(const RecordDelete& deletion) {
    const QSqlDatabase db = DataConnection();
    bool allowed = false;
    if (!RunWriteStep([&] { BeginWriteTransaction(db); })) return false;
    if (!RunWriteStep([&] { allowed = CheckPrivilege(deletion.privilegeKey, LevelAddDelete); }))
        return false;
    if (!allowed) return abandon();
    if (!RunWriteStep(deletion.remove)) return false;
    return RunWriteStep([&] { CommitWriteTransaction(db); });
}

}  // namespace vx
