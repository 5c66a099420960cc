/*
 * Turns what the user types into typed search values and uses them in two ways.
 * MakeFilterCondition builds a parameterised SQL condition, and BuildPickStatement wraps the base
 * query with those conditions and an ORDER BY. FindCriterion tests rows already loaded, without
 * the database. Both paths go through SearchValue, so a text that does not fit the column's kind
 * is rejected the same way. DisplayText and ColumnCharacters give a cell's shown text and a
 * column's starting width.
 */
#include "core/picklist/pickquery.h"

#include "core/state/sharedstate.h"
#include "core/values/datereading.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

namespace vx::picklist {

namespace {

// Widest text column when the column's defined size is not known.
constexpr int kMaxTextCharacters = 255;

// Only trailing blanks are removed: "  ab  " becomes "  ab".
QString withoutTrailingBlanks(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace()) --end;
    return text.left(end);
}

// Case is ignored, and "-1" counts as true as well as "1"; any other text gives no value.
std::optional<bool> typedBoolean(const QString& text) {
    const QString lower = text.toLower();
    static const QStringList yes{QStringLiteral("true"), QStringLiteral("yes"), QStringLiteral("1"),
                                 QStringLiteral("-1")};
    static const QStringList no{QStringLiteral("false"), QStringLiteral("no"), QStringLiteral("0")};
    if (yes.contains(lower)) return true;
    if (no.contains(lower)) return false;
    return std::nullopt;
}

// A stored date: QDate or QDateTime from a server, ISO text from SQLite.
QDate storedDate(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::QDate:
            return value.toDate();
        case QMetaType::QDateTime:
            return value.toDateTime().date();
        default:
            // Text is read from its first ten characters, the date part of an ISO date and time.
            return QDate::fromString(value.toString().left(10), Qt::ISODate);
    }
}

// The time of day of a stored date and time: QDateTime from a server, ISO
// text ("yyyy-MM-dd HH:mm:ss" or with a T) from SQLite.
QTime storedTime(const QVariant& value) {
    if (value.typeId() == QMetaType::QDateTime) return value.toDateTime().time();
    if (value.typeId() == QMetaType::QDate) return {};
    const QString text = value.toString();
    // Sixteen characters is the shortest text that reaches hours and minutes. mid(11, 8) skips the
    // separator at index 10, whether it is a space or a T.
    if (text.size() < 16) return {};
    return QTime::fromString(text.mid(11, 8).trimmed(), Qt::ISODate);
}

QString comparisonSql(SearchOperator op) {
    switch (op) {
        case SearchOperator::Greater:
            return QStringLiteral(">");
        case SearchOperator::Less:
            return QStringLiteral("<");
        case SearchOperator::GreaterOrEqual:
            return QStringLiteral(">=");
        case SearchOperator::LessOrEqual:
            return QStringLiteral("<=");
        case SearchOperator::NotEqual:
            return QStringLiteral("<>");
        // Equal lands here. MakeFilterCondition handles Like and Between before this is called.
        default:
            return QStringLiteral("=");
    }
}

// Other columns count as text, so Like uses them without a CAST.
bool isTextKind(ColumnKind kind) {
    return kind == ColumnKind::Text || kind == ColumnKind::Other;
}

