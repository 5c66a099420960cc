/*
 * Finds one-line captions that do not fit. Each visible, unframed, non-wrapping label with text is
 * measured in its own font against its room, and each visible group box title is measured against
 * the box width. The misfits come back prefixed with their objectName.
 */
#include "support/captionfit.h"

#include <QGroupBox>
#include <QLabel>

namespace vxtest {

namespace {

QString described(const QWidget* control, const QString& text) {
    return control->objectName() + QStringLiteral(": ") + text;
}

int captionWidth(const QWidget* control, const QString& text) {
    return control->fontMetrics().horizontalAdvance(text);
}

}  // namespace

QStringList cutCaptions(const QWidget* window) {
    QStringList cut;
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        // A framed label is a value panel: what it shows is data, not a caption.
        if (!label->isVisibleTo(window) || label->frameWidth() > 0 || label->wordWrap() ||
            label->text().isEmpty())
            continue;
        // Room is the contents width less the margin on both sides and any positive indent: a
        // 120-pixel contents rect with margin 2 and indent -1 leaves 116.
        const int room =
            label->contentsRect().width() - 2 * label->margin() - std::max(0, label->indent());
        if (captionWidth(label, label->text()) > room) cut << described(label, label->text());
    }
    for (const QGroupBox* group : window->findChildren<QGroupBox*>()) {
        if (!group->isVisibleTo(window) || group->title().isEmpty()) continue;
        // A group title is held against the whole box width, not a contents rect.
        if (captionWidth(group, group->title()) > group->width())
            cut << described(group, group->title());
    }
    return cut;
}

}  // namespace vxtest
