#include "exchange/checks/filetextcheck.h"

#include "core/data/fieldconvert.h"
#include "core/data/sqlexec.h"
#include "yeardata/schema/schema.h"

#include <QSqlQuery>
#include <QStringList>

namespace vx {

namespace {

// Any control character but NUL, which a pattern cannot hold and is found apart.
const QString kControlPattern =
    QStringLiteral("'*[' || char(1) || '-' || char(31) || char(127) || '-' || char(159) || ']*'");

struct CheckedColumn {
    QString name;
    int limit = 0;
    bool code = false;
};

std::vector<CheckedColumn> textColumns(const schema::TableDef& def) {
    const QStringList keys = def.key + def.agencyKey;
    std::vector<CheckedColumn> out;
    for (const schema::ColumnDef* column : def.columnsFor(schema::Flavour::Access))
        if (column->type == schema::ColumnType::Text && column->length > 0)
            out.push_back({column->name, column->length, IsCodeColumn(column->name, keys)});
    return out;
}

// 0 when the value fits, else its fault's number plus one.
QString faultOf(const CheckedColumn& c) {
    const QString control = c.code ? QStringLiteral(" WHEN \"%1\" GLOB %2 THEN %3")
                                         .arg(c.name, kControlPattern)
                                         .arg(int(UnfitText::Fault::ControlCharacter) + 1)
                                   : QString();
    return QStringLiteral(
               "CASE WHEN instr(CAST(\"%1\" AS BLOB), x'00') > 0 THEN %2 WHEN length(\"%1\") > %3 "
               "THEN %4%5 ELSE 0 END")
        .arg(c.name)
        .arg(int(UnfitText::Fault::NulCharacter) + 1)
        .arg(c.limit)
        .arg(int(UnfitText::Fault::TooLong) + 1)
        .arg(control);
}

}  // namespace

QString UnfitText::english() const {
    const QString where =
        QStringLiteral("Table %1 of the file, row %2, column %3").arg(table).arg(row).arg(column);
    switch (fault) {
        case Fault::NulCharacter:
            return where + QStringLiteral(" holds a NUL character");
        case Fault::ControlCharacter:
            return where + QStringLiteral(" holds a control character in a code");
        case Fault::TooLong:
            break;
    }
    return where + QStringLiteral(" is longer than its %1 characters").arg(limit);
}

QString UnfitText::thai() const {
    const QString where =
        QStringLiteral("ตาราง %1 ในไฟล์ แถวที่ %2 คอลัมน์ %3").arg(table).arg(row).arg(column);
    switch (fault) {
        case Fault::NulCharacter:
            return where + QStringLiteral(" มีอักขระ NUL");
        case Fault::ControlCharacter:
            return where + QStringLiteral(" มีอักขระควบคุมในรหัส");
        case Fault::TooLong:
            break;
    }
    return where + QStringLiteral(" ยาวเกิน %1 ตัวอักษร").arg(limit);
}

std::optional<UnfitText> FindUnfitText(const QSqlDatabase& db, const QString& table,
                                       const QString& source) {
    const schema::TableDef* def = schema::findTable(table);
    if (!def) return std::nullopt;
    const std::vector<CheckedColumn> columns = textColumns(*def);
    if (columns.empty()) return std::nullopt;
    QStringList faults;
    QStringList any;
    for (size_t i = 0; i < columns.size(); ++i) {
        faults << faultOf(columns[i]) + QStringLiteral(" AS f") + QString::number(i);
        any << QStringLiteral("f") + QString::number(i);
    }
    QSqlQuery q = ExecuteSql(
        db, QStringLiteral("SELECT * FROM (SELECT rowid AS vx_row, %1 FROM %2) WHERE %3 LIMIT 1")
                .arg(faults.join(QStringLiteral(", ")), source, any.join(QStringLiteral(" OR "))));
    if (!q.next()) return std::nullopt;
    for (size_t i = 0; i < columns.size(); ++i) {
        const int fault = q.value(int(i) + 1).toInt();
        if (fault == 0) continue;
        return UnfitText{table, columns[i].name, q.value(0).toLongLong(),
                         UnfitText::Fault(fault - 1), columns[i].limit};
    }
    return std::nullopt;
}

}  // namespace vx
