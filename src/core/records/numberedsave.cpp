/*
 * Saves a numbered header and its detail rows as a chain of steps run through RunWriteStep, where
 * any step returning false ends the save as Failed. The header's existence and the privilege are
 * checked before the transaction begins; inside it the header is reopened locked, checked again,
 * then claimed, numbered if new, and written together with its details before commit.
 */
#include "core/records/numberedsave.h"

#include "core/data/dataaccess.h"
#include "core/data/recordlocks.h"
#include "core/data/recordset.h"
#include "core/data/sqlexec.h"
#include "core/dispatch/privileges.h"
#include "core/forms/recordsave.h"
#include "core/state/sharedstate.h"
#include "core/ui/statusbar.h"

#include <QSqlQuery>

namespace vx {

namespace {

bool headerExists(const NumberedSave& save) {
    QSqlQuery query = ExecuteSql(
        DataConnection(), QStringLiteral("SELECT 1 FROM ") + save.headerTable + save.keyCondition,
        save.keyValues);
    return query.next();
}

}  // namespace

NumberedSaveOutcome RunNumberedSave(const NumberedSave& save, qint32& number) {
    const QSqlDatabase db = DataConnection();
    bool isNew = false;
    // Read without a lock, so isNew only picks the privilege level and is checked again under the
    // lock.
    if (!RunWriteStep([&] { isNew = !headerExists(save); })) return NumberedSaveOutcome::Failed;
    bool allowed = false;
    if (!RunWriteStep([&] {
            allowed =
                CheckPrivilege(QStringLiteral("FormTemp"), isNew ? LevelAddDelete : LevelChange);
        }))
        return NumberedSaveOutcome::Failed;
    if (!allowed) return NumberedSaveOutcome::Refused;

    if (!RunWriteStep([&] { BeginWriteTransaction(db); })) return NumberedSaveOutcome::Failed;
    Recordset header;
    bool nowNew = isNew;
    if (!RunWriteStep([&] {
            OpenRecordsetLocked(
                db, header, QStringLiteral("SELECT * FROM ") + save.headerTable + save.keyCondition,
                save.keyValues);
            nowNew = header.recordCount() == 0;
        }))
        return NumberedSaveOutcome::Failed;
    // A header that appeared meanwhile (isNew but found now) is not stopped here; AddNewWithRetry
    // decides.
    if (nowNew && !isNew) {
        RollbackWriteTransaction(db);
        return NumberedSaveOutcome::NotClaimed;
    }
    bool claimed = false;
    if (!RunWriteStep([&] { claimed = isNew ? AddNewWithRetry(header) : UpdateWithRetry(header); }))
        return NumberedSaveOutcome::Failed;
    if (!claimed) {
        RollbackWriteTransaction(db);
        return NumberedSaveOutcome::NotClaimed;
    }
    ShowStatusMessage(QStringLiteral("Saving.......please wait."));
    // A change keeps the caller's number; number itself is only overwritten after the commit
    // succeeds.
    qint32 written = number;
    const bool done = RunWriteStep([&] {
        RunAsOneStep(db, [&] {
            if (isNew)
                written = NextTransactionNumber(save.numberingTable, state().ThisSubHospitalCode);
            save.writeHeader(header, isNew, written);
            header.update();
            save.writeDetails();
        });
    });
    // The header is closed whether or not the writing succeeded, before the commit is tried.
    header.close();
    if (!done || !RunWriteStep([&] { CommitWriteTransaction(db); })) {
        ShowStatusMessage(QString());
        return NumberedSaveOutcome::Failed;
    }
    number = written;
    ShowStatusMessage(QStringLiteral("Saving.......Completed."));
    return NumberedSaveOutcome::Saved;
}

}  // namespace vx
