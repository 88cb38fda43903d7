#pragma once

#include "mirtel/ui/painter.h"
#include "mirtel/ui/shapes.h"
#include "mirtel/ui/value_animations.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace mirtel::ui {

// The earliest redraw that anything in a frame asked for, in seconds from
// the frame; none when nothing asked.
class RedrawRequest {
public:
    void after(double seconds) { delay_ = delay_ ? std::min(*delay_, seconds) : seconds; }
    void at_once() { after(0.0); }
    std::optional<double> delay() const { return delay_; }

private:
    std::optional<double> delay_;
};

// What the pointer did to one rectangle in this frame.
struct Response {
    bool hovered = false;
    bool clicked = false; // primary button pressed and released over it
};

// One window's drawing area for one frame: its painter, the pointer, the
// frame time, the window's value animations and the redraw it needs. Lives on
// the main thread.
class DrawingArea {
public:
    virtual ~DrawingArea() = default;

    virtual Painter& painter() = 0;
    virtual Rect rect() const = 0;
    // Seconds since the host started.
    virtual double time() const = 0;
    // Senses clicks over `rect`; the pair (kind, label) identifies it.
    virtual Response interact(std::string_view kind, std::string_view label, Rect const& rect) = 0;
    // Where the pointer is, in the area's points; none when it is away from
    // the window.
    virtual std::optional<Vec2> pointer_position() const = 0;
    // A primary click anywhere in the window this frame.
    virtual bool clicked_anywhere() const = 0;
    virtual void ask_for_pointing_hand() = 0;
    virtual ValueAnimations& animations() = 0;
    virtual RedrawRequest& redraw() = 0;

    // A value moving linearly from where it is to `target` in `travel_time`;
    // asks for frames while it moves.
    float animate_value(std::string_view id, float target, float travel_time) {
        return shown(animations().over_time(id, target, travel_time, time()));
    }
    // 0 or 1 approached at a constant rate, `full_way` seconds from end to end.
    float animate_bool(std::string_view id, bool on, float full_way) {
        return shown(animations().at_rate(id, on ? 1.0f : 0.0f, full_way, time()));
    }

private:
    float shown(ValueAnimations::Shown shown) {
        if (shown.moving)
            redraw().at_once();
        return shown.value;
    }
};

} // namespace mirtel::ui
