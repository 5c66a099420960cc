// Prints how long opening a service year and logging in take while other
// workstations save back to back on the same year file, and how often the user
// is asked to retry a lock on the way. Each saving workstation is a process of
// its own (this program started with --save) that runs the record windows'
// save pattern on the year file without a pause: the write transaction, a
// number from NextTransactionNumber, one row, the commit.
//   open:  OpenYearConnection, CheckThisHospital and ReadThisHospitalCodes
//   login: Login and the privilege check that comes before every window
// Every lock question is answered Yes. A failure is any other message, or a
// login whose error reached its caller.
// Usage: bench_lockload [rounds] [saving workstations] [lock wait in ms]

#include "core/data/connections.h"
#include "core/data/dataaccess.h"
#include "core/data/dataerror.h"
#include "core/data/recordlocks.h"
#include "core/data/sqlexec.h"
#include "core/dispatch/privileges.h"
#include "core/state/sharedstate.h"
#include "core/ui/msgbox.h"
#include "core/ui/prompt.h"
#include "yeardata/yeardb/yeardb.h"
#include "years/serviceyear/openyear.h"
#include "years/serviceyear/yearmenus.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <sys/prctl.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>

using namespace vx;

namespace {

const QString kYear = QStringLiteral("2567");
const QString kEdition = QStringLiteral("ZRN44HN");
// The clerk who has answered Yes this often gives up (counted as a failure).
constexpr int kMostQuestions = 60;
// Rounds stop once this much time has passed.
constexpr qint64 kTimeBudgetMs = 240000;

void fail(const QString& what) {
    std::fprintf(stderr, "bench_lockload: %s\n", qPrintable(what));
    std::exit(1);
}

void runOn(const QString& file, const QStringList& statements) {
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("Setup"));
        db.setDatabaseName(file);
        if (!db.open()) fail(QStringLiteral("cannot open ") + file);
        for (const QString& sql : statements) {
            QSqlQuery query(db);
            if (!query.exec(sql)) fail(sql);
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("Setup"));
}

void copyTemplate(const QString& name, const QString& target) {
    const QString source =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/") + name;
    if (!QFile::copy(source, target)) fail(QStringLiteral("cannot copy ") + source);
    QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner);
}

// A program folder with the system database and one network hospital's year.
void makeProgramFolder(const QString& folder) {
    copyTemplate(QStringLiteral("ZRN_SystemTemplate.MDB"),
                 folder + QStringLiteral("/ZRN_System.MDB"));
    QDir(folder).mkpath(kYear);
    const QString yearFile = folder + QLatin1Char('/') + kYear + QStringLiteral("/ZRN_Data.mdb");
    copyTemplate(QStringLiteral("ZRN_Data.MDB"), yearFile);
    runOn(folder + QStringLiteral("/ZRN_System.MDB"),
          {QStringLiteral(
               "INSERT INTO GroupList (ID, GroupName, DBName) VALUES (1, '2024-01-01', '") +
           kYear + QStringLiteral("')")});
    runOn(yearFile, {QStringLiteral(
                        "INSERT INTO SubHospital (SubHospitalCode, MainHospitalCode, HospitalType, "
                        "FullName, ThisHospital) VALUES ('222222222S', '111111111', 'SUB', "
                        "'Network', 1)")});
}

// One saving workstation: saves back to back until it is ended.
int saveBackToBack(const QString& folder, const QString& number) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    InitMessages();
    InitGlobals(kEdition, folder);
    const QString code = QStringLiteral("9999999") + number.rightJustified(2, QLatin1Char('0'));
    const QString yearFile = folder + QLatin1Char('/') + kYear + QStringLiteral("/ZRN_Data.mdb");
    for (;;) {
        try {
            OpenSqliteConnection(kDataConnection, yearFile);
            break;
        } catch (const DataError&) {
        }
    }
    for (;;) {
        const QSqlDatabase db = DataConnection();
        try {
            BeginWriteTransaction(db);
            const qint32 n = NextTransactionNumber(QStringLiteral("Outpatient"), code);
            ExecuteSql(db,
                       QStringLiteral("INSERT OR REPLACE INTO Doctor (DoctorCode, DoctorName) "
                                      "VALUES (?, ?)"),
                       {code, QString::number(n)});
            CommitWriteTransaction(db);
        } catch (const DataError&) {
            RollbackWriteTransaction(db);
        }
    }
}

struct NoMenus : YearMenus {
    void EnableMenus(bool) override {}
    void ShowMenusForYear(bool) override {}
};

// What the prompts of one piece of work were.
struct Asked {
    int questions = 0;
    QStringList failures;
};

Asked* current = nullptr;

PromptAnswer answer(const PromptRequest& request) {
    PromptAnswer a;
    if (request.boxKind == BoxLogin) {
        a.button = kResultOk;
        a.inputs = {QStringLiteral("supervisor"), QStringLiteral("SUPERVISOR")};
    } else if (request.boxKind == BoxYesNo &&
               request.englishText.contains(QStringLiteral("Cannot Lock. Retry?"))) {
        ++current->questions;
        a.button = current->questions < kMostQuestions ? kResultYes : kResultNo;
    } else {
        current->failures << request.text;
        a.button = kResultOk;
    }
    return a;
}

