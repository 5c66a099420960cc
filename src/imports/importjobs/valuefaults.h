#pragma once

// Why a value from an import file cannot go into a column of the year, in the
// clerk's language, for the messages and logs of every import.

#include "core/data/columnfacts.h"

#include <QString>
#include <QVariant>

namespace vx {

// Why a code cannot be stored in a column of facts: a control character (NUL
// included) or more characters than the column holds. Empty when it can.
QString CodeTextFault(const ColumnFacts& facts, const QString& code);

// Why a value of a file cannot be stored in a column of kind: a number column
// takes numbers (and the words True and False), within its range; a date
// column dates; a Boolean column True, False or a number. Empty text and Null
// are never a fault; neither is anything for a text column.
QString ColumnValueFault(ColumnClass kind, const QVariant& value);

// A file's value as a message shows it: control characters as "?", a long
// text cut with "...".
QString ShownValue(const QString& value);

}  // namespace vx
