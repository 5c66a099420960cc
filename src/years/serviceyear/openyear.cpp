#include "years/serviceyear/openyear.h"

#include "core/data/connections.h"
#include "core/data/dataerror.h"
#include "core/data/recordlocks.h"
#include "core/data/sqlexec.h"
#include "core/dispatch/firsttimechoice.h"
#include "core/dispatch/privileges.h"
#include "core/ui/msgbox.h"
#include "core/ui/statusbar.h"
#include "core/ui/windowhelpers.h"
#include "exchange/transfer/workowner.h"
#include "yeardata/yeardb/yeardb.h"
#include "yeardata/yearfile/yearcheck.h"
#include "yeardata/yearfile/yearlayout.h"
#include "years/serviceyear/chooseyear.h"
#include "years/yearadmin/compaction.h"

#include <QSqlQuery>

#include <functional>
#include <optional>

namespace vx {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kProbeConnection = u"YearProbe"_s;
// Years after 2004 (2548 and on) record outpatient visits one by one.
constexpr int kLastMonthlyYear = 2004;

void showOpenError(const DataError& error) {
    if (error.number() == DataErrorNumber::FileNotFound) {
        ShowMessage(BoxOk, error.description(), u"ไม่พบข้อข้อมูล"_s);
    } else if (error.number() == DataErrorNumber::Damaged) {
        ShowMessage(BoxYesNo, error.description(), u"ข้อมูลมีปัญหา กรุณาให้ทุกคนออกจากการทำงาน ่?"_s);
    } else {
        const QString text =
            u"("_s + QString::number(error.number()) + u") "_s + error.description();
        ShowMessage(BoxOk, text, text);
    }
}

// Nothing of a year is open any more.
void forgetOpenYear() {
    SharedState& s = state();
    s.CurrentServiceYear.clear();
    s.YearDbName.clear();
    s.YearDataFolder.clear();
    s.DataConnectionString.clear();
    s.ServiceYearNumber = 0;
    s.CurrentUser.clear();
    s.HospitalIsSet = false;
    s.ThisMainHospitalCode.clear();
    s.ThisSubHospitalCode.clear();
}

void takeOpenYear(const QString& year, const QString& dbName) {
    SharedState& s = state();
    forgetOpenYear();
    s.CurrentServiceYear = year;
    s.YearDbName = dbName;
    s.YearDataFolder = YearFolderPath(dbName);
    s.DataConnectionString = YearConnectionText(dbName);
    s.ServiceYearNumber = GroupNameDate(year).year();
}

bool logIn(const BilingualText& prompt) {
    try {
        return Login(prompt);
    } catch (const PrivilegeError& error) {
        ShowPrivilegeError(error);
        return false;
    }
}

int countRows(const QString& sql) {
    QSqlQuery query = ExecuteSql(DataConnection(), sql);
    return query.next() ? query.value(0).toInt() : 0;
}

}  // namespace

void LogOut() {
    state().CurrentUser.clear();
    SetStatusPanel(u"User"_s, state().CurrentUser);
}

namespace {

struct NotAYearDatabase {
    QString text;
};

// The user would not wait for another workstation's lock.
struct LockDeclined {};

// Runs one step of the open. Other workstations saving hold the file for a
// moment: the step waits as a save does, then asks as a save does, and Yes
// runs that step again, not the whole open.
void step(const std::function<void()>& work) {
    if (!RunWithLockRetry(work)) throw LockDeclined{};
}

// A file that is not a year database is refused before the year is marked in
// use or anyone is asked to log in. The check reads in one read transaction,
// so that it takes the file's shared lock once, not once for every table.
// True when the file records a newer version's layout.
bool checkIsYearDatabase(const QSqlDatabase& probe) {
    if (state().isAgency()) return false;
    ExecuteSql(probe, u"BEGIN"_s);
    YearCheck check;
    try {
        check = CheckYearDatabase(probe);
    } catch (...) {
        RollbackWriteTransaction(probe);
        throw;
    }
    ExecuteSql(probe, u"COMMIT"_s);
    if (!check.ok()) throw NotAYearDatabase{check.problem};
    return check.newer();
}

// A newer version's year is used as it is; the clerk hears so before the
// login, once a run of the program for each file.
void sayNewerLayoutOnce(const QString& year, const QString& dbName) {
    if (!FirstOpeningOfNewerYearFile(YearFilePath(dbName))) return;
    const BilingualText text = NewerYearFileText(YearFileTaking::Open, year);
    ShowMessage(BoxOk, text.english, text.thai);
}

void openYear(const QString& year) {
    std::optional<QString> dbName;
    step([&] { dbName = FindYearDbName(year); });
    if (!dbName)
        RaiseDataError(DataErrorNumber::NoCurrentRow,
                       u"The service year "_s + year + u" is not listed."_s);
    RemoveLeftoverCompactionCopy(YearFolderPath(*dbName));
    // A listed year's folder is the year's, also when its creation was
    // stopped once the year was recorded, before its mark was taken out.
    if (IsAbandonedWorkFolder(YearFolderPath(*dbName))) UnmarkWorkFolder(YearFolderPath(*dbName));
    // The year that is open stays open until the new one is known to open.
    bool newer = false;
    step([&] { newer = checkIsYearDatabase(OpenYearDatabase(kProbeConnection, *dbName)); });
    CloseConnection(kProbeConnection);
    RequireWritableYear(*dbName);
    CloseYearDataConnection();
    try {
        step([&] { OpenYearDataConnection(*dbName); });
    } catch (...) {
        forgetOpenYear();
        throw;
    }
    takeOpenYear(year, *dbName);
    if (newer) sayNewerLayoutOnce(year, *dbName);
}

}  // namespace

