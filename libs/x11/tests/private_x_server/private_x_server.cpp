#include "private_x_server.h"

#include "mirtel/support/os_error.h"
#include "mirtel/support/unique_fd.h"
#include "subprocess.h"

#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mirtel::x11::test_fixtures {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto start_limit = std::chrono::seconds(60);
constexpr auto poll_interval = std::chrono::milliseconds(20);

support::Result<pid_t> spawn(std::vector<std::string> arguments) {
    return support::test_fixtures::start_process(std::move(arguments), support::test_fixtures::environment_with({}));
}

using support::test_fixtures::end_process;

// Xvfb writes the display number it took to the -displayfd descriptor once it
// accepts connections.
support::Result<std::string> read_display_number(int fd, pid_t server) {
    std::string number;
    auto const deadline = Clock::now() + start_limit;
    while (Clock::now() < deadline) {
        pollfd entry{fd, POLLIN, 0};
        if (poll(&entry, 1, 50) > 0) {
            char buffer[32];
            ssize_t const count = read(fd, buffer, sizeof buffer);
            if (count <= 0)
                return std::unexpected(std::string("Xvfb ended before it took a display"));
            number.append(buffer, static_cast<std::size_t>(count));
            if (number.ends_with('\n')) {
                number.pop_back();
                return number;
            }
        }
        if (waitpid(server, nullptr, WNOHANG) == server)
            return std::unexpected(std::string("Xvfb ended at once"));
    }
    return std::unexpected(std::string("Xvfb did not take a display in time"));
}

// A compositing manager owns _NET_WM_CM_S0 once it runs.
support::Result<void> wait_for_compositor(std::string const& display_name, pid_t compositor) {
    ::Display* display = XOpenDisplay(display_name.c_str());
    if (display == nullptr)
        return std::unexpected("the private X display " + display_name + " cannot be opened");
    Atom const selection = XInternAtom(display, "_NET_WM_CM_S0", False);
    auto const deadline = Clock::now() + start_limit;
    bool owned = false;
    while (!(owned = XGetSelectionOwner(display, selection) != None) && Clock::now() < deadline) {
        if (waitpid(compositor, nullptr, WNOHANG) == compositor)
            break;
        std::this_thread::sleep_for(poll_interval);
    }
    XCloseDisplay(display);
    if (!owned)
        return std::unexpected(std::string("xcompmgr did not start"));
    return {};
}

} // namespace

support::Result<std::unique_ptr<PrivateXServer>> PrivateXServer::start(XServerOptions options) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0)
        return std::unexpected("no pipe for Xvfb: " + support::os_error_text(errno));
    support::UniqueFd read_end(pipe_ends[0]);
    support::UniqueFd write_end(pipe_ends[1]);
    fcntl(read_end.get(), F_SETFD, FD_CLOEXEC);
    std::string const screen =
        std::to_string(options.width) + "x" + std::to_string(options.height) + "x" + std::to_string(options.depth);
    support::Result<pid_t> const server =
        spawn({"Xvfb", "-displayfd", std::to_string(write_end.get()), "-nolisten", "tcp", "-noreset", "-screen", "0",
               screen, "+extension", "RANDR", "+extension", "Composite"});
    write_end.reset();
    if (!server)
        return std::unexpected(server.error());
    support::Result<std::string> const number = read_display_number(read_end.get(), *server);
    if (!number) {
        end_process(*server);
        return std::unexpected(number.error());
    }
    std::string const display_name = ":" + *number;
    pid_t compositor = -1;
    if (options.compositing) {
        support::Result<pid_t> started = spawn({"xcompmgr", "-d", display_name});
        support::Result<void> const ready = started ? wait_for_compositor(display_name, *started)
                                                    : support::Result<void>(std::unexpected(started.error()));
        if (!ready) {
            if (started)
                end_process(*started);
            end_process(*server);
            return std::unexpected(ready.error());
        }
        compositor = *started;
    }
    return std::unique_ptr<PrivateXServer>(new PrivateXServer(display_name, *server, compositor));
}

PrivateXServer::PrivateXServer(std::string display_name, pid_t server, pid_t compositor)
    : display_name_(std::move(display_name)), server_(server), compositor_(compositor) {
    if (char const* previous = std::getenv("DISPLAY"))
        previous_display_ = previous;
    setenv("DISPLAY", display_name_.c_str(), 1);
}

PrivateXServer::~PrivateXServer() {
    if (previous_display_)
        setenv("DISPLAY", previous_display_->c_str(), 1);
    else
        unsetenv("DISPLAY");
    end_process(compositor_);
    end_process(server_);
}

int PrivateXServer::run(std::string const& command_line) const {
    std::string const with_display = "DISPLAY=" + display_name_ + " " + command_line;
    int const status = std::system(with_display.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::optional<WindowGeometry> visible_window(std::string const& name_pattern) {
    std::istringstream lines(support::test_fixtures::output_of("xdotool search --onlyvisible --name '" + name_pattern +
                                                               "' getwindowgeometry --shell 2>/dev/null"));
    WindowGeometry geometry{-1, -1, 0, 0};
    for (std::string line; std::getline(lines, line);) {
        std::sscanf(line.c_str(), "X=%d", &geometry.x);
        std::sscanf(line.c_str(), "Y=%d", &geometry.y);
        std::sscanf(line.c_str(), "WIDTH=%d", &geometry.width);
        std::sscanf(line.c_str(), "HEIGHT=%d", &geometry.height);
    }
    if (geometry.width == 0)
        return std::nullopt;
    return geometry;
}

std::optional<WindowGeometry> resting_window(std::string const& name_pattern) {
    std::optional<WindowGeometry> before = visible_window(name_pattern);
    for (auto const give_up = Clock::now() + std::chrono::minutes(1); before && Clock::now() < give_up;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::optional<WindowGeometry> const now = visible_window(name_pattern);
        if (now && now->x == before->x && now->y == before->y && now->width == before->width &&
            now->height == before->height)
            return now;
        before = now;
    }
    return std::nullopt;
}

int visible_window_count(std::string const& name_pattern) {
    std::istringstream lines(
        support::test_fixtures::output_of("xdotool search --onlyvisible --name '" + name_pattern + "' 2>/dev/null"));
    int count = 0;
    for (std::string line; std::getline(lines, line);)
        count += line.empty() ? 0 : 1;
    return count;
}

} // namespace mirtel::x11::test_fixtures
