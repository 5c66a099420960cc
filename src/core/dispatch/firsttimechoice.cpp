/*
 * Holds one installed choice in a function-local static; asking calls it only when one is set, and
 * setting replaces it.
 */
#include "core/dispatch/firsttimechoice.h"

namespace vx {

namespace {

FirstTimeChoice& installed() {
    static FirstTimeChoice choice;
    return choice;
}

}  // namespace

void AskFirstTimeChoice() {
    if (installed()) installed()();
}

void SetFirstTimeChoice(FirstTimeChoice choice) {
    installed() = std::move(choice);
}

}  // namespace vx
