#include "mirtel/x11/display.h"

#include "private_x_server.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdlib>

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

} // namespace
} // namespace mirtel::x11
