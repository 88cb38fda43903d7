/*
 * Tests the claim that lets one instance of a kind run on a display, each test against an X server
 * of its own. A first call of claim_instance holds the claim and a second one gets a handle on the
 * running instance, which can raise its window and wait for its end. The claim lasts as long as
 * the object that holds it, so the tests drop that object to end the "instance". Separate Xlib
 * connections play the other clients: they show windows, take the selection and read back what the
 * server holds.
 */
#include "mirtel/x11/instance_claim.h"

#include "private_x_server.h"
#include "subprocess.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <latch>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>

namespace mirtel::x11 {
namespace {

using namespace std::chrono_literals;
using support::test_fixtures::eventually;

// The kind is the stem of the selection's name: on screen 0 the tests below look for it with _S0
// appended.
constexpr std::string_view kind = "_MIRTEL_TEST";

// A failed outcome counts as neither a claim nor a running instance, so the tests that need the
// reason assert on the outcome itself first.
bool is_claim(support::Result<ClaimOutcome> const& outcome) {
    return outcome && std::holds_alternative<InstanceClaim>(*outcome);
}

bool is_running_instance(support::Result<ClaimOutcome> const& outcome) {
    return outcome && std::holds_alternative<RunningInstance>(*outcome);
}

// This process's open sockets: their descriptors by what they lead to.
std::map<std::string, int> open_sockets() {
    std::map<std::string, int> sockets;
    std::error_code error;
    for (auto const& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        // With an error code, a descriptor closed since the listing does not throw: its target
        // comes back empty and fails the prefix test below.
        std::string const target = std::filesystem::read_symlink(entry.path(), error).string();
        // The target names the socket itself, so it tells a new socket from an old one even when a
        // descriptor number is used again.
        if (target.starts_with("socket:"))
            sockets[target] = std::stoi(entry.path().filename().string());
    }
    return sockets;
}

class InstanceClaimTest : public testing::Test {
protected:
    // The display is opened by a null name later, which Xlib takes from DISPLAY, so the server has
    // to run first. A fatal failure here keeps the test body from running.
    void SetUp() override {
        auto started = test_fixtures::PrivateXServer::start({.width = 800, .height = 600, .compositing = false});
        ASSERT_TRUE(started) << started.error();
        server = std::move(*started);
    }

