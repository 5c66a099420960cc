#pragma once

#include <QString>

namespace vx {

// The formats record windows enter and leave their fields with (read in any
// case), and the caption of their message boxes.
inline const QString kKeywordTrimCaps = QStringLiteral("TRIMCAPS");
inline const QString kKeywordDate = QStringLiteral("DATE");
inline const QString kKeywordCurrency = QStringLiteral("CURRENCY");
inline const QString kKeywordNumber = QStringLiteral("NUMBERIC");
inline const QString kMessageCaption = QStringLiteral("MESSAGE");

}  // namespace vx
