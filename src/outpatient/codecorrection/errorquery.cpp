/*
 * Builds and runs the query listing the rows a code-correction mode shows. In a code mode these
 * are the detail rows whose code has no match in the reference table. In the network-code mode
 * they are the visit headers whose network hospital code has no match. ErrorQuerySql writes the
 * statement and collects the filter values, QueryErrorRows runs it and turns each record into an
 * ErrorRow, and ThrowIfRowsStopped checks how stepping ended. GeneralDateText formats the admit
 * date shown in each row.
 */
#include "outpatient/codecorrection/errorquery.h"

#include "core/data/connections.h"
#include "core/data/dataerror.h"
#include "core/data/sqlexec.h"
#include "core/state/sharedstate.h"
#include "core/values/dateconversions.h"
#include "core/values/datereading.h"

#include <QSqlError>
#include <QSqlQuery>

namespace vx::codecorrection {

namespace {

// The four columns shared by a header and its detail rows; a detail row belongs to a visit only
// when all four match.
const QString kKeyJoin = QStringLiteral(
    "h.TransactionNumber = d.TransactionNumber AND h.MainHospitalCode = d.MainHospitalCode "
    "AND h.SubHospitalCode = d.SubHospitalCode AND h.IDCardNumber = d.IDCardNumber");

// A null value becomes an empty text, so null and empty read alike in ErrorRow.
QString text(const QVariant& value) {
    return value.isNull() ? QString() : value.toString();
}

}  // namespace

QString ErrorQuerySql(const ModeFacts& facts, const QString& referenceTable,
                      const ErrorFilters& filters, QVariantList& values) {
    QString sql = QStringLiteral(
        "SELECT h.TransactionNumber, h.MainHospitalCode, h.SubHospitalCode, s.ShortName, "
        "h.IDCardNumber, h.AdmitDate, h.HN, ");
    // The reference key carries the m alias. Testing it IS NULL after the LEFT JOIN keeps exactly
    // the rows that found no reference match.
    const QString key = QStringLiteral("m.") + facts.referenceKey;
    if (facts.isNetworkCode()) {
        // Only the first nine characters of SubHospitalCode are compared with the reference key,
        // e.g. 12345678901 is looked up as 123456789. The detail columns come back as NULL so
        // every mode yields the same ten columns.
        sql += QStringLiteral(
                   "NULL AS DXNumber, NULL AS DXCode, NULL AS DXName FROM OutpatientHdr2 h "
                   "LEFT JOIN SubHospital s ON h.SubHospitalCode = s.SubHospitalCode "
                   "LEFT JOIN ") +
               referenceTable + QStringLiteral(" m ON substr(h.SubHospitalCode, 1, 9) = ") + key +
               QStringLiteral(" WHERE ") + key + QStringLiteral(" IS NULL");
    } else {
        // The server's copy holds the codes alone: a listed row has no
        // reference row, so its name is Null either way.
        sql +=
            QStringLiteral("d.") + facts.numberColumn + QStringLiteral(" AS DXNumber, d.") +
            facts.codeColumn + QStringLiteral(" AS DXCode, NULL AS DXName FROM OutpatientHdr2 h ") +
            QStringLiteral("INNER JOIN ") + facts.detailTable + QStringLiteral(" d ON ") +
            kKeyJoin +
            QStringLiteral(" LEFT JOIN SubHospital s ON h.SubHospitalCode = s.SubHospitalCode ") +
            QStringLiteral("LEFT JOIN ") + referenceTable + QStringLiteral(" m ON d.") +
            facts.codeColumn + QStringLiteral(" = ") + key + QStringLiteral(" WHERE ") + key +
            QStringLiteral(" IS NULL");
        // Without this, every diagnosis row with no cause code would be listed, since a NULL code
        // never matches a reference row.
        if (facts.mode == ErrorMode::CauseCode)
            sql += QStringLiteral(" AND d.CauseCode IS NOT NULL");
    }
    // Each non-empty filter adds one placeholder and appends its value, so values lines up with
    // the ? marks in the order network hospital, main hospital, card number.
    const auto filter = [&](const QString& column, const QString& value) {
        if (value.isEmpty()) return;
        sql += QStringLiteral(" AND h.") + column + QStringLiteral(" = ?");
        values.append(value);
    };
    filter(QStringLiteral("SubHospitalCode"), filters.networkHospitalCode);
    filter(QStringLiteral("MainHospitalCode"), filters.mainHospitalCode);
    filter(QStringLiteral("IDCardNumber"), filters.cardNumber);
    // A steady order, so that the same list comes back after each reload.
    sql += QStringLiteral(
        " ORDER BY h.SubHospitalCode, h.TransactionNumber, h.MainHospitalCode, "
        "h.IDCardNumber");
    // In a code mode the detail number breaks ties between detail rows of one visit.
    if (!facts.isNetworkCode()) sql += QStringLiteral(", d.") + facts.numberColumn;
    return sql;
}

void ThrowIfRowsStopped(const QSqlDatabase& db, const QSqlQuery& query) {
    if (query.lastError().isValid()) throw DataErrorFromSql(db, query.lastError());
}

QList<ErrorRow> QueryErrorRows(const ModeFacts& facts, const QString& referenceTable,
                               const ErrorFilters& filters) {
    QVariantList values;
    const QString sql = ErrorQuerySql(facts, referenceTable, filters, values);
    QSqlQuery query = ExecuteSql(DataConnection(), sql, values);
    QList<ErrorRow> rows;
    // Columns are read by position, in the order of the SELECT list ErrorQuerySql writes; changing
    // that list means changing these indexes.
    while (query.next()) {
        ErrorRow row;
        row.transactionNumber = text(query.value(0));
        row.mainHospitalCode = text(query.value(1));
        row.subHospitalCode = text(query.value(2));
        row.shortName = text(query.value(3));
        row.idCardNumber = text(query.value(4));
        row.admitDate = GeneralDateText(query.value(5));
        row.hn = text(query.value(6));
        row.dxNumber = text(query.value(7));
        row.dxCode = text(query.value(8));
        row.dxName = text(query.value(9));
        // loadedCode keeps the code as listed, so that at save needsWrite can tell a corrected row
        // from an untouched one.
        row.loadedCode = row.dxCode;
        rows.append(row);
    }
    // Checked after the loop, because next() returning false does not by itself tell the end of
    // the rows from a failure.
    ThrowIfRowsStopped(DataConnection(), query);
    return rows;
}

// A null value gives an empty text, and a value ReadDate cannot read comes back as its own text. A
// time of 14:00 gives the short date plus " 14:00:00"; midnight or an invalid time gives the date
// alone.
QString GeneralDateText(const QVariant& value) {
    if (value.isNull()) return {};
    const auto when = ReadDate(value);
    if (!when) return value.toString();
    const QString date = ToShortDateText(when->date());
    const QTime time = when->time();
    if (!time.isValid() || time == QTime(0, 0)) return date;
    return date + QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm:ss"));
}

}  // namespace vx::codecorrection
