/*
 * Tests how saves into a year's SQLite file number visits, meet other users' locks, ask whether to
 * retry and leave the file whole, both inside one process and between processes. Each test opens a
 * fresh year through datatest::SqliteYear and queues the user's answers in a PromptScript before
 * the save runs. The two-process tests start this same executable again. initMain sees
 * VX_LOCKS_CHILD before any test runs and hands control to runChild, and Child drives that copy
 * through environment variables, its standard input and its standard output, one line at a time.
 * init resets messages, globals and the status history before each test, so any message a test
 * looks for comes from that test.
 */
#include "core/data/recordlocks.h"
#include "core/ui/msgbox.h"
#include "core/ui/prompt.h"
#include "datatestkit.h"
#include "support/promptscript.h"
#include "support/waits.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSet>
#include <QTest>

#include <cstdio>

using namespace vx;
using datatest::kSaveQuestionThai;
using datatest::numbering;
using datatest::peek;
using datatest::peekOne;
using datatest::visits;

namespace {

// The numbering code every save in these tests uses; numbering(kCode) reads back the counter kept
// under it (1 after one save, 2 after two).
const QString kCode = "111111111";
// Text shown for a damaged file, expected word for word in both the English and the Thai fields of
// the box.
const QString kRepairText = "ให้ทุกคนออกจากการทำงานและทำการซ่อมข้อมูล";
// English retry question a save shows when it meets a held lock; a child in ask mode echoes the
// English text, so the two-process test compares against this.
const QString kSaveQuestionEnglish = "Record  is in use by another user. Cannot Lock. Retry?";

// True once a save has put the saved text into the status history; tests clear the history first
// so that an earlier save does not count.
bool savedShown() {
    return StatusPanels::messageHistory().contains(datatest::kSavedText);
}

// Reads the parent's next reply line and drops the newline; it blocks until a line arrives or the
// pipe closes.
QString readLine(QFile& in) {
    return QString::fromUtf8(in.readLine()).trimmed();
}

// The other side of the two-process tests: this program started again with
// VX_LOCKS_CHILD naming what to do against the file VX_LOCKS_FILE.
int runChild() {
    // QCoreApplication keeps references to argc and argv, so they must outlive it; as locals here
    // they last until runChild returns after the app is done.
    int argc = 1;
    char name[] = "child";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    InitMessages();
    InitGlobals(kEditionNetwork, QDir::tempPath());
    state().LanguageFlag = 0;
    // The tag prefixes each card number, so the two saving children write distinct keys (A0, A1, …
    // and B0, B1, …).
    const QString mode = qEnvironmentVariable("VX_LOCKS_CHILD");
    const QString tag = qEnvironmentVariable("VX_LOCKS_TAG");
    QFile in;
    in.open(stdin, QIODevice::ReadOnly);
    // Each line is flushed at once, because Child::line waits for whole lines and output to a pipe
    // would otherwise stay buffered until exit.
    const auto say = [](const QString& line) {
        std::fputs(qPrintable(line + "\n"), stdout);
        std::fflush(stdout);
    };
    SqliteOpenOptions options;
    // The child waits up to 1500 ms on a busy file before the lock counts as met.
    options.busyTimeoutMs = 1500;
    OpenSqliteConnection(kDataConnection, qEnvironmentVariable("VX_LOCKS_FILE"), options);
    // saves: VX_LOCKS_COUNT visits in a row, answering Yes to every retry question. It then
    // reports "DONE saved asked", where saved counts the saves that got a number.
    if (mode == "saves") {
        int asked = 0;
        Prompt::setHandler([&asked](const PromptRequest&) {
            ++asked;
            PromptAnswer answer;
            answer.button = kResultYes;
            return answer;
        });
        const int count = qEnvironmentVariableIntValue("VX_LOCKS_COUNT");
        int saved = 0;
        for (int i = 0; i < count; ++i)
            if (datatest::saveNewVisit(kCode, tag + QString::number(i), "p") > 0) ++saved;
        say(QString("DONE %1 %2").arg(saved).arg(asked));
    } else if (mode == "ask") {
        Prompt::setHandler([&](const PromptRequest& request) {
            say("ASKED " + request.englishText);
            PromptAnswer answer;
            answer.button = readLine(in);
            return answer;
        });
        say(QString("RESULT %1").arg(datatest::saveNewVisit(kCode, tag, "p")));
    } else if (mode == "kill") {
        const int stopAfter = qEnvironmentVariableIntValue("VX_LOCKS_STEP");
        datatest::saveNewVisit(kCode, tag, "p", [&](int step) {
            if (step != stopAfter) return;
            say("AT");
            readLine(in);  // killed while waiting here
        });
    }
    // Reached only when the chosen mode returns normally; a killed child never gets here.
    CloseConnection(kDataConnection);
    return 0;
}

// Handle on a child copy of this program. The destructor kills a child that is still running, so a
// failed comparison does not leave it behind.
class Child {
public:
    Child(const QString& file, const QString& mode, const QString& tag,
          const QStringList& extra = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VX_LOCKS_CHILD", mode);
        env.insert("VX_LOCKS_FILE", file);
        env.insert("VX_LOCKS_TAG", tag);
        // Each extra entry is NAME=value. section splits at the first '=' only and keeps the rest,
        // so a value may itself contain '='.
        for (const QString& pair : extra) env.insert(pair.section('=', 0, 0), pair.section('=', 1));
        process_.setProcessEnvironment(env);
        // The child's stderr joins the test's own, so only stdout carries the protocol lines.
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // No arguments are passed; the child learns its job only from the environment that
        // initMain checks.
        process_.start(QCoreApplication::applicationFilePath(), {});
    }
    ~Child() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(vxtest::kHangMs);
        }
    }
    // Returns the next whole line, or an empty string when none arrives within kHangMs. The
    // caller's comparison then fails instead of hanging.
    QString line() {
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(vxtest::kHangMs)) return QString();
        return QString::fromUtf8(process_.readLine()).trimmed();
    }
    void send(const QString& text) { process_.write((text + "\n").toUtf8()); }
    // True only if the child exits by itself within kHangMs with exit code 0.
    bool finish() { return process_.waitForFinished(vxtest::kHangMs) && process_.exitCode() == 0; }
    void killHard() {
        process_.kill();  // SIGKILL: no handler, no clean-up
        process_.waitForFinished(vxtest::kHangMs);
    }

