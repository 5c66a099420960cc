/*
 * Wraps the window's keyword enter and leave handling around a field, with the caller's optional
 * hooks placed before entry and after leaving.
 */
#include "core/forms/keywordfields.h"

#include "core/forms/recordwindow.h"

namespace vx {

void BindKeywordBox(RecordWindow* window, QWidget* box, int fieldId, const QString& keyword,
                    std::function<void()> left, std::function<void()> entering) {
    window->bindField(
        box, fieldId,
        [window, box, fieldId, keyword, entering] {
            // An empty entering function is skipped. The enter callback returns true on every
            // path.
            if (entering) entering();
            window->FieldEnter(box, fieldId, keyword, {});
            return true;
        },
        [window, box, keyword, left] {
            window->FieldLeave(box, keyword);
            if (left) left();
        });
}

}  // namespace vx
