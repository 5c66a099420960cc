/*
 * Tests record locking and number drawing against a PostgreSQL test server, using a second session
 * (OtherUser) that holds locks while this session saves. Each test opens a fresh year through
 * PgYear and scripts the prompts it expects with PromptScript. Afterwards it checks that every
 * scripted answer was used, and it checks the rows and numbers that remain. An OnLocking object
 * holds a callback that, for a Yes answer, frees the other session so the retried save can finish.
 * Without a configured server, initTestCase skips the whole suite, but in CI it fails it instead.
 */
#include "core/data/recordlocks.h"
#include "core/ui/msgbox.h"
#include "datatestkit.h"
#include "support/promptscript.h"

#include <QTest>

using namespace vx;
using datatest::kSaveQuestionThai;
using datatest::numbering;
using datatest::peek;
using datatest::peekOne;
using datatest::visits;

namespace {

// Numbering code shared by every test: the advisory-lock key in heldNumberingAsksToRetry_data and
// the other session's row in batchRetriesAKeyHeldByAnother are both built from it.
const QString kCode = "222222222";

}  // namespace

class RecordLocksPgTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void numbersStartAtOneAndFailedSavesLeaveThemUnused();
    void statementErrorShowsDescriptionAndNumber();
    void heldNumberingAsksToRetry_data();
    void heldNumberingAsksToRetry();
    void updateWithRetryMeetsAHeldRow_data();
    void updateWithRetryMeetsAHeldRow();
    void batchRetriesAKeyHeldByAnother_data();
    void batchRetriesAKeyHeldByAnother();
};

void RecordLocksPgTest::initTestCase() {
    if (vxtest::pgAvailable()) return;
    // A missing server fails the suite in CI rather than skipping it, so the database tests cannot
    // quietly stop running there.
    if (vxtest::runningInCi()) QFAIL("the PostgreSQL test server is not running");
    QSKIP("no PostgreSQL test server (VEXMIR_PG_PORT unset)");
}

void RecordLocksPgTest::init() {
    // Messages, globals and the status history are reset before every test, so prompt texts and
    // state from one test cannot leak into the next.
    InitMessages();
    InitGlobals(kEditionAgency, QDir::tempPath());
    StatusPanels::clearHistory();
}

void RecordLocksPgTest::numbersStartAtOneAndFailedSavesLeaveThemUnused() {
    datatest::PgYear year(datatest::kNumberingSchema);
    vxtest::PromptScript script;
    datatest::checkFirstNumbers(kCode);
    // checkFirstNumbers reports its own failures through QTest; stopping here keeps one bad start
    // from piling up further failures.
    if (QTest::currentTestFailed()) return;
    script.message(kResultOk);
    // A 20-character key of nines makes the save fail; the error prompt is answered OK and the
    // save returns -1.
    QCOMPARE(datatest::saveNewVisit(kCode, QString(20, '9'), "too long a key"), -1);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // The numbering still stands at 2, the last number used by the two visits checkFirstNumbers
    // saved, so the failed save drew nothing.
    QCOMPARE(numbering(kCode), 2);
    QCOMPARE(visits(), 2);
    // The next good save gets 3, right after the two earlier visits, so the failed attempt left no
    // gap.
    QCOMPARE(datatest::saveNewVisit(kCode, "B", "third"), 3);
}

void RecordLocksPgTest::statementErrorShowsDescriptionAndNumber() {
    datatest::PgYear year(datatest::kNumberingSchema);
    vxtest::PromptScript script;
    BeginWriteTransaction(DataConnection());
    // A marker row written inside the open transaction shows whether handling the error undoes
    // that transaction.
    ExecuteSql(DataConnection(), "INSERT INTO Visit VALUES (9, 'M', 'S', 'marker', NULL)");
    script.message(kResultOk);
    try {
        ExecuteSql(DataConnection(), "SELEC 1");
        QFAIL("a broken statement ran");
    } catch (const DataError& error) {
        QCOMPARE(error.number(), DataErrorNumber::ProviderFailed);
        // HandleDataError shows the scripted OK message and returns -1.
        QCOMPARE(int(HandleDataError(error)), -1);
        QCOMPARE(script.last().englishText,
                 "Unexpected Error #" + error.description() + "." + error.messageText());
        // The Thai text carries a fixed number where the English text carries the error's
        // description.
        QCOMPARE(script.last().thaiText, "Unexpected Error #-2147217900." + error.messageText());
    }
    QVERIFY(script.finished());
    // The marker row is gone, so handling the provider error also rolled back the open write
    // transaction.
    QCOMPARE(visits(), 0);
}

void RecordLocksPgTest::heldNumberingAsksToRetry_data() {
    QTest::addColumn<QString>("held");
    QTest::addColumn<QString>("answer");
    // Two ways to hold the numbering: a row lock on GenerateTransaction, or the transaction
    // advisory lock keyed by hashtext of the numbering name plus kCode, the one another save
    // drawing a number would hold.
    const QString row = "SELECT * FROM GenerateTransaction FOR UPDATE";
    const QString drawing =
        "SELECT pg_advisory_xact_lock(hashtext('GenerateTransaction|Outpatient|" + kCode + "'))";
    QTest::newRow("row held, yes") << row << kResultYes;
    QTest::newRow("row held, no") << row << kResultNo;
    QTest::newRow("another save drawing, yes") << drawing << kResultYes;
    QTest::newRow("another save drawing, no") << drawing << kResultNo;
}

