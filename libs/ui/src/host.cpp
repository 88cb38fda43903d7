// The helper's user interface on Linux: one main loop on the main thread
// that waits on the X connections, the frame requests and the redraw timer,
// and runs a frame of both helper windows (and the tray menu) when asked.

#include "mirtel/support/os_error.h"
#include "mirtel/support/standard_error.h"
#include "mirtel/ui/frame_requests.h"
#include "mirtel/ui/gpu.h"
#include "mirtel/ui/helper_scene.h"
#include "mirtel/ui/helper_window.h"
#include "mirtel/ui/imgui_drawing_area.h"
#include "mirtel/ui/interface_texts.h"
#include "mirtel/ui/mascot_images.h"
#include "mirtel/ui/redraw_timer.h"
#include "mirtel/ui/screen_geometry.h"
#include "mirtel/ui/shortcut_listener.h"
#include "mirtel/ui/user_interface.h"
#include "tray.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <optional>
#include <utility>

#include <poll.h>
#include <unistd.h>

namespace mirtel::ui {

namespace {

using Clock = RedrawTimer::Clock;
using session::UserInterfaceExit;

// When exit is set the loop ends and the delay is not used.
struct FrameOutcome {
    std::optional<UserInterfaceExit> exit;
    RedrawDelay delay = no_redraw;
};

// What runs the frames once everything is made. Main thread.
class Host {
public:
    Host(Gpu& gpu, HelperWindow& overlay, HelperWindow& panel, Tray* tray, HelperScene& scene,
         support::Receiver<UserInterfaceExit>& exits, session::CommandSender commands)
        : gpu_(gpu), overlay_(overlay), panel_(panel), tray_(tray), scene_(scene), exits_(exits),
          commands_(std::move(commands)), started_(Clock::now()) {}

    // Runs one frame of both windows and the tray menu. The overlay comes before the panel because
    // painting it produces the staging that places the panel. An exit request is looked at first
    // and ends the frame before anything is painted.
    FrameOutcome frame() {
        if (auto exit = exits_.try_receive()) {
            commands_.send(session::command::Cancel{}); // a session that has ended needs no telling
            return {.exit = *exit};
        }
        // Read anew for each frame, so the overlay follows a display that changes size or
        // position.
        WindowFrame const display = gpu_.primary_display_frame();
        if (overlay_.frame() != display)
            overlay_.set_frame(display);
        // With a scale of 1, one point is one pixel of the display.
        ScreenGeometry const geometry =
            screen_geometry(static_cast<float>(display.width), static_cast<float>(display.height), 1.0f);
        double const time = std::chrono::duration<double>(Clock::now() - started_).count();

        OverlayFrame overlay_frame;
        // The drawing area is made inside the callback because its painter takes ImGui's current
        // window, which has to be open by then. The callback also fills overlay_frame for the
        // steps below.
        RedrawDelay delay = overlay_.paint(gpu_, time, [&] {
            ImGuiDrawingArea area(overlay_animations_, time);
            overlay_frame = scene_.paint_overlay_frame(area, geometry);
            return area.redraw_delay();
        });
        if (overlay_frame.clickable != clickable_) {
            overlay_.set_clickable(overlay_frame.clickable);
            clickable_ = overlay_frame.clickable;
        }
        // The soonest wish wins: 33 ms from the overlay and no_redraw from the panel give 33 ms.
        // This needs no_redraw to compare greater than real delays.
        delay = std::min(delay, paint_panel(overlay_frame, display, geometry, time));
        if (tray_ != nullptr)
            delay = std::min(delay, tray_->paint_menu(gpu_, time));
        return {.exit = std::nullopt, .delay = delay};
    }

private:
    RedrawDelay paint_panel(OverlayFrame const& overlay_frame, WindowFrame const& display,
                            ScreenGeometry const& geometry, double time) {
        if (overlay_frame.panel == PanelPresence::Hidden) {
            panel_.hide();
            return no_redraw;
        }
        Rect const area = overlay_frame.staging.panel_area();
        // The staging is relative to the overlay, which covers the display, while windows are
        // placed in root coordinates: on a display starting at x = 1920, a panel area starting at
        // 300 goes to 2220.
        WindowFrame const frame{display.x + area.min.x, display.y + area.min.y, area.width(), area.height()};
        if (frame != panel_frame_) {
            panel_.set_frame(frame);
            panel_frame_ = frame;
        }
        // Shown after it has been placed, so that it does not appear at its former position first.
        if (!panel_.visible())
            panel_.show();
        return panel_.paint(gpu_, time, [&] {
            ImGuiDrawingArea drawing(panel_animations_, time);
            scene_.paint_panel_frame(drawing, overlay_frame, geometry);
            return drawing.redraw_delay();
        });
    }

