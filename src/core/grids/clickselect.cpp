#include "core/grids/clickselect.h"

#include <QEvent>
#include <QLineEdit>

namespace vx {

namespace {

class ClickSelect : public QObject {
public:
    explicit ClickSelect(QLineEdit* box) : QObject(box), box_(box) {
        box->installEventFilter(this);
        connect(box, &QLineEdit::textEdited, this, [this] { typed_ = true; });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != box_) return false;
        if (event->type() == QEvent::FocusIn) typed_ = false;
        // The press placed the cursor where the click fell; on the release the
        // untouched value is selected whole.
        if (event->type() == QEvent::MouseButtonRelease && !typed_ && !box_->hasSelectedText())
            box_->selectAll();
        return false;
    }

private:
    QLineEdit* box_;
    bool typed_ = false;
};

}  // namespace

void SelectWholeTextOnClickIn(QLineEdit* box) {
    if (box) new ClickSelect(box);
}

}  // namespace vx
