#include "core/ui/msgbox.h"

#include "core/state/sharedstate.h"
#include "core/ui/prompt.h"

#include <QMessageBox>

namespace vx {

QString ShowMessage(int kind, const QString& englishText, const QString& thaiText, QVariant& input1,
                    QVariant& input2, const QString& caption) {
    PromptRequest request;
    request.kind = PromptKind::ShowMessage;
    request.boxKind = kind;
    request.caption = caption;
    request.englishText = englishText;
    request.thaiText = thaiText;
    request.text = state().LanguageFlag == 1 ? thaiText : englishText;
    request.details.insert(QStringLiteral("maxLength1"), input1);
    request.details.insert(QStringLiteral("maxLength2"), input2);
    const PromptAnswer answer = Prompt::ask(request, [&] {
        // Interim interactive form until the bilingual box window is in place.
        PromptAnswer a;
        a.button = QMessageBox::information(nullptr, caption, request.text) == QMessageBox::Ok
                       ? kResultOk
                       : QString();
        return a;
    });
    input1 = answer.inputs.value(0);
    input2 = answer.inputs.value(1);
    if (kind == BoxLogin && answer.button.isEmpty()) return kResultCancel;
    return answer.button;
}

QString ShowMessage(int kind, const QString& englishText, const QString& thaiText, const QString& caption) {
    QVariant input1;
    QVariant input2;
    return ShowMessage(kind, englishText, thaiText, input1, input2, caption);
}

}  // namespace vx
