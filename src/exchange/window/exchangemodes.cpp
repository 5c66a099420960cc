/*
 * Keeps the registered exchange modes in one function-local static map keyed by form key;
 * registering the same key again replaces its mode.
 */
#include "exchange/window/exchangemodes.h"

#include <map>

namespace vx {

namespace {

std::map<QString, ExchangeMode>& modes() {
    static std::map<QString, ExchangeMode> all;
    return all;
}

}  // namespace

void RegisterExchangeMode(const ExchangeMode& mode) {
    modes()[mode.formKey] = mode;
}

const ExchangeMode* FindExchangeMode(const QString& formKey) {
    const auto found = modes().find(formKey);
    return found == modes().end() ? nullptr : &found->second;
}

}  // namespace vx
