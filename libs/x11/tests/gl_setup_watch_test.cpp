#include "mirtel/x11/gl_setup_watch.h"

#include "display_gone.h"
#include "mirtel/x11/xlib_handlers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <thread>

namespace mirtel::x11 {
namespace {

using test_fixtures::cut;

class GlSetupWatchTest : public test_fixtures::DisplayGone {};

// A reply that XCB waits for in vain, as Mesa's do: XCB learns that the
// connection is gone, Xlib does not.
void wait_in_vain_through_xcb(::Display* display) {
    xcb_connection_t* const connection = XGetXCBConnection(display);
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

// Mesa's GLX reads some XCB replies without looking: a server gone in the
// middle of one crashes the process inside Mesa. A crash while OpenGL is set
// up on a broken connection is the display going away.
TEST_F(GlSetupWatchTest, ACrashWhileOpenGlIsSetUpOnABrokenConnectionIsTheDisplayGoing) {
    EXPECT_EXIT(
        {
            ConnectionLoss& loss = process_ending_loss();
            support::Result<DisplayConnection> display = open_display();
            if (display) {
                GlSetupWatch const watch(loss, display->get());
                cut(display->get());
                wait_in_vain_through_xcb(display->get());
                std::raise(SIGSEGV);
            }
        },
        testing::ExitedWithCode(1), gone_line);
}

// A crash of its own stays one, also while OpenGL is set up: a connection
// that is whole explains nothing.
TEST_F(GlSetupWatchTest, ACrashWithTheConnectionWholeStaysACrash) {
    EXPECT_EXIT(
        {
            ConnectionLoss& loss = process_ending_loss();
            support::Result<DisplayConnection> display = open_display();
            if (display) {
                GlSetupWatch const watch(loss, display->get());
                std::raise(SIGSEGV); // taken, and the handler from before put back
                std::raise(SIGSEGV); // as a failing instruction that runs again
            }
            std::_Exit(0);
        },
        [](int status) { return !(WIFEXITED(status) && WEXITSTATUS(status) == 0); },
        testing::Not(testing::HasSubstr("the display went away")));
}

// Only the watching thread's crash can be Mesa's over the broken
// connection: another thread's, in the same moment, stays the crash it is,
// ended by the signal (with a core) by the handler from before.
TEST_F(GlSetupWatchTest, ACrashOnAnotherThreadStaysACrashWhileTheConnectionIsBroken) {
    EXPECT_EXIT(
        {
            std::signal(SIGSEGV, SIG_DFL); // the handler from before, also under a sanitizer
            ConnectionLoss& loss = process_ending_loss();
            support::Result<DisplayConnection> display = open_display();
            if (display) {
                GlSetupWatch const watch(loss, display->get());
                cut(display->get());
                wait_in_vain_through_xcb(display->get());
                std::thread([] { std::raise(SIGSEGV); }).join();
            }
            std::_Exit(0);
        },
        testing::KilledBySignal(SIGSEGV), testing::Not(testing::HasSubstr("the display went away")));
}

// A library's own connection (GLFW's) talks to the server before its owner
// can give it an exit handler: while OpenGL is set up, the loss of any
// connection on the thread ends the process.
TEST_F(GlSetupWatchTest, WhileOpenGlIsSetUpAConnectionWithoutAHandlerOfOursEndsTheProcess) {
    EXPECT_EXIT(
        {
            install_xlib_handlers();
            ConnectionLoss& loss = process_ending_loss();
            GlSetupWatch const watch(loss);
            ::Display* const library_connection = XOpenDisplay(nullptr);
            if (library_connection != nullptr) {
                cut(library_connection);
                XSync(library_connection, False);
            }
        },
        testing::ExitedWithCode(1), gone_line);
}

} // namespace
} // namespace mirtel::x11
