#include "exchange/checks/sendablevalues.h"

#include "core/data/sqlexec.h"
#include "yeardata/schema/schema.h"

#include <QSqlQuery>
#include <QStringList>

namespace vx {

namespace {

QString shownKeyValue(const QVariant& value) {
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
        if (int(found.size()) >= most) break;
        std::vector<UnfitText> unfit = FindUnfitValues(
            transfer, table, QLatin1Char('"') + table + QLatin1Char('"'), most - int(found.size()));
        for (UnfitText& u : unfit) {
            u.record = recordOf(transfer, u);
            found.push_back(std::move(u));
        }
    }
    return found;
}

std::vector<UnfitText> FindRowsOfNoMonth(const QSqlDatabase& year, const QString& table,
                                         const QString& dateColumn, const QDate& first,
                                         const QDate& end, int most) {
    // A month takes the rows whose column sorts from its first day to the
    // next month's: a text that sorts among the months, even one that names
    // no real day, is judged with the file of the month it sorts into.
    const QString rows =
        QStringLiteral(
            "(SELECT rowid AS rowid, \"%1\" FROM \"%2\" WHERE NOT COALESCE(\"%1\" >= "
            "'%3' AND \"%1\" < '%4', 1))")
            .arg(dateColumn, table, first.toString(Qt::ISODate), end.toString(Qt::ISODate));
    std::vector<UnfitText> found = FindUnfitValues(year, table, rows, most, dateColumn);
    for (UnfitText& u : found) u.record = recordOf(year, u);
    return found;
}

}  // namespace vx
