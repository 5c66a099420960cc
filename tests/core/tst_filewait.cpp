/*
 * Tests WaitForFile, which checks for a path a limited number of times with a short pause between
 * checks. Once the file is there, it takes a single long pause before returning true.
 * PauseRecorder replaces the pauses with a hook that records their lengths and can create the file
 * in the middle of a wait. cleanup puts the real pauses back after each test.
 */
#include "core/files/filewait.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vx;
using namespace std::chrono_literals;

// Records the pauses asked for instead of sleeping; the hook may act during
// a pause the way another program would.
struct PauseRecorder {
    // Every pause length, in the order the pauses were asked for.
    QList<std::chrono::milliseconds> pauses;
    // Optional. It is called only for short pauses, with the number of short pauses so far, this
    // one included.
    std::function<void(int)> duringShortPause;
    void install() {
        // Sets a short pause of 10 ms; the long pause follows as ten times that, 100 ms.
        SetFileWaitPauses(10ms, [this](std::chrono::milliseconds length) {
            pauses.append(length);
            if (length == 10ms && duringShortPause) duringShortPause(shortPauses());
        });
    }
    int shortPauses() const { return static_cast<int>(pauses.count(10ms)); }
    int longPauses() const { return static_cast<int>(pauses.count(100ms)); }
};

class FileWaitTest : public QObject {
    Q_OBJECT
private slots:
    // Restores the real pauses, so a hook holding a finished test's recorder is not called later.
    void cleanup() { ResetFileWaitPauses(); }
    void existingFileTakesOneLongPause();
    void fileThatAppearsIsFound();
    void missingFileGivesUpAfterTheAttempts();
    void folderIsNotAFile();
    void realPausesStillEnd();
};

void FileWaitTest::existingFileTakesOneLongPause() {
    QTemporaryDir dir;
    QFile file(dir.filePath("ready.zip"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    PauseRecorder recorder;
    recorder.install();
    // The file already exists, so there is no short pause, only the long one.
    QVERIFY(WaitForFile(file.fileName()));
    QCOMPARE(recorder.pauses, QList<std::chrono::milliseconds>{100ms});
}

void FileWaitTest::fileThatAppearsIsFound() {
    QTemporaryDir dir;
    const QString path = dir.filePath("late.mdb");
    PauseRecorder recorder;
    recorder.duringShortPause = [&](int count) {
        // The file is made during the fifth short pause, so the next check finds it and the long
        // pause comes last.
        if (count == 5) {
            QFile file(path);
            // Opening for writing creates the empty file, which closes when the block ends.
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    };
    recorder.install();
    QVERIFY(WaitForFile(path));
    QCOMPARE(recorder.shortPauses(), 5);
    QCOMPARE(recorder.longPauses(), 1);
    QCOMPARE(recorder.pauses.last(), 100ms);
}

void FileWaitTest::missingFileGivesUpAfterTheAttempts() {
    QTemporaryDir dir;
    PauseRecorder recorder;
    recorder.install();
    QVERIFY(!WaitForFile(dir.filePath("never.zip")));
    // A pause falls only between checks, so kFileWaitAttempts checks give one short pause fewer,
    // and no long pause is taken on failure.
    QCOMPARE(recorder.shortPauses(), kFileWaitAttempts - 1);
    QCOMPARE(recorder.longPauses(), 0);
}

void FileWaitTest::folderIsNotAFile() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("Temp"));
    // Zero-length pauses and a do-nothing hook keep the failed waits instant.
    SetFileWaitPauses(0ms, [](std::chrono::milliseconds) {});
    // A folder with that name does not count as the file, and an empty path is refused too.
    QVERIFY(!WaitForFile(dir.filePath("Temp")));
    QVERIFY(!WaitForFile(QString()));
}

void FileWaitTest::realPausesStillEnd() {
    QTemporaryDir dir;
    // Without a hook the real sleeps run at zero length, so the wait still ends.
    SetFileWaitPauses(0ms);
    QVERIFY(!WaitForFile(dir.filePath("never.zip")));
    // The long pause scales with the short one: 10 × 0 ms is 0 ms, and after the reset it is again
    // ten times the short pause.
    QCOMPARE(FileWaitLongPause(), 0ms);
    ResetFileWaitPauses();
    QCOMPARE(FileWaitLongPause(), FileWaitShortPause() * 10);
}

QTEST_MAIN(FileWaitTest)
#include "tst_filewait.moc"
