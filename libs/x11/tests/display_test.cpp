#include "mirtel/x11/display.h"

#include "private_x_server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>

#include <sys/socket.h>

namespace mirtel::x11 {
namespace {

TEST(OpenDisplay, WithoutDisplayNamesTheReason) {
    char const* saved = std::getenv("DISPLAY");
    std::string const previous = saved ? saved : "";
    unsetenv("DISPLAY");
    support::Result<DisplayConnection> const display = open_display();
    if (saved)
        setenv("DISPLAY", previous.c_str(), 1);
    ASSERT_FALSE(display);
    EXPECT_EQ(display.error(), "no X display is set (DISPLAY is empty)");
}

TEST(ErrorTrap, CatchesAFailedRequestInsteadOfEndingTheProcess) {
    auto server = test_fixtures::PrivateXServer::start({.compositing = false});
    ASSERT_TRUE(server) << server.error();
    support::Result<DisplayConnection> display = open_display();
    ASSERT_TRUE(display) << display.error();

    ErrorTrap trap(display->get());
    XMapWindow(display->get(), 0x7fffffff); // no such window
    std::optional<ProtocolError> const error = trap.sync();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->error_code, BadWindow);
    EXPECT_NE(describe(display->get(), *error).find("BadWindow"), std::string::npos);
}

// What the trap counts on when the last request has its answer already:
// answers come in order, so the errors of the requests before it are in.
TEST(ErrorTrap, HoldsTheErrorsOfEarlierRequestsOnceALaterOneIsAnswered) {
    auto server = test_fixtures::PrivateXServer::start({.compositing = false});
    ASSERT_TRUE(server) << server.error();
    support::Result<DisplayConnection> display = open_display();
    ASSERT_TRUE(display) << display.error();

    ErrorTrap trap(display->get());
    XMapWindow(display->get(), 0x7fffffff); // no such window, and no reply
    Window focus = 0;
    int revert_to = 0;
    XGetInputFocus(display->get(), &focus, &revert_to); // a reply
    ASSERT_TRUE(trap.first_error());
    EXPECT_EQ(trap.first_error()->error_code, BadWindow);
    std::optional<ProtocolError> const error = trap.sync();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->error_code, BadWindow);
}

TEST(SurviveConnectionLoss, ABrokenConnectionIsReportedInsteadOfEndingTheProcess) {
    bool lost = false;
    DisplayConnection display;
    {
        auto server = test_fixtures::PrivateXServer::start({.compositing = false});
        ASSERT_TRUE(server) << server.error();
        support::Result<DisplayConnection> opened = open_display();
        ASSERT_TRUE(opened) << opened.error();
        display = std::move(*opened);
        survive_connection_loss(display.get(), lost);
        XSync(display.get(), False);
        EXPECT_FALSE(lost);
    }
    XSync(display.get(), False);
    EXPECT_TRUE(lost);
}

// The server as it looks to a client once it has gone: the connection's
// socket reads nothing more and takes nothing more.
void cut(::Display* display) {
    shutdown(ConnectionNumber(display), SHUT_RDWR);
}

// A reply that XCB waits for in vain, as Mesa's do: XCB learns that the
// connection is gone, Xlib does not.
void wait_in_vain_through_xcb(::Display* display) {
    xcb_connection_t* const connection = XGetXCBConnection(display);
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

class DisplayGone : public testing::Test {
protected:
    void SetUp() override {
        auto server = test_fixtures::PrivateXServer::start({.compositing = false});
        ASSERT_TRUE(server) << server.error();
        server_ = std::move(*server);
    }

    static constexpr char const* gone_line = "^mirtel: the display went away\n$";
    std::unique_ptr<test_fixtures::PrivateXServer> server_;
};

TEST_F(DisplayGone, AConnectionThatEndsTheProcessEndsItWithOneLine) {
    EXPECT_EXIT(
        {
            ConnectionLoss& loss = process_ending_loss();
            support::Result<DisplayConnection> display = open_display(&loss);
            if (display) {
                cut(display->get());
                XSync(display->get(), False);
            }
        },
        testing::ExitedWithCode(1), gone_line);
}

// Mesa's GLX reads some XCB replies without looking: a server gone in the
// middle of one crashes the process inside Mesa. A crash while OpenGL is set
// up on a broken connection is the display going away.
TEST_F(DisplayGone, ACrashWhileOpenGlIsSetUpOnABrokenConnectionIsTheDisplayGoing) {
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
TEST_F(DisplayGone, ACrashWithTheConnectionWholeStaysACrash) {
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

// A library's own connection (GLFW's) talks to the server before its owner
// can give it an exit handler: while OpenGL is set up, the loss of any
// connection on the thread ends the process.
TEST_F(DisplayGone, WhileOpenGlIsSetUpAConnectionWithoutAHandlerOfOursEndsTheProcess) {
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
