/*
 * Copies a fixed list of master-data tables from the previous service year's database into a new
 * year's, running every step in order inside one write transaction on a single connection. For a
 * year file, the previous year's file is attached to the new file's connection; on the server,
 * both year schemas are reached through the same connection. Each step picks its columns by name
 * and its rows by key and mode. Any DataError rolls the transaction back and ends in a critical
 * box with the error's number and description.
 */
#include "years/serviceyear/masterdata.h"

#include "core/data/connections.h"
#include "core/data/dataerror.h"
#include "core/data/sqlexec.h"
#include "core/ui/prompt.h"
#include "yeardata/yeardb/yeardb.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <optional>

namespace vx {

using namespace Qt::Literals::StringLiterals;

namespace {

// Both outcomes of CopyMasterDataIntoFile close this connection, so each creation opens it afresh.
const QString kCopyConnection = u"MasterDataCopy"_s;

enum class CopyMode {
    AddMissing,  // only rows whose key the new year lacks
    Replace,     // the previous year's rows replace those of the same key
    ReplaceAll,  // the previous year's rows replace every row
};

struct CopyStep {
    QString table;
    QStringList key;
    QString condition;  // a fixed condition on the rows copied
    CopyMode mode;
};

// Steps run in this order. In this list, only ReplaceAll steps have an empty key, and ReplaceAll
// builds no key condition.
const QList<CopyStep>& copySteps() {
    static const QList<CopyStep> steps = {
        {u"Doctor"_s, {u"DoctorCode"_s}, {}, CopyMode::AddMissing},
        {u"GenerateTransaction"_s,
         {u"TableName"_s, u"MainHospitalCode"_s, u"SubHospitalCode"_s},
         u"TableName IN ('SUB', 'SUPRA')"_s,
         CopyMode::Replace},
        {u"SubHospital"_s, {u"SubHospitalCode"_s}, {}, CopyMode::Replace},
        {u"MainHospital"_s, {u"MainHospitalCode"_s}, {}, CopyMode::Replace},
        {u"Users"_s, {}, {}, CopyMode::ReplaceAll},
        {u"UserPrivilege"_s, {}, {}, CopyMode::ReplaceAll},
    };
    return steps;
}

// Copies between two databases the connection reaches under the names to and
// from (SQLite: "main" and an attached file; PostgreSQL: two year schemas).
class MasterDataCopy {
public:
    MasterDataCopy(const QSqlDatabase& db, const QString& to, const QString& from)
        : db_(db), to_(to), from_(from) {}

    void run() {
        BeginWriteTransaction(db_);
        for (const CopyStep& step : copySteps()) copy(step);
        CommitWriteTransaction(db_);
    }

private:
    QStringList columnsOf(const QString& qualifiedTable) const {
        // "WHERE 1 = 0" returns no rows, but the result's record still carries every column name.
        QSqlQuery query = ExecuteSql(db_, u"SELECT * FROM "_s + qualifiedTable + u" WHERE 1 = 0"_s);
        QStringList names;
        const QSqlRecord record = query.record();
        for (int i = 0; i < record.count(); ++i) names << record.fieldName(i);
        return names;
    }

    // Columns matched by name; the new year's spelling.
    QStringList sharedColumns(const QString& table) const {
        // Example: the target has A, B, C and the source has b, C, so the shared columns are B, C.
        // A column only the new year has keeps its default, and one only the old year has is
        // dropped.
        const QStringList source = columnsOf(from_ + QLatin1Char('.') + table);
        QStringList shared;
        for (const QString& column : columnsOf(to_ + QLatin1Char('.') + table))
            if (source.contains(column, Qt::CaseInsensitive)) shared << column;
        return shared;
    }

