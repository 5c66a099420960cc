#pragma once

// A record's save as the tests watch it: the clerk cancels the login box a
// lacking privilege shows, or answers the locked-record question, while
// another connection to the same file (check) looks on.

#include "core/records/numberedsave.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

namespace vxtest {

using Save = std::function<vx::NumberedSaveOutcome()>;

struct CancelledLogin {
    vx::NumberedSaveOutcome outcome;
    int asked = 0;                 // prompts shown, each cancelled
    bool otherCouldWrite = false;  // check could write while the login box was shown
};
CancelledLogin saveCancellingLogin(const QSqlDatabase& check, const Save& save);

struct LockedSave {
    bool held = false;  // check held the write lock when the save began
    vx::NumberedSaveOutcome outcome;
    QStringList shown;  // the English text of each prompt
};
// Saves while check holds the write lock, every prompt answered with answer;
// a retry ("Yes") first lets the lock go. The lock is let go afterwards.
LockedSave saveWhileLocked(const QSqlDatabase& check, const QString& answer, const Save& save);

// The first column of every row sql reads on db.
QStringList columnValues(const QSqlDatabase& db, const QString& sql);

}  // namespace vxtest
