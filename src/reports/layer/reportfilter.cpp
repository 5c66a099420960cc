/*
 * Turns a Filter into a SQL condition that joins one term per entry with AND. Each term gets its
 * own named placeholder and bound value, so values never enter the SQL text. Table and column
 * names are checked as plain identifiers before use, and a bad name throws std::invalid_argument.
 * CompileSortFields applies the same check to ORDER BY fields.
 */
#include "reports/layer/reportfilter.h"

#include "core/values/amounts.h"

#include <QDate>

#include <stdexcept>

namespace vx {

namespace {

// Checks both names before any SQL is formed, and returns "Table.Column".
QString checkedField(const QString& table, const QString& column) {
    if (!IsPlainIdentifier(table) || !IsPlainIdentifier(column))
        throw std::invalid_argument("a report field is not a plain name");
    return table + QLatin1Char('.') + column;
}

// The typed pattern of the report language ("*" any run, "?" one character) as
// a LIKE pattern in which the user's own "%", "_" and "\" are ordinary.
QString likePattern(const QString& text) {
    // Example: "A_1*?" becomes "A\_1%_". The typed "_" is escaped to a literal character, "*"
    // becomes "%" and "?" becomes "_".
    QString pattern;
    for (const QChar c : text) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            pattern += QLatin1Char('\\') + c;
        else if (c == QLatin1Char('*'))
            pattern += QLatin1Char('%');
        else if (c == QLatin1Char('?'))
            pattern += QLatin1Char('_');
        else
            pattern += c;
    }
    return pattern;
}

bool isDate(const QVariant& value) {
    return value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime;
}

// The value bound for a comparison; dates by their day.
QVariant bound(const QVariant& value, const SqlDialect& dialect) {
    // A date or datetime is bound as a QDate, so any time part is dropped.
    if (isDate(value)) return dialect.bindValue(QVariant(value.toDate()));
    return value;
}

QString comparand(const QString& field, const QVariant& value, const SqlDialect& dialect) {
    // When the value is a date, the field is compared through the dialect's dateOf, so a datetime
    // column matches by its day.
    return isDate(value) ? dialect.dateOf(field) : field;
}

QString termSql(const FilterTerm& term, const QString& name, const SqlDialect& dialect) {
    const QString field = checkedField(term.table, term.column);
    const QString left = comparand(field, term.value, dialect);
    switch (term.op) {
        case FilterTerm::Op::Equal:
            return left + QStringLiteral(" = ") + name;
        case FilterTerm::Op::GreaterOrEqual:
            return left + QStringLiteral(" >= ") + name;
        case FilterTerm::Op::LessOrEqual:
            return left + QStringLiteral(" <= ") + name;
        case FilterTerm::Op::Like:
            // Both sides are uppercased, so the match ignores case. The ESCAPE character is the
            // backslash that likePattern inserts. The raw field is used here, not its date form.
            return QStringLiteral("UPPER(%1) LIKE UPPER(%2) ESCAPE '\\'").arg(field, name);
        case FilterTerm::Op::NullOrNotEqual:
            // A null field passes this test, as well as a field that differs from the value.
            return QStringLiteral("(%1 IS NULL OR %1 <> %2)").arg(field, name);
        case FilterTerm::Op::MonthIs:
            return dialect.monthOf(field) + QStringLiteral(" = ") + name;
        case FilterTerm::Op::YearIs:
            return dialect.yearOf(field) + QStringLiteral(" = ") + name;
    }
    // Reached only for an op outside the listed cases; the condition then matches no row.
    return QStringLiteral("1 = 0");
}

QVariant termValue(const FilterTerm& term, const SqlDialect& dialect) {
    // Like binds the converted pattern, month and year tests bind an int, and every other op binds
    // through bound().
    if (term.op == FilterTerm::Op::Like) return likePattern(term.value.toString());
    if (term.op == FilterTerm::Op::MonthIs || term.op == FilterTerm::Op::YearIs)
        return term.value.toInt();
    return bound(term.value, dialect);
}

}  // namespace

CompiledFilter CompileFilter(const Filter& filter, const SqlDialect& dialect) {
    CompiledFilter compiled;
    QStringList parts;
    for (qsizetype i = 0; i < filter.size(); ++i) {
        // Placeholders follow the term index. Example: an Equal term then a Like term give "T.A =
        // :f0 AND UPPER(T.B) LIKE UPPER(:f1) ESCAPE '\'", with :f0 and :f1 bound.
        const QString name = QStringLiteral(":f%1").arg(i);
        parts << termSql(filter.at(i), name, dialect);
        compiled.bindings.insert(name, termValue(filter.at(i), dialect));
    }
    compiled.condition =
        parts.isEmpty() ? QStringLiteral("1 = 1") : parts.join(QStringLiteral(" AND "));
    return compiled;
}

QString CompileSortFields(const QStringList& fields) {
    QStringList parts;
    for (const QString& field : fields) {
        // Example: "T.C" passes, while "C" or "S.T.C" throws. An empty list gives an empty string.
        const QStringList pieces = field.split(QLatin1Char('.'));
        if (pieces.size() != 2) throw std::invalid_argument("a sort field is not Table.Column");
        parts << checkedField(pieces.at(0), pieces.at(1));
    }
    return parts.join(QStringLiteral(", "));
}

}  // namespace vx
