#pragma once

#include "core/data/columnfacts.h"

#include <QDate>
#include <QHash>
#include <QSqlDatabase>
#include <QStringView>
#include <QVariant>

#include <optional>

namespace vx {

// What a caller reads from a column: Null becomes empty text (text and date
// columns) or 0 (any other); a date column gives a date (a date and time for a
// date-time column); anything else as the database gives it.
QVariant ReadColumnValue(ColumnClass kind, const QVariant& stored);

// What is stored when a caller writes value into a column (a Null QVariant
// stores Null): empty text stores Null; a date column takes a date, or a text in
// the short date form (day/month/year in the era the system shows), and Null
// for anything else; a Boolean column takes true (-1) or false (0) and false for
// anything else; a text column the value as text; a number column a numeric
// value, or 0 for one that is not. Amounts are rounded to 0.01.
QVariant StoreColumnValue(ColumnClass kind, const QVariant& value);

// The characters of text as a column's declared size counts them (the server
// counts characters, not bytes): a pair of surrogates is one character.
qsizetype TextCharacters(QStringView text);
// The first characters of text, counted as TextCharacters counts them.
QString LeftCharacters(const QString& text, qsizetype characters);

// Text as a column of facts may hold it, the same on every engine: text longer
// than the column's declared size is refused with DataError 3163 naming the
// value and the column (a code: 0x80040E14), a code (code is true) holding a
// control character (NUL included) with 0x80040E14; any other text is stored
// whole, without its NUL characters. Nothing is ever cut to fit.
QString FitTextToColumn(const QString& column, const ColumnFacts& facts, bool code,
                        const QString& text);
// A value as a message shows it: control characters as "?", a long text cut
// with "...".
QString ShownValue(const QString& value);
// True for a column holding a code: its name ends in "Code", or it is a key.
bool IsCodeColumn(const QString& column, const QStringList& keyColumns);

// FitTextToColumn for the texts a bulk writer binds into one table: the
// column facts and the key are read once per column.
class TableTextFit {
public:
    TableTextFit(const QSqlDatabase& db, const QString& table) : db_(db), table_(table) {}
    // The text as the column may hold it; empty text gives Null.
    QVariant operator()(const QString& column, const QString& text);
    // Why column refuses text; empty when it takes it.
    QString refusal(const QString& column, const QString& text);

private:
    struct Column {
        ColumnFacts facts;
        bool code = false;
    };
    const Column& column(const QString& name);

    QSqlDatabase db_;
    QString table_;
    QHash<QString, Column> columns_;
    std::optional<QStringList> key_;
};

// A date read from a date value or from text (short date form or ISO).
std::optional<QDateTime> ReadDateValue(const QVariant& value);
// A number read from a numeric value or from text ("1,234.50" included).
std::optional<double> ReadNumberValue(const QVariant& value);
// value rounded to 0.01, halves away from zero.
double RoundToSatang(double value);

}  // namespace vx
