// Times the pick list on a reference table as large as the diagnosis codes:
// opening, Find, Filter, Sort and Expand, on the X display when there is one.
// The list opens over a main window, as in the program, the first time and
// again; it counts as open once painted, and each step includes its repaint.
// Prints the figures; asserts nothing.

#include "benchwindows.h"

#include "core/picklist/picklist.h"
#include "core/state/sharedstate.h"
#include "core/ui/prompt.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <cstdio>
#include <ctime>
#include <functional>

namespace {

constexpr int kRows = 14000;

// Runs one statement on the given connection and stops the whole benchmark with the failing SQL
// text if it does not execute, so a broken setup never gets timed.
void run(QSqlDatabase db, const QString& sql) {
    QSqlQuery query(db);
    if (!query.exec(sql)) qFatal("%s", qPrintable(sql));
}

// Builds both SQLite files in the temporary directory under the connection names the program uses.
// FormProperties pairs the form name FormTemp, which show passes to the list, with the column
// Form1. UserPrivilege gives the user BENCH, set in main, the value 1 in that column.
void makeDatabases(const QTemporaryDir& dir) {
    QSqlDatabase system =
        QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), vx::kSystemConnection);
    system.setDatabaseName(dir.filePath(QStringLiteral("system.db")));
    system.open();
    run(system, QStringLiteral("CREATE TABLE FormProperties (Name TEXT, FldName TEXT)"));
    run(system, QStringLiteral("INSERT INTO FormProperties VALUES ('FormTemp', 'Form1')"));

    QSqlDatabase data = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), vx::kDataConnection);
    data.setDatabaseName(dir.filePath(QStringLiteral("data.db")));
    data.open();
    run(data, QStringLiteral("CREATE TABLE UserPrivilege (UserName TEXT, Form1 INTEGER)"));
    run(data, QStringLiteral("INSERT INTO UserPrivilege VALUES ('BENCH', 1)"));
    run(data, QStringLiteral("CREATE TABLE ICD10 (ICD10Code VARCHAR(8), Description VARCHAR(255), "
                             "ThaiName VARCHAR(255), IsLocked INTEGER, UpdateDate DATE)"));
    // One transaction around all 14000 inserts, so SQLite commits once instead of once per row.
    data.transaction();
    QSqlQuery insert(data);
    insert.prepare(QStringLiteral("INSERT INTO ICD10 VALUES (?, ?, ?, ?, ?)"));
    for (int i = 0; i < kRows; ++i) {
        // The code is a letter chosen by thousands, two digits, a dot and a last digit. For
        // example, i = 13579 gives 'A' + 13 = N, then 57, then 9, so N57.9. The last row, 13999,
        // is N99.9, which is why the Find for N99 lands on the last rows.
        insert.addBindValue(QStringLiteral("%1%2.%3")
                                .arg(QChar(u'A' + i / 1000))
                                .arg(i % 1000 / 10, 2, 10, QLatin1Char('0'))
                                .arg(i % 10));
        insert.addBindValue(QStringLiteral("Diagnosis description number %1").arg(i));
        insert.addBindValue(QStringLiteral("โรคลำดับที่ %1").arg(i));
        // IsLocked alternates 0 and 1. UpdateDate cycles through 1500 days starting 2020-01-01.
        insert.addBindValue(i % 2);
        insert.addBindValue(QDate(2020, 1, 1).addDays(i % 1500).toString(Qt::ISODate));
        insert.exec();
    }
    data.commit();
}

// Finds a dialog child by object name. findChild returns null when no child has that name, and
// callers dereference the result directly.
template <typename T>
T* control(QDialog* d, const char* name) {
    return d->findChild<T*>(QLatin1String(name));
}

// Wall time of a step, and the processor time the process spent in it: on a
// loaded machine the step also waits for a processor, which the second leaves out.
// The page faults tell how much memory the step touched for the first time,
// which on some machines costs more than the work itself.
class Stopwatch {
public:
    // Resets all three baselines together; text reports everything since the latest start.
    void start() {
        wall_.start();
        cpu_ = cpuNow();
        faults_ = faultsNow();
    }
    double millis() const { return static_cast<double>(wall_.nsecsElapsed()) / 1e6; }
    QByteArray text() const {
        char line[96];
        // The CPU clock is in nanoseconds, so dividing by 1e6 gives milliseconds, matching the
        // wall figure.
        std::snprintf(line, sizeof line, "%8.2f ms (cpu %.2f, %ld page faults)", millis(),
                      (cpuNow() - cpu_) / 1e6, faultsNow() - faults_);
        return line;
    }

private:
    static double cpuNow() {
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
    }
    static long faultsNow() {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        // Counts both minor and major faults.
        return usage.ru_minflt + usage.ru_majflt;
    }
    QElapsedTimer wall_;
    double cpu_ = 0;
    long faults_ = 0;
};

