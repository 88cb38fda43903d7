/*
 * Searches the whole list for one option after the other, so the order of the tests, not of the
 * arguments, decides.
 */
#include "mirtel/app/modes.h"

#include <algorithm>

namespace mirtel::app {

Mode mode_of(std::span<std::string_view const> arguments) {
    auto const given = [&](std::string_view option) { return std::ranges::find(arguments, option) != arguments.end(); };
    if (given("--settings"))
        return Mode::Settings;
    if (given("--demo"))
        return Mode::Demo;
    return Mode::Helper;
}

} // namespace mirtel::app
