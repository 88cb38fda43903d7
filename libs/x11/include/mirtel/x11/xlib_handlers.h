#pragma once

namespace mirtel::x11 {

// Makes Xlib ready for Mirtel: it is told that several threads use it, and
// its default handlers, which end the process in their own words, are
// replaced by Mirtel's: protocol errors are reported to an ErrorTrap where
// one is set, and otherwise written to standard error; a lost connection is
// left to the connection's exit handler (or, while a connection is opened
// or OpenGL is set up on this thread, to that set-up's ConnectionLoss).
// open_display() does this itself; call it before a library opens a
// connection of its own (GLFW).
void install_xlib_handlers();

} // namespace mirtel::x11
