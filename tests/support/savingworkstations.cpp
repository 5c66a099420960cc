#include "support/savingworkstations.h"

#include "core/data/connections.h"
#include "core/data/dataaccess.h"
#include "core/data/dataerror.h"
#include "core/data/recordlocks.h"
#include "core/data/sqlexec.h"
#include "core/state/sharedstate.h"
#include "support/waits.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>

#include <sys/prctl.h>

#include <csignal>
#include <cstring>

namespace vxtest {

namespace {

const char* const kSaveArgument = "--saving-workstation";
constexpr int kFewSaves = 5;

void saveBackToBack(const QString& number) {
    using namespace vx;
    const QString code = QStringLiteral("9999999") + number.rightJustified(2, QLatin1Char('0'));
    for (;;) {
        const QSqlDatabase db = DataConnection();
        try {
            BeginWriteTransaction(db);
            const qint32 n = NextTransactionNumber(QStringLiteral("Outpatient"), code);
            ExecuteSql(db,
                       QStringLiteral("INSERT OR REPLACE INTO Doctor (DoctorCode, DoctorName) "
                                      "VALUES (?, ?)"),
                       {QStringLiteral("LOAD") + number, QString::number(n)});
            CommitWriteTransaction(db);
        } catch (const DataError&) {
            RollbackWriteTransaction(db);
        }
    }
}

// The workstations' last numbers, read on a connection of its own that waits
// for their locks as the program's connections do.
QList<int> numbersDrawn(const QString& yearFile) {
    const QString name = QStringLiteral("SavingWorkstationsProbe");
    vx::SqliteOpenOptions options;
    options.readOnly = true;
    for (;;) {
        QList<int> numbers;
        try {
            QSqlQuery q = vx::ExecuteSql(
                vx::OpenSqliteConnection(name, yearFile, options),
                QStringLiteral("SELECT TransactionNumber FROM GenerateTransaction WHERE "
                               "MainHospitalCode LIKE '9999999%'"));
            while (q.next()) numbers << q.value(0).toInt();
        } catch (const vx::DataError& error) {
            vx::CloseConnection(name);
            if (error.isLocked()) continue;
            return numbers;
        }
        vx::CloseConnection(name);
        return numbers;
    }
}

}  // namespace

SavingWorkstations::SavingWorkstations(const QString& edition, const QString& programFolder,
                                       const QString& yearFile, int count)
    : yearFile_(yearFile) {
    for (int i = 0; i < count; ++i) {
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QCoreApplication::applicationFilePath(),
                       {QString::fromLatin1(kSaveArgument), edition, programFolder, yearFile,
                        QString::number(i)});
        process->waitForStarted(kHangMs);
        processes_.push_back(std::move(process));
    }
    // However slowly the machine starts them: saving() is the caller's check.
    QDeadlineTimer deadline(kHangMs);
    while (!saving() && !deadline.hasExpired()) QThread::msleep(20);
}

SavingWorkstations::~SavingWorkstations() {
    for (auto& process : processes_) {
        process->kill();
        process->waitForFinished(kHangMs);
    }
}

bool SavingWorkstations::saving() const {
    const QList<int> numbers = numbersDrawn(yearFile_);
    if (numbers.size() < int(processes_.size())) return false;
    for (int n : numbers)
        if (n < kFewSaves) return false;
    return true;
}

int SavingWorkstations::saves() const {
    int total = 0;
    for (int n : numbersDrawn(yearFile_)) total += n;
    return total;
}

HoldingWorkstation::HoldingWorkstation(const QString& file) {
    holder_.start(QStringLiteral("sqlite3"), {file});
    holder_.waitForStarted(kHangMs);
    // "held" is printed once the lock is taken; a lock refused ends the
    // process without it.
    holder_.write(".bail on\nBEGIN EXCLUSIVE;\nSELECT 'held';\n");
    QByteArray said;
    while (!said.contains("held")) {
        if (!holder_.waitForReadyRead(kHangMs)) break;
        said += holder_.readAllStandardOutput();
    }
}

HoldingWorkstation::~HoldingWorkstation() {
    release();
}

void HoldingWorkstation::release() {
    if (holder_.state() == QProcess::NotRunning) return;
    holder_.write("COMMIT;\n.quit\n");
    holder_.closeWriteChannel();
    holder_.waitForFinished(kHangMs);
}

bool IsSavingWorkstation(int argc, char** argv) {
    return argc == 6 && std::strcmp(argv[1], kSaveArgument) == 0;
}

int RunSavingWorkstation(int argc, char** argv) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive the test
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    vx::InitMessages();
    vx::InitGlobals(args[2], args[3]);
    for (;;) {
        try {
            vx::OpenSqliteConnection(vx::kDataConnection, args[4]);
            break;
        } catch (const vx::DataError&) {
        }
    }
    saveBackToBack(args[5]);
    return 0;
}

}  // namespace vxtest
