/*
 * Runs a session and its user interface side by side and acts on how the interface ends. The
 * session goes to a detached thread while the interface keeps the calling one; they meet only in
 * the published state, which both hold, and in the command channel, whose sending end goes to the
 * interface and whose receiving end goes to the session. run_demonstration takes the same path
 * with scripted requirements.
 */
#include "mirtel/app/run.h"

#include "mirtel/app/demo_requirements.h"
#include "mirtel/app/process.h"
#include "mirtel/primary_display/primary_display.h"
#include "mirtel/session/published_state.h"
#include "mirtel/session/run_session.h"
#include "mirtel/support/detached_thread.h"
#include "mirtel/ui_host/user_interface.h"
#include "mirtel/x11_pointer_observer/x11_pointer_observer.h"

#include <memory>
#include <utility>

namespace mirtel::app {

support::Result<void> run(session::Requirements requirements, configuration::Language language,
                          std::string computer_notes, configuration::Shortcut shortcut,
                          configuration::ShortcutMode shortcut_mode, Invocation const& invocation,
                          std::shared_ptr<x11::HelperTray> helper_tray, std::shared_ptr<x11::StepArea> step_area,
                          std::function<void()> at_rest) {
    session::Session session(std::move(requirements), std::move(computer_notes), language);
    // The first state has to be read here, before the session is moved into the thread's function.
    session::PublishedState const published(session.state());
    auto [commands, receiver] = session::make_command_channel();
    // The session thread is never joined: it ends with the process.
    bool const started = support::start_detached_thread(
        [session = std::make_shared<session::Session>(std::move(session)),
         receiver = std::make_shared<session::CommandReceiver>(std::move(receiver)),
         published]() mutable { session::run_session(std::move(*session), std::move(*receiver), published); });
    if (!started)
        return std::unexpected(std::string("the session cannot start: no thread to run it on"));

    // An interface that fails returns its error from here, so neither the settings window nor the
    // restart follows.
    session::UserInterfaceExit const exit =
        MIRTEL_TRY(ui_host::run_user_interface(published, std::move(commands), shortcut, shortcut_mode, language,
                                               std::move(at_rest), std::move(step_area), std::move(helper_tray)));
    if (exit == session::UserInterfaceExit::Quit)
        return {};
    // Only tested, as the two calls below find the image by themselves. A failure ends the helper
    // before the settings window opens.
    support::Result<std::string> const executable = executable_path();
    if (!executable)
        return std::unexpected("the helper's executable: " + executable.error());
    run_settings_process();
    // Returns only when the restart failed, so its error is read without a test.
    support::Result<void> const restarted = replace_process(invocation.program_name, invocation.arguments);
    return std::unexpected("restarting the helper: " + restarted.error());
}

support::Result<void> run_demonstration(Invocation const& invocation) {
    auto const helper_tray = std::make_shared<x11::HelperTray>();
    auto const step_area = std::make_shared<x11::StepArea>();
    // The lambda borrows the two locals, which works because demo_requirements calls it before
    // returning.
    session::RequirementResult<session::Requirements> requirements =
        demo_requirements(primary_display::PrimaryDisplay::detect(), [&](primary_display::PrimaryDisplay const&) {
            return std::make_unique<x11_pointer_observer::X11PointerObserver>(helper_tray, step_area);
        });
    if (!requirements)
        return std::unexpected(requirements.error().message);
    // The interface must get the same tray and step area as the pointer observer, or the observer
    // would read objects that nothing updates. No at_rest is passed, since the plain capturer
    // keeps no image between requests.
    return run(std::move(*requirements), configuration::Language::Italian, std::string(),
               configuration::default_shortcut, configuration::ShortcutMode::PushToTalk, invocation, helper_tray,
               step_area);
}

} // namespace mirtel::app
