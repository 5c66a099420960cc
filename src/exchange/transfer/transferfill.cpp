#include "exchange/transfer/transferfill.h"

#include "core/data/connections.h"
#include "core/data/dataerror.h"
#include "core/data/sqlexec.h"
#include "exchange/transfer/exchangemonth.h"
#include "yeardata/schema/schema.h"

#include <QSqlQuery>
#include <QStringList>

namespace vx {

namespace {

const QString kYear = QStringLiteral("TransferYear");

enum class MonthRule { None, Column, OwnMonths, Header };

struct TableRule {
    const char* table;
    bool central;  // carried in a central file
    bool network;  // carried in a network file
    MonthRule month;
    const char* column;      // date column (Column, OwnMonths) or header table (Header)
    const char* dateColumn;  // the header's date column (Header)
    int keyColumns;          // key columns shared with the header (Header)
    bool perVisit;           // central file: only in per-visit years
};

// Every table in the order the files are filled.
const std::vector<TableRule>& tableRules() {
    static const std::vector<TableRule> rules = {
        {"SubHospital", true, false, MonthRule::None, nullptr, nullptr, 0, false},
        {"Doctor", true, true, MonthRule::None, nullptr, nullptr, 0, false},
        {"ChronicPatient", true, false, MonthRule::None, nullptr, nullptr, 0, false},
        {"ChronicPayment", true, true, MonthRule::Column, "ServiceDate", nullptr, 0, false},
        {"ChronicDetail", true, true, MonthRule::Header, "ChronicPayment", "ServiceDate", 3, false},
        {"ChronicDiagnosis", true, false, MonthRule::None, nullptr, nullptr, 0, false},
        {"InpatientHdr", true, true, MonthRule::Column, "OutDate", nullptr, 0, false},
        {"InpatientDiagnosisDtl", true, true, MonthRule::Header, "InpatientHdr", "OutDate", 4,
         false},
        {"InpatientSurgeryDtl", true, true, MonthRule::Header, "InpatientHdr", "OutDate", 4, false},
        {"InpatientChargesDtl", true, true, MonthRule::Header, "InpatientHdr", "OutDate", 4, false},
        {"OutpatientHdr", true, true, MonthRule::OwnMonths, "Months", nullptr, 0, false},
        {"OutpatientLabDtl", true, true, MonthRule::OwnMonths, "Months", nullptr, 0, false},
        {"OutpatientServicesDtl", true, true, MonthRule::OwnMonths, "Months", nullptr, 0, false},
        {"OutpatientHdr2", true, true, MonthRule::Column, "AdmitDate", nullptr, 0, true},
        {"OutpatientDiagnosisDtl2", true, true, MonthRule::Header, "OutpatientHdr2", "AdmitDate", 4,
         true},
        {"OutpatientSurgeryDtl2", true, true, MonthRule::Header, "OutpatientHdr2", "AdmitDate", 4,
         true},
        {"OutpatientChargesDtl2", true, true, MonthRule::Header, "OutpatientHdr2", "AdmitDate", 4,
         false},
        {"GenerateTransaction", true, true, MonthRule::None, nullptr, nullptr, 0, false},
    };
    return rules;
}

const QStringList kKeyColumns = {QStringLiteral("TransactionNumber"),
                                 QStringLiteral("MainHospitalCode"),
                                 QStringLiteral("SubHospitalCode"), QStringLiteral("IDCardNumber")};

QString isoDate(const QDate& date) {
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

// A statement's conditions with their bound values.
struct Conditions {
    QStringList parts;
    QVariantList values;
    void add(const QString& sql, const QVariantList& bound = {}) {
        parts << sql;
        values << bound;
    }
    QString where() const {
        return parts.isEmpty() ? QString()
                               : QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
    }
};

void addMonth(Conditions& c, const QString& column, const TransferContent& content) {
    c.add(column + QStringLiteral(" >= ? AND ") + column + QStringLiteral(" < ?"),
          {isoDate(content.month), isoDate(NextMonth(content.month))});
}

void addScope(Conditions& c, const QString& schema, const TransferContent& content,
              const QString& column = QStringLiteral("t.SubHospitalCode")) {
    if (content.scope == TransferScope::Supra)
        c.add(column + QStringLiteral(" IN (SELECT SubHospitalCode FROM %1.SubHospital "
                                      "WHERE HospitalType = 'SUPRA')")
                           .arg(schema));
    else if (content.scope == TransferScope::One)
        c.add(column + QStringLiteral(" = ?"), {content.hospitalCode});
}

// Ends a transaction or an attachment on the way out of a failure; its own
// failure must not hide the first one.
void quietly(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    q.exec(sql);
}

Conditions conditionsFor(const TableRule& rule, const TransferContent& content) {
    Conditions c;
    switch (rule.month) {
        case MonthRule::None:
            break;
        case MonthRule::Column:
            addMonth(c, QStringLiteral("t.") + QString::fromLatin1(rule.column), content);
            break;
        case MonthRule::OwnMonths:
            c.add(QStringLiteral("date(t.Months) = ?"), {isoDate(content.month)});
            break;
        case MonthRule::Header: {
            Conditions header;
            for (int i = 0; i < rule.keyColumns; ++i)
                header.add(QStringLiteral("h.%1 = t.%1").arg(kKeyColumns.at(i)));
            addMonth(header, QStringLiteral("h.") + QString::fromLatin1(rule.dateColumn), content);
            c.add(QStringLiteral("EXISTS (SELECT 1 FROM %1.%2 AS h%3)")
                      .arg(kYear, QString::fromLatin1(rule.column), header.where()),
                  header.values);
            break;
        }
    }
    if (content.scope != TransferScope::Network &&
        QLatin1String(rule.table) != QLatin1String("Doctor"))
        addScope(c, kYear, content);
    return c;
}

bool carried(const TableRule& rule, const TransferContent& content) {
    if (content.scope == TransferScope::Network) return rule.network;
    return rule.central && (!rule.perVisit || content.perVisitYear);
}

void copyTable(const QSqlDatabase& working, const TableRule& rule, const TransferContent& content) {
    const QString table = QString::fromLatin1(rule.table);
    const schema::TableDef* def = schema::findTable(table);
    if (!def) RaiseDataError(DataErrorNumber::ItemNotFound, QStringLiteral("No table ") + table);
    const QStringList columns = def->columnNames(schema::Flavour::Access);
    const Conditions c = conditionsFor(rule, content);
    ExecuteSql(working,
               QStringLiteral("INSERT INTO main.%1 (%2) SELECT t.%3 FROM %4.%1 AS t%5")
                   .arg(table, columns.join(QStringLiteral(", ")),
                        columns.join(QStringLiteral(", t.")), kYear, c.where()),
               c.values);
}

// The sent file, attached beside the year while its rows are marked.
const QString kSent = QStringLiteral("SentFile");
const QString kSentMark = QStringLiteral("Exported");

// The columns of table as "a.C IS b.C AND ...": every column, or only the key
// columns shared with a header; the sent mark itself never counts.
QString sameColumns(const QString& table, const QString& a, const QString& b, int keyColumns = 0) {
    const schema::TableDef* def = schema::findTable(table);
    if (!def) RaiseDataError(DataErrorNumber::ItemNotFound, QStringLiteral("No table ") + table);
    const QStringList columns =
        keyColumns > 0 ? kKeyColumns.mid(0, keyColumns) : def->columnNames(schema::Flavour::Access);
    QStringList same;
    for (const QString& column : columns)
        if (column.compare(kSentMark, Qt::CaseInsensitive) != 0)
            same << QStringLiteral("%1.%3 IS %2.%3").arg(a, b, column);
    return same.join(QStringLiteral(" AND "));
}

// The condition that the detail rows of header row y are the same in the year
// and in the sent file: none of either lacks its twin in the other.
QString sameDetails(const TableRule& detail) {
    const QString table = QString::fromLatin1(detail.table);
    const auto noneMissing = [&](const QString& from, const QString& in) {
        return QStringLiteral(
                   "NOT EXISTS (SELECT 1 FROM %1.%3 AS d WHERE %4 AND NOT EXISTS "
                   "(SELECT 1 FROM %2.%3 AS e WHERE %5))")
            .arg(from, in, table,
                 sameColumns(table, QStringLiteral("d"), QStringLiteral("y"), detail.keyColumns),
                 sameColumns(table, QStringLiteral("e"), QStringLiteral("d")));
    };
    return noneMissing(QStringLiteral("main"), kSent) + QStringLiteral(" AND ") +
           noneMissing(kSent, QStringLiteral("main"));
}

// Marks the rows of header table that the sent file carries as the year holds
// them now, header and details alike; a row saved since the file was filled
// differs from its copy, or has none, and stays unsent.
QString markStatement(const TableRule& header, const TransferContent& content) {
    const QString table = QString::fromLatin1(header.table);
    QStringList same = {
        QStringLiteral("EXISTS (SELECT 1 FROM %1.%2 AS f WHERE %3)")
            .arg(kSent, table, sameColumns(table, QStringLiteral("f"), QStringLiteral("y")))};
    for (const TableRule& rule : tableRules())
        if (rule.month == MonthRule::Header &&
            QLatin1String(rule.column) == QLatin1String(header.table) && carried(rule, content))
            same << sameDetails(rule);
    return QStringLiteral("UPDATE main.%1 AS y SET %2 = 1 WHERE ").arg(table, kSentMark) +
           same.join(QStringLiteral(" AND "));
}

}  // namespace

std::vector<MonthPlacedTable> MonthPlacedTables(const TransferContent& content, const QDate& first,
                                                const QDate& end) {
    std::vector<MonthPlacedTable> placed;
    for (const TableRule& rule : tableRules()) {
        if (!carried(rule, content)) continue;
        const QString column = QStringLiteral("t.") + QString::fromLatin1(rule.column);
        Conditions c;
        if (rule.month == MonthRule::Column) {
            c.add(column + QStringLiteral(" >= ? AND ") + column + QStringLiteral(" < ?"),
                  {isoDate(first), isoDate(end)});
        } else if (rule.month == MonthRule::OwnMonths) {
            // A month's file takes the rows whose date() is its first day.
            const QString day = QStringLiteral("date(%1)").arg(column);
            c.add(QStringLiteral("substr(%1, 9) = '01' AND %1 >= ? AND %1 < ?").arg(day),
                  {isoDate(first), isoDate(end)});
        } else {
            continue;
        }
        placed.push_back({QString::fromLatin1(rule.table),
                          QString::fromLatin1(rule.column),
                          {c.parts.join(QStringLiteral(" AND ")), c.values}});
    }
    return placed;
}

RowCondition ScopeCondition(const TransferContent& content, const QString& schema) {
    Conditions c;
    addScope(c, schema, content);
    return {c.parts.join(QStringLiteral(" AND ")), c.values};
}

void FillTransferDatabase(const QSqlDatabase& working, const QString& yearFile,
                          const TransferContent& content, const TransferDescription& description,
                          const std::function<void(const QString& table)>& afterTable) {
    // The working database is a fresh copy that a failure throws away: its
    // writes need neither a journal on disk nor a sync before the zip reads it
    // (the zip is made only after the connection has closed).
    ExecuteSql(working, QStringLiteral("PRAGMA main.journal_mode = MEMORY"));
    ExecuteSql(working, QStringLiteral("PRAGMA main.synchronous = OFF"));
    // The year is reached through its folder held: a link put in place of
    // the folder or the file leads nowhere.
    AttachSqliteFile(working, yearFile, kYear);
    try {
        ExecuteSql(working, QStringLiteral("BEGIN"));
        for (const TableRule& rule : tableRules()) {
            if (!carried(rule, content)) continue;
            copyTable(working, rule, content);
            if (afterTable) afterTable(QString::fromLatin1(rule.table));
        }
        WriteTransferDescription(working, description);
        ExecuteSql(working, QStringLiteral("COMMIT"));
    } catch (...) {
        quietly(working, QStringLiteral("ROLLBACK"));
        quietly(working, QStringLiteral("DETACH DATABASE ") + kYear);
        throw;
    }
    ExecuteSql(working, QStringLiteral("DETACH DATABASE ") + kYear);
}

bool MarkMonthExported(const QSqlDatabase& db, const TransferContent& content,
                       const QString& sentFile, const std::function<bool()>& beforeCommit,
                       QString* afterCommit) {
    std::vector<QString> statements;
    for (const TableRule& rule : tableRules()) {
        const QString table = QString::fromLatin1(rule.table);
        if (carried(rule, content) && schema::findColumn(table, kSentMark))
            statements.push_back(markStatement(rule, content));
    }
    if (statements.empty() && !beforeCommit) return true;
    ExecuteSql(db, QStringLiteral("ATTACH DATABASE ? AS ") + kSent, {sentFile});
    bool committed = false;
    try {
        BeginWriteTransaction(db);
        try {
            for (const QString& sql : statements) ExecuteSql(db, sql);
            committed = !beforeCommit || beforeCommit();
            if (committed)
                CommitWriteTransaction(db);
            else
                RollbackWriteTransaction(db);
        } catch (...) {
            RollbackWriteTransaction(db);
            throw;
        }
    } catch (...) {
        quietly(db, QStringLiteral("DETACH DATABASE ") + kSent);
        throw;
    }
    try {
        ExecuteSql(db, QStringLiteral("DETACH DATABASE ") + kSent);
    } catch (const DataError& error) {
        // The marks stay committed: the failure is told, never undone.
        if (!committed) throw;
        if (afterCommit) *afterCommit = error.description();
    }
    return committed;
}

}  // namespace vx
