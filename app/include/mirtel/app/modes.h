#pragma once

#include <span>
#include <string_view>

namespace mirtel::app {

enum class Mode {
    Helper,
    Settings,
    Demo,
};

// The mode the arguments after the program name choose: "--settings"
// anywhere wins, then "--demo"; everything else, including arguments that
// only begin with one of these or differ in letter case, is ignored.
Mode mode_of(std::span<std::string_view const> arguments);

} // namespace mirtel::app
