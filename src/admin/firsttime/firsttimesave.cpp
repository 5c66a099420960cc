/*
 * Writes the first-time hospital rows inside one write transaction on DataConnection and reports
 * whether they were committed. In the main edition, MainHospital is refilled with this hospital
 * from TempImportHospital, and its SubHospital row is marked as main and own. In any other
 * edition, MainHospital gets the chosen main hospital, its SubHospital row is marked the same way,
 * and a second row, this hospital's code plus "S", is placed under it. replaceMainHospital must
 * run before markMainRow, which copies from the MainHospital row just written. A DataError or
 * PrivilegeError anywhere rolls everything back.
 */
#include "admin/firsttime/firsttimesave.h"

#include "admin/hospitals/hospitalrecords.h"
#include "core/data/dataaccess.h"
#include "core/data/dataerror.h"
#include "core/data/sqlexec.h"
#include "core/dispatch/privileges.h"
#include "core/state/sharedstate.h"

namespace vx {

namespace {

// Listed on both sides of each INSERT ... SELECT, so every name must be a column of
// TempImportHospital, MainHospital and SubHospital alike.
const QString kDetailColumns = QStringLiteral(
    "HospitalType2Code, ShortName, FullName, RegimentCode, Address, DistrictCode, ProvinceCode, "
    "Telephone, Fax, Account");

// The statement must have written exactly one row, or the choice is not whole.
void requireOneRow(const QSqlQuery& query, const QString& code) {
    // An INSERT ... SELECT filtered on one code writes zero rows when the code is not in the
    // source table, and more than one if the code appears twice; both cases raise, and the raise
    // rolls back the transaction.
    if (query.numRowsAffected() == 1) return;
    RaiseDataError(
        DataErrorNumber::Unspecified,
        QStringLiteral("The hospital %1 is not in the national hospital list.").arg(code));
}

void replaceMainHospital(const QString& code) {
    const QSqlDatabase db = DataConnection();
    // Every row goes, so the year keeps a single MainHospital row.
    ExecuteSql(db, QStringLiteral("DELETE FROM MainHospital"));
    requireOneRow(
        ExecuteSql(db,
                   QStringLiteral("INSERT INTO MainHospital (MainHospitalCode, HospitalType, %1, "
                                  "OldCode) SELECT MainHospitalCode, ?, %1, OldCode FROM "
                                  "TempImportHospital WHERE MainHospitalCode = ?")
                       .arg(kDetailColumns),
                   {kTypeMain, code}),
        code);
}

// The main hospital's own "MAIN" row, from the MainHospital row just written.
void markMainRow(const QString& code) {
    const QSqlDatabase db = DataConnection();
    if (!RecordExists(QStringLiteral("SubHospital"), QStringLiteral("SubHospitalCode"), code)) {
        requireOneRow(ExecuteSql(db,
                                 QStringLiteral("INSERT INTO SubHospital (SubHospitalCode, "
                                                "MainHospitalCode, %1) SELECT MainHospitalCode, "
                                                "MainHospitalCode, %1 FROM MainHospital WHERE "
                                                "MainHospitalCode = ?")
                                     .arg(kDetailColumns),
                                 {code}),
                      code);
    }
    // Runs also on a row that already existed, turning it into the main hospital's own row: code
    // "1100" ends with MainHospitalCode "1100" and ThisHospital = 1.
    ExecuteSql(db,
               QStringLiteral("UPDATE SubHospital SET HospitalType = ?, ThisHospital = 1, "
                              "MainHospitalCode = SubHospitalCode WHERE SubHospitalCode = ?"),
               {kTypeMain, code});
}

// The network hospital's own row: its code followed by "S", under its main hospital.
void markOwnNetworkRow(const QString& code, const QString& mainCode) {
    const QSqlDatabase db = DataConnection();
    // Code "1234" gives the own row "1234S"; its MainHospitalCode comes from the UPDATE below,
    // since the INSERT copies only the detail columns.
    const QString own = code + QLatin1Char('S');
    if (!RecordExists(QStringLiteral("SubHospital"), QStringLiteral("SubHospitalCode"), own)) {
        requireOneRow(ExecuteSql(db,
                                 QStringLiteral("INSERT INTO SubHospital (SubHospitalCode, %1) "
                                                "SELECT ?, %1 FROM TempImportHospital WHERE "
                                                "MainHospitalCode = ?")
                                     .arg(kDetailColumns),
                                 {own, code}),
                      code);
    }
    ExecuteSql(db,
               QStringLiteral("UPDATE SubHospital SET HospitalType = ?, ThisHospital = 1, "
                              "MainHospitalCode = ? WHERE SubHospitalCode = ?"),
               {kTypeSub, mainCode, own});
}

void writeRows(const FirstTimeChoice& choice) {
    if (choice.editionCode == kEditionMain) {
        replaceMainHospital(choice.thisHospitalCode);
        markMainRow(choice.thisHospitalCode);
        // The main edition's own row takes the short name shown in the form as its full name.
        ExecuteSql(DataConnection(),
                   QStringLiteral("UPDATE SubHospital SET FullName = ? WHERE SubHospitalCode = ?"),
                   {choice.shortName, choice.thisHospitalCode});
    } else {
        replaceMainHospital(choice.mainHospitalCode);
        markMainRow(choice.mainHospitalCode);
        markOwnNetworkRow(choice.thisHospitalCode, choice.mainHospitalCode);
    }
}

}  // namespace

FirstTimeSaveResult SaveFirstTimeRows(const FirstTimeChoice& choice, QString* failure) {
    const QSqlDatabase db = DataConnection();
    try {
        // The login that opened the year is all the first-time choice asks for.
        BeginWriteTransaction(db);
        writeRows(choice);
        CommitWriteTransaction(db);
        return FirstTimeSaveResult::Saved;
    } catch (const DataError& error) {
        // The failure text is the number, a space, then the description, e.g. "5 text"; a null
        // failure pointer is allowed.
        if (failure)
            *failure = QString::number(error.number()) + QLatin1Char(' ') + error.description();
    } catch (const PrivilegeError& error) {
        if (failure) *failure = QString::number(error.number) + QLatin1Char(' ') + error.text;
    }
    // Reached only after a caught error, so a commit is never followed by a rollback.
    RollbackWriteTransaction(db);
    return FirstTimeSaveResult::Failed;
}

}  // namespace vx
