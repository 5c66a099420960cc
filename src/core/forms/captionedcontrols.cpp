/*
 * Builds a record window's placed controls through the plain control makers and records each
 * caption label in labels_ under its objectName. apply, setTexts and setTextColour all find labels
 * by name through label(). A name that was never kept is skipped, so a table may list captions
 * that this window does not have. Captions must be built or kept before any of those calls can
 * reach them.
 */
#include "core/forms/captionedcontrols.h"

#include "core/forms/controls.h"

#include <QLabel>
#include <QPalette>
#include <QToolButton>

namespace vx {

QLineEdit* CaptionedControls::box(QWidget* parent, const QString& name, const QRect& place) {
    QLineEdit* box = MakeTextBox(parent, name);
    box->setGeometry(place);
    return box;
}

QLabel* CaptionedControls::value(QWidget* parent, const QString& name, const QRect& place) {
    return MakeValuePanel(parent, name, place);
}

QLabel* CaptionedControls::caption(QWidget* parent, const QString& name, const QRect& place) {
    QLabel* label = MakeLabel(parent, name, place);
    // QHash::insert replaces an earlier label of the same name, so later text changes reach only
    // the last caption built or kept under that name.
    labels_.insert(name, label);
    return label;
}

QToolButton* CaptionedControls::pickButton(QWidget* parent, const QString& name,
                                           const QRect& place) {
    return MakePickButton(parent, name, place);
}

void CaptionedControls::keep(const QString& name, QLabel* label) {
    labels_.insert(name, label);
}

void CaptionedControls::apply(const QList<BilingualCaption>& table, bool english) const {
    for (const BilingualCaption& caption : table) {
        // The table's names are Latin-1 C strings, turned into the QString keys that caption() and
        // keep() stored.
        QLabel* shown = label(QString::fromLatin1(caption.name));
        if (!shown) continue;
        // Thai is set even when it is empty. English is set only when it has text; an empty
        // English entry leaves whatever the label shows now.
        if (!english)
            shown->setText(caption.thai);
        else if (!caption.english.isEmpty())
            shown->setText(caption.english);
    }
}

void CaptionedControls::setTexts(const QList<std::pair<const char*, QString>>& texts) const {
    for (const auto& [name, text] : texts)
        if (QLabel* shown = label(QString::fromLatin1(name))) shown->setText(text);
}

// A palette, not a style sheet: a style sheet gives each label a style of its
// own, parsed and polished again at every activation of the window.
void CaptionedControls::setTextColour(const QList<const char*>& names, const QColor& colour) const {
    for (const char* name : names)
        if (QLabel* shown = label(QString::fromLatin1(name))) {
            QPalette palette = shown->palette();
            palette.setColor(QPalette::WindowText, colour);
            shown->setPalette(palette);
        }
}

}  // namespace vx