void RecordLocksPgTest::heldNumberingAsksToRetry() {
    QFETCH(QString, held);
    QFETCH(QString, answer);
    datatest::PgYear year(datatest::kNumberingSchema);
    vxtest::PromptScript script;
    // The first save takes number 1, so a successful retry must produce 2.
    QCOMPARE(datatest::saveNewVisit(kCode, "A", "first"), 1);
    datatest::OtherUser other;
    other.holdWith({held});
    datatest::OnLocking releaseThen([&] {
        // Only a Yes frees the other session; on No the lock stays held and the save must give up
        // with -1.
        if (answer == kResultYes) other.release();
    });
    script.message(answer);
    const int number = datatest::saveNewVisit(kCode, "B", "second");
    // Release after the save in both cases, so a No answer does not leave the other session
    // holding its lock into the next row.
    other.release();
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().text, kSaveQuestionThai);
    QCOMPARE(number, answer == kResultYes ? 2 : -1);
    // On No the numbering stays at 1 and only the first visit exists, so the abandoned save drew
    // no number.
    QCOMPARE(numbering(kCode), answer == kResultYes ? 2 : 1);
    QCOMPARE(visits(), answer == kResultYes ? 2 : 1);
}

void RecordLocksPgTest::updateWithRetryMeetsAHeldRow_data() {
    QTest::addColumn<QString>("answer");
    QTest::newRow("yes") << kResultYes;
    QTest::newRow("no") << kResultNo;
}

void RecordLocksPgTest::updateWithRetryMeetsAHeldRow() {
    QFETCH(QString, answer);
    datatest::PgYear year(datatest::kNumberingSchema);
    vxtest::PromptScript script;
    QCOMPARE(datatest::saveNewVisit(kCode, "A", "before"), 1);
    // The texts asserted below are the English wording shown with LanguageFlag 0.
    state().LanguageFlag = 0;
    datatest::OtherUser other;
    // The other session locks every Visit row, including the one this session is about to update.
    other.holdWith({"SELECT * FROM Visit FOR UPDATE"});
    datatest::OnLocking releaseThen([&] {
        if (answer == kResultYes) other.release();
    });
    script.message(answer);
    // On No, the abandoned error follows the retry question and is answered OK.
    if (answer == kResultNo) script.message(kResultOk);
    bool saved = false;
    try {
        BeginWriteTransaction(DataConnection());
        Recordset visit;
        OpenRecordset(DataConnection(), visit, "SELECT * FROM Visit WHERE IDCardNumber = ?", {"A"});
        // UpdateWithRetry meets the other session's row lock and asks to retry; on No it throws an
        // Abandoned DataError, so the field change and commit never run.
        UpdateWithRetry(visit);
        SetFieldValue(visit, "Payload", "after");
        visit.update();
        CommitWriteTransaction(DataConnection());
        saved = true;
    } catch (const DataError& error) {
        QCOMPARE(error.number(), DataErrorNumber::Abandoned);
        QCOMPARE(int(HandleDataError(error)), -1);
    }
    other.release();
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.shown().first().text,
             QString("This record is in use by another user. Cannot Lock. Retry?"));
    QCOMPARE(saved, answer == kResultYes);
    if (!saved)
        QCOMPARE(script.last().text,
                 QString("Unexpected Error #32767.The operation was abandoned."));
    // The stored payload is the new value only when the retried update committed; on No the old
    // value survives.
    QCOMPARE(peekOne(DataConnection(), "SELECT Payload FROM Visit").toString(),
             QString(saved ? "after" : "before"));
    // No write transaction may stay open either way: Yes commits it, and on No the error handling
    // ends it.
    QVERIFY(!InWriteTransaction(DataConnection()));
}

void RecordLocksPgTest::batchRetriesAKeyHeldByAnother_data() {
    QTest::addColumn<QString>("answer");
    QTest::newRow("yes once the other gives up") << kResultYes;
    QTest::newRow("no") << kResultNo;
}

void RecordLocksPgTest::batchRetriesAKeyHeldByAnother() {
    QFETCH(QString, answer);
    datatest::PgYear year(datatest::kNumberingSchema);
    vxtest::PromptScript script;
    QCOMPARE(datatest::saveNewVisit(kCode, "A", "first"), 1);
    // Another workstation is adding the batch's last row and has not committed.
    datatest::OtherUser other;
    other.holdWith(
        {"INSERT INTO Visit VALUES (7, '" + kCode + "', '" + kCode + "', 'X', 'theirs')"});
    // On Yes the other session rolls back its uncommitted insert, freeing the key, then reopens a
    // transaction so it is again in the state that release() later ends.
    datatest::OnLocking giveUpThen([&] {
        if (answer != kResultYes) return;
        other.exec("ROLLBACK");
        other.exec("BEGIN");
    });
    script.message(answer);
    const bool saved = datatest::saveBatch(kCode, {"V", "W", "X"}, 5);
    // On No the other session is still holding its insert here; its X row with 'theirs' in the
    // final read shows that release() commits it.
    other.release();
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().text, kSaveQuestionThai);
    QCOMPARE(saved, answer == kResultYes);
    // The retry wrote every row once: the rows before the held one were undone with it.
    QCOMPARE(
        peek(DataConnection(), "SELECT IDCardNumber, Payload FROM Visit ORDER BY 1"),
        answer == kResultYes
            ? (QList<QVariantList>{{"A", "first"}, {"V", "batch"}, {"W", "batch"}, {"X", "batch"}})
            : (QList<QVariantList>{{"A", "first"}, {"X", "theirs"}}));
    // Both outcomes must leave this session outside a write transaction.
    QVERIFY(!InWriteTransaction(DataConnection()));
}

QTEST_MAIN(RecordLocksPgTest)
#include "tst_recordlocks_pg.moc"
