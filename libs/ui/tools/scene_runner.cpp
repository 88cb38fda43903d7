/*
 * Builds a GPU context, an overlay window sized to the primary display and a separate panel
 * window, then paints one scene into both. The overlay is painted first, because the frame it
 * yields decides whether the panel appears and where. Each window keeps its own animation state
 * across frames, driven by the caller's time.
 */
#include "scene_runner.h"

#include "mirtel/ui/imgui_drawing_area.h"
#include "mirtel/ui/interface_texts.h"
#include "mirtel/ui/mascot_images.h"

namespace mirtel::ui::tools {

support::Result<std::unique_ptr<SceneRunner>> SceneRunner::start(session::PublishedState published,
                                                                 configuration::Language language) {
    std::unique_ptr<SceneRunner> runner(new SceneRunner());
    // The windows are created from the GPU object and the scene's images are loaded through the
    // overlay, so this order matters.
    runner->gpu_ = MIRTEL_TRY(Gpu::create());
    WindowFrame const display = runner->gpu_->primary_display_frame();
    InterfaceTexts const& texts = interface_texts(language);
    runner->overlay_ = MIRTEL_TRY(HelperWindow::create_overlay(*runner->gpu_, display, texts.overlay_title));
    runner->panel_ = MIRTEL_TRY(HelperWindow::create_panel(*runner->gpu_, texts.product_name));
    runner->geometry_ = screen_geometry(static_cast<float>(display.width), static_cast<float>(display.height), 1.0f);
    // The scene sends commands; the runner keeps the receiving end for its caller.
    auto [sender, receiver] = session::make_command_channel();
    runner->commands_.emplace(std::move(receiver));
    runner->scene_.emplace(load_mascot_images(*runner->overlay_), std::move(published), std::move(sender), texts);
    runner->overlay_->show();
    return runner;
}

OverlayFrame SceneRunner::run_overlay_frame(double time) {
    gpu_->handle_events();
    OverlayFrame frame;
    overlay_->paint(*gpu_, time, [&] {
        ImGuiDrawingArea area(overlay_animations_, time);
        frame = scene_->paint_overlay_frame(area, geometry_);
        return area.redraw_delay();
    });
    // The clickable region comes out of the painting above, so it can only be applied afterwards.
    overlay_->set_clickable(frame.clickable);
    return frame;
}

OverlayFrame SceneRunner::run_frame(double time) {
    OverlayFrame const frame = run_overlay_frame(time);
    if (frame.panel == PanelPresence::Hidden) {
        panel_->hide();
        return frame;
    }
    Rect const area = frame.staging.panel_area();
    // Shifts the area by the frame origin: with origin (10, 20), a corner at (100, 50) goes to
    // (110, 70), size unchanged.
    panel_->set_frame(
        {area.min.x + geometry_.frame_origin.x, area.min.y + geometry_.frame_origin.y, area.width(), area.height()});
    panel_->show();
    panel_->paint(*gpu_, time, [&] {
        ImGuiDrawingArea drawing(panel_animations_, time);
        scene_->paint_panel_frame(drawing, frame, geometry_);
        return drawing.redraw_delay();
    });
    return frame;
}

} // namespace mirtel::ui::tools