private:
    QProcess process_;
};

// Steps at which saveNewVisit calls its callback: 4 once the row is written but before the commit,
// 5 after the commit.
enum SaveStep { StepWrite = 4, StepCommit = 5 };

}  // namespace

class RecordLocksTest : public QObject {
    Q_OBJECT
public:
    // Qt calls this before the test application is built. In a child it never returns, so a child
    // runs no test slots.
    static void initMain() {
        if (qEnvironmentVariableIsSet("VX_LOCKS_CHILD")) std::exit(runChild());
    }

private slots:
    void init();
    void numbersStartAtOneAndCreateTheRow();
    void failedSaveLeavesTheNumberUnused();
    void handleDataError_data();
    void handleDataError();
    void saveThatMeetsALockAsksToRetry_data();
    void saveThatMeetsALockAsksToRetry();
    void failedCommitIsNoSave_data();
    void failedCommitIsNoSave();
    void updateWithRetryMeetsTheLockFirst_data();
    void updateWithRetryMeetsTheLockFirst();
    void addNewWithRetry();
    void batchWritesAllOrNone_data();
    void batchWritesAllOrNone();
    void twoProcessesSaveIntoOneFile();
    void otherProcessAsksAndRetries_data();
    void otherProcessAsksAndRetries();
    void killedSaveLeavesTheFileWhole_data();
    void killedSaveLeavesTheFileWhole();
};

void RecordLocksTest::init() {
    InitMessages();
    InitGlobals(kEditionNetwork, QDir::tempPath());
    StatusPanels::clearHistory();
}

void RecordLocksTest::numbersStartAtOneAndCreateTheRow() {
    datatest::SqliteYear year(datatest::kNumberingSchema);
    vxtest::PromptScript script;
    datatest::checkFirstNumbers(kCode);
    // checkFirstNumbers records its failures through QTest itself; returning here keeps the later
    // comparisons from piling on.
    if (QTest::currentTestFailed()) return;
    QCOMPARE(numbering(kCode), 2);
    QCOMPARE(peek(DataConnection(), "SELECT TransactionNumber FROM Visit ORDER BY 1"),
             (QList<QVariantList>{{1}, {2}}));
    QVERIFY(script.finished());
}

