/*
 * Wraps record operations that can meet another user's lock, asks the clerk whether to retry, and
 * hands out transaction numbers from the GenerateTransaction table. runWithRetry and
 * RunWithLockRetry repeat a step until it succeeds and rethrow any error other than a lock. The
 * first abandons the operation on a damaged database or a declined retry, while the second returns
 * false. NextTransactionNumber reads and bumps the row for a table and hospital code, and
 * TransactionNumberSeries takes its first number that way and then raises the row directly.
 * HandleDataError shows a message for each error kind and rolls back the write transaction unless
 * the clerk retries a lock.
 */
#include "core/data/recordlocks.h"

#include "core/data/dataaccess.h"
#include "core/data/sqldialect.h"
#include "core/data/sqlexec.h"
#include "core/state/sharedstate.h"
#include "core/ui/msgbox.h"
#include "core/ui/statusbar.h"

#include <functional>

namespace vx {

namespace {

const QString kCaption = QStringLiteral("MESSAGE");
const QString kRepairText = QStringLiteral("ให้ทุกคนออกจากการทำงานและทำการซ่อมข้อมูล");

struct RetryQuestion {
    QString english;
    QString thai;
};

const RetryQuestion kAddNewQuestion{
    QStringLiteral("Record is in use by another user. Cannot Lock. Retry?"),
    QStringLiteral("รายการนี้มีผู้อื่นใช้งานอยู่. ไม่สมารถเพิ่มข้อมูลได้. ท่านต้องการทำอีกครั้งหรือไม่?")};
const RetryQuestion kUpdateQuestion{
    QStringLiteral("This record is in use by another user. Cannot Lock. Retry?"),
    QStringLiteral("เรคคอร์ดมีผู้อื่นใช้งานอยู่. ไม่สมารถลบได้. ท่านต้องการทำอีกครั้งหรือไม่?")};
const RetryQuestion kSaveQuestion{
    QStringLiteral("Record  is in use by another user. Cannot Lock. Retry?"),
    QStringLiteral("เรคคอร์ดมีผู้อื่นใช้งานอยู่. ไม่สมารถแก้ไขได้. ท่านต้องการทำอีกครั้งหรือไม่?")};

// Asks question while the status bar says the program waits for the lock;
// whatever the answer, the wait is over once it is given, and the bar says so
// no more. True when the clerk chose to try again.
bool askAboutLock(const RetryQuestion& question) {
    // The bar is cleared after the answer, so no waiting message outlives the question.
    ShowStatusMessage(state().MsgLocking.pick());
    const bool retry =
        ShowMessage(BoxYesNo, question.english, question.thai, kCaption) == kResultYes;
    ShowStatusMessage(QString());
    return retry;
}

[[noreturn]] void abandon() {
    RaiseDataError(DataErrorNumber::Abandoned, QStringLiteral("The operation was abandoned."));
}

// Runs step, asking to retry while it meets a lock. A damaged database or a
// declined retry abandons the caller's operation; other errors pass to its
// error path, so that a failure is never taken for a save.
bool runWithRetry(const std::function<void()>& step, const RetryQuestion& question) {
    // askAboutLock clears this message only when a lock is met; a step that succeeds at once
    // leaves it standing.
    ShowStatusMessage(state().MsgLocked.pick());
    for (;;) {
        try {
            step();
            return true;
        } catch (const DataError& error) {
            if (error.isDamaged()) {
                ShowMessage(BoxOk, kRepairText, kRepairText, kCaption);
                // abandon throws a new Abandoned DataError from inside the handler, which leaves
                // the loop and reaches the caller in place of the damage error.
                abandon();
            }
            if (!error.isLocked()) throw;
            if (!askAboutLock(question)) abandon();
        }
    }
}

// For example, middle "X" and message "m" give "Unexpected Error #X.m".
QString unexpectedText(const QString& middle, const DataError& error) {
    return QStringLiteral("Unexpected Error #") + middle + QLatin1Char('.') + error.messageText();
}

}  // namespace

qint32 NextTransactionNumber(const QString& tableName, const QString& hospitalCode) {
    const QSqlDatabase db = DataConnection();
    // An empty statement means the dialect needs no extra step; otherwise it runs with a key such
    // as "GenerateTransaction|T|H" before the numbering row is read.
    const QString serialise = SqlDialect(db).numberingLockStatement();
    if (!serialise.isEmpty())
        ExecuteSql(
            db, serialise,
            {QStringLiteral("GenerateTransaction|") + tableName + QLatin1Char('|') + hospitalCode});
    Recordset numbering;
    OpenRecordsetLocked(
        db, numbering,
        QStringLiteral(
            "SELECT * FROM GenerateTransaction WHERE TableName = ? AND MainHospitalCode = ?"),
        {tableName, hospitalCode});
    // With no row the number stays 1 and a row is created; a stored 41 yields 42. Either way the
    // new value is written back before returning.
    qint32 number = 1;
    if (numbering.recordCount() == 0) {
        numbering.addNew();
        SetFieldValue(numbering, QStringLiteral("TableName"), tableName);
        SetFieldValue(numbering, QStringLiteral("MainHospitalCode"), hospitalCode);
        // A new row records the same code as both main and sub hospital.
        SetFieldValue(numbering, QStringLiteral("SubHospitalCode"), hospitalCode);
    } else {
        number = GetFieldValue(numbering, QStringLiteral("TransactionNumber")).toInt() + 1;
    }
    SetFieldValue(numbering, QStringLiteral("TransactionNumber"), number);
    numbering.update();
    return number;
}

qint32 TransactionNumberSeries::next() {
    // Only the first call reads the row. Later calls add one to the cached value and write it
    // without rereading, so a first 42 is followed by 43.
    if (!last_) {
        last_ = NextTransactionNumber(tableName_, hospitalCode_);
        return *last_;
    }
    const qint32 number = *last_ + 1;
    update_.run(DataConnection(),
                QStringLiteral("UPDATE GenerateTransaction SET TransactionNumber = ? WHERE "
                               "TableName = ? AND MainHospitalCode = ?"),
                {number, tableName_, hospitalCode_});
    last_ = number;
    return number;
}

bool AddNewWithRetry(Recordset& recordset) {
    return runWithRetry([&recordset] { recordset.addNew(); }, kAddNewQuestion);
}

bool UpdateWithRetry(Recordset& recordset) {
    return runWithRetry([&recordset] { recordset.writeBack(); }, kUpdateQuestion);
}

bool AskLockRetry() {
    return askAboutLock(kSaveQuestion);
}

bool RunWithLockRetry(const std::function<void()>& step) {
    for (;;) {
        try {
            step();
            return true;
        } catch (const DataError& error) {
            // Unlike runWithRetry, a damaged-database error is rethrown unchanged and a declined
            // retry returns false instead of abandoning.
            if (!error.isLocked()) throw;
            if (!AskLockRetry()) return false;
        }
    }
}

// Returns 0 only when the clerk accepts a lock retry, with nothing rolled back; every other path
// rolls back and returns -1.
qint16 HandleDataError(const DataError& error) {
    switch (error.number()) {
        case DataErrorNumber::ProviderFailed:
            // The English text carries the error's description and the Thai text its number.
            ShowMessage(BoxOk, unexpectedText(error.description(), error),
                        unexpectedText(QString::number(error.number()), error), kCaption);
            break;
        case DataErrorNumber::Damaged:
            ShowMessage(BoxOk, kRepairText, kRepairText, kCaption);
            break;
        case DataErrorNumber::Locked:
            if (AskLockRetry()) return 0;
            break;
        default: {
            const QString text = unexpectedText(QString::number(error.number()), error);
            ShowMessage(BoxOk, text, text, kCaption);
            break;
        }
    }
    RollbackWriteTransaction(DataConnection());
    return -1;
}

}  // namespace vx
