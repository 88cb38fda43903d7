#pragma once

#include "mirtel/support/result.h"

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <thread>

namespace mirtel::x11::test_fixtures {

// Which request of the clients' to hold: the `nth` (from 1) of the requests
// they send after their connection's set-up, counted over every connection:
// of all of them, or only of those whose major opcode is one of
// `major_opcodes` (a core request's, or an extension's: extension_opcode()).
struct HeldRequest {
    std::set<int> major_opcodes;
    int nth = 1;
};

// The major opcode of the extension `name` on the X server `display`.
support::Result<int> extension_opcode(std::string const& display, std::string const& name);

// A display of its own in front of a private X server, for tests of what a
// client does when its server goes in the middle of a request. It passes the
// clients' requests and the server's answers on until the chosen request;
// from there it holds everything the clients send, unanswered, so that a
// client waits inside that request for as long as the test likes, until the
// test cuts every connection as a server that went away would.
class HoldingDisplay {
public:
    // In front of the X server `server_display` (":N"), on a free display
    // number of its own.
    static support::Result<std::unique_ptr<HoldingDisplay>> start(std::string const& server_display, HeldRequest held);
    ~HoldingDisplay();
    HoldingDisplay(HoldingDisplay const&) = delete;
    HoldingDisplay& operator=(HoldingDisplay const&) = delete;

    // ":N", for DISPLAY.
    std::string const& display_name() const { return display_name_; }

    // Whether the chosen request has come and is held.
    bool holding() const { return holding_; }

    // How many of the requests counted towards the held one have come.
    int counted() const { return counted_; }

    // Closes every connection, the clients' and those to the server.
    void cut();

private:
    HoldingDisplay(int number, int listener, std::string server_socket, HeldRequest held);
    void run();

    int number_;
    std::string display_name_;
    std::string socket_path_;
    std::string lock_path_;
    int listener_;
    int stop_[2] = {-1, -1};
    std::string server_socket_;
    HeldRequest held_;
    std::atomic<bool> holding_{false};
    std::atomic<int> counted_{0};
    std::atomic<bool> cut_{false};
    std::thread relay_;
};

} // namespace mirtel::x11::test_fixtures
