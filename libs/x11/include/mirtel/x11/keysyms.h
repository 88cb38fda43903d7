#pragma once

#include <cstdint>

namespace mirtel::x11 {

// The X11 keysym that a shortcut's key code stands for on a US layout (F12
// gives XK_F12, KeyA gives XK_a), for registering the shortcut with the X
// server; 0 (NoSymbol) for keys that have no keysym of their own.
std::uint32_t keysym(std::uint8_t key_code);

} // namespace mirtel::x11