bool OpenYearConnection(const QString& year) {
    try {
        openYear(year);
        return true;
    } catch (const LockDeclined&) {
        CloseConnection(kProbeConnection);
        return false;  // the user chose to stop; nothing more to tell
    } catch (const DataError& error) {
        CloseConnection(kProbeConnection);
        showOpenError(error);
        return false;
    } catch (const NotAYearDatabase& refusal) {
        CloseConnection(kProbeConnection);
        ShowMessage(BoxOk, refusal.text, refusal.text);
        return false;
    } catch (const YearFileRefused& refusal) {
        CloseConnection(kProbeConnection);
        ShowMessage(BoxOk, refusal.text.english, refusal.text.thai);
        return false;
    }
}

void OpenServiceYear(YearMenus& menus, const BilingualText& loginPrompt) {
    const QString year = ChooseServiceYear();
    BusyCursor busy;
    if (year.isEmpty()) return;
    if (!OpenYearConnection(year)) {
        if (!DataConnection().isOpen()) {
            menus.EnableMenus(false);
            SetStatusPanel(u"Group"_s, QString());
            SetStatusPanel(u"User"_s, QString());
        }
        return;
    }
    SetStatusPanel(u"Group"_s, state().CurrentServiceYear);
    SetStatusPanel(u"User"_s, QString());
    menus.ShowMenusForYear(state().ServiceYearNumber > kLastMonthlyYear);
    if (!logIn(loginPrompt)) {
        // The codes belong to the year that is open, whoever logs in later.
        LogOut();
        return ReadThisHospitalCodes();
    }
    menus.EnableMenus(true);
    SetStatusPanel(u"Group"_s, state().CurrentServiceYear);
    SetStatusPanel(u"User"_s, state().CurrentUser);
    CheckThisHospital(menus);
    if (state().HospitalIsSet) ReadThisHospitalCodes();
}

void CheckThisHospital(YearMenus& menus) {
    SharedState& s = state();
    s.HospitalIsSet = false;
    if (s.isAgency()) {
        s.HospitalIsSet = true;
        return;
    }
    const QString sql =
        s.isMain()
            ? u"SELECT count(*) FROM SubHospital WHERE ThisHospital = 1"_s
            : u"SELECT count(*) FROM SubHospital WHERE ThisHospital = 1 AND HospitalType <> 'MAIN'"_s;
    // A lock the user would not wait for says nothing about the own row: the
    // first-time dialog is not offered then.
    bool counted = true;
    try {
        counted = RunWithLockRetry([&] { s.HospitalIsSet = countRows(sql) > 0; });
    } catch (const DataError& error) {
        showOpenError(error);
    }
    if (counted && !s.HospitalIsSet) AskFirstTimeChoice();
    if (s.HospitalIsSet) return;
    LogOut();
    menus.EnableMenus(false);
    SetStatusPanel(u"Group"_s, QString());
    // The window shows no year now, so it holds none: another clerk's
    // compaction or restore of the year does not wait for this program to end.
    CloseYearDataConnection();
    forgetOpenYear();
}

void ReadThisHospitalCodes() {
    SharedState& s = state();
    s.ThisMainHospitalCode.clear();
    s.ThisSubHospitalCode.clear();
    if (s.isAgency()) return;
    const QString sql =
        s.isMain()
            ? u"SELECT MainHospitalCode, SubHospitalCode FROM SubHospital WHERE HospitalType = 'MAIN' AND ThisHospital = 1"_s
            : u"SELECT MainHospitalCode, SubHospitalCode FROM SubHospital WHERE HospitalType <> 'MAIN' AND ThisHospital = 1"_s;
    try {
        RunWithLockRetry([&] {
            QSqlQuery query = ExecuteSql(DataConnection(), sql);
            if (!query.next()) return;
            s.ThisMainHospitalCode = query.value(0).toString();
            s.ThisSubHospitalCode = query.value(1).toString();
        });
    } catch (const DataError& error) {
        showOpenError(error);
    }
}

}  // namespace vx
