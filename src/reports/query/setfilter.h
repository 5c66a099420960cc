#pragma once

#include "core/files/reporthandoff.h"

#include <QString>
#include <QVariant>

class QWidget;

namespace vx {

// The kinds of parameter control a selection term is read from.
enum class FilterControl { TextBox, ComboBox, CheckBox, OptionButton, Other };

// Appends to filter the term one parameter control gives and returns the
// result; nothing is appended when the control gives no term. field is
// "Table.Column" (braces and blanks around it are ignored); code is matched
// without case:
//   text box   DATEFROM / DATETO: field >= / <= the box's date (today's start-up
//              date when the box holds no date); TRFROM / TRTO: >= / <= the
//              number; INTEGER, CURRENCY, CURRENCY4: = the number; TRIM,
//              TRIMCAPS: the text as a pattern, unchanged. Number and text codes
//              give a term only for a box that is not empty. Numbers are read
//              as amounts ("1,250.50" is 1250.5; no number is 0).
//   combo box  TRIM, TRIMCAPS and the number codes as for a text box.
//   check box and option button, when ticked or chosen: NUMERIC: = value as
//              given; TRIM: = value as text.
Filter SetFilter(FilterControl kind, const QString& text, bool checked, const QString& field,
                 const QString& code, const Filter& filter, const QVariant& value = QVariant());
// The same read from a control (QLineEdit, QComboBox, QCheckBox, QRadioButton).
Filter SetFilter(const QWidget* control, const QString& field, const QString& code,
                 const Filter& filter, const QVariant& value = QVariant());

// A term on "Table.Column".
FilterTerm MakeTerm(const QString& field, FilterTerm::Op op, const QVariant& value);

}  // namespace vx
