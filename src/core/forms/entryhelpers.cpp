/*
 * Two small form helpers: one lets a typed code into a pick list's statement only as a quoted run
 * of letters and digits, and the other switches a control between a fixed grey fill and the
 * application's colours.
 */
#include "core/forms/entryhelpers.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QRegularExpression>
#include <QWidget>

namespace vx {

QString PlainCodeLiteral(const QString& code) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]{1,20}$"));
    // For example, AB12 gives 'AB12', while A'B, an empty code or a 21-character code each give an
    // empty string.
    return plain.match(code).hasMatch() ? QLatin1Char('\'') + code + QLatin1Char('\'') : QString();
}

void PaintGrey(QWidget* control, bool grey) {
    static const QColor kGrey(236, 233, 216);
    control->setAutoFillBackground(grey);
    QPalette p = control->palette();
    if (grey) {
        p.setColor(QPalette::Base, kGrey);
        p.setColor(QPalette::Window, kGrey);
    } else {
        // Restoring takes the application's palette for this widget rather than undoing the two
        // colours, so other palette changes made to the control are dropped as well.
        p = QApplication::palette(control);
    }
    control->setPalette(p);
}

}  // namespace vx