void RecordLocksTest::failedSaveLeavesTheNumberUnused() {
    datatest::SqliteYear year(datatest::kNumberingSchema);
    vxtest::PromptScript script;
    QCOMPARE(datatest::saveNewVisit(kCode, "A", "first"), 1);
    // Cleared so that savedShown sees only the refused save.
    StatusPanels::clearHistory();
    script.message(kResultOk);
    // A card number beyond its column is refused before the engine sees it.
    QCOMPARE(datatest::saveNewVisit(kCode, QString(20, '9'), "too long a key"), -1);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QVERIFY(script.last().thaiText.startsWith("Unexpected Error #-2147217900."));
    QVERIFY(!savedShown());
    QCOMPARE(numbering(kCode), 1);
    QCOMPARE(visits(), 1);
    // The refused save must not use up number 2, so the next save still gets it.
    QCOMPARE(datatest::saveNewVisit(kCode, "B", "again"), 2);
}

void RecordLocksTest::handleDataError_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("result");
    QTest::newRow("statement failed")
        << "statement" << kResultOk << int(DataErrorNumber::ProviderFailed) << -1;
    QTest::newRow("damaged") << "damaged" << kResultOk << int(DataErrorNumber::Damaged) << -1;
    QTest::newRow("locked, retry") << "locked" << kResultYes << int(DataErrorNumber::Locked) << 0;
    QTest::newRow("locked, give up") << "locked" << kResultNo << int(DataErrorNumber::Locked) << -1;
    QTest::newRow("other") << "abandoned" << kResultOk << int(DataErrorNumber::Abandoned) << -1;
}

void RecordLocksTest::handleDataError() {
    QFETCH(QString, source);
    QFETCH(QString, answer);
    QFETCH(int, number);
    QFETCH(int, result);
    datatest::SqliteYear year(datatest::kNumberingSchema);
    vxtest::PromptScript script;
    // The error comes from the engine itself.
    std::optional<DataError> error;
    try {
        if (source == "statement") {
            ExecuteSql(DataConnection(), "SELEC 1");
        } else if (source == "damaged") {
            QFile garbage(year.folder() + "/garbage.mdb");
            garbage.open(QIODevice::WriteOnly);
            garbage.write(QByteArray(4096, 'g'));
            garbage.close();
            // A file of 4096 'g' bytes is no database, so opening it raises Damaged.
            OpenSqliteConnection("garbage", garbage.fileName());
        } else if (source == "locked") {
            datatest::OtherUser other;
            other.holdFile();
            // The other user's hold makes the start of the write transaction fail as Locked.
            BeginWriteTransaction(DataConnection());
        } else {
            RaiseDataError(DataErrorNumber::Abandoned);
        }
    } catch (const DataError& raised) {
        error = raised;
    }
    QVERIFY(error);
    QCOMPARE(error->number(), number);

    // A write transaction with a marker row is open while the error is handled. Result 0 keeps it
    // for a retry and it is committed below; every other result must roll it back, so visits()
    // then shows 1 or 0.
    BeginWriteTransaction(DataConnection());
    datatest::run(DataConnection(), "INSERT INTO Visit VALUES (9, 'M', 'S', 'marker', NULL)");
    script.message(answer);
    QCOMPARE(int(HandleDataError(*error)), result);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    const PromptRequest& shown = script.last();
    QCOMPARE(shown.caption, QString("MESSAGE"));
    // Each text ends with the error's message after a dot. In the statement case the English text
    // carries the engine's description, while the Thai text carries the fixed number -2147217900.
    const QString tail = "." + error->messageText();
    if (source == "statement") {
        QCOMPARE(shown.boxKind, int(BoxOk));
        QCOMPARE(shown.englishText, "Unexpected Error #" + error->description() + tail);
        QCOMPARE(shown.thaiText, "Unexpected Error #-2147217900" + tail);
        QVERIFY(error->description().contains("syntax error"));
    } else if (source == "damaged") {
        QCOMPARE(shown.boxKind, int(BoxOk));
        QCOMPARE(shown.englishText, kRepairText);
        QCOMPARE(shown.thaiText, kRepairText);
    } else if (source == "locked") {
        QCOMPARE(shown.boxKind, int(BoxYesNo));
        QCOMPARE(shown.englishText, kSaveQuestionEnglish);
        QCOMPARE(shown.thaiText, kSaveQuestionThai);
        // The wait was told while the question stood, and is over with the answer.
        QVERIFY(StatusPanels::messageHistory().contains(state().MsgLocking.thai));
        QCOMPARE(StatusPanels::text(2), QString());
    } else {
        QCOMPARE(shown.englishText,
                 QString("Unexpected Error #32767.The operation was abandoned."));
        QCOMPARE(shown.thaiText, shown.englishText);
    }
    QCOMPARE(InWriteTransaction(DataConnection()), result == 0);
    if (result == 0) CommitWriteTransaction(DataConnection());
    QCOMPARE(visits(), result == 0 ? 1 : 0);
}

