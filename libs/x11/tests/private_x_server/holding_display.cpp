/*
 * Stands between X clients and a local X server as a display of its own and stops passing requests
 * on at a chosen one, so that a test can keep a client waiting for it. Starting it reserves a
 * display number, listens on that number's socket and starts a thread, which pairs each client
 * with its own connection to the server. Client bytes are cut into whole requests and counted,
 * while server bytes go through as they come. Cutting it wakes the thread through a pipe and joins
 * it, and all relayed connections close.
 */
#include "holding_display.h"

#include "mirtel/support/os_error.h"

#include <X11/Xlib.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace mirtel::x11::test_fixtures {

namespace {

std::string socket_path_of(int number) {
    return "/tmp/.X11-unix/X" + std::to_string(number);
}

std::string lock_path_of(int number) {
    return "/tmp/.X" + std::to_string(number) + "-lock";
}

sockaddr_un address_of(std::string const& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies at most one byte less than the array holds, so the zeroed last byte ends the string.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

int connect_to(std::string const& path) {
    int const fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un const address = address_of(path);
    // The caller sees -1 both when no socket could be made and when nobody listens at the path.
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr const*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A short write goes on from where it stopped and an interrupted one is tried again. After another
// failure the rest is dropped without a word to the caller.
void write_all(int fd, char const* data, std::size_t size) {
    while (size > 0) {
        ssize_t const written = write(fd, data, size);
        if (written <= 0 && errno != EINTR)
            return;
        if (written > 0) {
            data += written;
            size -= static_cast<std::size_t>(written);
        }
    }
}

// The X protocol fills variable parts up to a multiple of four: 5 becomes 8, and 8 stays 8.
std::size_t padded(std::size_t length) {
    return (length + 3) & ~std::size_t{3};
}

// One client's connection and the one to the server it stands for. The
// client's bytes are passed on a whole request at a time, so that the
// request to hold is held before any of it reaches the server.
struct Relay {
    int client = -1;
    int server = -1;
    std::string pending; // from the client, not passed on yet
    bool set_up = false;
    bool little_endian = true;

    // The caller checks first that enough bytes are pending. The bytes 2, 1 give 258 in
    // little-endian order and 513 in big-endian order. The cast to an unsigned byte keeps values
    // from 0x80 up from being extended with a sign.
    std::uint32_t number(std::size_t at, int bytes) const {
        std::uint32_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            auto const byte = static_cast<std::uint8_t>(pending[at + static_cast<std::size_t>(i)]);
            value |= little_endian ? std::uint32_t{byte} << (8 * i) : std::uint32_t{byte} << (8 * (bytes - 1 - i));
        }
        return value;
    }

    // The length of the first whole unit in `pending` (the set-up, then
    // requests), or 0 while it is incomplete.
    std::size_t whole_unit() const {
        if (!set_up) {
            if (pending.size() < 12)
                return 0;
            // Twelve fixed bytes, then the name and the data of the authorization, each padded.
            // Lengths of 18 and 16 make 12 + 20 + 16 = 48.
            std::size_t const length = 12 + padded(number(6, 2)) + padded(number(8, 2));
            return pending.size() >= length ? length : 0;
        }
        if (pending.size() < 4)
            return 0;
        // Requests give their length in units of four bytes, header included: a 2 here means 8
        // bytes.
        std::size_t length = std::size_t{number(2, 2)} * 4;
        if (length == 0) { // BIG-REQUESTS: the length follows
            if (pending.size() < 8)
                return 0;
            length = std::size_t{number(4, 4)} * 4;
        }
        return length != 0 && pending.size() >= length ? length : 0;
    }
};

} // namespace

// An extension's major opcode is assigned by the server when it runs, so it is asked for over a
// short connection of its own.
support::Result<int> extension_opcode(std::string const& display_name, std::string const& name) {
    ::Display* const display = XOpenDisplay(display_name.c_str());
    if (display == nullptr)
        return std::unexpected("the X display " + display_name + " cannot be opened");
    int opcode = 0;
    int event_base = 0;
    int error_base = 0;
    bool const present = XQueryExtension(display, name.c_str(), &opcode, &event_base, &error_base);
    XCloseDisplay(display);
    if (!present)
        return std::unexpected("the X server has no " + name);
    return opcode;
}

support::Result<std::unique_ptr<HoldingDisplay>> HoldingDisplay::start(std::string const& server_display,
                                                                       HeldRequest held) {
    int server_number = -1;
    // Takes only names that start with the colon: ":5" and ":5.0" both give 5, while a name with a
    // host in front is refused.
    if (std::sscanf(server_display.c_str(), ":%d", &server_number) != 1)
        return std::unexpected("not a local display: " + server_display);
    // A display number that no X server has, kept from later ones by the
    // lock file an X server would make.
    for (int number = 400; number < 1000; ++number) {
        // O_EXCL makes creating the file the reservation: of several processes trying one number,
        // only one succeeds, and the others go on to the next.
        int const lock = open(lock_path_of(number).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
        if (lock < 0)
            continue;
        std::string const pid = std::to_string(getpid());
        // The process number is set right in ten columns, with a newline after it, as X servers
        // write it: 4321 gets six spaces in front.
        std::string const lock_text = std::string(10 - std::min<std::size_t>(10, pid.size()), ' ') + pid + "\n";
        write_all(lock, lock_text.data(), lock_text.size());
        close(lock);
        int const listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un const address = address_of(socket_path_of(number));
        if (listener >= 0 && bind(listener, reinterpret_cast<sockaddr const*>(&address), sizeof address) == 0 &&
            listen(listener, 16) == 0)
            return std::unique_ptr<HoldingDisplay>(
                new HoldingDisplay(number, listener, socket_path_of(server_number), std::move(held)));
        // Saved before the calls below, which may set errno themselves.
        int const error = errno;
        if (listener >= 0)
            close(listener);
        unlink(lock_path_of(number).c_str());
        // An address in use, such as a socket file left behind without its lock, only rules out
        // this number. Another error would meet the next number too, so it ends the search.
        if (error != EADDRINUSE)
            return std::unexpected("no socket to listen on: " + support::os_error_text(error));
    }
    return std::unexpected(std::string("no free display number"));
}

HoldingDisplay::HoldingDisplay(int number, int listener, std::string server_socket, HeldRequest held)
    : number_(number), display_name_(std::string(":").append(std::to_string(number))), listener_(listener),
      server_socket_(std::move(server_socket)), held_(std::move(held)) {
    if (pipe2(stop_, O_CLOEXEC) != 0)
        stop_[0] = stop_[1] = -1;
    // Started last, because the thread uses the pipe and the other members at once.
    relay_ = std::thread([this] { run(); });
}

HoldingDisplay::~HoldingDisplay() {
    // The thread must have ended before the descriptors it polls are closed. The lock file goes
    // last, so the number stays reserved until its socket file is gone.
    cut();
    close(listener_);
    close(stop_[0]);
    close(stop_[1]);
    unlink(socket_path_of(number_).c_str());
    unlink(lock_path_of(number_).c_str());
}

void HoldingDisplay::cut() {
    // Lets the destructor follow an explicit cut: a second join of the same thread would throw.
    if (cut_.exchange(true))
        return;
    write_all(stop_[1], "x", 1);
    relay_.join();
}

void HoldingDisplay::run() {
    std::vector<Relay> relays;
    auto const pass_on = [&](Relay& relay) {
        // One read may bring several requests, or only part of one. An incomplete one stays
        // pending until more bytes arrive.
        while (std::size_t const length = relay.whole_unit()) {
            if (!relay.set_up) {
                relay.little_endian = relay.pending[0] == 'l';
                relay.set_up = true;
            } else {
                // Holding applies to every client, not only to the one whose request was held. New
                // clients still get through their set-up, which is handled above.
                if (holding_)
                    return;
                int const opcode = static_cast<std::uint8_t>(relay.pending[0]);
                if (held_.major_opcodes.empty() || held_.major_opcodes.contains(opcode))
                    if (++counted_ == held_.nth) {
                        holding_ = true;
                        return;
                    }
            }
            write_all(relay.server, relay.pending.data(), length);
            relay.pending.erase(0, length);
        }
    };
    for (;;) {
        // Rebuilt each time around, since relays come and go. The stop pipe and the listener come
        // first, then two entries for each relay: relay 0 has 2 and 3, relay 1 has 4 and 5.
        std::vector<pollfd> waits{{stop_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        for (Relay const& relay : relays) {
            waits.push_back({relay.client, POLLIN, 0});
            waits.push_back({relay.server, POLLIN, 0});
        }
        // After an interruption the entries still have their zero results, so the rest of the pass
        // finds nothing to read.
        if (poll(waits.data(), waits.size(), -1) < 0 && errno != EINTR)
            break;
        if (waits[0].revents != 0)
            break;
        for (std::size_t index = 0; index < relays.size(); ++index) {
            Relay& relay = relays[index];
            char buffer[65536];
            short const from_client = waits[2 + 2 * index].revents;
            short const from_server = waits[3 + 2 * index].revents;
            if (from_client != 0) {
                ssize_t const count = read(relay.client, buffer, sizeof buffer);
                if (count > 0) {
                    relay.pending.append(buffer, static_cast<std::size_t>(count));
                    pass_on(relay);
                }
            }
            if (from_server != 0) {
                // Not tied to the holding: answers to requests passed on earlier still reach their
                // clients.
                ssize_t const count = read(relay.server, buffer, sizeof buffer);
                if (count > 0)
                    write_all(relay.client, buffer, static_cast<std::size_t>(count));
            }
        }
        // After the relays that were polled: a new one has nothing to read yet.
        if (waits[1].revents != 0) {
            int const client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            int const server = client >= 0 ? connect_to(server_socket_) : -1;
            if (server >= 0)
                relays.push_back(Relay{.client = client, .server = server, .pending = {}});
            else if (client >= 0)
                close(client);
        }
        // A connection that either side closed is closed on the other.
        std::erase_if(relays, [&](Relay& relay) {
            // Asks for no events, as a hang-up or an error is reported anyway, and a timeout of 0
            // returns at once.
            pollfd ends[2] = {{relay.client, 0, 0}, {relay.server, 0, 0}};
            poll(ends, 2, 0);
            bool const closed = ((ends[0].revents | ends[1].revents) & (POLLHUP | POLLERR)) != 0;
            if (closed) {
                close(relay.client);
                close(relay.server);
            }
            return closed;
        });
    }
    // Ends the connections still open when the loop stops. The clients see their display go away,
    // and a held request is never sent.
    for (Relay const& relay : relays) {
        close(relay.client);
        close(relay.server);
    }
}

} // namespace mirtel::x11::test_fixtures
