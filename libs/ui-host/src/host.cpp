#include "host.h"

#include "helper_windows.h"
#include "imgui_drawing_area.h"
#include "mascot_textures.h"
#include "mirtel/support/standard_error.h"
#include "mirtel/ui/screen_geometry.h"

#include <algorithm>
#include <cmath>
#include <variant>

namespace mirtel::ui_host {

namespace {

WindowFrame frame_of(x11::Monitor const& area) {
    return {static_cast<double>(area.x), static_cast<double>(area.y), static_cast<double>(area.width),
            static_cast<double>(area.height)};
}

// A phase that marks a place on the screen, where the user's click counts.
bool shows_target(session::Phase const& phase) {
    return std::holds_alternative<session::phase::ClickStep>(phase) ||
           std::holds_alternative<session::phase::Indication>(phase);
}

} // namespace

AreaPlacement panel_placement(ui::Staging const& staging) {
    ui::Rect const area = staging.panel_area();
    return {{std::round(area.min.x), std::round(area.min.y)}, {area.width(), area.height()}};
}

support::Result<std::unique_ptr<Host>> Host::create(X11Host& x11, GlxVisual const& visual,
                                                    session::PublishedState published, session::CommandSender commands,
                                                    ui::InterfaceTexts const& texts,
                                                    std::shared_ptr<x11::StepArea> step_area,
                                                    std::future<std::unique_ptr<ImFontAtlas>> baking) {
    std::unique_ptr<GlWindow> overlay =
        MIRTEL_TRY(GlWindow::create(x11, visual, overlay_level, x11::WindowType::Dock, frame_of(x11.primary_area()),
                                    texts.overlay_title, ui::helper_faces, std::move(baking)));
    // Without a compositing manager it stays hidden; the first frame says why.
    if (x11.compositing_manager_runs())
        overlay->show();
    return std::unique_ptr<Host>(
        new Host(x11, std::move(overlay), std::move(published), std::move(commands), texts, std::move(step_area)));
}

Host::Host(X11Host& x11, std::unique_ptr<GlWindow> overlay, session::PublishedState published,
           session::CommandSender commands, ui::InterfaceTexts const& texts, std::shared_ptr<x11::StepArea> step_area)
    : x11_(x11), overlay_(std::move(overlay)), published_(published),
      scene_({}, std::move(published), std::move(commands), texts), seen_primary_area_(x11.primary_area()),
      step_area_(seen_primary_area_), shared_step_area_(std::move(step_area)) {
    if (shared_step_area_)
        shared_step_area_->set(step_area_);
}

void Host::load_mascot() {
    if (mascot_loaded_)
        return;
    scene_.set_mascot(load_mascot_textures(*overlay_));
    mascot_loaded_ = true;
}

RedrawDelay Host::frame(double time) {
    session::Phase const phase = published_.current().phase;
    follow_primary_area(phase);
    // Without a compositing manager the transparent overlay would cover the
    // screen in black: it waits, unmapped, for one to start, whether none
    // ran when the helper started or the one that ran has stopped. The
    // session goes on meanwhile, and a step is still read aloud.
    if (!x11_.compositing_manager_runs()) {
        wait_for_compositing_manager();
        return no_redraw;
    }
    waiting_told_ = false;
    if (!overlay_->visible())
        overlay_->show();
    // A parked helper has faded out, and nothing shows again before a
    // visible phase: until then it stays a pixel and paints nothing.
    bool const showing = ui::is_visible(phase);
    if (showing)
        load_mascot();
    if (parked_ && !showing)
        return no_redraw;
    WindowFrame const display = overlay_frame_for(phase);
    if (overlay_->frame() != display)
        overlay_->set_frame(display);
    parked_ = false;
    ui::ScreenGeometry const geometry =
        ui::screen_geometry(static_cast<float>(display.width), static_cast<float>(display.height), 1.0f);
    RedrawDelay const delay =
        overlay_->paint(time, [&](BaseLayerBuilder& base_layer) { return paint(time, base_layer, geometry); });
    // The window takes the pointer over the panel, and everywhere while a
    // click on the screen cancels.
    if (last_frame_.clickable)
        overlay_->set_input_area(geometry.screen);
    else
        overlay_->set_input_area(panel_area_);
    if (!showing && overlay_->drew_nothing() && delay == no_redraw)
        park(display);
    // The helper's first frame is out: what it shows later is made now.
    load_mascot();
    return delay;
}

void Host::follow_primary_area(session::Phase const& phase) {
    seen_primary_area_ = x11_.primary_area();
    bool const away = !ui::is_visible(phase);
    // The session captures the screen only while the helper is away or
    // hidden, and then shows it again: the first frame that shows it holds
    // the area the capture read, for the steps that come of that screenshot.
    if ((away || !step_area_held_) && step_area_ != seen_primary_area_) {
        step_area_ = seen_primary_area_;
        if (shared_step_area_)
            shared_step_area_->set(step_area_);
    }
    step_area_held_ = !away;
}

WindowFrame Host::overlay_frame_for(session::Phase const& phase) const {
    if (shows_target(phase))
        return frame_of(step_area_);
    // Fading out, the helper stays where it was shown.
    if (!ui::is_visible(phase) && !parked_)
        return overlay_->frame();
    return frame_of(x11_.primary_area());
}

void Host::wait_for_compositing_manager() {
    overlay_->hide();
    if (waiting_told_)
        return;
    waiting_told_ = true;
    // An X server that shuts down (at logout) closes the compositing
    // manager's connection before the helper's, and answers no request in
    // between: a round trip tells a display that goes, which ends the helper
    // with its own line, from a compositing manager that stopped alone.
    XSync(x11_.display(), False);
    support::write_diagnostic(
        "the helper is hidden: no compositing manager runs on this display; it shows again when one starts");
}

// With nothing to show, the full-screen window's buffers (a back buffer and
// the shared memory it is presented through, 8 MB each at 1920 × 1080) are
// let go: the window shrinks to one transparent pixel, which the next frame
// that shows something grows back before it paints.
void Host::park(WindowFrame const& display) {
    overlay_->set_frame({display.x, display.y, 1.0, 1.0});
    (void)overlay_->paint(last_frame_.time, [](BaseLayerBuilder&) { return no_redraw; });
    parked_ = true;
}

RedrawDelay Host::paint(double time, BaseLayerBuilder& base_layer, ui::ScreenGeometry const& geometry) {
    ImGuiDrawingArea overlay_area(overlay_animations_, time, overlay_->faces(), {{}, geometry.screen.max}, &base_layer,
                                  panel_area_);
    last_frame_ = scene_.paint_overlay_frame(overlay_area, geometry);
    RedrawDelay delay = overlay_area.redraw_delay();
    if (last_frame_.panel == ui::PanelPresence::Hidden) {
        panel_area_.reset();
        return delay;
    }
    AreaPlacement const placement = panel_placement(last_frame_.staging);
    ui::Rect const area{placement.origin, placement.origin + placement.size};
    panel_area_ = area;
    ImGuiDrawingArea panel_area(panel_animations_, time, overlay_->faces(), placement);
    // What lies outside the panel's area is not the panel's to paint.
    panel_area.painter().push_clip(panel_area.rect());
    scene_.paint_panel_frame(panel_area, last_frame_, geometry);
    panel_area.painter().pop_clip();
    return std::min(delay, panel_area.redraw_delay());
}

} // namespace mirtel::ui_host