void RecordLocksTest::saveThatMeetsALockAsksToRetry_data() {
    QTest::addColumn<QString>("answer");
    QTest::newRow("yes") << kResultYes;
    QTest::newRow("no") << kResultNo;
}

void RecordLocksTest::saveThatMeetsALockAsksToRetry() {
    QFETCH(QString, answer);
    datatest::SqliteYear year(datatest::kNumberingSchema);
    vxtest::PromptScript script;
    datatest::OtherUser other;
    other.holdFile();
    // OnLocking runs once the save reports that it is waiting on the lock. On Yes it frees the
    // file so the retry succeeds; on No the hold stays until after the save.
    datatest::OnLocking releaseThen([&] {
        if (answer == kResultYes) other.release();
    });
    script.message(answer);
    const int number = datatest::saveNewVisit(kCode, "A", "p");
    other.release();
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().text, kSaveQuestionThai);
    QVERIFY(StatusPanels::messageHistory().contains(state().MsgLocking.thai));
    // The locking message reached the history but is gone from panel 2 once the question is
    // answered.
    QVERIFY(StatusPanels::text(2) != state().MsgLocking.thai);
    QCOMPARE(number, answer == kResultYes ? 1 : -1);
    QCOMPARE(savedShown(), answer == kResultYes);
    QCOMPARE(visits(), answer == kResultYes ? 1 : 0);
    // On No the save used no number, so the counter stays at 0.
    QCOMPARE(numbering(kCode), answer == kResultYes ? 1 : 0);
}

void RecordLocksTest::failedCommitIsNoSave_data() {
    QTest::addColumn<QString>("answer");
    QTest::newRow("retry once the reader is gone") << kResultYes;
    QTest::newRow("give up") << kResultNo;
}

void RecordLocksTest::failedCommitIsNoSave() {
    QFETCH(QString, answer);
    datatest::SqliteYear year(datatest::kNumberingSchema);
    vxtest::PromptScript script;
    QCOMPARE(datatest::saveNewVisit(kCode, "A", "first"), 1);
    StatusPanels::clearHistory();
    // A reader keeps its read lock, so the commit cannot finish.
    datatest::OtherUser reader;
    reader.holdWith({"SELECT count(*) FROM Visit"});
    datatest::OnLocking releaseThen([&] {
        if (answer == kResultYes) reader.release();
    });
    script.message(answer);
    const int number = datatest::saveNewVisit(kCode, "B", "second");
    reader.release();
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // On Yes the second visit gets 2. On No the row is gone and the counter stays at 1: a commit
    // that failed is no save.
    QCOMPARE(number, answer == kResultYes ? 2 : -1);
    QCOMPARE(savedShown(), answer == kResultYes);
    QCOMPARE(visits(), answer == kResultYes ? 2 : 1);
    QCOMPARE(numbering(kCode), answer == kResultYes ? 2 : 1);
}

void RecordLocksTest::updateWithRetryMeetsTheLockFirst_data() {
    QTest::addColumn<QString>("answer");
    QTest::newRow("yes") << kResultYes;
    QTest::newRow("no") << kResultNo;
}

void RecordLocksTest::updateWithRetryMeetsTheLockFirst() {
    QFETCH(QString, answer);
    datatest::SqliteYear year(datatest::kNumberingSchema);
    vxtest::PromptScript script;
    QCOMPARE(datatest::saveNewVisit(kCode, "A", "before"), 1);
    StatusPanels::clearHistory();
    state().LanguageFlag = 0;
    Recordset visit;
    OpenRecordset(DataConnection(), visit, "SELECT * FROM Visit WHERE IDCardNumber = ?", {"A"});
    datatest::OtherUser other;
    other.holdFile();
    datatest::OnLocking releaseThen([&] {
        if (answer == kResultYes) other.release();
    });
    script.message(answer);
    // On No a second box follows: the Abandoned error, reported through HandleDataError.
    if (answer == kResultNo) script.message(kResultOk);
    bool written = false;
    try {
        // The lock is met before the edit, so on No the payload is never set and the row keeps
        // "before".
        written = UpdateWithRetry(visit);
        SetFieldValue(visit, "Payload", "after");
        visit.update();
    } catch (const DataError& error) {
        QCOMPARE(error.number(), DataErrorNumber::Abandoned);
        QCOMPARE(int(HandleDataError(error)), -1);
    }
    other.release();
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.shown().first().text,
             QString("This record is in use by another user. Cannot Lock. Retry?"));
    // The first two history entries show the locked message before the locking one.
    QCOMPARE(StatusPanels::messageHistory().mid(0, 2),
             QStringList({state().MsgLocked.english, state().MsgLocking.english}));
    QCOMPARE(written, answer == kResultYes);
    if (answer == kResultNo)
        QCOMPARE(script.last().text,
                 QString("Unexpected Error #32767.The operation was abandoned."));
    QCOMPARE(peekOne(DataConnection(), "SELECT Payload FROM Visit").toString(),
             QString(answer == kResultYes ? "after" : "before"));
}

