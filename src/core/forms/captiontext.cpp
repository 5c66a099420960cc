/*
 * Picks one of two UTF-8 captions by the shared state's LanguageFlag, read at each call.
 */
#include "core/forms/captiontext.h"

#include "core/state/sharedstate.h"

namespace vx {

QString InLanguage(const char* english, const char* thai) {
    return state().LanguageFlag == 0 ? QString::fromUtf8(english) : QString::fromUtf8(thai);
}

}  // namespace vx
