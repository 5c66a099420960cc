// The check log of workstations sharing one program folder: each host and user
// reads its own last check, whole, whatever the others write at the same time.

#include "core/files/thaitext.h"
#include "core/state/sharedstate.h"
#include "exchange/checks/exportcheck.h"
#include "exchange/checks/transferlog.h"
#include "exchangesites.h"
#include "support/promptscript.h"
#include "support/waits.h"

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <iostream>
#include <memory>
#include <string>

using namespace vx;
using namespace exchangetest;

namespace {

const char* const kWorkstationArgument = "--check-log-workstation";
constexpr int kLines = 40000;  // far beyond one block of the log's writer

QString logLine(const QString& clerk, int number) {
    return clerk + QStringLiteral(" - ข้อมูลผิดพลาดที่ Transaction Number  '") +
           QString::number(number) + QLatin1Char('\'');
}

// The whole log a workstation's check writes: its lines, then the closing line.
QByteArray wholeLog(const QString& clerk) {
    QString text;
    for (int i = 0; i < kLines; ++i) text += logLine(clerk, i) + QStringLiteral("\r\n");
    text += kLogComplete + QStringLiteral("\r\n");
    return EncodeWindows874(text);
}

// A workstation's program: writes half its log, says so, waits for the word
// to go on, writes the rest and closes the log, then tells the path its
// message would name.
int runWorkstation(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    state().AppFolder = QString::fromLocal8Bit(argv[2]);
    const QString clerk = QString::fromLocal8Bit(argv[3]);
    TransferLog log;
    for (int i = 0; i < kLines / 2; ++i) log.line(logLine(clerk, i));
    std::cout << "writing" << std::endl;
    std::string go;
    std::getline(std::cin, go);
    for (int i = kLines / 2; i < kLines; ++i) log.line(logLine(clerk, i));
    log.complete();
    const bool closed = log.close();
    std::cout << (closed ? "closed " : "failed ") << TransferLog::namedInMessage().toStdString()
              << std::endl;
    return 0;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Another workstation on the folder: the test program started again as
// runWorkstation, under a user of its own.
class Workstation {
public:
    Workstation(const QString& folder, const QString& clerk) : clerk_(clerk) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("USER", clerk);
        process_.setProcessEnvironment(env);
        process_.start(QCoreApplication::applicationFilePath(),
                       {kWorkstationArgument, folder, clerk});
    }
    ~Workstation() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(vxtest::kHangMs);
        }
    }

    // Waits until it has written half its log.
    bool writing() { return nextLine() == "writing"; }
    void goOn() { process_.write("go\n"); }
    // Waits for its log to be closed: the path its message names.
    QString closedLog() {
        const QByteArray said = nextLine();
        if (!said.startsWith("closed ") || !said.endsWith("' ")) return "<" + said + ">";
        return QString::fromLocal8Bit(said.mid(7).chopped(2));
    }
    void crash() {
        process_.kill();
        process_.waitForFinished(vxtest::kHangMs);
    }
    const QString& clerk() const { return clerk_; }

private:
    QByteArray nextLine() {
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(vxtest::kHangMs)) return "<no answer>";
        return process_.readLine().chopped(1);
    }

    QString clerk_;
    QProcess process_;
};

}  // namespace

class TransferLogTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { qunsetenv("USER"); }

    // Two workstations check at once, each with half its log written when the
    // other begins, and either closes first.
    void twoChecksAtOnceEachReadTheirOwnWholeLog_data() {
        QTest::addColumn<bool>("firstClosesFirst");
        QTest::newRow("first begun closes first") << true;
        QTest::newRow("first begun closes last") << false;
    }
    void twoChecksAtOnceEachReadTheirOwnWholeLog() {
        QFETCH(bool, firstClosesFirst);
        QTemporaryDir folder;
        Workstation a(folder.path(), "clerk-a");
        QVERIFY(a.writing());
        Workstation b(folder.path(), "clerk-b");
        QVERIFY(b.writing());
        Workstation& first = firstClosesFirst ? a : b;
        Workstation& second = firstClosesFirst ? b : a;
        first.goOn();
        const QString firstLog = first.closedLog();
        second.goOn();
        const QString secondLog = second.closedLog();
        QVERIFY(firstLog != secondLog);
        for (auto [station, log] : {std::pair{&first, firstLog}, std::pair{&second, secondLog}}) {
            QCOMPARE(QFileInfo(log).absolutePath(), QFileInfo(folder.path()).absoluteFilePath());
            QVERIFY2(log.contains(station->clerk()), qPrintable(log));
            const QByteArray bytes = readAll(log);
            QVERIFY(!bytes.contains('\0'));
            QVERIFY(bytes == wholeLog(station->clerk()));
        }
        // The folder's own log is the last closed, whole.
        QVERIFY(readAll(folder.filePath("TransferLog.txt")) == wholeLog(second.clerk()));
    }

    // A check stopped halfway leaves the workstation's last log as it was.
    void checkStoppedHalfwayLeavesTheLastLogWhole() {
        QTemporaryDir folder;
        QString log;
        {
            Workstation a(folder.path(), "clerk-a");
            QVERIFY(a.writing());
            a.goOn();
            log = a.closedLog();
        }
        Workstation again(folder.path(), "clerk-a");
        QVERIFY(again.writing());
        again.crash();
        QVERIFY(readAll(log) == wholeLog("clerk-a"));
        QVERIFY(readAll(folder.filePath("TransferLog.txt")) == wholeLog("clerk-a"));
    }

    // While one clerk reads the question naming the log, another workstation's
    // check runs to its end: the log named still holds the first clerk's own.
    void laterCheckElsewhereLeavesTheNamedLog() {
        Site n(kEditionNetwork, "N1", "SUB");
        state().BuddhistEra = true;
        n.visit(1, "N1", "1111111111111", "2024-03-05 10:00:00");
        n.visit(2, "N1", "1111111111111", "2024-03-05 10:00:00");
        qputenv("USER", "clerk-a");
        const QString ownLog = TransferLog::defaultPath();
        QByteArray shownLog;
        vxtest::PromptScript script;
        script.box("Cancel").whenShown([&] {
            shownLog = readAll(ownLog);
            qputenv("USER", "clerk-b");
            QVERIFY(CheckDuplicatesBeforeExport(QDate(2024, 4, 1)));
            qputenv("USER", "clerk-a");
        });
        QVERIFY(!CheckDuplicatesBeforeExport(QDate(2024, 3, 1)));
        QVERIFY2(script.finished(), qPrintable(script.report()));
        QCOMPARE(script.last().text,
                 "พบข้อมูลซ้ำ กรุณาตรวจสอบที่ " + ownLog + "' \nต้องการนำส่งข้อมูลทั้งหมด ");
        QVERIFY(DecodeWindows874(shownLog).contains("ตรวจสอบวันที่รักษาข้อมุลผู้ป่วยนอกรายบุคคลซ้ำ"));
        QCOMPARE(readAll(ownLog), shownLog);
        const QByteArray clean = EncodeWindows874(kLogComplete) + "\r\n";
        QCOMPARE(readAll(n.file("TransferLog.txt")), clean);
        qputenv("USER", "clerk-b");
        QCOMPARE(readAll(TransferLog::defaultPath()), clean);
    }

    // The log's name is made of the host and the user, whatever they hold.
    void logNameKeepsToTheProgramFolder() {
        QTemporaryDir folder;
        state().AppFolder = folder.path();
        qputenv("USER", "../../etc/x y");
        const QString path = TransferLog::defaultPath();
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(folder.path()).absoluteFilePath());
        QVERIFY2(QFileInfo(path).fileName().startsWith("TransferLog-.._.._etc_x_y@"),
                 qPrintable(path));
        QCOMPARE(TransferLog::namedInMessage(), QDir::toNativeSeparators(path) + "' ");
    }
};

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], kWorkstationArgument) == 0)
        return runWorkstation(argc, argv);
    QApplication app(argc, argv);
    TransferLogTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_transferlog.moc"