void RecordLocksTest::addNewWithRetry() {
    datatest::SqliteYear year(datatest::kNumberingSchema);
    state().LanguageFlag = 0;
    Recordset visit;
    OpenRecordset(DataConnection(), visit, "SELECT * FROM Visit WHERE 1=2");
    {
        // A lock asks, and Yes tries again once it is gone.
        datatest::OtherUser other;
        other.holdFile();
        datatest::OnLocking releaseThen([&] { other.release(); });
        vxtest::PromptScript script;
        script.message(kResultYes);
        QVERIFY(AddNewWithRetry(visit));
        QVERIFY2(script.finished(), qPrintable(script.report()));
        QCOMPARE(script.last().text,
                 QString("Record is in use by another user. Cannot Lock. Retry?"));
        visit.cancelUpdate();
    }
    {
        // Any other error reaches the caller's error path and is reported there.
        Recordset closed;
        vxtest::PromptScript script;
        script.message(kResultOk);
        try {
            AddNewWithRetry(closed);
            QFAIL("a failed start of a row was taken for success");
        } catch (const DataError& error) {
            QCOMPARE(int(HandleDataError(error)), -1);
        }
        QVERIFY2(script.finished(), qPrintable(script.report()));
        QCOMPARE(
            script.last().text,
            QString("Unexpected Error #3704.Operation is not allowed when the object is closed."));
    }
    {
        // A damaged file: everyone must leave, and the save is abandoned.
        QFile file(year.path());
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Overwriting the first 100 bytes spoils the file's header. AddNewWithRetry shows the
        // repair text itself, since no HandleDataError runs here, and then raises Abandoned.
        file.write(QByteArray(100, 'z'));
        file.close();
        vxtest::PromptScript script;
        script.message(kResultOk);
        try {
            AddNewWithRetry(visit);
            QFAIL("a damaged file took a new row");
        } catch (const DataError& error) {
            QCOMPARE(error.number(), DataErrorNumber::Abandoned);
        }
        QVERIFY2(script.finished(), qPrintable(script.report()));
        QCOMPARE(script.last().text, kRepairText);
    }
}

void RecordLocksTest::batchWritesAllOrNone_data() {
    QTest::addColumn<QStringList>("idCards");
    QTest::addColumn<bool>("saved");
    QTest::newRow("all new") << QStringList{"B", "C", "D"} << true;
    QTest::newRow("one repeats a saved key") << QStringList{"B", "A", "D"} << false;
}

void RecordLocksTest::batchWritesAllOrNone() {
    QFETCH(QStringList, idCards);
    QFETCH(bool, saved);
    datatest::SqliteYear year(datatest::kNumberingSchema);
    vxtest::PromptScript script;
    QCOMPARE(datatest::saveNewVisit(kCode, "A", "first"), 1);
    // Only a failing batch shows a box, the error that ends it.
    if (!saved) script.message(kResultOk);
    // The rows are numbered 0, 1, 2: "A" in the middle repeats the saved visit 1.
    QCOMPARE(datatest::saveBatch(kCode, idCards, 0), saved);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    if (!saved) QVERIFY(script.last().thaiText.startsWith("Unexpected Error #-2147217900."));
    // Either way no write transaction is left open. The failing batch rolled back all three rows,
    // not only the repeated one, so visits() stays 1.
    QVERIFY(!InWriteTransaction(DataConnection()));
    QCOMPARE(visits(), saved ? 4 : 1);
    QCOMPARE(
        peekOne(DataConnection(), "SELECT count(*) FROM Visit WHERE Payload = 'batch'").toInt(),
        saved ? 3 : 0);
}

