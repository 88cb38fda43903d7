// The helper's user interface on Linux: one main loop on the main thread
// that waits on the X connection, the frame requests and the redraw timer,
// and runs a frame of the overlay (and the tray menu) when asked.

#include "mirtel/ui_host/user_interface.h"

#include "display_loss.h"
#include "frame_requests.h"
#include "glx_context.h"
#include "helper_windows.h"
#include "host.h"
#include "imgui_fonts.h"
#include "mirtel/support/os_error.h"
#include "mirtel/support/standard_error.h"
#include "mirtel/ui/interface_texts.h"
#include "mirtel/ui/redraw_timer.h"
#include "mirtel/ui/tray_menu.h"
#include "shortcut_listener.h"
#include "tray.h"
#include "x11_host.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <variant>

#include <malloc.h>
#include <poll.h>
#include <unistd.h>

namespace mirtel::ui_host {

namespace {

using Clock = ui::RedrawTimer::Clock;
using session::UserInterfaceExit;

constexpr std::string_view no_tray = "the tray icon: there is no system tray on this display";

timespec timeout_of(ui::RedrawTimer::Delay wait) {
    auto const seconds = std::chrono::duration_cast<std::chrono::seconds>(wait);
    return {static_cast<time_t>(seconds.count()), static_cast<long>((wait - seconds).count())};
}

// Waits until one of the descriptors is readable or `wait` has passed (for
// ever without one).
void wait_for_work(std::span<pollfd> waits, std::optional<ui::RedrawTimer::Delay> wait) {
    for (pollfd& entry : waits)
        entry.revents = 0;
    timespec timeout{};
    if (wait)
        timeout = timeout_of(*wait);
    if (ppoll(waits.data(), waits.size(), wait ? &timeout : nullptr, nullptr) < 0 && errno != EINTR)
        support::write_diagnostic("the main loop cannot wait: " + support::os_error_text(errno));
}

// What the frames run on, once everything is made. Main thread.
class MainLoop {
public:
    MainLoop(X11Host& x11, Host& host, Tray* tray, FrameRequests& requests, session::PublishedState published,
             session::CommandSender commands, std::function<void()> at_rest)
        : x11_(x11), host_(host), tray_(tray), requests_(requests), published_(std::move(published)),
          menu_handler_(commands), commands_(std::move(commands)), at_rest_(std::move(at_rest)),
          started_(Clock::now()) {}

    UserInterfaceExit run() {
        std::array<pollfd, 2> waits{pollfd{x11_.connection_fd(), POLLIN, 0}, pollfd{requests_.wake_fd(), POLLIN, 0}};
        requests_.request(); // the first frame
        while (true) {
            // Xlib may already hold events it read: handle them before waiting.
            x11_.handle_events();
            wait_for_work(waits, input_waiting() ? std::optional(ui::RedrawTimer::Delay::zero())
                                                 : timer_.wait_time(Clock::now()));
            x11_.handle_events();
            bool frame = input_waiting();
            if (waits[1].revents != 0 && requests_.take())
                frame = true;
            if (timer_.take_due(Clock::now()))
                frame = true;
            if (!frame)
                continue;
            if (std::optional<UserInterfaceExit> const exit = run_frame()) {
                commands_.send(session::command::Cancel{}); // a session that has ended needs no telling
                return *exit;
            }
        }
    }

private:
    bool input_waiting() const { return host_.wants_frame() || (tray_ != nullptr && tray_->wants_frame()); }

    std::optional<UserInterfaceExit> run_frame() {
        double const time = std::chrono::duration<double>(Clock::now() - started_).count();
        RedrawDelay delay = no_redraw;
        if (tray_ != nullptr) {
            MenuFrame const menu = tray_->paint_menu(time);
            if (menu.chosen)
                if (std::optional<UserInterfaceExit> const exit = menu_handler_.handle(*menu.chosen))
                    return exit;
            delay = menu.delay;
        }
        delay = std::min(delay, host_.frame(time));
        timer_.after_frame(Clock::now(), delay);
        tell_rest();
        return std::nullopt;
    }

    // Once each time the overlay has parked with no request under way. The
    // park while hidden for a capture does not count: the capture comes
    // right after it, and the next ones of the request reuse what it sets up.
    void tell_rest() {
        if (!host_.parked()) {
            rest_told_ = false;
            return;
        }
        if (rest_told_ || !at_rest_ || !std::holds_alternative<session::phase::Idle>(published_.current().phase))
            return;
        at_rest_();
        rest_told_ = true;
    }

    X11Host& x11_;
    Host& host_;
    Tray* tray_;
    FrameRequests& requests_;
    session::PublishedState published_;
    ui::TrayMenuHandler const menu_handler_;
    session::CommandSender commands_;
    std::function<void()> at_rest_;
    bool rest_told_ = false;
    Clock::time_point started_;
    ui::RedrawTimer timer_;
};

} // namespace

support::Result<UserInterfaceExit> run_user_interface(session::PublishedState published,
                                                      session::CommandSender commands, configuration::Shortcut shortcut,
                                                      configuration::ShortcutMode shortcut_mode,
                                                      configuration::Language language, std::function<void()> at_rest,
                                                      std::shared_ptr<x11::StepArea> step_area,
                                                      std::shared_ptr<x11::HelperTray> helper_tray) {
    if (gettid() != getpid())
        return std::unexpected(std::string("the user interface must run on the main thread"));
    std::shared_ptr<FrameRequests> const requests = MIRTEL_TRY(FrameRequests::create());
    ui::InterfaceTexts const& texts = ui::interface_texts(language);

    // The fonts need no display: they are baked while the display and the
    // GL driver are opened.
    std::future<std::unique_ptr<ImFontAtlas>> baking = bake_fonts_meanwhile(ui::helper_faces);
    // Before everything that uses the display, and outliving it all.
    DisplayLoss display_loss(commands);
    std::unique_ptr<X11Host> const x11 = MIRTEL_TRY(X11Host::open(&display_loss));
    GlxVisual const visual = MIRTEL_TRY(GlxVisual::choose(*x11));
    std::unique_ptr<Host> const host =
        MIRTEL_TRY(Host::create(*x11, visual, published, commands, texts, std::move(step_area), std::move(baking)));

    std::unique_ptr<Tray> const tray =
        Tray::start(*x11, visual, ui::tray_menu(texts.ask_for_help, texts.settings, texts.quit, shortcut), texts,
                    std::move(helper_tray));
    bool const tray_found = tray->found_a_tray();
    support::Result<std::unique_ptr<ShortcutRegistration>> registration =
        start_shortcut_listener(shortcut, shortcut_mode, published, commands, display_loss);
    if (!tray_found && !registration)
        return std::unexpected("nothing can start a session: " + std::string(no_tray) + "; " + registration.error());
    if (!tray_found) // the helper runs on, and its icon waits for a tray
        support::write_diagnostic(std::string(no_tray) + "; the icon appears when one starts");
    if (!registration)
        support::write_diagnostic(registration.error());

    // Baking the fonts and decoding the mascot left megabytes of freed
    // buffers in the heap: give them back before the helper settles in.
    malloc_trim(0);

    // The listener outlives the interface: what it asks for then wakes no one.
    published.set_listener([requests] { requests->request(); });
    MainLoop loop(*x11, *host, tray.get(), *requests, published, commands, std::move(at_rest));
    return loop.run();
}

} // namespace mirtel::ui_host
