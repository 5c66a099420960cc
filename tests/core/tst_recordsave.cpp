/*
 * Tests RunWriteStep's handling of a step that reports a lock, using a SQLite file created fresh
 * for each test. init builds steps.db with a Ward table through a throwaway connection, then opens
 * the file as the data connection, and cleanup closes it again. The test writes a row in a write
 * transaction and runs a step that throws Locked only on its first call. It then answers the
 * prompt and counts the rows through a separate connection that sees only committed data.
 */
#include "core/data/connections.h"
#include "core/data/dataerror.h"
#include "core/data/sqlexec.h"
#include "core/forms/recordsave.h"
#include "core/state/sharedstate.h"
#include "support/promptscript.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace vx;

class RecordSaveTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void lockedStepIsRunAgainOnlyOnYes_data();
    void lockedStepIsRunAgainOnlyOnYes();

private:
    // Counts Ward rows through its own connection, so the result shows only what has been
    // committed to the file.
    int rowsInFile() const;

    // One temporary directory serves every test of the object; init deletes the file, so each test
    // starts empty.
    QTemporaryDir dir_;
};

void RecordSaveTest::init() {
    InitMessages();
    InitGlobals(kEditionNetwork, dir_.path());
    const QString path = dir_.filePath("steps.db");
    QFile::remove(path);
    {
        auto setup = QSqlDatabase::addDatabase("QSQLITE", "setup");
        setup.setDatabaseName(path);
        QVERIFY(setup.open());
        QVERIFY(QSqlQuery(setup).exec("CREATE TABLE Ward (WardCode TEXT PRIMARY KEY)"));
        setup.close();
    }
    QSqlDatabase::removeDatabase("setup");
    OpenSqliteConnection(kDataConnection, path);
}

void RecordSaveTest::cleanup() {
    CloseConnection(kDataConnection);
}

int RecordSaveTest::rowsInFile() const {
    // Stays -1 if the count query yields no row.
    int count = -1;
    {
        auto check = QSqlDatabase::addDatabase("QSQLITE", "check");
        check.setDatabaseName(dir_.filePath("steps.db"));
        check.open();
        QSqlQuery q(check);
        q.exec("SELECT COUNT(*) FROM Ward");
        if (q.next()) count = q.value(0).toInt();
        check.close();
    }
    QSqlDatabase::removeDatabase("check");
    return count;
}

void RecordSaveTest::lockedStepIsRunAgainOnlyOnYes_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("runs");
    QTest::addColumn<bool>("done");
    QTest::addColumn<int>("rows");
    // Yes: the step runs a second time, RunWriteStep returns true and the committed row is in the
    // file. No: one run, false, and the file has no rows.
    QTest::newRow("yes runs it again") << "6" << 2 << true << 1;
    QTest::newRow("no rolls back") << "7" << 1 << false << 0;
}

void RecordSaveTest::lockedStepIsRunAgainOnlyOnYes() {
    QFETCH(QString, answer);
    QFETCH(int, runs);
    QFETCH(bool, done);
    QFETCH(int, rows);
    const QSqlDatabase db = DataConnection();
    BeginWriteTransaction(db);
    ExecuteSql(db, "INSERT INTO Ward (WardCode) VALUES (?)", {"W1"});
    int ran = 0;
    vxtest::PromptScript script;
    script.message(answer);
    const bool result = RunWriteStep([&] {
        // Only the first run throws Locked, so a rerun after Yes succeeds.
        if (++ran == 1) throw DataError(DataErrorNumber::Locked, "locked");
    });
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(ran, runs);
    QCOMPARE(result, done);
    // The test commits only on success; on No nothing is committed and the file count must be 0.
    if (done) CommitWriteTransaction(db);
    QCOMPARE(rowsInFile(), rows);
}

QTEST_MAIN(RecordSaveTest)
#include "tst_recordsave.moc"