void RecordLocksTest::twoProcessesSaveIntoOneFile() {
    datatest::SqliteYear year(datatest::kNumberingSchema);
    const int each = 40;
    Child first(year.path(), "saves", "A", {QString("VX_LOCKS_COUNT=%1").arg(each)});
    Child second(year.path(), "saves", "B", {QString("VX_LOCKS_COUNT=%1").arg(each)});
    const QString firstDone = first.line();
    const QString secondDone = second.line();
    QVERIFY(first.finish());
    QVERIFY(second.finish());
    // Only "DONE n" is compared, because the count of retry questions asked depends on how the two
    // children interleave.
    QCOMPARE(firstDone.section(' ', 0, 1), QString("DONE %1").arg(each));
    QCOMPARE(secondDone.section(' ', 0, 1), QString("DONE %1").arg(each));

    QCOMPARE(peekOne(DataConnection(), "PRAGMA integrity_check").toString(), QString("ok"));
    // The children must not have moved the file to another journal mode.
    QCOMPARE(peekOne(DataConnection(), "PRAGMA journal_mode").toString(), QString("delete"));
    const QList<QVariantList> numbers =
        peek(DataConnection(), "SELECT TransactionNumber FROM Visit ORDER BY 1");
    QCOMPARE(numbers.size(), 2 * each);
    // The 80 numbers run from 1 to 80 with no gap or repeat, so the two processes never took the
    // same number.
    for (int i = 0; i < numbers.size(); ++i) QCOMPARE(numbers[i].value(0).toInt(), i + 1);
    QCOMPARE(numbering(kCode), 2 * each);
}

void RecordLocksTest::otherProcessAsksAndRetries_data() {
    QTest::addColumn<QString>("answer");
    QTest::newRow("yes once the lock is gone") << kResultYes;
    QTest::newRow("no") << kResultNo;
}

void RecordLocksTest::otherProcessAsksAndRetries() {
    QFETCH(QString, answer);
    datatest::SqliteYear year(datatest::kNumberingSchema);
    QCOMPARE(datatest::saveNewVisit(kCode, "A", "first"), 1);
    datatest::OtherUser other;
    other.holdFile();
    Child child(year.path(), "ask", "B");
    // The child waits inside its question for the reply, so on Yes the lock is released before the
    // answer is sent and the retry finds the file free.
    QCOMPARE(child.line(), "ASKED " + kSaveQuestionEnglish);
    if (answer == kResultYes) other.release();
    child.send(answer);
    QCOMPARE(child.line(), QString("RESULT %1").arg(answer == kResultYes ? 2 : -1));
    QVERIFY(child.finish());
    other.release();
    QCOMPARE(visits(), answer == kResultYes ? 2 : 1);
    QCOMPARE(numbering(kCode), answer == kResultYes ? 2 : 1);
}

void RecordLocksTest::killedSaveLeavesTheFileWhole_data() {
    QTest::addColumn<int>("killedAfter");
    QTest::addColumn<bool>("saved");
    QTest::newRow("between insert and commit") << int(StepWrite) << false;
    QTest::newRow("after commit") << int(StepCommit) << true;
}

void RecordLocksTest::killedSaveLeavesTheFileWhole() {
    QFETCH(int, killedAfter);
    QFETCH(bool, saved);
    datatest::SqliteYear year(datatest::kNumberingSchema);
    QCOMPARE(datatest::saveNewVisit(kCode, "A", "first"), 1);
    // The test's own connection is closed while the child runs and reopened by year.open() after
    // the kill, so it reads the file as the killed child left it.
    CloseConnection(kDataConnection);
    {
        Child child(year.path(), "kill", "B", {QString("VX_LOCKS_STEP=%1").arg(killedAfter)});
        // AT means the child is parked at the chosen step; killing it now cuts the save at exactly
        // that point.
        QCOMPARE(child.line(), QString("AT"));
        child.killHard();
    }
    year.open();
    QCOMPARE(peekOne(DataConnection(), "PRAGMA integrity_check").toString(), QString("ok"));
    QCOMPARE(visits(), saved ? 2 : 1);
    QCOMPARE(numbering(kCode), saved ? 2 : 1);
    // Numbering goes on from what survived: 2 if the killed save left nothing, 3 if its commit had
    // finished.
    QCOMPARE(datatest::saveNewVisit(kCode, "C", "next"), saved ? 3 : 2);
}

QTEST_MAIN(RecordLocksTest)
#include "tst_recordlocks.moc"
