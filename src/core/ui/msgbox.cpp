/*
 * Builds a request for the bilingual message box and hands it to Prompt::ask, with RunMsgBox as
 * the path taken when no script answers. The answer's button and typed texts then flow back
 * through the same in/out QVariants that carried the length limits in. The text shown depends on
 * the shared state's LanguageFlag.
 */
#include "core/ui/msgbox.h"

#include "core/state/sharedstate.h"
#include "core/ui/frmmsgbox.h"

#include <QRegularExpression>

#include <algorithm>

namespace vx {

int MaxLengthFromInput(const QVariant& input) {
    double number = 0;
    if (input.typeId() == QMetaType::QString || input.typeId() == QMetaType::QByteArray) {
        // Static, so it is compiled once. It matches an optional sign and a decimal number with an
        // optional exponent at the start of the text: "12abc" gives 12, and "abc" does not match,
        // leaving 0.
        static const QRegularExpression leading(
            QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?"));
        const QRegularExpressionMatch match = leading.match(input.toString());
        if (match.hasMatch()) number = match.captured().trimmed().toDouble();
    } else if (input.canConvert<double>()) {
        number = input.toDouble();
    }
    // The number is clamped before rounding: -5 gives 0 (no limit), 40000 gives 32767 and 7.6
    // gives 8.
    return qRound(std::clamp(number, 0.0, 32767.0));
}

PromptRequest MessageRequest(int kind, const QString& englishText, const QString& thaiText,
                             const QVariant& input1, const QVariant& input2,
                             const QString& caption) {
    PromptRequest request;
    request.kind = PromptKind::ShowMessage;
    request.boxKind = kind;
    request.caption = caption;
    request.englishText = englishText;
    request.thaiText = thaiText;
    // LanguageFlag 1 shows the Thai text; any other value shows the English.
    request.text = state().LanguageFlag == 1 ? thaiText : englishText;
    request.details.insert(QStringLiteral("maxLength1"), MaxLengthFromInput(input1));
    request.details.insert(QStringLiteral("maxLength2"), MaxLengthFromInput(input2));
    request.details.insert(QStringLiteral("input1"), input1);
    request.details.insert(QStringLiteral("input2"), input2);
    return request;
}

QString ShowMessage(int kind, const QString& englishText, const QString& thaiText, QVariant& input1,
                    QVariant& input2, const QString& caption) {
    const PromptRequest request =
        MessageRequest(kind, englishText, thaiText, input1, input2, caption);
    const PromptAnswer answer = Prompt::ask(request, [&] { return RunMsgBox(request); });
    // value() yields an empty QVariant when the answer holds fewer inputs, so an answer without
    // texts clears both arguments.
    input1 = answer.inputs.value(0);
    input2 = answer.inputs.value(1);
    // For the login kind an empty button reads as Cancel ("2"); every other kind returns the empty
    // text as it is.
    if (kind == BoxLogin && answer.button.isEmpty()) return kResultCancel;
    return answer.button;
}

QString ShowMessage(int kind, const QString& englishText, const QString& thaiText,
                    const QString& caption) {
    QVariant input1;
    QVariant input2;
    return ShowMessage(kind, englishText, thaiText, input1, input2, caption);
}

}  // namespace vx
