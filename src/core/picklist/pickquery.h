#pragma once

// The pick list's search rules without any window: operators, the conversion of
// typed search values, filter conditions as parameterised SQL over the caller's
// query, and the criterion Find applies to the loaded rows.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace vx::picklist {

// What a column holds, as far as searching is concerned.
enum class ColumnKind { Integer, Real, Date, Boolean, Text, Other };

enum class SearchOperator {
    Equal,
    Greater,
    Less,
    GreaterOrEqual,
    LessOrEqual,
    NotEqual,
    Like,
    Between
};

// The operator list's entries, in the list's order.
const QStringList& OperatorTexts();
std::optional<SearchOperator> OperatorFromText(const QString& text);

// A typed search text as a value of the column's kind, or nullopt when it does
// not convert. Trailing blanks are removed. Dates are typed day/month/year in the
// system's era (or yyyy-MM-dd) and come back as QDate.
std::optional<QVariant> SearchValue(const QString& text, ColumnKind kind);

// The text the list shows for a stored value: empty for null, dates in the
// short date format, followed by the time of day (hours and minutes) when the
// column holds times and the value is not at midnight.
QString DisplayText(const QVariant& value, ColumnKind kind, bool withTime = false);

// Characters of width a column gets in the grid, from its kind and the value of
// the current row (no current row: 10).
int ColumnCharacters(ColumnKind kind, bool hasCurrentRow, const QVariant& value, int definedSize,
                     bool withTime = false);

// An identifier quoted for SQL; any character of the name is kept as part of it.
QString QuoteIdentifier(const QString& name);

// A condition on one column with its values to bind, in the order of its "?".
struct FilterCondition {
    QString sql;
    QVariantList values;
};

enum class FilterOutcome { Added, NothingToDo, WrongType, UnknownColumn };

struct FilterResult {
    FilterOutcome outcome = FilterOutcome::NothingToDo;
    FilterCondition condition;
};

// The condition Filter adds for the column at index column of the query's real
// columns. The column's name never comes from the user; values are bound.
// Between is a range: both values inclusive, only the first "greater than".
FilterResult MakeFilterCondition(const QStringList& realColumns, int column, ColumnKind kind,
                                 SearchOperator op, const QString& text, const QString& text2);

// The statement the list reads.
struct PickStatement {
    QString sql;
    QVariantList values;
};

// The caller's query as it is, or narrowed by the conditions and ordered by the
// real column at index orderColumn (-1: no order of ours).
PickStatement BuildPickStatement(const QString& baseSql, const QList<FilterCondition>& conditions,
                                 const QStringList& realColumns, int orderColumn);

// The test Find applies to each row's value in the search column.
class FindCriterion {
public:
    // nullopt when there is no criterion (Between without values) or a value
    // does not convert to the column's kind.
    static std::optional<FindCriterion> make(ColumnKind kind, SearchOperator op,
                                             const QString& text, const QString& text2);
    bool matches(const QVariant& value) const;

private:
    enum class Test { StartsWith, Compare, Range };
    // Orders a stored value against a search value of the same kind; nullopt when
    // the stored value cannot be compared (null, or not of the kind).
    std::optional<int> order(const QVariant& value, const QVariant& against) const;

    ColumnKind kind_ = ColumnKind::Text;
    SearchOperator op_ = SearchOperator::Equal;
    Test test_ = Test::StartsWith;
    QString prefix_;
    QVariant low_;
    QVariant high_;
};

}  // namespace vx::picklist
