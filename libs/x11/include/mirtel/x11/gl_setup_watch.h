#pragma once

#include "mirtel/x11/connection_loss.h"

namespace mirtel::x11 {

// While OpenGL is set up on a display, the display's loss can surface two
// ways that a connection's exit handler does not see. Mesa's GLX speaks to
// the server through XCB beside Xlib, and Mesa 22.3 reads some of those
// replies without looking (__glXQueryServerString, reached from
// glXChooseFBConfig and from GLFW's window creation): a server that goes in
// the middle of such a request crashes the process inside Mesa before Xlib
// learns anything. And a library that opens its own connection (GLFW in
// glfwInit) uses it before its owner can hand the loss anywhere.
//
// While one of these lives on a thread, a lost connection found by Xlib on
// that thread goes to `loss`, whichever connection it was, and a crash
// (SIGSEGV) on that thread while the watched display's connection is broken
// ends the process as the display going away. Any other crash stays the
// crash it is, with its core: one with the connection intact, and one on
// any other thread (the session's, the capturer's, the audio's), whatever
// the connection. One at a time, on the thread that sets the display up.
class GlSetupWatch {
public:
    explicit GlSetupWatch(ConnectionLoss& loss, XDisplay* display = nullptr);
    ~GlSetupWatch();
    GlSetupWatch(GlSetupWatch const&) = delete;
    GlSetupWatch& operator=(GlSetupWatch const&) = delete;

    // The display whose broken connection explains a crash, once known (a
    // library's own, after its initialisation gave it).
    void watch(XDisplay* display);
};

} // namespace mirtel::x11
