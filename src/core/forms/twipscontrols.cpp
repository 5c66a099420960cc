/*
 * Each method makes one control on the parent through the shared window helpers, giving it the
 * Latin-1 name and a twips rectangle whose height is always the row height set at construction, so
 * only the left edge, top and width vary from call to call.
 */
#include "core/forms/twipscontrols.h"

#include "core/forms/controls.h"
#include "core/ui/windowhelpers.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

namespace vx {

QLabel* TwipsControls::label(const char* name, int left, int top, int width) const {
    return MakeLabel(parent_, QString::fromLatin1(name), TwipsRect(left, top, width, height_));
}

QLabel* TwipsControls::panel(const char* name, int left, int top, int width) const {
    return MakeValuePanel(parent_, QString::fromLatin1(name), TwipsRect(left, top, width, height_));
}

// MakeTextBox takes no place, so the box's geometry is set here after it is made, at the same row
// height as the other controls.
QLineEdit* TwipsControls::box(const char* name, int left, int top, int width) const {
    QLineEdit* box = MakeTextBox(parent_, QString::fromLatin1(name));
    box->setGeometry(TwipsRect(left, top, width, height_));
    return box;
}

QToolButton* TwipsControls::pickButton(const char* name, int left, int top, int width) const {
    return MakePickButton(parent_, QString::fromLatin1(name), TwipsRect(left, top, width, height_));
}

QRadioButton* TwipsControls::option(const char* name, const QString& text, int left, int top,
                                    int width) const {
    return MakeOption(parent_, QString::fromLatin1(name), text,
                      TwipsRect(left, top, width, height_));
}

}  // namespace vx