// Clicks a button of the list and lets the list repaint.
void press(QDialog* d, const char* button) {
    control<QPushButton>(d, button)->click();
    vxbench::Settle();
}

// Runs the steps in order on one open list; each step sees the state the previous one left. Codes
// only start with A to N, so Find > ZZ matches nothing. Like M% keeps the thousand codes from
// M00.0 to M99.9.
void measure(QDialog* d) {
    auto* box = control<QLineEdit>(d, "TextSearch");
    auto* operators = control<QComboBox>(d, "OperatorList");
    auto* grid = control<QTableView>(d, "TableData");
    std::printf("rows loaded          %d\n", grid->model()->rowCount());

    Stopwatch timer;
    box->setText(QStringLiteral("N99"));
    // The timer starts after the text is set, so only the click and its repaint are timed.
    timer.start();
    press(d, "BtnFind");
    std::printf("find = (last rows)   %s  row %d\n", timer.text().constData(),
                grid->currentIndex().row());

    operators->setCurrentText(QStringLiteral(">"));
    box->setText(QStringLiteral("ZZ"));
    timer.start();
    press(d, "BtnFind");
    std::printf("find > (no match)    %s\n", timer.text().constData());

    operators->setCurrentText(QStringLiteral("Like"));
    box->setText(QStringLiteral("M%"));
    timer.start();
    press(d, "BtnFilter");
    std::printf("filter Like          %s  rows %d\n", timer.text().constData(),
                grid->model()->rowCount());

    timer.start();
    press(d, "BtnExpand");
    std::printf("expand               %s  rows %d\n", timer.text().constData(),
                grid->model()->rowCount());

    operators->setCurrentText(QStringLiteral("="));
    box->setText(QStringLiteral("A"));
    timer.start();
    press(d, "BtnSort");
    std::printf("sort                 %s\n", timer.text().constData());

    // Closing with OK is not timed; it ends the dialog so ShowPickList returns.
    control<QPushButton>(d, "BtnOk")->click();
}

}  // namespace

int main(int argc, char** argv) {
    vxbench::ChooseWindowPlatform();
    QApplication app(argc, argv);
    vxbench::PrintWindowPlatform();
    QTemporaryDir dir;
    vx::InitMessages();
    vx::InitGlobals(vx::kEditionNetwork, dir.path());
    vx::state().CurrentUser = QStringLiteral("BENCH");
    makeDatabases(dir);

    QMainWindow main;
    vxbench::ShowMainWindow(main);

    Stopwatch opening;
    QString opened;
    // The handler captures drive by reference, so reassigning it before the second show changes
    // what runs on the reopened list.
    std::function<void(QDialog*)> drive;
    // For a dialog request, the handler waits until the dialog is painted, prints the time since
    // show started, then gives drive to run on the dialog. Any other request gets a default
    // answer.
    vx::Prompt::setHandler([&](const vx::PromptRequest& request) {
        vx::PromptAnswer answer;
        if (request.kind == vx::PromptKind::Dialog) {
            vxbench::WaitForPaint(request.dialog);
            std::printf("%-20s %s\n", qPrintable(opened), opening.text().constData());
            answer.drive = drive;
        }
        return answer;
    });

    const QList<QStringList> captions{{QStringLiteral("Code"), QStringLiteral("รหัส")},
                                      {QStringLiteral("Description"), QStringLiteral("ชื่อโรค")}};
    const auto show = [&](const QString& label) {
        QVariantList row;
        opened = QStringLiteral("open (%1)").arg(label);
        opening.start();
        const QString result = vx::ShowPickList(
            false,
            QStringLiteral("SELECT ICD10Code, Description, ThaiName, IsLocked, UpdateDate FROM "
                           "ICD10 ORDER BY ICD10Code"),
            {QStringLiteral("ICD10Code"), QStringLiteral("Description")}, row, captions, true, 1,
            1500, 1500, QStringLiteral("FormTemp"), QString());
        // row is filled with the chosen row; its first value is the code.
        std::printf("result %s, code %s\n", qPrintable(result),
                    qPrintable(row.value(0).toString()));
    };
    drive = measure;
    show(QStringLiteral("first list"));
    // The second opening only presses OK, so it measures reopening alone.
    drive = [](QDialog* d) { control<QPushButton>(d, "BtnOk")->click(); };
    show(QStringLiteral("again"));
    // Clears the handler before the captured locals go out of scope.
    vx::Prompt::setHandler({});
    return 0;
}
