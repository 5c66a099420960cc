/*
 * Gives every window its helpers for reading, writing and checking data, mostly on DataConnection.
 * Values read from a field pass through ReadColumnValue, and values written pass through
 * StoreColumnValue; text then also passes FitTextToColumn, so both engines keep the schema's
 * sizes. TestDataConnection probes the open year's database on a clone of its own, and removes
 * that clone whether the probe succeeds or fails. On failure it tells the clerk, rolls back and
 * closes DataConnection, and runs the replaceable end action. The view helpers catch DataError and
 * show it instead of throwing it.
 */
#include "core/data/dataaccess.h"

#include "core/data/connections.h"
#include "core/data/dataerror.h"
#include "core/data/fieldconvert.h"
#include "core/data/sqldialect.h"
#include "core/data/sqlexec.h"
#include "core/state/sharedstate.h"
#include "core/ui/msgbox.h"
#include "core/ui/prompt.h"

#include <QFileInfo>
#include <QSqlError>

#include <cstdlib>

namespace vx {

namespace {

// A function-local static holds the end action, so SetProgramEndAction can replace it before any
// probe runs. The default ends the process at once through std::_Exit, which runs no destructors
// and no atexit handlers.
std::function<void()>& programEndAction() {
    static std::function<void()> action = [] { std::_Exit(EXIT_FAILURE); };
    return action;
}

// The probe connection's name. Both paths of TestDataConnection remove this connection, so each
// probe starts from a fresh one.
const QString kTestConnection = QStringLiteral("TestDataConnection");

// Reaches the database behind DataConnection on a connection of its own.
void probeDataConnection() {
    const QSqlDatabase data = DataConnection();
    // The checks run in order: a closed year first, then a missing SQLite file. The missing file
    // is named by SqliteFilePath, not by databaseName, because databaseName may be a held-folder
    // path the clerk does not know.
    if (!data.isValid())
        RaiseDataError(DataErrorNumber::ObjectClosed, QStringLiteral("No service year is open."));
    const bool sqlite = SqlDialect(data).isSqlite();
    if (sqlite && !QFileInfo::exists(data.databaseName()))
        throw FileNotFoundError(SqliteFilePath(data));
    // The clone copies DataConnection's driver and settings, so the probe reaches the same file or
    // server while DataConnection's own open state and transaction stay untouched.
    QSqlDatabase probe = QSqlDatabase::cloneDatabase(data, kTestConnection);
    // A file that another workstation holds for its save can be reached: the
    // probe does not wait for it, and the lock is no reason to end the program.
    if (sqlite)
        probe.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=0"));
    // The failure goes through DataErrorFromSql, so a file the safe open refused is named and
    // explained to the clerk.
    if (!probe.open()) throw DataErrorFromSql(probe, probe.lastError());
    // The file's header is read, not its whole schema: reaching the file is what
    // is asked, and every window's privilege check runs the probe.
    try {
        ExecuteSql(probe,
                   sqlite ? QStringLiteral("PRAGMA schema_version") : QStringLiteral("SELECT 1"));
    } catch (const DataError& error) {
        // Only a lock is forgiven: the probe then counts as reaching the file. Any other error
        // goes up to TestDataConnection.
        if (!error.isLocked()) throw;
    }
}

// For example, error 3265 shows "Unexpected error - 3265", a blank line and then its standard
// text, with the view's name as the box title.
void showViewError(const QString& viewName, const DataError& error) {
    PlatformMessageBox(QStringLiteral("Unexpected error - ") + QString::number(error.number()) +
                           QStringLiteral("\r\n\r\n") + error.messageText(),
                       viewName, QStringLiteral("warning"));
}

}  // namespace

int OpenRecordset(const QSqlDatabase& connection, Recordset& recordset, const QString& sqlText,
                  const QVariantList& values) {
    recordset.open(connection, sqlText, values);
    return recordset.recordCount();
}

int OpenRecordsetLocked(const QSqlDatabase& connection, Recordset& recordset,
                        const QString& sqlText, const QVariantList& values) {
    // The fourth argument, true, is the only difference from OpenRecordset.
    recordset.open(connection, sqlText, values, true);
    return recordset.recordCount();
}

QVariant GetFieldValue(const Recordset& recordset, const QVariant& field) {
    const int index = recordset.fieldIndex(field);
    // The field is resolved to an index once. The column's kind from fieldFacts then chooses how
    // Null and dates are converted.
    return ReadColumnValue(recordset.fieldFacts(index).kind, recordset.value(index));
}

void SetFieldValue(Recordset& recordset, const QVariant& field, const QVariant& value) {
    const int index = recordset.fieldIndex(field);
    const ColumnFacts facts = recordset.fieldFacts(index);
    QVariant stored = StoreColumnValue(facts.kind, value);
    // Sizes are the schema's on both engines: SQLite would keep any length, the
    // server would refuse it, and neither may decide alone.
    if (facts.kind == ColumnClass::Text && stored.typeId() == QMetaType::QString) {
        const QString column = recordset.fieldName(index);
        const bool code = IsCodeColumn(
            column, PrimaryKeyColumns(recordset.connection(), recordset.updateTable()));
        stored = FitTextToColumn(column, facts, code, stored.toString());
    }
    recordset.setValue(index, stored);
}

bool LoadCurrentRow(const QString& sqlText, const QVariantList& values) {
    Recordset recordset;
    OpenRecordset(DataConnection(), recordset, sqlText, values);
    QVariantList row;
    const bool found = recordset.recordCount() > 0;
    for (int i = 0; i < recordset.fieldCount(); ++i)
        row.append(found ? GetFieldValue(recordset, i) : QVariant(QString()));
    state().CurrentRow = row;
    return found;
}

bool RecordExists(const QString& table, const QString& column, const QVariant& value,
                  const QString& extraCondition, const QVariantList& extraValues) {
    // The table and column names are put into the SQL text, so they are checked first. Only values
    // are bound.
    RequirePlainIdentifier(table);
    RequirePlainIdentifier(column);
    const QSqlDatabase db = DataConnection();
    QString sql = QStringLiteral("SELECT ") + column + QStringLiteral(" FROM ") + table +
                  QStringLiteral(" WHERE ") + column + QStringLiteral(" = ?");
    if (!extraCondition.trimmed().isEmpty())
        sql += QStringLiteral(" AND (") + extraCondition + QLatin1Char(')');
    sql += SqlDialect(db).limit(1);
    // value fills the first placeholder and extraValues fill the rest, so any "?" in
    // extraCondition takes the values of extraValues in order.
    QSqlQuery query = ExecuteSql(db, sql, QVariantList{value} + extraValues);
    const bool found = query.next();
    query.finish();
    return found;
}

void DeleteAllRows(Recordset& recordset) {
    // moveFirst is never called on an empty recordset. The loop runs until eof.
    if (recordset.recordCount() == 0) return;
    recordset.moveFirst();
    while (!recordset.eof()) recordset.deleteCurrent();
}

void DeleteQueryRows(const QString& sqlText, const QVariantList& values) {
    Recordset recordset;
    OpenRecordset(DataConnection(), recordset, sqlText, values);
    DeleteAllRows(recordset);
}

int FieldTextLength(const Recordset& recordset, const QString& fieldName) {
    if (fieldName.isEmpty()) return 0;
    const ColumnFacts facts = recordset.fieldFacts(recordset.fieldIndex(fieldName));
    switch (facts.kind) {
        case ColumnClass::Text:
            // A text column with no declared size (textLength 0) gets kMemoTextLength, 32767.
            return facts.textLength > 0 ? facts.textLength : kMemoTextLength;
        case ColumnClass::SmallInt:
            return 5;
        case ColumnClass::Integer:
        case ColumnClass::Date:
        case ColumnClass::DateTime:
            return 10;
        case ColumnClass::Byte:
            return 3;
        default:
            return 14;
    }
}

void SetProgramEndAction(std::function<void()> action) {
    programEndAction() = std::move(action);
}

bool TestDataConnection() {
    try {
        probeDataConnection();
    } catch (const DataError& error) {
        QSqlDatabase::removeDatabase(kTestConnection);
        ShowMessage(BoxOk, error.messageText(), error.messageText(), QStringLiteral("MESSAGE"));
        QSqlDatabase data = DataConnection();
        RollbackWriteTransaction(data);
        data.close();
        // When a test sets an empty action, nothing is called and the caller gets false.
        if (programEndAction()) programEndAction()();
        return false;
    }
    QSqlDatabase::removeDatabase(kTestConnection);
    return true;
}

bool ViewExists(const QSqlDatabase& connection, const QString& viewName) {
    try {
        QSqlQuery query = ExecuteSql(connection, SqlDialect(connection).viewQuery(), {viewName});
        while (query.next())
            if (query.value(0).toString().compare(viewName, Qt::CaseInsensitive) == 0) return true;
        return false;
    } catch (const DataError& error) {
        showViewError(viewName, error);
        return false;
    }
}

bool CreateView(const QSqlDatabase& connection, const QString& viewName, const QString& sqlText) {
    try {
        RequirePlainIdentifier(viewName);
        // sqlText is put into the statement as it stands, so only query text the code writes
        // belongs there.
        ExecuteSql(connection,
                   QStringLiteral("CREATE VIEW ") + viewName + QStringLiteral(" AS ") + sqlText);
        return true;
    } catch (const DataError& error) {
        showViewError(viewName, error);
        return false;
    }
}

}  // namespace vx
