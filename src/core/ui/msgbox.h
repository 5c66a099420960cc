#pragma once

#include "core/ui/prompt.h"

#include <QString>
#include <QVariant>

namespace vx {

// Layout kinds of the bilingual message box.
enum BoxKind : int {
    BoxYesNoCancel = 0,
    BoxOk = 1,
    BoxYesNo = 2,
    BoxInput = 3,
    BoxTwoInputs = 4,
    BoxPassword = 5,
    BoxLogin = 6,
};

// Button codes the box returns.
inline const QString kResultOk = QStringLiteral("1");
inline const QString kResultCancel = QStringLiteral("2");
inline const QString kResultYes = QStringLiteral("6");
inline const QString kResultNo = QStringLiteral("7");

// Shows the bilingual box (frmMsgBox) modally through the prompt seam. input1 and
// input2 carry the maximum lengths of the two inputs in (0 or empty: no limit)
// and the typed texts out. Returns the button code, or empty text when the box
// was closed (kind 6: "2").
QString ShowMessage(int kind, const QString& englishText, const QString& thaiText, QVariant& input1,
                    QVariant& input2, const QString& caption = QStringLiteral("MESSAGE"));

// The maximum length an in value of ShowMessage asks for: the leading number of
// its text, rounded; empty, non-numeric or negative text gives 0 (no limit).
int MaxLengthFromInput(const QVariant& input);

// The prompt a ShowMessage call makes. Besides both texts and the kind it
// carries the lengths asked for as numbers (details "maxLength1", "maxLength2")
// and the in values as given ("input1", "input2").
PromptRequest MessageRequest(int kind, const QString& englishText, const QString& thaiText,
                             const QVariant& input1, const QVariant& input2,
                             const QString& caption);

// The common case without inputs.
QString ShowMessage(int kind, const QString& englishText, const QString& thaiText,
                    const QString& caption = QStringLiteral("MESSAGE"));

}  // namespace vx
