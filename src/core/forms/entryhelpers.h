#pragma once

#include <QString>

class QWidget;

namespace vx {

// A code quoted for a pick list's fixed statement text only when it is plainly
// a code (letters and digits, 1 to 20); anything else gives an empty text, so
// that typed input never reaches the statement.
QString PlainCodeLiteral(const QString& code);

// Greys a control the clerk may not type into, or gives it the normal colours back.
void PaintGrey(QWidget* control, bool grey);

}  // namespace vx
