#pragma once

#include "helper_windows.h"
#include "imgui_base_layer_builder.h"
#include "mirtel/ui/drawing_area.h"

#include <memory>
#include <optional>

namespace mirtel::ui_host {

// Where a drawing area lies in its window, in the window's points.
struct AreaPlacement {
    ui::Vec2 origin;
    ui::Vec2 size;
};

// The drawing area of a part of a window's frame on Dear ImGui: its painter
// draws into the current ImGui window's draw list, shifted by the area's
// origin; the pointer comes from ImGui's input, in the area's own points.
// Build it inside a GlWindow::paint callback; main thread.
class ImGuiDrawingArea final : public ui::DrawingArea {
public:
    // With `base_layer`, the rectangles and ring gradients its painter
    // paints are offered to the window's base layer first, which takes what
    // lies under everything else. A click whose press lay in `not_mine` (window points)
    // belongs to something drawn over this area, and clicked_anywhere()
    // leaves it out.
    // Its texts are drawn with `faces`, those of its window.
    ImGuiDrawingArea(ui::ValueAnimations& animations, double time, std::span<ui::BakedFace const> faces,
                     AreaPlacement placement, BaseLayerBuilder* base_layer = nullptr,
                     std::optional<ui::Rect> not_mine = std::nullopt);
    ~ImGuiDrawingArea() override;

    ui::Painter& painter() override;
    ui::Rect rect() const override;
    double time() const override { return time_; }
    ui::Response interact(std::string_view kind, std::string_view label, ui::Rect const& rect) override;
    std::optional<ui::Vec2> pointer_position() const override;
    bool clicked_anywhere() const override;
    void ask_for_pointing_hand() override;
    ui::ValueAnimations& animations() override { return *animations_; }
    ui::RedrawRequest& redraw() override { return redraw_; }

    // The redraw asked for, as a window's paint callback returns it.
    RedrawDelay redraw_delay() const;

private:
    class ImGuiPainter;
    std::unique_ptr<ImGuiPainter> painter_;
    ui::ValueAnimations* animations_;
    double time_;
    AreaPlacement placement_;
    std::optional<ui::Rect> not_mine_;
    ui::RedrawRequest redraw_;
};

} // namespace mirtel::ui_host
