// The global shortcut on X11: a passive key grab on the root window, on a
// connection and thread of its own so that a busy frame never delays a
// press or a release.

#include "mirtel/support/os_error.h"
#include "mirtel/support/unique_fd.h"
#include "mirtel/x11/connection_loss.h"
#include "mirtel/x11/error_trap.h"
#include "mirtel/x11/keysyms.h"
#include "shortcut_listener.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <thread>
#include <utility>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace mirtel::ui_host {

namespace {

// Caps Lock and Num Lock change the modifier state the server compares, so
// each combination is grabbed once with every mix of the two.
constexpr std::array<unsigned, 4> lock_combinations{0, LockMask, Mod2Mask, LockMask | Mod2Mask};

unsigned x11_modifiers(std::uint32_t modifiers) {
    unsigned mask = 0;
    if (modifiers & configuration::modifier_alt)
        mask |= Mod1Mask;
    if (modifiers & configuration::modifier_ctrl)
        mask |= ControlMask;
    if (modifiers & configuration::modifier_super)
        mask |= Mod4Mask;
    if (modifiers & configuration::modifier_shift)
        mask |= ShiftMask;
    return mask;
}

// Main thread: builds it; listener thread: runs it until told to stop.
class X11ShortcutRegistration final : public ShortcutRegistration {
public:
    X11ShortcutRegistration(x11::DisplayConnection display, x11::ConnectionLoss& loss, int key_code,
                            support::UniqueFd stop, ui::ShortcutHandler handler)
        : display_(std::move(display)), loss_(loss), key_code_(key_code), stop_(std::move(stop)),
          thread_([this, handler = std::move(handler)] { listen(handler); }) {}

    ~X11ShortcutRegistration() override {
        std::uint64_t const one = 1;
        while (write(stop_.get(), &one, sizeof one) < 0 && errno == EINTR) {}
        thread_.join();
        // Closing the connection releases the grabs with it.
    }

private:
    void listen(ui::ShortcutHandler const& handler) {
        ::Display* display = display_.get();
        // This thread uses the connection from now on.
        x11::end_on_connection_loss(display, loss_);
        bool held = false;
        while (true) {
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type == KeyPress && event.xkey.keycode == static_cast<unsigned>(key_code_)) {
                    // Auto-repeat sends further presses while the key is held.
                    if (!held)
                        handler.handle(ui::ShortcutEvent::Pressed);
                    held = true;
                } else if (event.type == KeyRelease && event.xkey.keycode == static_cast<unsigned>(key_code_)) {
                    if (is_repeat(display, event))
                        continue;
                    if (held)
                        handler.handle(ui::ShortcutEvent::Released);
                    held = false;
                }
            }
            std::array<pollfd, 2> waits{pollfd{ConnectionNumber(display), POLLIN, 0}, pollfd{stop_.get(), POLLIN, 0}};
            if (poll(waits.data(), waits.size(), -1) < 0 && errno != EINTR)
                return;
            if (waits[1].revents != 0)
                return;
        }
    }

    // Where the server cannot hold back auto-repeat's releases, a repeat is
    // a release followed at once by a press with the same time stamp.
    static bool is_repeat(::Display* display, XEvent const& release) {
        if (XEventsQueued(display, QueuedAfterReading) == 0)
            return false;
        XEvent next;
        XPeekEvent(display, &next);
        return next.type == KeyPress && next.xkey.keycode == release.xkey.keycode &&
               next.xkey.time == release.xkey.time;
    }

    x11::DisplayConnection display_;
    x11::ConnectionLoss& loss_;
    int key_code_;
    support::UniqueFd stop_;
    std::thread thread_;
};

support::Result<void> grab(::Display* display, int key_code, unsigned modifiers) {
    x11::ErrorTrap trap(display);
    ::Window const root = DefaultRootWindow(display);
    for (unsigned const locks : lock_combinations)
        XGrabKey(display, key_code, modifiers | locks, root, False, GrabModeAsync, GrabModeAsync);
    if (std::optional<x11::ProtocolError> const error = trap.sync()) {
        for (unsigned const locks : lock_combinations)
            XUngrabKey(display, key_code, modifiers | locks, root);
        if (error->error_code == BadAccess)
            return std::unexpected(std::string("another program holds this key combination"));
        return std::unexpected("the key cannot be grabbed: " + x11::describe(display, *error));
    }
    return {};
}

support::Result<std::unique_ptr<ShortcutRegistration>>
register_shortcut(configuration::Shortcut shortcut, ui::ShortcutHandler handler, x11::ConnectionLoss& loss) {
    x11::DisplayConnection display = MIRTEL_TRY(x11::open_display(&loss));
    std::uint32_t const keysym = x11::keysym(shortcut.key);
    int const key_code = keysym == NoSymbol ? 0 : XKeysymToKeycode(display.get(), keysym);
    if (key_code == 0)
        return std::unexpected(std::string("this keyboard has no such key"));
    unsigned const modifiers = x11_modifiers(shortcut.modifiers);
    MIRTEL_TRY(grab(display.get(), key_code, modifiers));
    // Without this, a held key would send a release before every repeated press.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(display.get(), True, &supported);
    XSync(display.get(), False);
    support::UniqueFd stop(eventfd(0, EFD_CLOEXEC));
    if (!stop)
        return std::unexpected("no event descriptor: " + support::os_error_text(errno));
    try {
        return std::make_unique<X11ShortcutRegistration>(std::move(display), loss, key_code, std::move(stop),
                                                         std::move(handler));
    } catch (std::system_error const& error) {
        return std::unexpected(std::string("no thread to listen on: ") + error.what());
    }
}

} // namespace

support::Result<std::unique_ptr<ShortcutRegistration>>
start_shortcut_listener(configuration::Shortcut shortcut, configuration::ShortcutMode mode,
                        session::PublishedState published, session::CommandSender commands, x11::ConnectionLoss& loss) {
    ui::ShortcutHandler handler(mode, std::move(published), std::move(commands));
    support::Result<std::unique_ptr<ShortcutRegistration>> registration =
        register_shortcut(shortcut, std::move(handler), loss);
    if (!registration)
        return std::unexpected("the shortcut " + shortcut.to_string() + ": " + registration.error());
    return registration;
}

} // namespace mirtel::ui_host
