#pragma once

#include <QString>

class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;
class QWidget;

namespace vx {

// Makes the plain controls of one parent, placed in twips at one row height,
// so that a window's layout reads as a table of names and places.
class TwipsControls {
public:
    explicit TwipsControls(QWidget* parent, int rowHeight = 315)
        : parent_(parent), height_(rowHeight) {}

    QLabel* label(const char* name, int left, int top, int width) const;
    // A value panel: shown, never typed.
    QLabel* panel(const char* name, int left, int top, int width) const;
    QLineEdit* box(const char* name, int left, int top, int width) const;
    QToolButton* pickButton(const char* name, int left, int top, int width = 300) const;
    QRadioButton* option(const char* name, const QString& text, int left, int top, int width) const;

private:
    QWidget* parent_;
    int height_;
};

}  // namespace vx
