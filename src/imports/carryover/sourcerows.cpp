/*
 * Helpers shared by the carry-over imports for reading another data file and writing its rows into
 * the open year. Source rows are read whole into memory through a named connection to the file.
 * Column lists come from the open year and are compared with the source's without regard to case.
 * Texts are measured against their columns before insert, and each fault names its row by the
 * table's primary key. Inserts and lookups bind every value as a parameter; only table and column
 * names are joined into the SQL text.
 */
#include "imports/carryover/sourcerows.h"

#include "core/data/columnfacts.h"
#include "core/data/dataerror.h"
#include "core/data/sqlexec.h"
#include "core/state/sharedstate.h"
#include "core/ui/prompt.h"
#include "imports/importjobs/valuefaults.h"
#include "yeardata/schema/schema.h"
#include "yeardata/yearfile/yearlayout.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace vx {

namespace {
const QString kSourceConnection = QStringLiteral("CarryOverSource");

// A column of the open year's table as the messages spell it: the server
// hands out its names in lower case.
QString spelled(const QString& table, const QString& column) {
    // When the schema does not know the column, the name is returned as given.
    const schema::ColumnDef* defined = schema::findColumn(table, column);
    return defined ? defined->name : column;
}
}  // namespace

void RefuseNewerSource(const QString& path) {
    if (!RecordsNewerYearLayout(path)) return;
    throw DataError(kNewerLayoutRefused,
                    NewerYearFileText(YearFileTaking::CarryOverSource, path).pick());
}

SourceRows ReadSourceRows(OtherDataFile& file, const QString& sql) {
    SourceRows rows;
    {
        // The connection handle and the query live only inside this block, so neither is still
        // held when the rows are returned.
        const QSqlDatabase db = file.openConnection(kSourceConnection);
        QSqlQuery query = ExecuteSql(db, sql);
        // Each row keeps every column the statement selects, in select order: "SELECT a, b" gives
        // rows of two values.
        const int columns = query.record().count();
        while (query.next()) {
            QVariantList row;
            row.reserve(columns);
            for (int i = 0; i < columns; ++i) row.append(query.value(i));
            rows.append(row);
        }
    }
    return rows;
}

QStringList OpenYearColumns(const QString& table) {
    return TableColumnNames(DataConnection(), table);
}

int ColumnIndex(const QStringList& columns, const QString& column) {
    // The first case-insensitive match wins: "DoctorCode" among {"doctorcode", "name"} gives 0.
    for (qsizetype i = 0; i < columns.size(); ++i)
        if (columns.at(i).compare(column, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    throw DataError(DataErrorNumber::ItemNotFound,
                    QStringLiteral("ไม่มีคอลัมน์ '%1' ในตาราง (มีเพียง %2)")
                        .arg(column, columns.join(QStringLiteral(", "))));
}

void RequireSameColumns(const OtherDataFile& file, const QString& table) {
    const QStringList own = OpenYearColumns(table);
    const QStringList source = file.columnNames(table);
    // The count and each name in order must match, ignoring case; {a, b} against {b, a} is refused
    // because rows are copied by position.
    bool same = own.size() == source.size();
    for (qsizetype i = 0; same && i < own.size(); ++i)
        same = own.at(i).compare(source.at(i), Qt::CaseInsensitive) == 0;
    if (!same)
        throw DataError(DataErrorNumber::ItemNotFound,
                        QStringLiteral("คอลัมน์ของตาราง '%1' ในไฟล์ '%2' (%3) ไม่ตรงกับของปีที่เปิดอยู่ (%4)")
                            .arg(table, file.filePath(), source.join(QStringLiteral(", ")),
                                 own.join(QStringLiteral(", "))));
}

QStringList WholeTextFaults(const QString& table, const QStringList& columns,
                            const QVariantList& values) {
    const QSqlDatabase db = DataConnection();
    QStringList faults;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const QVariant& value = values.at(i);
        // Null and non-text values are never measured; values must hold at least one entry per
        // column.
        if (value.isNull() || value.typeId() != QMetaType::QString) continue;
        const QString fault = TextLengthFault(db, table, columns.at(i), value.toString());
        if (fault.isEmpty()) continue;
        QStringList key;
        // The row is named by the primary-key columns present among columns, skipping the overlong
        // column itself; a key of Code and Part with values 7 and 2 gives " (Code = 7, Part = 2)".
        for (const QString& column : PrimaryKeyColumns(db, table)) {
            for (qsizetype at = 0; at < columns.size(); ++at)
                if (at != i && columns.at(at).compare(column, Qt::CaseInsensitive) == 0)
                    key.append(spelled(table, column) + QStringLiteral(" = ") +
                               values.at(at).toString());
        }
        // A key too long itself is named by its value alone.
        const QString row = key.isEmpty() ? QString()
                                          : QStringLiteral(" (") + key.join(QStringLiteral(", ")) +
                                                QLatin1Char(')');
        faults.append(QStringLiteral("ค่า '%1' ใน Field %2 ของตาราง %3%4 %5")
                          .arg(ShownValue(value.toString()), spelled(table, columns.at(i)), table,
                               row, fault));
    }
    return faults;
}

void RequireWholeTexts(const QString& table, const QStringList& columns,
                       const QVariantList& values) {
    const QStringList faults = WholeTextFaults(table, columns, values);
    // Only the first fault is reported, although every text of the row was measured.
    if (!faults.isEmpty()) throw DataError(kValueRefused, faults.first());
}

QString ColumnList(const QStringList& columns) {
    return columns.join(QStringLiteral(", "));
}

void InsertOpenYearRow(const QString& table, const QStringList& columns,
                       const QVariantList& values) {
    // One placeholder per column: three columns give "?, ?, ?", bound from values in order.
    const QString marks =
        QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", "));
    ExecuteSql(
        DataConnection(),
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, ColumnList(columns), marks),
        values);
}

bool OpenYearHasRow(const QString& table, const QStringList& columns, const QVariantList& values) {
    QStringList terms;
    for (const QString& column : columns) terms.append(column + QStringLiteral(" = ?"));
    // The conditions are joined with AND, each column compared to the value at its position; one
    // matching row is enough for true.
    QSqlQuery query = ExecuteSql(
        DataConnection(),
        QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(table, terms.join(QStringLiteral(" AND "))),
        values);
    return query.next();
}

void ShowImportFailure(const QString& text) {
    PlatformMessageBox(text, QString(), QString());
}

}  // namespace vx
