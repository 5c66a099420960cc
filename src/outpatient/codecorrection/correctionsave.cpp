/*
 * Writes the code-correction window's changes through the data connection, and adds or drops the
 * code relation between a mode's detail table and its code table. WriteCorrections turns each
 * picked ErrorRow into either an UPDATE of one detail code or, in the network-code mode, DELETEs
 * across a visit's four tables. It does all of this inside one write transaction that also reloads
 * the list before committing. CreateCodeRelation and DropCodeRelation issue one constraint
 * statement on a server; on an SQLite year file they handle four triggers built by
 * relationTriggers, in one transaction run by inTransaction. Every helper takes its table and
 * column names from ModeFacts.
 */
#include "outpatient/codecorrection/correctionsave.h"

#include "core/data/connections.h"
#include "core/data/dataerror.h"
#include "core/data/sqldialect.h"
#include "core/data/sqlexec.h"
#include "core/forms/recordsave.h"
#include "core/state/sharedstate.h"

#include <QSqlQuery>

namespace vx::codecorrection {

namespace {

// The four columns that name one visit; visitValues supplies its four parameters in this same
// order, so both must change together.
const QString kVisitCondition = QStringLiteral(
    " WHERE TransactionNumber = ? AND MainHospitalCode = ? AND SubHospitalCode = ? "
    "AND IDCardNumber = ?");

// TransactionNumber is bound as a 64-bit integer, so a text such as "00123" is bound as 123, and a
// text that is not a number converts to 0.
QVariantList visitValues(const ErrorRow& row) {
    return {row.transactionNumber.toLongLong(), row.mainHospitalCode, row.subHospitalCode,
            row.idCardNumber};
}

// In the network-code mode the three detail tables are emptied first and OutpatientHdr2 last.
// Otherwise one UPDATE sets the corrected code on the detail row matched by the visit key plus the
// row's number, with parameters in the order code, four visit values, number.
void writeRow(const QSqlDatabase& db, const ModeFacts& facts, const ErrorRow& row) {
    if (facts.isNetworkCode()) {
        for (const char* table : {"OutpatientDiagnosisDtl2", "OutpatientSurgeryDtl2",
                                  "OutpatientChargesDtl2", "OutpatientHdr2"})
            ExecuteSql(
                db, QStringLiteral("DELETE FROM ") + QString::fromLatin1(table) + kVisitCondition,
                visitValues(row));
        return;
    }
    ExecuteSql(
        db,
        QStringLiteral("UPDATE ") + facts.detailTable + QStringLiteral(" SET ") + facts.codeColumn +
            QStringLiteral(" = ?") + kVisitCondition + QStringLiteral(" AND ") +
            facts.numberColumn + QStringLiteral(" = ?"),
        QVariantList{row.dxCode} + visitValues(row) + QVariantList{row.dxNumber.toLongLong()});
}

// A row with an empty transaction number is never written. In the network-code mode every other
// row is written; in a code mode only a row whose code differs from the one listed, e.g.
// loadedCode "A01" with dxCode "A011".
bool needsWrite(const ModeFacts& facts, const ErrorRow& row) {
    if (row.transactionNumber.isEmpty()) return false;
    return facts.isNetworkCode() || row.dxCode != row.loadedCode;
}

// The triggers that stand for the relation in a year file.
struct Trigger {
    QString suffix;
    QString statement;
};

// Builds four triggers that refuse what a foreign key would. In the detail table they refuse an
// insert or code update whose code the related table lacks. In the related table they refuse a
// delete, or a key rename, while a detail row still uses the key. The refused and inUse texts end
// with END, closing the BEGIN each trigger statement opens.
QList<Trigger> relationTriggers(const ModeFacts& f) {
    const QString refused = QStringLiteral("SELECT RAISE(ABORT, '") + f.relationName +
                            QStringLiteral(": ") + f.relationColumn +
                            QStringLiteral(" must be a ") + f.relatedColumn +
                            QStringLiteral(" of ") + f.relatedTable + QStringLiteral("'); END");
    // A NULL code passes, as with a foreign key; only a non-null code without a matching related
    // row is refused.
    const QString missing = QStringLiteral(" IS NOT NULL AND NOT EXISTS (SELECT 1 FROM ") +
                            f.relatedTable + QStringLiteral(" WHERE ") + f.relatedColumn +
                            QStringLiteral(" = NEW.") + f.relationColumn + QStringLiteral(")");
    // True while any detail row still holds the old related key; shared by the delete and rename
    // triggers.
    const QString used = QStringLiteral("EXISTS (SELECT 1 FROM ") + f.detailTable +
                         QStringLiteral(" WHERE ") + f.relationColumn + QStringLiteral(" = OLD.") +
                         f.relatedColumn + QStringLiteral(")");
    const QString inUse = QStringLiteral("SELECT RAISE(ABORT, '") + f.relationName +
                          QStringLiteral(": the ") + f.relatedTable +
                          QStringLiteral(" row is used by ") + f.relationTable +
                          QStringLiteral("'); END");
    // Each entry's statement follows the CREATE TRIGGER name that the caller writes before it. The
    // rename trigger compares with IS NOT, so changing a key to or from NULL also counts as a
    // rename while the key is used.
    return {
        {QStringLiteral("_Insert"), QStringLiteral(" BEFORE INSERT ON ") + f.detailTable +
                                        QStringLiteral(" WHEN NEW.") + f.relationColumn + missing +
                                        QStringLiteral(" BEGIN ") + refused},
        {QStringLiteral("_Update"), QStringLiteral(" BEFORE UPDATE OF ") + f.relationColumn +
                                        QStringLiteral(" ON ") + f.detailTable +
                                        QStringLiteral(" WHEN NEW.") + f.relationColumn + missing +
                                        QStringLiteral(" BEGIN ") + refused},
        {QStringLiteral("_Delete"), QStringLiteral(" BEFORE DELETE ON ") + f.relatedTable +
                                        QStringLiteral(" WHEN ") + used +
                                        QStringLiteral(" BEGIN ") + inUse},
        {QStringLiteral("_Rename"),
         QStringLiteral(" BEFORE UPDATE OF ") + f.relatedColumn + QStringLiteral(" ON ") +
             f.relatedTable + QStringLiteral(" WHEN NEW.") + f.relatedColumn +
             QStringLiteral(" IS NOT OLD.") + f.relatedColumn + QStringLiteral(" AND ") + used +
             QStringLiteral(" BEGIN ") + inUse},
    };
}

// Only the _Insert trigger is looked up, so the relation counts as present whenever that one
// trigger exists, whatever the other three.
bool triggersExist(const QSqlDatabase& db, const ModeFacts& facts) {
    QSqlQuery found = ExecuteSql(
        db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'trigger' AND name = ?"),
        {facts.relationName + QStringLiteral("_Insert")});
    return found.next();
}

// Counts detail rows whose non-null code the related table lacks. The triggers only check rows
// written after them, so CreateCodeRelation refuses while this count is above zero.
qint64 rowsMissingTheirCode(const QSqlDatabase& db, const ModeFacts& f) {
    QSqlQuery count =
        ExecuteSql(db, QStringLiteral("SELECT COUNT(*) FROM ") + f.detailTable +
                           QStringLiteral(" d WHERE d.") + f.relationColumn +
                           QStringLiteral(" IS NOT NULL AND NOT EXISTS (SELECT 1 FROM ") +
                           f.relatedTable + QStringLiteral(" r WHERE r.") + f.relatedColumn +
                           QStringLiteral(" = d.") + f.relationColumn + QStringLiteral(")"));
    return count.next() ? count.value(0).toLongLong() : 0;
}

// Runs work in one transaction of its own on a year file; the reason on refusal.
QString inTransaction(const QSqlDatabase& db, const std::function<QString()>& work) {
    // A non-empty reason from work rolls back everything work did. A DataError thrown inside is
    // caught, rolled back and returned as its description.
    try {
        BeginWriteTransaction(db);
        const QString reason = work();
        if (reason.isEmpty())
            CommitWriteTransaction(db);
        else
            RollbackWriteTransaction(db);
        return reason;
    } catch (const DataError& error) {
        RollbackWriteTransaction(db);
        return error.description();
    }
}

// Runs one statement on the data connection without opening a transaction here; a DataError
// becomes its description, and success gives an empty text.
QString onServer(const QString& statement) {
    try {
        ExecuteSql(DataConnection(), statement);
        return {};
    } catch (const DataError& error) {
        return error.description();
    }
}

}  // namespace

// Begins the write transaction, writes each row that needsWrite picks, reloads through the
// caller's function, then commits. Any failing step returns false at once. reloaded is assigned
// only after the commit, so on false it keeps whatever the caller passed in.
bool WriteCorrections(const ModeFacts& facts, const QList<ErrorRow>& rows,
                      const std::function<QList<ErrorRow>()>& reload, QList<ErrorRow>& reloaded) {
    const QSqlDatabase db = DataConnection();
    if (!RunWriteStep([&] { BeginWriteTransaction(db); })) return false;
    for (const ErrorRow& row : rows) {
        if (!needsWrite(facts, row)) continue;
        // A visit goes whole or not at all.
        if (!RunWriteStep([&] { RunAsOneStep(db, [&] { writeRow(db, facts, row); }); }))
            return false;
    }
    QList<ErrorRow> listed;
    if (!RunWriteStep([&] { listed = reload(); })) return false;
    if (!RunWriteStep([&] { CommitWriteTransaction(db); })) return false;
    reloaded = listed;
    return true;
}

// Counts each row with a transaction number as one visit and collects the distinct network
// hospital codes in first-seen order. For example, visit rows for hospitals B, A, B give 3 visits
// and the hospitals B, A.
RemovalSummary SummariseRemoval(const QList<ErrorRow>& rows) {
    RemovalSummary summary;
    for (const ErrorRow& row : rows) {
        if (row.transactionNumber.isEmpty()) continue;
        ++summary.visits;
        if (!summary.hospitals.contains(row.subHospitalCode))
            summary.hospitals.append(row.subHospitalCode);
    }
    return summary;
}

// On a server one ALTER TABLE adds a named foreign key, and any refusal comes back as the server's
// error text. On an SQLite year file the checks and the four CREATE TRIGGER statements share one
// transaction, so a refused relation leaves no trigger behind.
QString CreateCodeRelation(const ModeFacts& f) {
    const QSqlDatabase db = DataConnection();
    if (!SqlDialect(db).isSqlite())
        return onServer(QStringLiteral("ALTER TABLE ") + f.relationTable +
                        QStringLiteral(" ADD CONSTRAINT ") + f.relationName +
                        QStringLiteral(" FOREIGN KEY (") + f.relationColumn +
                        QStringLiteral(") REFERENCES ") + f.relatedTable + QStringLiteral(" (") +
                        f.relatedColumn + QStringLiteral(")"));
    return inTransaction(db, [&]() -> QString {
        if (triggersExist(db, f))
            return QStringLiteral("The relation ") + f.relationName +
                   QStringLiteral(" already exists.");
        // Existing mismatches are reported with their count. In the ICD-10 mode the text reads,
        // e.g., "3 row(s) of OutPatientDiagnosisDtl2 hold a DiagnosisCode that ICD10 does not
        // have."
        const qint64 missing = rowsMissingTheirCode(db, f);
        if (missing > 0)
            return QStringLiteral("%1 row(s) of %2 hold a %3 that %4 does not have.")
                .arg(missing)
                .arg(f.relationTable, f.relationColumn, f.relatedTable);
        // Each trigger is named relationName plus its suffix, e.g.
        // ICD10OutPatientDiagnosisDtl2_Insert, the name triggersExist looks up.
        for (const Trigger& trigger : relationTriggers(f))
            ExecuteSql(db, QStringLiteral("CREATE TRIGGER ") + f.relationName + trigger.suffix +
                               trigger.statement);
        return {};
    });
}

// Mirrors CreateCodeRelation. On a server it drops the named constraint. On a year file it refuses
// when the _Insert trigger is missing, and otherwise drops all four triggers in one transaction.
QString DropCodeRelation(const ModeFacts& f) {
    const QSqlDatabase db = DataConnection();
    if (!SqlDialect(db).isSqlite())
        return onServer(QStringLiteral("ALTER TABLE ") + f.relationTable +
                        QStringLiteral(" DROP CONSTRAINT ") + f.relationName);
    return inTransaction(db, [&]() -> QString {
        if (!triggersExist(db, f))
            return QStringLiteral("The relation ") + f.relationName +
                   QStringLiteral(" does not exist.");
        // IF EXISTS lets the drop finish when only some of the four triggers are present, since
        // only _Insert was checked.
        for (const Trigger& trigger : relationTriggers(f))
            ExecuteSql(db,
                       QStringLiteral("DROP TRIGGER IF EXISTS ") + f.relationName + trigger.suffix);
        return {};
    });
}

}  // namespace vx::codecorrection