    // Trace for GenerateTransaction: first delete target rows whose (TableName, MainHospitalCode,
    // SubHospitalCode) appears among source rows with TableName IN ('SUB', 'SUPRA'), then insert
    // those same source rows.
    void copy(const CopyStep& step) {
        const QString target = to_ + QLatin1Char('.') + step.table;
        const QString source = from_ + QLatin1Char('.') + step.table;
        const QString keys = u"("_s + step.key.join(u", "_s) + u")"_s;
        const QString sourceKeys =
            u"SELECT "_s + step.key.join(u", "_s) + u" FROM "_s + source +
            (step.condition.isEmpty() ? QString() : u" WHERE "_s + step.condition);
        // Deleting before inserting means Replace and ReplaceAll never meet an existing key on the
        // insert.
        if (step.mode == CopyMode::ReplaceAll) ExecuteSql(db_, u"DELETE FROM "_s + target);
        if (step.mode == CopyMode::Replace)
            ExecuteSql(db_, u"DELETE FROM "_s + target + u" WHERE "_s + keys + u" IN ("_s +
                                sourceKeys + u")"_s);

        QStringList conditions;
        if (!step.condition.isEmpty()) conditions << step.condition;
        // Example for Doctor: the condition is "(DoctorCode) NOT IN (SELECT DoctorCode FROM
        // <to>.Doctor)", so rows the new year already holds stay untouched.
        if (step.mode == CopyMode::AddMissing)
            conditions << keys + u" NOT IN (SELECT "_s + step.key.join(u", "_s) + u" FROM "_s +
                              target + u")"_s;
        const QString columns = sharedColumns(step.table).join(u", "_s);
        ExecuteSql(db_, u"INSERT INTO "_s + target + u" ("_s + columns + u") SELECT "_s + columns +
                            u" FROM "_s + source +
                            (conditions.isEmpty() ? QString()
                                                  : u" WHERE "_s + conditions.join(u" AND "_s)));
    }

    QSqlDatabase db_;
    QString to_;
    QString from_;
};

void reportCopyFailure(const DataError& error) {
    PlatformMessageBox(u"เกิดความผิดพลาด\n"_s + QString::number(error.number()) + error.description(),
                       u"Error"_s, u"critical"_s);
}

// DBName of the year before; nullopt when it is not listed. Throws DataError.
std::optional<QString> previousYearDbName(const QString& year) {
    // Example: "2549" looks up "2548". A listed name must pass IsServiceYearName before it becomes
    // a path or a schema; otherwise a DataError fails the copy.
    const std::optional<QString> dbName = FindYearDbName(QString::number(year.toInt() - 1));
    if (dbName && !IsServiceYearName(*dbName))
        RaiseDataError(DataErrorNumber::Unspecified, u"Not a service year: "_s + *dbName);
    return dbName;
}

// The previous year is reached through its folder held by descriptor: a link
// another clerk puts in place of the folder or the file leads nowhere.
void copyBetweenFiles(const QString& newYearFile, const QString& previousFile) {
    const QSqlDatabase db = OpenSqliteConnection(kCopyConnection, newYearFile);
    // The previous file is reachable as "previous" next to the new file's "main", so one
    // transaction covers both.
    AttachSqliteFile(db, previousFile, u"previous"_s);
    try {
        MasterDataCopy(db, u"main"_s, u"previous"_s).run();
    } catch (const DataError&) {
        // Rolling back before rethrowing leaves the new file without a partial copy; the caller
        // closes the connection.
        RollbackWriteTransaction(db);
        throw;
    }
}

}  // namespace

// Returns true with nothing copied when no previous year is listed.
bool CopyMasterDataIntoFile(const QString& year, const QString& newYearFile) {
    try {
        const std::optional<QString> previous = previousYearDbName(year);
        if (previous) copyBetweenFiles(newYearFile, YearFilePath(*previous));
        CloseConnection(kCopyConnection);
        return true;
    } catch (const DataError& error) {
        CloseConnection(kCopyConnection);
        reportCopyFailure(error);
        return false;
    }
}

// The server connection belongs to the caller and stays open here. The year names go in as quoted
// schemas.
bool CopyMasterDataIntoSchema(const QString& year, const QSqlDatabase& server) {
    try {
        const std::optional<QString> previous = previousYearDbName(year);
        if (!previous) return true;
        try {
            MasterDataCopy(server, QuotedSchema(year), QuotedSchema(*previous)).run();
        } catch (const DataError&) {
            RollbackWriteTransaction(server);
            throw;
        }
        return true;
    } catch (const DataError& error) {
        reportCopyFailure(error);
        return false;
    }
}

}  // namespace vx
