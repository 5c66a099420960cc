#pragma once

#include <QString>

namespace vx {

// The caption in the user's language: English when LanguageFlag is 0, Thai
// otherwise, as the windows' captions have always been chosen.
QString InLanguage(const char* english, const char* thai);

}  // namespace vx
