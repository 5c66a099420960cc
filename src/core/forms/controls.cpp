/*
 * Creates the plain controls of the record windows, each owned by parent. All of them go through
 * named(), which sets the objectName that windows and CaptionedControls look controls up by.
 */
#include "core/forms/controls.h"

#include <QLabel>
#include <QRadioButton>
#include <QToolButton>

namespace vx {

namespace {

template <typename Control>
Control* named(Control* control, const QString& name, const QRect& place) {
    control->setObjectName(name);
    if (!place.isNull()) control->setGeometry(place);
    return control;
}

}  // namespace

QLabel* MakeLabel(QWidget* parent, const QString& name, const QRect& place) {
    return named(new QLabel(parent), name, place);
}

QLabel* MakeValuePanel(QWidget* parent, const QString& name, const QRect& place) {
    QLabel* panel = MakeLabel(parent, name, place);
    // The sunken panel frame is the only difference from MakeLabel.
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    return panel;
}

QLineEdit* MakeTextBox(QWidget* parent, const QString& name, int maxLength,
                       QLineEdit::EchoMode echo) {
    // A text box is never placed here: the caller sets its geometry, as CaptionedControls::box
    // does.
    auto* box = named(new QLineEdit(parent), name, QRect());
    box->setMaxLength(maxLength);
    box->setEchoMode(echo);
    return box;
}

QToolButton* MakePickButton(QWidget* parent, const QString& name, const QRect& place) {
    auto* button = named(new QToolButton(parent), name, place);
    button->setText(QStringLiteral("..."));
    // NoFocus keeps the focus in the code box while the button is clicked.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QRadioButton* MakeOption(QWidget* parent, const QString& name, const QString& text,
                         const QRect& place) {
    return named(new QRadioButton(text, parent), name, place);
}

}  // namespace vx
