#pragma once

#include <cstdint>

namespace mirtel::session {

// Why the user interface ended.
enum class UserInterfaceExit : std::uint8_t {
    Quit = 0,         // menu item "quit"
    OpenSettings = 1, // menu item "open_settings"
};

} // namespace mirtel::session
