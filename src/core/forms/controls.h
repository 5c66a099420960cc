#pragma once

#include <QLineEdit>
#include <QRect>
#include <QString>

class QLabel;
class QRadioButton;
class QToolButton;
class QWidget;

namespace vx {

// The plain controls of the record windows, each named by its objectName. A place
// is in pixels (TwipsRect gives it from twips); a null place keeps Qt's default
// geometry for a window that lays its controls out later.

QLabel* MakeLabel(QWidget* parent, const QString& name, const QRect& place = QRect());
// A label drawn as a sunken panel: a value shown that the user cannot type.
QLabel* MakeValuePanel(QWidget* parent, const QString& name, const QRect& place = QRect());
QLineEdit* MakeTextBox(QWidget* parent, const QString& name, int maxLength = 32767,
                       QLineEdit::EchoMode echo = QLineEdit::Normal);
// The small "..." button beside a code box that opens its pick list; it never
// takes the focus from the box.
QToolButton* MakePickButton(QWidget* parent, const QString& name, const QRect& place);
QRadioButton* MakeOption(QWidget* parent, const QString& name, const QString& text,
                         const QRect& place);

}  // namespace vx