template <typename T>
int threeWay(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

// OperatorFromText casts an index in this list to SearchOperator, so the list's order must be the
// enum's order.
const QStringList& OperatorTexts() {
    static const QStringList texts{QStringLiteral("="),    QStringLiteral(">"),
                                   QStringLiteral("<"),    QStringLiteral(">="),
                                   QStringLiteral("<="),   QStringLiteral("<>"),
                                   QStringLiteral("Like"), QStringLiteral("Between")};
    return texts;
}

std::optional<SearchOperator> OperatorFromText(const QString& text) {
    // The match is case-sensitive, so "like" gives no operator.
    const qsizetype index = OperatorTexts().indexOf(text);
    if (index < 0) return std::nullopt;
    return static_cast<SearchOperator>(index);
}

std::optional<QVariant> SearchValue(const QString& text, ColumnKind kind) {
    // Trailing blanks are dropped for every kind; leading ones are also trimmed for numbers and
    // booleans.
    const QString value = withoutTrailingBlanks(text);
    switch (kind) {
        case ColumnKind::Integer:
        case ColumnKind::Real: {
            bool ok = false;
            const double number = QLocale::c().toDouble(value.trimmed(), &ok);
            if (!ok) return std::nullopt;
            // An Integer column gets a qint64 when the number is whole: "12" gives 12, while
            // "12.5" stays the double 12.5.
            if (kind == ColumnKind::Integer &&
                number == static_cast<double>(static_cast<qint64>(number)))
                return QVariant(static_cast<qint64>(number));
            return QVariant(number);
        }
        case ColumnKind::Date: {
            const QDate date = ReadShortDate(value);
            if (!date.isValid()) return std::nullopt;
            return QVariant(date);
        }
        case ColumnKind::Boolean: {
            const std::optional<bool> flag = typedBoolean(value.trimmed());
            if (!flag) return std::nullopt;
            return QVariant(*flag);
        }
        default:
            return QVariant(value);
    }
}

QString DisplayText(const QVariant& value, ColumnKind kind, bool withTime) {
    if (value.isNull()) return QString();
    if (kind == ColumnKind::Date) {
        const QDate date = storedDate(value);
        // A date that cannot be read is shown as it is stored.
        if (!date.isValid()) return value.toString();
        const QTime time = withTime ? storedTime(value) : QTime();
        // A missing time, or one exactly at midnight, is left out.
        if (!time.isValid() || time == QTime(0, 0)) return ShortDateText(date);
        return ShortDateText(date) + QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm"));
    }
    return value.toString();
}

int ColumnCharacters(ColumnKind kind, bool hasCurrentRow, const QVariant& value, int definedSize,
                     bool withTime) {
    if (!hasCurrentRow) return 10;
    switch (kind) {
        case ColumnKind::Integer:
            return 4;
        case ColumnKind::Real:
            return 8;
        case ColumnKind::Date:
            return withTime ? 19 : 13;
        case ColumnKind::Boolean:
            return 2;
        case ColumnKind::Text: {
            // The width is twice the character count, capped at the defined size or 255. "abc"
            // gives 6, and an empty or null text gives 4.
            const int bytes = value.isNull() ? 0 : static_cast<int>(value.toString().size()) * 2;
            if (bytes == 0) return 4;
            const int limit = definedSize > 0 ? definedSize : kMaxTextCharacters;
            return qMin(bytes, limit);
        }
        default:
            return 10;
    }
}

QString QuoteIdentifier(const QString& name) {
    QString quoted = name;
    // Embedded quotes are doubled: a"b becomes "a""b".
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

FilterResult MakeFilterCondition(const QStringList& realColumns, int column, ColumnKind kind,
                                 SearchOperator op, const QString& text, const QString& text2) {
    FilterResult result;
    // A column outside realColumns gives UnknownColumn and no condition.
    if (column < 0 || column >= realColumns.size()) {
        result.outcome = FilterOutcome::UnknownColumn;
        return result;
    }
    // An empty search text returns the result as constructed, with no condition.
    if (text.isEmpty()) return result;
    const QString name = QuoteIdentifier(realColumns.at(column));
    FilterCondition& condition = result.condition;
    result.outcome = FilterOutcome::Added;

    if (op == SearchOperator::Like) {
        // Non-text columns are cast to text so LIKE can apply to them. The user's % and _ pass
        // through as wildcards.
        const QString target =
            isTextKind(kind) ? name : QStringLiteral("CAST(%1 AS VARCHAR(255))").arg(name);
        // PostgreSQL takes a backslash in a pattern as an escape, SQLite as a
        // character: naming it the escape and doubling it makes it a plain
        // character on both.
        condition.sql = target + QStringLiteral(" LIKE ? ESCAPE '\\'");
        condition.values = {
            withoutTrailingBlanks(text).replace(QLatin1Char('\\'), QStringLiteral("\\\\"))};
        return result;
    }
    const std::optional<QVariant> value = SearchValue(text, kind);
    if (!value) {
        result.outcome = FilterOutcome::WrongType;
        return result;
    }
    // With both texts, Between is an inclusive range; with only the first, it falls through to a
    // strict greater-than below.
    if (op == SearchOperator::Between && !text2.trimmed().isEmpty()) {
        const std::optional<QVariant> upper = SearchValue(text2, kind);
        if (!upper) {
            result.outcome = FilterOutcome::WrongType;
            return result;
        }
        condition.sql = QStringLiteral("(%1 >= ? AND %1 <= ?)").arg(name);
        condition.values = {*value, *upper};
        return result;
    }
    const QString sqlOperator =
        op == SearchOperator::Between ? QStringLiteral(">") : comparisonSql(op);
    // Values are bound to ? placeholders; only the quoted column name is written into the SQL
    // text.
    condition.sql = name + QLatin1Char(' ') + sqlOperator + QStringLiteral(" ?");
    condition.values = {*value};
    return result;
}

PickStatement BuildPickStatement(const QString& baseSql, const QList<FilterCondition>& conditions,
                                 const QStringList& realColumns, int orderColumn) {
    QString base = baseSql.trimmed();
    while (base.endsWith(QLatin1Char(';'))) base = base.chopped(1).trimmed();
    const bool ordered = orderColumn >= 0 && orderColumn < realColumns.size();
    // With nothing to add, the trimmed base runs as it is. An orderColumn outside realColumns
    // counts as no order.
    if (conditions.isEmpty() && !ordered) return {base, {}};

    // The caller's query may end in a comment: the closing parenthesis goes on a line of its own.
    PickStatement statement;
    statement.sql = QStringLiteral("SELECT * FROM (\n") + base + QStringLiteral("\n) AS pick");
    QStringList parts;
    for (const FilterCondition& condition : conditions) {
        parts.append(condition.sql);
        // Values are appended in condition order, which matches the order of the ? placeholders in
        // the joined WHERE.
        statement.values.append(condition.values);
    }
    // For example, "SELECT a FROM t;" with one condition becomes SELECT * FROM (\nSELECT a FROM
    // t\n) AS pick WHERE "a" = ?.
    if (!parts.isEmpty())
        statement.sql += QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
    if (ordered)
        statement.sql +=
            QStringLiteral(" ORDER BY ") + QuoteIdentifier(realColumns.at(orderColumn));
    return statement;
}

std::optional<FindCriterion> FindCriterion::make(ColumnKind kind, SearchOperator op,
                                                 const QString& text, const QString& text2) {
    FindCriterion criterion;
    criterion.kind_ = kind;
    criterion.op_ = op;
    // Equal and Like become a case-insensitive prefix test on the shown text, with no type check,
    // so they always give a criterion. An empty prefix matches every non-null value.
    if (op == SearchOperator::Equal || op == SearchOperator::Like) {
        criterion.test_ = Test::StartsWith;
        criterion.prefix_ = text.trimmed();
        return criterion;
    }
    if (op == SearchOperator::Between) {
        const bool hasLow = !text.trimmed().isEmpty();
        const bool hasHigh = !text2.trimmed().isEmpty();
        // Either bound of Between may be blank, but not both.
        if (!hasLow && !hasHigh) return std::nullopt;
        criterion.test_ = Test::Range;
        if (hasLow) {
            const std::optional<QVariant> low = SearchValue(text, kind);
            if (!low) return std::nullopt;
            criterion.low_ = *low;
        }
        if (hasHigh) {
            const std::optional<QVariant> high = SearchValue(text2, kind);
            if (!high) return std::nullopt;
            criterion.high_ = *high;
        }
        return criterion;
    }
    const std::optional<QVariant> value = SearchValue(text, kind);
    if (!value) return std::nullopt;
    criterion.test_ = Test::Compare;
    criterion.low_ = *value;
    return criterion;
}

// Gives -1, 0 or 1 for value against the typed bound. It gives no order when value is null or
// cannot be read as the column's kind.
std::optional<int> FindCriterion::order(const QVariant& value, const QVariant& against) const {
    if (value.isNull()) return std::nullopt;
    switch (kind_) {
        case ColumnKind::Integer:
        case ColumnKind::Real: {
            bool ok = false;
            const double number = value.toDouble(&ok);
            if (!ok) return std::nullopt;
            return threeWay(number, against.toDouble());
        }
        case ColumnKind::Date: {
            const QDate date = storedDate(value);
            if (!date.isValid()) return std::nullopt;
            return threeWay(date, against.toDate());
        }
        case ColumnKind::Boolean:
            // A stored boolean is read through toInt, so any non-zero number counts as true.
            return threeWay(value.toInt() != 0, against.toBool());
        default: {
            // Text compares case-insensitively, and threeWay reduces the result to -1, 0 or 1.
            const int c =
                QString::compare(value.toString(), against.toString(), Qt::CaseInsensitive);
            return threeWay(c, 0);
        }
    }
}

bool FindCriterion::matches(const QVariant& value) const {
    if (value.isNull()) return false;
    switch (test_) {
        case Test::StartsWith:
            return DisplayText(value, kind_).startsWith(prefix_, Qt::CaseInsensitive);
        case Test::Range: {
            // With both bounds the range is inclusive; with one bound it is strict, as in
            // MakeFilterCondition. With bounds 5 and 10, the value 5 gives c = 0 against low and
            // passes because a high bound exists. With only a low bound of 5, the value 5 fails.
            if (low_.isValid()) {
                const std::optional<int> c = order(value, low_);
                if (!c || (high_.isValid() ? *c < 0 : *c <= 0)) return false;
            }
            if (high_.isValid()) {
                const std::optional<int> c = order(value, high_);
                if (!c || (low_.isValid() ? *c > 0 : *c >= 0)) return false;
            }
            return true;
        }
        case Test::Compare: {
            const std::optional<int> c = order(value, low_);
            if (!c) return false;
            // Equal, Like and Between never reach this switch, so the default branch serves
            // NotEqual.
            switch (op_) {
                case SearchOperator::Greater:
                    return *c > 0;
                case SearchOperator::Less:
                    return *c < 0;
                case SearchOperator::GreaterOrEqual:
                    return *c >= 0;
                case SearchOperator::LessOrEqual:
                    return *c <= 0;
                default:
                    return *c != 0;
            }
        }
    }
    return false;
}

}  // namespace vx::picklist
