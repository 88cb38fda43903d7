/*
 * Tests opening a display and losing it again, against a private X server where one is needed. A
 * loss is either recorded in a flag or ends the process, and the latter runs in a child process.
 */
#include "mirtel/x11/connection.h"

#include "display_gone.h"
#include "mirtel/x11/connection_loss.h"
#include "private_x_server.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <string>

namespace mirtel::x11 {
namespace {

using test_fixtures::cut;
using test_fixtures::DisplayGone;

TEST(OpenDisplay, WithoutDisplayNamesTheReason) {
    char const* saved = std::getenv("DISPLAY");
    // Copied because unsetenv may invalidate the pointer from getenv.
    std::string const previous = saved ? saved : "";
    unsetenv("DISPLAY");
    support::Result<DisplayConnection> const display = open_display();
    if (saved)
        setenv("DISPLAY", previous.c_str(), 1);
    ASSERT_FALSE(display);
    EXPECT_EQ(display.error(), "no X display is set (DISPLAY is empty)");
}

TEST(SurviveConnectionLoss, ABrokenConnectionIsReportedInsteadOfEndingTheProcess) {
    bool lost = false;
    // Declared outside the block so that the connection outlives the server, which goes away at
    // the block's end.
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
    // Xlib notices the loss only when it uses the socket, so this round trip is what sets the
    // flag.
    XSync(display.get(), False);
    EXPECT_TRUE(lost);
}

TEST_F(DisplayGone, AConnectionThatEndsTheProcessEndsItWithOneLine) {
    EXPECT_EXIT(
        {
            ConnectionLoss& loss = process_ending_loss();
            support::Result<DisplayConnection> display = open_display(&loss);
            if (display) {
                // If the display did not open, the child does not exit with 1 here and the test
                // fails.
                cut(display->get());
                XSync(display->get(), False);
            }
        },
        testing::ExitedWithCode(1), gone_line);
}

} // namespace
} // namespace mirtel::x11
