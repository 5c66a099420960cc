#pragma once

#include <QProcess>
#include <QString>

#include <memory>
#include <vector>

namespace vxtest {

// Other workstations saving back to back on one year file: each one a process
// of its own (the test program started again with the arguments below) that
// runs the record windows' save pattern without a pause: the write
// transaction, a number from NextTransactionNumber, one physician row, the
// commit. Its rows use hospital codes beginning "9999999" and physician codes
// beginning "LOAD".
class SavingWorkstations {
public:
    SavingWorkstations(const QString& edition, const QString& programFolder,
                       const QString& yearFile, int count = 3);
    ~SavingWorkstations();
    SavingWorkstations(const SavingWorkstations&) = delete;
    SavingWorkstations& operator=(const SavingWorkstations&) = delete;

    // True once every workstation has saved a few times.
    bool saving() const;
    // How many saves they have made so far.
    int saves() const;

private:
    QString yearFile_;
    std::vector<std::unique_ptr<QProcess>> processes_;
};

// Another workstation holding a whole database file, as in the middle of a long
// piece of work, until release() (a sqlite3 process of its own).
class HoldingWorkstation {
public:
    explicit HoldingWorkstation(const QString& file);
    ~HoldingWorkstation();
    HoldingWorkstation(const HoldingWorkstation&) = delete;
    HoldingWorkstation& operator=(const HoldingWorkstation&) = delete;
    void release();

private:
    QProcess holder_;
};

// For the test program's main(): true when started as a saving workstation,
// which RunSavingWorkstation then runs until it is ended.
bool IsSavingWorkstation(int argc, char** argv);
int RunSavingWorkstation(int argc, char** argv);

}  // namespace vxtest