struct Figures {
    std::vector<qint64> ms;
    std::vector<int> questions;
    int failed = 0;
    QStringList failures;
};

template <typename Work>
void measure(Figures& figures, Work work) {
    Asked asked;
    current = &asked;
    QElapsedTimer timer;
    timer.start();
    const bool ok = work();
    figures.ms.push_back(timer.elapsed());
    figures.questions.push_back(asked.questions);
    if (!ok || !asked.failures.isEmpty() || asked.questions >= kMostQuestions) {
        ++figures.failed;
        figures.failures << asked.failures;
    }
    current = nullptr;
}

void printFigures(const char* what, Figures figures) {
    std::vector<qint64> sorted = figures.ms;
    std::sort(sorted.begin(), sorted.end());
    const int n = int(sorted.size());
    const int asked = std::count_if(figures.questions.begin(), figures.questions.end(),
                                    [](int q) { return q > 0; });
    int total = 0;
    for (int q : figures.questions) total += q;
    std::printf(
        "%-6s %3d runs  failed %2d  ms median %6lld  p90 %6lld  max %6lld  "
        "questions total %3d  max %2d  runs asked %2d\n",
        what, n, figures.failed, sorted[n / 2], sorted[(n * 9) / 10], sorted[n - 1], total,
        *std::max_element(figures.questions.begin(), figures.questions.end()), asked);
    figures.failures.removeDuplicates();
    for (const QString& text : figures.failures)
        std::printf("       failure: %s\n", qPrintable(text));
}

bool openYear(NoMenus& menus) {
    if (!OpenYearConnection(kYear)) return false;
    CheckThisHospital(menus);
    ReadThisHospitalCodes();
    return state().HospitalIsSet && !state().ThisSubHospitalCode.isEmpty();
}

bool logIn() {
    try {
        return Login(LoginPrompt()) && CheckPrivilege(QStringLiteral("FormUsers"), LevelOpen);
    } catch (const PrivilegeError& error) {
        current->failures << QString::number(error.number) + QLatin1Char(' ') + error.text;
        return false;
    }
}

int savesMade() {
    // A privilege check that found the year unreachable has closed it.
    if (!DataConnection().isOpen()) OpenYearConnection(kYear);
    QSqlQuery q = ExecuteSql(DataConnection(),
                             QStringLiteral("SELECT coalesce(sum(TransactionNumber), 0) FROM "
                                            "GenerateTransaction WHERE MainHospitalCode LIKE "
                                            "'9999999%'"));
    return q.next() ? q.value(0).toInt() : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && qstrcmp(argv[1], "--save") == 0) {
        QCoreApplication app(argc, argv);
        SetLockWaitMs(QString::fromLocal8Bit(argv[4]).toInt());
        return saveBackToBack(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int rounds = args.size() > 1 ? args[1].toInt() : 20;
    const int savers = args.size() > 2 ? args[2].toInt() : 3;
    SetLockWaitMs(args.size() > 3 ? args[3].toInt() : kLockWaitMs);
    QTemporaryDir dir;
    makeProgramFolder(dir.path());
    InitMessages();
    InitGlobals(kEdition, dir.path());
    OpenSqliteConnection(kSystemConnection, state().DatabaseFolder + state().SystemDbFileName);
    Prompt::setHandler(answer);
    // A privilege check that finds the year unreachable ends the program;
    // here that counts as a failure of the login.
    SetProgramEndAction([] { current->failures << QStringLiteral("the program would end here"); });

    std::vector<std::unique_ptr<QProcess>> workstations;
    for (int i = 0; i < savers; ++i) {
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start(app.applicationFilePath(),
                       {QStringLiteral("--save"), dir.path(), QString::number(i),
                        QString::number(LockWaitMs())});
        if (!process->waitForStarted()) fail(QStringLiteral("a saving workstation did not start"));
        workstations.push_back(std::move(process));
    }
    QThread::msleep(500);

    NoMenus menus;
    Figures opens;
    Figures logins;
    QElapsedTimer all;
    all.start();
    for (int round = 0; round < rounds && all.elapsed() < kTimeBudgetMs; ++round) {
        const int openFailures = opens.failed;
        const int loginFailures = logins.failed;
        measure(opens, [&menus] { return openYear(menus); });
        measure(logins, [] { return logIn(); });
        std::fprintf(stderr,
                     "round %d: open %lld ms, %d questions%s; login %lld ms, %d questions%s\n",
                     round + 1, opens.ms.back(), opens.questions.back(),
                     opens.failed > openFailures ? " (failed)" : "", logins.ms.back(),
                     logins.questions.back(), logins.failed > loginFailures ? " (failed)" : "");
    }
    const qint64 elapsed = all.elapsed();
    for (auto& process : workstations) {
        process->kill();
        process->waitForFinished();
    }
    const int saves = savesMade();
    std::printf(
        "%d rounds with %d workstations saving back to back (%d saves in %.1f s, "
        "lock wait %d ms)\n",
        int(opens.ms.size()), savers, saves, elapsed / 1000.0, LockWaitMs());
    printFigures("open", opens);
    printFigures("login", logins);
    CloseYearDataConnection();
    CloseConnection(kSystemConnection);
    return 0;
}
