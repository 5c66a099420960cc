/*
 * Builds the start package a network hospital installs from: a fresh year template filled from the
 * open year, checked, then zipped by DeliverPackage. FillNetworkStartDatabase runs inside
 * FillPackageDatabase, which exposes the year file as kPackageSource. It first confirms that the
 * code names a network hospital, then copies that hospital's row, the 'MAIN' rows and the shared
 * tables. Finally it marks every copied SubHospital row as own. StartDatabaseProblem is the
 * build's check and runs on the filled database.
 */
#include "exchange/packages/networkstartpackage.h"

#include "core/data/dataerror.h"
#include "core/data/sqlexec.h"
#include "core/state/sharedstate.h"
#include "exchange/packages/packagedelivery.h"
#include "exchange/packages/packagefill.h"
#include "yeardata/schema/schema.h"
#include "yeardata/yeardb/yeardb.h"
#include "yeardata/yearfile/yearfile.h"

#include <QSet>
#include <QSqlQuery>

namespace vx {

using namespace Qt::Literals::StringLiterals;

namespace {

// Raises NoCurrentRow when the code is absent or belongs to a 'MAIN' row, which stops the fill
// before anything is copied.
void requireNetworkHospital(const QSqlDatabase& db, const QString& code) {
    QSqlQuery q = ExecuteSql(db,
                             u"SELECT 1 FROM %1.SubHospital WHERE SubHospitalCode = ? AND "
                             u"HospitalType <> 'MAIN'"_s.arg(kPackageSource),
                             {code});
    if (q.next()) return;
    RaiseDataError(DataErrorNumber::NoCurrentRow,
                   state().LanguageFlag == 1
                       ? u"ไม่พบโรงพยาบาลเครือข่ายรหัส '%1'"_s.arg(code)
                       : u"There is no network hospital of code '%1'."_s.arg(code));
}

int countOf(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery q = ExecuteSql(db, sql);
    return q.next() ? q.value(0).toInt() : 0;
}

}  // namespace

void FillNetworkStartDatabase(const QString& databasePath, const QString& yearFile,
                              const QString& networkCode) {
    FillPackageDatabase(databasePath, yearFile, [&networkCode](const QSqlDatabase& db) {
        requireNetworkHospital(db, networkCode);
        // By position: the template's SubHospital has the year's columns in order.
        ExecuteSql(db,
                   u"INSERT INTO main.SubHospital SELECT * FROM %1.SubHospital "
                   u"WHERE HospitalType = 'MAIN' OR SubHospitalCode = ?"_s.arg(kPackageSource),
                   {networkCode});
        for (const QString& table :
             {u"MainHospital"_s, u"Doctor"_s, u"ChronicPatient"_s, u"ChronicDiagnosis"_s})
            CopyTableByName(db, table);
        // Every copied row, the 'MAIN' ones included, gets ThisHospital = 1; the network side
        // tells its own row apart by HospitalType <> 'MAIN' together with this flag.
        ExecuteSql(db, u"UPDATE main.SubHospital SET ThisHospital = 1"_s);
    });
}

// The first problem found is returned, in this order: the year file check, opening, every saved
// view present (names compared case-insensitively), then counts. The counts need exactly one
// non-'MAIN' row and exactly one such row marked own. For example, two network rows give a count
// of 2 and the "exactly one" message. A DataError from the counts is returned as its description.
QString StartDatabaseProblem(const QString& path) {
    const QString problem = YearFileProblem(path);
    if (!problem.isEmpty()) return problem;
    SqliteFile file(path, true);
    QString error;
    if (!file.open(&error)) return error;
    QSet<QString> views;
    QSqlQuery q(file.db());
    if (!q.exec(u"SELECT name FROM sqlite_master WHERE type = 'view'"_s)) return u"unreadable"_s;
    while (q.next()) views.insert(q.value(0).toString().toLower());
    QStringList missing;
    for (const QString& view : schema::yearViewNames())
        if (!views.contains(view.toLower())) missing << view;
    if (!missing.isEmpty()) return u"Saved queries missing: "_s + missing.join(u", "_s);
    try {
        if (countOf(file.db(),
                    u"SELECT COUNT(*) FROM SubHospital WHERE HospitalType <> 'MAIN'"_s) != 1 ||
            countOf(file.db(),
                    u"SELECT COUNT(*) FROM SubHospital WHERE HospitalType <> 'MAIN' "
                    u"AND ThisHospital = 1"_s) != 1)
            return u"The package must hold exactly one network hospital, marked as own."_s;
    } catch (const DataError& failure) {
        return failure.description();
    }
    return {};
}

// The template is the year template in the database folder. The fill captures yearFile and
// networkCode by reference, so it may only run while this function runs, as it does inside
// DeliverPackage.
bool CreateNetworkStartPackage(const QString& folder, const QString& networkCode) {
    PackageBuild build;
    build.zipName = kStartPackageZip;
    build.templateFile = state().DatabaseFolder + state().TemplateDbFileName;
    const QString yearFile = YearFilePath(state().YearDbName);
    build.fill = [&](const QString& database) {
        FillNetworkStartDatabase(database, yearFile, networkCode);
    };
    build.check = StartDatabaseProblem;
    build.completed = {u"Preparing Data for Network completed ...."_s,
                       u"การจัดเตรียมข้อมูลสำหรับโรงพยาบาลเครือข่ายเรียบร้อยแล้ว"_s};
    return DeliverPackage(build, folder);
}

}  // namespace vx
