#pragma once

#include <QColor>
#include <QHash>
#include <QList>
#include <QRect>
#include <QString>

class QLabel;
class QLineEdit;
class QToolButton;
class QWidget;

namespace vx {

// A label's caption in the two languages; an empty English text keeps the
// caption the window was built with.
struct BilingualCaption {
    const char* name;
    QString english;
    QString thai;
};

// Builds a record window's placed controls and keeps its caption labels by
// objectName, so that a change of language can give them their texts.
class CaptionedControls {
public:
    QLineEdit* box(QWidget* parent, const QString& name, const QRect& place);
    QLabel* value(QWidget* parent, const QString& name, const QRect& place);
    QLabel* caption(QWidget* parent, const QString& name, const QRect& place);
    QToolButton* pickButton(QWidget* parent, const QString& name, const QRect& place);

    // Keeps a caption label built elsewhere (a null one is kept as none).
    void keep(const QString& name, QLabel* label);
    QLabel* label(const QString& name) const { return labels_.value(name); }
    // Shows each caption of the table in the language chosen.
    void apply(const QList<BilingualCaption>& table, bool english) const;
    // Sets fixed texts, whatever the language.
    void setTexts(const QList<std::pair<const char*, QString>>& texts) const;
    // Shows the named labels' text in colour.
    void setTextColour(const QList<const char*>& names, const QColor& colour) const;

private:
    QHash<QString, QLabel*> labels_;
};

}  // namespace vx
