/*
 * Builds a Host on a newly opened X11Host and a GLX visual chosen for it, then steps it frame by
 * frame. The Host gets the sending end of the command channel and the HostRun keeps the receiving
 * end.
 */
#include "host_run.h"

#include "mirtel/ui/interface_texts.h"

namespace mirtel::ui_host::tools {

support::Result<std::unique_ptr<HostRun>> HostRun::start(session::PublishedState published,
                                                         configuration::Language language,
                                                         std::shared_ptr<x11::StepArea> step_area) {
    std::unique_ptr<X11Host> x11 = MIRTEL_TRY(X11Host::open());
    GlxVisual const visual = MIRTEL_TRY(GlxVisual::choose(*x11));
    auto [sender, receiver] = session::make_command_channel();
    std::unique_ptr<Host> host = MIRTEL_TRY(Host::create(*x11, visual, std::move(published), std::move(sender),
                                                         ui::interface_texts(language), std::move(step_area)));
    // The X11Host keeps its address when its pointer moves. Members are destroyed in reverse
    // order, so the host goes before the X11Host it was created on.
    return std::unique_ptr<HostRun>(new HostRun{std::move(x11), std::move(host), std::move(receiver)});
}

ui::OverlayFrame HostRun::frame(double time) {
    x11->handle_events();
    (void)host->frame(time);
    return host->last_frame();
}

} // namespace mirtel::ui_host::tools
