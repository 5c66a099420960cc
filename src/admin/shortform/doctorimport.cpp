/*
 * Copies physicians from another year's SQLite file into this year's Doctor table, adding only
 * codes the table lacks. CopyMissingDoctors first checks that the file exists, then readSource
 * opens the file read-only on a connection of its own. readRows keeps the Doctor columns both
 * years share and holds every source row in memory before anything is written. addMissing then
 * inserts the missing rows inside one write transaction, so a DataError rolls back every insert
 * and its description becomes the outcome's reason.
 */
#include "admin/shortform/doctorimport.h"

#include "core/data/columnfacts.h"
#include "core/data/connections.h"
#include "core/data/dataaccess.h"
#include "core/data/dataerror.h"
#include "core/data/sqldialect.h"
#include "core/data/sqlexec.h"
#include "core/state/sharedstate.h"
#include "imports/carryover/sourcerows.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

namespace vx {

namespace {

const QString kDoctor = QStringLiteral("Doctor");
const QString kDoctorCode = QStringLiteral("DoctorCode");
const QString kDoctorName = QStringLiteral("DoctorName");

// The names from tables() are compared without regard to case, so a table stored as "doctor" still
// counts.
bool hasTable(const QSqlDatabase& db, const QString& table) {
    const QStringList tables = db.tables();
    return std::any_of(tables.begin(), tables.end(), [&](const QString& name) {
        return name.compare(table, Qt::CaseInsensitive) == 0;
    });
}

// The columns of this year's Doctor table that the source file has too, in
// this year's order; the code and the name must be among them.
QStringList sharedColumns(const QStringList& target, const QStringList& source) {
    // Column names are later joined into SQL text unquoted, so names that fail IsPlainIdentifier
    // are dropped. For example, target [DoctorCode, DoctorName, Title] with source [doctorname,
    // DoctorCode] gives [DoctorCode, DoctorName].
    QStringList shared;
    for (const QString& name : target)
        if (source.contains(name, Qt::CaseInsensitive) && IsPlainIdentifier(name))
            shared.append(name);
    if (!shared.contains(kDoctorCode, Qt::CaseInsensitive) ||
        !shared.contains(kDoctorName, Qt::CaseInsensitive))
        return {};
    return shared;
}

// Empty columns mean the read failed, and reason says why; each row lists its values in the order
// of columns.
struct PhysicianRows {
    QStringList columns;
    QList<QVariantList> rows;
    QString reason;
};

PhysicianRows readRows(const QSqlDatabase& source, const QStringList& target) {
    PhysicianRows result;
    if (!hasTable(source, kDoctor)) {
        result.reason = QStringLiteral("ไฟล์ที่เลือกไม่ใช่ฐานข้อมูลของปีบริการ (ไม่พบตารางแพทย์)");
        return result;
    }
    result.columns = sharedColumns(target, TableColumnNames(source, kDoctor));
    if (result.columns.isEmpty()) {
        result.reason = QStringLiteral("ตารางแพทย์ในไฟล์ที่เลือกมีรูปแบบไม่ตรงกับปีบริการนี้");
        return result;
    }
    // The SELECT lists the shared columns, so value i of each row lines up with the i-th
    // placeholder of addMissing's INSERT.
    QSqlQuery query =
        ExecuteSql(source, QStringLiteral("SELECT ") + result.columns.join(QLatin1Char(',')) +
                               QStringLiteral(" FROM ") + kDoctor);
    while (query.next()) {
        QVariantList row;
        for (int i = 0; i < result.columns.size(); ++i) row.append(query.value(i));
        result.rows.append(row);
    }
    return result;
}

// The chosen file is opened read-only on a connection of its own.
PhysicianRows readSource(const QString& path, const QStringList& target) {
    // The UUID keeps this connection's name apart from any other open connection.
    const QString name = QStringLiteral("DoctorImport-") + QUuid::createUuid().toString();
    PhysicianRows result;
    try {
        SqliteOpenOptions options;
        options.readOnly = true;
        result = readRows(OpenSqliteConnection(name, path, options), target);
    } catch (const DataError& error) {
        // The result is reset so that columns read before the error cannot make the read look
        // successful.
        result = {};
        result.reason = QStringLiteral("ไฟล์ที่เลือกไม่ใช่ฐานข้อมูลของปีบริการ (") + error.description() +
                        QLatin1Char(')');
    }
    // The connection is closed after success or failure alike, but only when it was registered.
    if (QSqlDatabase::contains(name)) CloseConnection(name);
    return result;
}

int addMissing(const PhysicianRows& source) {
    const QSqlDatabase db = DataConnection();
    // The loop stops because sharedColumns returns nothing unless DoctorCode is among the columns.
    qsizetype codeIndex = 0;
    while (source.columns.at(codeIndex).compare(kDoctorCode, Qt::CaseInsensitive) != 0) ++codeIndex;
    QStringList marks(source.columns.size(), QStringLiteral("?"));
    const QString insert = QStringLiteral("INSERT INTO ") + kDoctor + QStringLiteral(" (") +
                           source.columns.join(QLatin1Char(',')) + QStringLiteral(") VALUES (") +
                           marks.join(QLatin1Char(',')) + QLatin1Char(')');
    int added = 0;
    for (const QVariantList& row : source.rows) {
        const QString code = row.at(codeIndex).toString();
        // Rows with an empty code or a code already in Doctor are skipped and not counted in the
        // result.
        if (code.isEmpty() || RecordExists(kDoctor, kDoctorCode, code)) continue;
        // A text cut to its column would be another physician's name or code;
        // the export would refuse the whole month for one too long.
        RequireWholeTexts(kDoctor, source.columns, row);
        ExecuteSql(db, insert, row);
        ++added;
    }
    return added;
}

}  // namespace

// The outcome's ok stays false on every early return and on any DataError; added is set only
// together with ok.
DoctorImportOutcome CopyMissingDoctors(const QString& sourcePath) {
    DoctorImportOutcome outcome;
    if (!QFileInfo(sourcePath).isFile()) {
        outcome.reason = QStringLiteral("ไม่พบไฟล์ที่เลือก");
        return outcome;
    }
    PhysicianRows source;
    try {
        // This year's Doctor columns decide which source columns are read and in what order.
        source = readSource(sourcePath, TableColumnNames(DataConnection(), kDoctor));
    } catch (const DataError& error) {
        source.reason = error.description();
    }
    if (source.columns.isEmpty()) {
        outcome.reason = source.reason;
        return outcome;
    }
    const QSqlDatabase db = DataConnection();
    try {
        BeginWriteTransaction(db);
        outcome.added = addMissing(source);
        CommitWriteTransaction(db);
        outcome.ok = true;
    } catch (const DataError& error) {
        RollbackWriteTransaction(db);
        outcome.reason = error.description();
    }
    return outcome;
}

}  // namespace vx
