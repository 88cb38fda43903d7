#include "mirtel/x11/error_trap.h"

#include "private_x_server.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <optional>
#include <string>

namespace mirtel::x11 {
namespace {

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

} // namespace
} // namespace mirtel::x11
