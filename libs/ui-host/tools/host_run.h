#pragma once

#include "host.h"
#include "mirtel/configuration/language.h"
#include "mirtel/session/command.h"
#include "mirtel/session/published_state.h"
#include "x11_host.h"

#include <memory>

namespace mirtel::ui_host::tools {

// The product's host on the current X display, run frame by frame at times
// the caller gives instead of by the main loop's clock: what the pixel
// tests, the screenshots and the frame benchmark drive. The commands the
// scene sends wait in `commands`. Main thread.
struct HostRun {
    std::unique_ptr<X11Host> x11;
    std::unique_ptr<Host> host;
    session::CommandReceiver commands;

    // The area the host shows steps in goes to `step_area` too, when given.
    static support::Result<std::unique_ptr<HostRun>> start(session::PublishedState published,
                                                           configuration::Language language,
                                                           std::shared_ptr<x11::StepArea> step_area = {});

    // The X events so far, then one frame at `time`.
    ui::OverlayFrame frame(double time);
};

} // namespace mirtel::ui_host::tools