    Gpu& gpu_;
    HelperWindow& overlay_;
    HelperWindow& panel_;
    // Null when the tray could not be started; frames then skip its menu.
    Tray* tray_;
    HelperScene& scene_;
    support::Receiver<UserInterfaceExit>& exits_;
    session::CommandSender commands_;
    Clock::time_point started_;
    // What the overlay was last told. It starts false, so a new overlay has to let clicks through
    // until told otherwise.
    bool clickable_ = false;
    WindowFrame panel_frame_;
    // Animated values outlive the drawing areas, which are rebuilt for each frame. Each window has
    // its own set, so equal names in the two do not mix.
    ValueAnimations overlay_animations_;
    ValueAnimations panel_animations_;
};

// Splits the wait into whole seconds and the rest: 2.5 s becomes 2 s and 500,000,000 ns. The
// rest's count is used as it is, so Delay must tick in nanoseconds. The wait must hold a value.
timespec timeout_of(std::optional<RedrawTimer::Delay> wait) {
    using namespace std::chrono;
    auto const seconds = duration_cast<std::chrono::seconds>(*wait);
    return {static_cast<time_t>(seconds.count()), static_cast<long>((*wait - seconds).count())};
}

// Waits until one of the descriptors is readable or the timer is due.
void wait_for_work(std::span<pollfd> waits, std::optional<RedrawTimer::Delay> wait) {
    // A failed ppoll leaves revents untouched; without this the caller would act on the previous
    // round's results.
    for (pollfd& entry : waits)
        entry.revents = 0;
    timespec timeout{};
    if (wait)
        timeout = timeout_of(wait);
    // Without a wait the null timeout means waiting for as long as it takes. A signal ends the
    // wait early, which is no error: the loop just goes round again.
    if (ppoll(waits.data(), waits.size(), wait ? &timeout : nullptr, nullptr) < 0 && errno != EINTR)
        support::write_diagnostic("the main loop cannot wait: " + support::os_error_text(errno));
}

} // namespace

support::Result<UserInterfaceExit> run_user_interface(session::PublishedState published,
                                                      session::CommandSender commands, configuration::Shortcut shortcut,
                                                      bool press_mode, configuration::Language language) {
    // On Linux the thread id equals the process id on the main thread alone.
    if (gettid() != getpid())
        return std::unexpected(std::string("the user interface must run on the main thread"));
    FrameRequests* requests = MIRTEL_TRY(main_frame_requests());
    InterfaceTexts const& texts = interface_texts(language);

    std::unique_ptr<Gpu> gpu = MIRTEL_TRY(Gpu::create());
    std::unique_ptr<HelperWindow> overlay =
        MIRTEL_TRY(HelperWindow::create_overlay(*gpu, gpu->primary_display_frame(), texts.overlay_title));
    std::unique_ptr<HelperWindow> panel = MIRTEL_TRY(HelperWindow::create_panel(*gpu, texts.product_name));
    overlay->show();

    // The tray's menu handler sends the exit request and Host::frame receives it, so the loop ends
    // from within a frame.
    auto [exit_sender, exit_receiver] = support::make_channel<UserInterfaceExit>();
    support::Result<std::unique_ptr<Tray>> tray =
        Tray::start(*gpu, TrayMenuHandler(commands, exit_sender, request_frame),
                    tray_menu(texts.ask_for_help, texts.settings, texts.quit, shortcut), texts);
    support::Result<std::unique_ptr<ShortcutRegistration>> registration =
        start_shortcut_listener(shortcut, press_mode, published, commands);
    // Either the tray or the shortcut is enough to start a session. One failure is reported and
    // the program goes on; two end it.
    if (!tray && !registration)
        return std::unexpected("nothing can start a session: " + tray.error() + "; " + registration.error());
    if (!tray)
        support::write_diagnostic(tray.error());
    if (!registration)
        support::write_diagnostic(registration.error());

    published.set_listener(request_frame);
    HelperScene scene(load_mascot_images(*overlay), published, commands, texts);
    Host host(*gpu, *overlay, *panel, tray ? tray->get() : nullptr, scene, exit_receiver, commands);

    std::optional<UserInterfaceExit> ending;
    RedrawTimer timer;
    auto const run_frame = [&] {
        // A requested frame and the timer can both be due in one round of the loop. Once the first
        // has ended the program, the second must not paint.
        if (ending)
            return;
        FrameOutcome const outcome = host.frame();
        if (outcome.exit)
            ending = outcome.exit;
        else
            timer.after_frame(Clock::now(), outcome.delay);
    };
    requests->set_frame_routine(run_frame);
    // The timer is set only after a frame, so the first one has to be asked for.
    request_frame();

    // The loop below reads the wake descriptor's result by its index, 1, so the order matters.
    // poll skips a negative descriptor, which is what a missing tray leaves here.
    std::array<pollfd, 3> waits{pollfd{gpu->connection_fd(), POLLIN, 0}, pollfd{requests->wake_fd(), POLLIN, 0},
                                pollfd{tray ? (*tray)->connection_fd() : -1, POLLIN, 0}};
    while (!ending) {
        // Xlib may already hold events it read: handle them before waiting.
        gpu->handle_events();
        if (tray)
            (*tray)->handle_events();
        wait_for_work(waits, timer.wait_time(Clock::now()));
        // Events that ended the wait are handled before a frame runs, so the frame sees the latest
        // input.
        gpu->handle_events();
        if (tray)
            (*tray)->handle_events();
        if (waits[1].revents != 0)
            requests->run_requested_frame();
        // Checked after the requested frame, since that one has already set the timer anew.
        if (timer.take_due(Clock::now()))
            run_frame();
    }
    // Frames asked for from now on find nothing to run.
    requests->set_frame_routine({});
    return *ending;
}

} // namespace mirtel::ui
