#pragma once

// Why a value from an import file cannot go into a column of the year, in the
// clerk's language, for the messages and logs of every import.

#include "core/data/columnfacts.h"
#include "core/data/fieldconvert.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

namespace vx {

// The number of the error that refuses a value its column cannot take
// ("type mismatch"); an import that tells only its own failure text adds the
// description of this one, which names the value.
inline constexpr qint32 kValueRefused = 13;

// Why a text cannot be stored whole in a column of facts: more characters than
// the column holds. Empty when it can.
QString TextLengthFault(const ColumnFacts& facts, const QString& text);
// The same for a column of the open year's table.
QString TextLengthFault(const QSqlDatabase& db, const QString& table, const QString& column,
                        const QString& text);

// Why a code cannot be stored in a column of facts: a control character (NUL
// included) or more characters than the column holds. Empty when it can.
QString CodeTextFault(const ColumnFacts& facts, const QString& code);

// Why a value of a file cannot be stored in a column of kind: a number column
// takes numbers (and the words True and False), within its range; a date
// column dates; a Boolean column True, False or a number. Empty text and Null
// are never a fault; neither is anything for a text column.
QString ColumnValueFault(ColumnClass kind, const QVariant& value);

}  // namespace vx
