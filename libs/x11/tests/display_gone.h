#pragma once

#include "private_x_server.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <memory>

#include <sys/socket.h>

namespace mirtel::x11::test_fixtures {

// The server as it looks to a client once it has gone: the connection's
// socket reads nothing more and takes nothing more.
inline void cut(::Display* display) {
    shutdown(ConnectionNumber(display), SHUT_RDWR);
}

// A server of the test's own, for tests that end a process as the display
// going away (death tests: the child ends, the server stays for the next).
class DisplayGone : public testing::Test {
protected:
    void SetUp() override {
        auto server = PrivateXServer::start({.compositing = false});
        ASSERT_TRUE(server) << server.error();
        server_ = std::move(*server);
    }

    static constexpr char const* gone_line = "^mirtel: the display went away\n$";
    std::unique_ptr<PrivateXServer> server_;
};

} // namespace mirtel::x11::test_fixtures
