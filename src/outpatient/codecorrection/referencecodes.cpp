/*
 * Makes one service year's reference code file reachable from the main data connection. On SQLite
 * the year file is attached under an alias; on other servers the distinct non-null codes are
 * copied into a temporary table of the session. tableOnData_ names where the codes sit on the data
 * connection, while describe reads the file's own connection and pickListSql only builds query
 * text. release tries to undo whichever step was taken, and the destructor calls it.
 */
#include "outpatient/codecorrection/referencecodes.h"

#include "core/data/dataerror.h"
#include "core/data/sqldialect.h"
#include "core/data/sqlexec.h"
#include "core/otherfiles/otherdatafile.h"
#include "core/state/sharedstate.h"
#include "outpatient/codecorrection/errorquery.h"

#include <QSqlQuery>

namespace vx::codecorrection {

namespace {

// Rows sent to the server in one statement.
constexpr int kRowsPerInsert = 500;

}  // namespace

QStringList ReferenceColumns(const ModeFacts& facts) {
    // The network-code mode requires only its key column in the file; the other modes also need
    // Description and IsLocked.
    if (facts.isNetworkCode()) return {facts.referenceKey};
    return {facts.referenceKey, QStringLiteral("Description"), QStringLiteral("IsLocked")};
}

ReferenceCodes::ReferenceCodes(const ModeFacts& facts, const QSqlDatabase& data)
    : facts_(facts), data_(data) {
    // The lowercased key gives both the attach alias and, on a server, the temporary table's name.
    const QString stem = QStringLiteral("ref_") + facts.key.toLower();
    connectionName_ = QStringLiteral("VxReference_") + facts.key;
    alias_ = stem;
    file_ = std::make_unique<OtherDataFile>(filePathFor(state().CurrentServiceYear));
    file_->requireTables({{facts.referenceTable, ReferenceColumns(facts)}});
    file_->openConnection(connectionName_);
    // The early return means a SQLite connection never gets a server copy.
    if (SqlDialect(data).isSqlite()) {
        attachToYearFile();
        return;
    }
    // A copy that stopped half-way (a damaged file) is not left in the session.
    try {
        copyToServerSession();
    } catch (const DataError&) {
        // A constructor that throws never runs its destructor, so a half-made copy is dropped here
        // before the error goes on.
        release();
        throw;
    }
}

ReferenceCodes::~ReferenceCodes() {
    release();
}

void ReferenceCodes::release() {
    try {
        // Each step is undone only if its flag is set. Clearing the flags below, even after a
        // failed statement, makes a second call do nothing.
        if (attached_) ExecuteSql(data_, QStringLiteral("DETACH DATABASE ") + alias_);
        if (serverCopy_) ExecuteSql(data_, QStringLiteral("DROP TABLE IF EXISTS ") + tableOnData_);
    } catch (const DataError&) {
        // The connection is going away with the year; its session ends the rest.
    }
    attached_ = false;
    serverCopy_ = false;
}

QString ReferenceCodes::filePathFor(const QString& serviceYear) {
    return state().AppFolder + QStringLiteral("/TempHospital") + serviceYear +
           QStringLiteral(".mdb");
}

void ReferenceCodes::attachToYearFile() {
    file_->attachTo(data_, alias_);
    attached_ = true;
    // Queries on the data connection need the alias-qualified table name.
    tableOnData_ = alias_ + QLatin1Char('.') + facts_.referenceTable;
}

// The server cannot read the file: the codes it compares with are copied into
// a temporary table of this session, a few hundred rows a statement.
void ReferenceCodes::copyToServerSession() {
    tableOnData_ = alias_;
    const QString key = facts_.referenceKey;
    // Dropping first keeps CREATE from failing on a table with the same name left earlier in this
    // session.
    ExecuteSql(data_, QStringLiteral("DROP TABLE IF EXISTS ") + tableOnData_);
    ExecuteSql(data_, QStringLiteral("CREATE TEMPORARY TABLE ") + tableOnData_ +
                          QStringLiteral(" (") + key + QStringLiteral(" text)"));
    // The flag is set before any rows are copied, so release drops the table even if the copy
    // fails.
    serverCopy_ = true;
    const QSqlDatabase file = QSqlDatabase::database(connectionName_, false);
    QSqlQuery codes =
        ExecuteSql(file, QStringLiteral("SELECT DISTINCT ") + key + QStringLiteral(" FROM ") +
                             facts_.referenceTable + QStringLiteral(" WHERE ") + key +
                             QStringLiteral(" IS NOT NULL"));
    QVariantList batch;
    const auto flush = [&] {
        if (batch.isEmpty()) return;
        // Each value gets its own "(?)" group; a full batch of 500 codes makes one INSERT with 500
        // groups.
        QStringList marks(batch.size(), QStringLiteral("(?)"));
        ExecuteSql(data_,
                   QStringLiteral("INSERT INTO ") + tableOnData_ + QStringLiteral(" VALUES ") +
                       marks.join(QLatin1Char(',')),
                   batch);
        batch.clear();
    };
    while (codes.next()) {
        batch.append(codes.value(0).toString());
        // For 1234 codes the statements carry 500, 500, then the last 234 after the loop.
        if (batch.size() == kRowsPerInsert) flush();
    }
    // A read that stopped early throws before the final flush, so a partial copy is never
    // finished.
    ThrowIfRowsStopped(file, codes);
    flush();
    ExecuteSql(data_, QStringLiteral("CREATE INDEX ON ") + tableOnData_ + QStringLiteral(" (") +
                          key + QStringLiteral(")"));
    ExecuteSql(data_, QStringLiteral("ANALYZE ") + tableOnData_);
}

std::optional<QString> ReferenceCodes::describe(const QString& code) const {
    if (facts_.isNetworkCode()) return std::nullopt;
    QSqlQuery found =
        ExecuteSql(QSqlDatabase::database(connectionName_, false),
                   QStringLiteral("SELECT ") + facts_.referenceKey +
                       QStringLiteral(" AS ICDCode, Description FROM ") + facts_.referenceTable +
                       QStringLiteral(" WHERE ") + ReferenceCondition(facts_.mode) +
                       QStringLiteral(" AND ") + facts_.referenceKey + QStringLiteral(" = ?"),
                   {code});
    // An unknown code gives no description; column 1 is Description.
    if (!found.next()) return std::nullopt;
    return found.value(1).toString();
}

QString ReferenceCodes::pickListSql() const {
    return QStringLiteral("SELECT ") + facts_.referenceKey + QStringLiteral(", Description FROM ") +
           facts_.referenceTable + QStringLiteral(" WHERE ") + ReferenceCondition(facts_.mode);
}

}  // namespace vx::codecorrection