    // Outlives the locals of a test body, so claims and connections there are closed while the
    // server is still up, unless the test stops it.
    std::unique_ptr<test_fixtures::PrivateXServer> server;
};

TEST_F(InstanceClaimTest, OneOfAKindOnADisplayUntilItIsDropped) {
    // Optional, so that the claim can be dropped in the middle of the test. The outcomes of the
    // other calls are temporaries and end with their statements.
    std::optional<support::Result<ClaimOutcome>> first = claim_instance(kind);
    ASSERT_TRUE(*first) << first->error();
    EXPECT_TRUE(is_claim(*first));
    EXPECT_TRUE(is_running_instance(claim_instance(kind))) << "the second of a kind finds the first";
    EXPECT_TRUE(is_claim(claim_instance("_MIRTEL_OTHER_TEST"))) << "another kind has a claim of its own";
    first.reset();
    EXPECT_TRUE(is_claim(claim_instance(kind))) << "free again once the first is dropped";
}

TEST_F(InstanceClaimTest, OfManyAskingAtOnceExactlyOneGetsIt) {
    constexpr int contenders = 8;
    for (int round = 0; round < 5; ++round) {
        // Keeps every outcome until all are counted: a claim dropped earlier would be free for a
        // slower thread, and two could win. The vector has its full size from the start, so each
        // thread writes an element that stays in place. It ends with the round, which frees the
        // kind for the next.
        std::vector<std::optional<support::Result<ClaimOutcome>>> outcomes(contenders);
        std::latch start(contenders);
        std::vector<std::thread> threads;
        for (auto& outcome : outcomes)
            threads.emplace_back([&] {
                // Holds all eight threads until the last has started, so that their claims
                // overlap.
                start.arrive_and_wait();
                outcome = claim_instance(kind);
            });
        for (std::thread& thread : threads)
            thread.join();
        int claims = 0;
        for (auto const& outcome : outcomes) {
            ASSERT_TRUE(*outcome) << outcome->error();
            claims += is_claim(*outcome) ? 1 : 0;
        }
        EXPECT_EQ(claims, 1) << "round " << round;
    }
}

// A child or a new image of the process must not keep the claim alive.
TEST_F(InstanceClaimTest, ItsConnectionIsClosedOnExec) {
    std::map<std::string, int> const before = open_sockets();
    support::Result<ClaimOutcome> const outcome = claim_instance(kind);
    ASSERT_TRUE(is_claim(outcome));
    int opened = 0;
    for (auto const& [socket, fd] : open_sockets()) {
        if (before.contains(socket))
            continue;
        ++opened;
        EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << "descriptor " << fd;
    }
    // Without this count a claim that opened no socket would pass, as the loop would have checked
    // nothing.
    EXPECT_EQ(opened, 1);
}

// Without a window manager: the second raises the window the first shows
// (published after the second asked), gives it the keyboard, and returns
// when the first ends.
TEST_F(InstanceClaimTest, TheRunningOneIsBroughtToTheFrontUntilItGoes) {
    std::unique_ptr<::Display, int (*)(::Display*)> const view(XOpenDisplay(nullptr), XCloseDisplay);
    ASSERT_TRUE(view);
    ::Window const root = DefaultRootWindow(view.get());
    // The server puts a new window on top of its siblings, so of two made at the same place the
    // second covers the first.
    auto const mapped_window = [&] {
        ::Window const window = XCreateSimpleWindow(view.get(), root, 0, 0, 300, 200, 0, 0, 0);
        XMapWindow(view.get(), window);
        return window;
    };
    ::Window const shown = mapped_window();
    ::Window const cover = mapped_window(); // above it
    // The claim's connections name this window later, and requests of different connections have
    // no order among them: it must exist at the server by then.
    XSync(view.get(), False);
    auto const shown_on_top = [&] {
        ::Window tree_root = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        XQueryTree(view.get(), root, &tree_root, &parent, &children, &count);
        std::vector<::Window> const stacking(children, children + count); // bottom to top
        XFree(children);
        // A later place in the list is higher up, so this turns true only when the window made
        // first is raised over the second.
        return std::ranges::find(stacking, shown) > std::ranges::find(stacking, cover);
    };
    ASSERT_FALSE(shown_on_top());

    std::optional<support::Result<ClaimOutcome>> first = claim_instance(kind);
    ASSERT_TRUE(is_claim(*first));
    support::Result<ClaimOutcome> second = claim_instance(kind);
    ASSERT_TRUE(is_running_instance(second));
    // The test polls the flag while the thread runs, so it is atomic. The outcome is a plain
    // object, written before the flag and read only after the join.
    std::atomic<bool> returned = false;
    support::Result<void> outcome;
    std::thread waiting([&] {
        outcome = std::get<RunningInstance>(*second).bring_to_front_until_gone();
        returned = true;
    });
    std::get<InstanceClaim>(**first).publish_window(shown);

    EXPECT_TRUE(eventually(shown_on_top, 30s));
    ::Window focus = 0;
    int revert_to = 0;
    XGetInputFocus(view.get(), &focus, &revert_to);
    EXPECT_EQ(focus, shown);
    EXPECT_FALSE(returned) << "the first still runs";
    // Dropping the claim stands for the end of the first instance and is what lets the waiting
    // thread return.
    first.reset();
    EXPECT_TRUE(eventually([&] { return returned.load(); }, 30s));
    waiting.join();
    EXPECT_TRUE(outcome) << outcome.error();
}

// Any X client may take a selection. The kept claim says so once, and takes
// the selection back however the other lets go, so that an instance started
// afterwards still finds the running one.
TEST_F(InstanceClaimTest, AKeptClaimTellsOnceThatItWasTakenAndTakesItBackWhenFree) {
    support::Result<ClaimOutcome> first = claim_instance(kind);
    ASSERT_TRUE(is_claim(first));
    std::atomic<int> told = 0;
    std::atomic<bool> named = false;
    // The keeper takes the claim over by move, so from here on it alone decides how long the kind
    // stays claimed.
    std::optional<support::Result<ClaimKeeper>> keeper =
        keep_claim(std::get<InstanceClaim>(std::move(*first)), [&](std::string const& selection) {
            // The test only waits for the call, which therefore comes on another thread. The name
            // is stored before the count goes up, so whoever sees the count sees the name too.
            named = selection == "_MIRTEL_TEST_S0";
            ++told;
        });
    ASSERT_TRUE(*keeper) << keeper->error();

    using Connection = std::unique_ptr<::Display, int (*)(::Display*)>;
    Connection const view(XOpenDisplay(nullptr), XCloseDisplay);
    ASSERT_TRUE(view);
    Atom const selection = XInternAtom(view.get(), "_MIRTEL_TEST_S0", False);
    ::Window const kept_by = XGetSelectionOwner(view.get(), selection);
    // Compared with the window that owned the selection before anyone took it: no owner at all, or
    // another client's window, does not count as taken back.
    auto const owner = [&] { return XGetSelectionOwner(view.get(), selection); };

    struct LettingGo {
        char const* name;
        std::function<void(Connection& other, ::Window window)> let_go;
    };
    // In the first case the client clears the owner itself. In the other two the server does it,
    // because the owning window is gone, destroyed by request or along with its client's
    // connection.
    std::vector<LettingGo> const ways{
        {"it gives the selection up",
         [&](Connection& other, ::Window) {
             XSetSelectionOwner(other.get(), selection, None, CurrentTime);
             XSync(other.get(), False);
         }},
        {"its window goes",
         [](Connection& other, ::Window window) {
             XDestroyWindow(other.get(), window);
             XSync(other.get(), False);
         }},
        {"it ends", [](Connection& other, ::Window) { other.reset(); }},
    };
    for (LettingGo const& way : ways) {
        SCOPED_TRACE(way.name);
        // A connection for each round, since the last way closes it.
        Connection other(XOpenDisplay(nullptr), XCloseDisplay);
        ASSERT_TRUE(other);
        ::Window const window = XCreateSimpleWindow(other.get(), DefaultRootWindow(other.get()), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(other.get(), selection, window, CurrentTime);
        XSync(other.get(), False);
        // Waits only in the first round: the count stays at 1 afterwards, so later rounds pass
        // here at once.
        EXPECT_TRUE(eventually([&] { return told > 0; }, 30s));
        EXPECT_TRUE(is_running_instance(claim_instance(kind))) << "a second instance while the other holds it";
        way.let_go(other, window);
        EXPECT_TRUE(eventually([&] { return owner() == kept_by; }, 30s)) << "taken back";
        EXPECT_TRUE(is_running_instance(claim_instance(kind))) << "a second instance after the other let go";
    }
    // Three takings, one call.
    EXPECT_EQ(told, 1) << "said once";
    EXPECT_TRUE(named);
    keeper.reset();
    EXPECT_TRUE(is_claim(claim_instance(kind))) << "free once the keeper is dropped";
}

TEST_F(InstanceClaimTest, WaitingForTheRunningOneEndsWhenTheDisplayGoes) {
    // Held to the end of the test, so that the wait below cannot end because the claim was
    // dropped.
    support::Result<ClaimOutcome> const first = claim_instance(kind);
    ASSERT_TRUE(is_claim(first));
    support::Result<ClaimOutcome> second = claim_instance(kind);
    ASSERT_TRUE(is_running_instance(second));
    std::atomic<bool> returned = false;
    support::Result<void> outcome;
    // A broken connection is closed on the thread that found it broken.
    std::thread waiting([&, running = std::get<RunningInstance>(std::move(*second))]() mutable {
        outcome = running.bring_to_front_until_gone();
        returned = true;
    });
    server->stop_server(SIGKILL);
    EXPECT_TRUE(eventually([&] { return returned.load(); }, 30s));
    waiting.join();
    // The test still runs at this point, so the loss came back as an error, where Xlib's default
    // handler would have ended the process.
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error(), "the display went away");
}

} // namespace
} // namespace mirtel::x11
