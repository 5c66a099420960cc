/*
 * Collects the values of a transfer database that cannot be sent, and the rows that fall in no
 * month of the service year. Each finding is tied to its record by the table's key values, so the
 * user can find it in the windows. FindUnsendableValues uses FindUnfitValues for each table, while
 * FindRowsOfNoMonth reads its rows directly and has JudgeDateOfNoMonth say why each one fits no
 * month.
 */
#include "exchange/checks/sendablevalues.h"

#include "core/data/sqlexec.h"
#include "exchange/checks/sqliterows.h"
#include "yeardata/schema/schema.h"

#include <QSqlQuery>
#include <QStringList>

namespace vx {

namespace {

QString shownKeyValue(const QVariant& value) {
    // A key that is NULL shows as "-", so it cannot be mistaken for an empty text.
    if (value.isNull()) return QStringLiteral("-");
    QString text = value.toString();
    for (QChar& c : text)
        if (c.category() == QChar::Other_Control) c = QLatin1Char('?');
    return text;
}

// "TransactionNumber 7, MainHospitalCode M1, ..." of the row at rowid.
QString recordOf(const QSqlDatabase& transfer, const UnfitText& unfit) {
    const schema::TableDef* def = schema::findTable(unfit.table);
    const QStringList key = def ? def->key : QStringList();
    // Without a schema or a key, or when the row is not found, the finding names the rowid
    // instead.
    if (key.isEmpty()) return QStringLiteral("rowid %1").arg(unfit.row);
    QSqlQuery q = ExecuteSql(transfer,
                             QStringLiteral("SELECT %1 FROM \"%2\" WHERE rowid = ?")
                                 .arg(key.join(QStringLiteral(", ")), unfit.table),
                             {unfit.row});
    if (!q.next()) return QStringLiteral("rowid %1").arg(unfit.row);
    QStringList parts;
    for (int i = 0; i < key.size(); ++i)
        parts << key.at(i) + QLatin1Char(' ') + shownKeyValue(q.value(i));
    return parts.join(QStringLiteral(", "));
}

}  // namespace

std::vector<UnfitText> FindUnsendableValues(const QSqlDatabase& transfer, const QStringList& tables,
                                            int most) {
    std::vector<UnfitText> found;
    for (const QString& table : tables) {
        // One budget is shared by all tables, in the order given: after 3 faults in the first
        // table with most 5, the next may add only 2.
        if (int(found.size()) >= most) break;
        std::vector<UnfitText> unfit = FindUnfitValues(
            transfer, table, QLatin1Char('"') + table + QLatin1Char('"'), most - int(found.size()));
        for (UnfitText& u : unfit) {
            // One key query runs per fault, so the count of queries is bounded by most.
            u.record = recordOf(transfer, u);
            found.push_back(std::move(u));
        }
    }
    return found;
}

std::vector<UnfitText> FindRowsOfNoMonth(const QSqlDatabase& db, const MonthPlacedTable& placed,
                                         const QString& source, const RowCondition& only,
                                         int most) {
    std::vector<UnfitText> found;
    const schema::TableDef* def = schema::findTable(placed.table);
    if (!def || most < 1) return found;
    QString select = QStringLiteral("SELECT t.\"%1\"").arg(placed.dateColumn);
    for (const QString& column : def->key) select += QStringLiteral(", t.\"%1\"").arg(column);
    // NOT COALESCE picks rows whose month condition is false or NULL.
    select +=
        QStringLiteral(" FROM %1 AS t WHERE NOT COALESCE(%2, 0)").arg(source, placed.inMonths.sql);
    if (!only.sql.isEmpty()) select += QStringLiteral(" AND ") + only.sql;
    // The month condition's values come before only's, matching the order of their placeholders in
    // the text.
    SqliteRows scan(db, select, placed.inMonths.values + only.values);
    while (int(found.size()) < most && scan.next()) {
        UnfitText unfit{placed.table, placed.dateColumn, 0, UnfitText::Fault::NoDate, 0, {}, {}};
        // The date is at place 0, so the key values are read from place 1 onwards.
        JudgeDateOfNoMonth(scan, 0, unfit);
        QStringList parts;
        for (int i = 0; i < def->key.size(); ++i)
            parts << def->key.at(i) + QLatin1Char(' ') + shownKeyValue(scan.value(i + 1));
        unfit.record = parts.join(QStringLiteral(", "));
        found.push_back(std::move(unfit));
    }
    return found;
}

}  // namespace vx
