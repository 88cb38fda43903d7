#pragma once

#include "mirtel/ui/drawing_area.h"
#include "mirtel/ui/helper_window.h"

#include <memory>

namespace mirtel::ui {

// The drawing area of a helper window's frame on Dear ImGui: its painter
// draws into the current ImGui window's draw list, the pointer comes from
// ImGui's input. Build it inside a HelperWindow::paint callback; main thread.
class ImGuiDrawingArea final : public DrawingArea {
public:
    ImGuiDrawingArea(ValueAnimations& animations, double time);
    ~ImGuiDrawingArea() override;

    Painter& painter() override;
    Rect rect() const override;
    double time() const override { return time_; }
    Response interact(std::string_view kind, std::string_view label, Rect const& rect) override;
    bool clicked_anywhere() const override;
    void ask_for_pointing_hand() override;
    ValueAnimations& animations() override { return *animations_; }
    RedrawRequest& redraw() override { return redraw_; }

    // The redraw asked for, as the window's paint callback returns it.
    RedrawDelay redraw_delay() const;

private:
    class ImGuiPainter;
    std::unique_ptr<ImGuiPainter> painter_;
    ValueAnimations* animations_;
    double time_;
    RedrawRequest redraw_;
};

} // namespace mirtel::ui
