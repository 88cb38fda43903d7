/*
 * Records drawing calls as plain data so that tests can examine what was painted without a real
 * renderer. Each paint call becomes a shape value stored with the clip in force at that moment,
 * going either straight into the finished list or, between a split and its merge, into the current
 * layer. The drawing area owns such a painter and answers pointer, time and animation queries from
 * fields that a test sets. A test paints a frame, inspects the recording and then starts the next
 * frame.
 */
#pragma once

#include "mirtel/ui/drawing_area.h"
#include "mirtel/ui/painter.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace mirtel::ui::test_doubles {

namespace shape {
struct FilledRect {
    Rect rect;
    float rounding;
    Colour colour;
};
struct StrokedRect {
    Rect rect;
    float rounding;
    float width;
    Colour colour;
};
struct Ellipse {
    Vec2 centre;
    Vec2 radii;
    Colour colour;
};
struct Convex {
    std::vector<Vec2> points;
    Colour colour;
};
struct Path {
    std::vector<Vec2> points;
    bool closed;
    float width;
    Colour colour;
};
struct Triangles {
    Mesh mesh;
};
struct Text {
    Vec2 top_left;
    Font font;
    std::string text;
    Colour colour;
};
} // namespace shape

using Shape = std::variant<shape::FilledRect, shape::StrokedRect, shape::Ellipse, shape::Convex, shape::Path,
                           shape::Triangles, shape::Text>;

struct Recorded {
    Shape shape;
    // Empty when no clip was active. The shape keeps its full geometry, so a test must apply the
    // clip itself to learn what would be visible.
    std::optional<Rect> clip;
};

// Keeps every shape in painting order (layers already merged). Text
// measures are simple: every character advances half the font size and a
// row is as high as the font size.
class RecordingPainter : public Painter {
public:
    // Shapes painted into layers are missing here until merge() appends them.
    std::vector<Recorded> shapes;

    template <class T>
    std::vector<T> all() const {
        std::vector<T> found;
        for (Recorded const& recorded : shapes)
            if (auto const* shape = std::get_if<T>(&recorded.shape))
                found.push_back(*shape);
        return found;
    }
    std::vector<shape::Text> texts() const { return all<shape::Text>(); }
    // Matches the whole string and returns a copy of the first match in painting order.
    std::optional<shape::Text> text(std::string_view content) const {
        for (shape::Text const& text : texts())
            if (text.text == content)
                return text;
        return std::nullopt;
    }

    float advance(Font font, char32_t) const override { return font.size / 2.0f; }
    float row_height(Font font) const override { return font.size; }

    void push_clip(Rect const& rect) override {
        // Each entry is already cut by the ones below it, so the last entry alone is the effective
        // clip and popping it restores the enclosing one.
        clips_.push_back(clips_.empty() ? rect : intersected(clips_.back(), rect));
    }
    // Needs an earlier push_clip that is still open, as the stack must not be empty here.
    void pop_clip() override { clips_.pop_back(); }

    void split(int layers) override {
        // Replaces layers that are still open, so shapes not yet merged are dropped.
        layers_.assign(static_cast<std::size_t>(layers), {});
        layer_ = 0;
    }
    // The index is not checked: it must be from 0 to one less than the count given to split()
    // before anything is painted.
    void set_layer(int layer) override { layer_ = static_cast<std::size_t>(layer); }
    void merge() override {
        // Order follows the layer index, not the time of painting: with two layers, a shape
        // painted first on layer 1 still lands after one painted later on layer 0.
        for (auto& layer : layers_)
            shapes.insert(shapes.end(), layer.begin(), layer.end());
        // An empty list sends later shapes directly to the finished list again.
        layers_.clear();
    }

protected:
    void do_fill_rect(Rect const& rect, float rounding, Colour colour) override {
        add(shape::FilledRect{rect, rounding, colour});
    }
    void do_stroke_rect(Rect const& rect, float rounding, float width, Colour colour) override {
        add(shape::StrokedRect{rect, rounding, width, colour});
    }
    void do_fill_ellipse(Vec2 centre, Vec2 radii, Colour colour) override {
        add(shape::Ellipse{centre, radii, colour});
    }
    void do_fill_convex(std::span<Vec2 const> points, Colour colour) override {
        // The span does not own its points, so they are copied to outlive the call.
        add(shape::Convex{{points.begin(), points.end()}, colour});
    }
    void do_stroke_path(std::span<Vec2 const> points, bool closed, float width, Colour colour) override {
        add(shape::Path{{points.begin(), points.end()}, closed, width, colour});
    }
    void do_mesh(Mesh const& mesh) override { add(shape::Triangles{mesh}); }
    void do_text(Vec2 top_left, Font font, std::string_view text, Colour colour) override {
        add(shape::Text{top_left, font, std::string(text), colour});
    }

private:
    void add(Shape shape) {
        Recorded recorded{std::move(shape), clips_.empty() ? std::nullopt : std::optional<Rect>(clips_.back())};
        if (layers_.empty())
            shapes.push_back(std::move(recorded));
        else
            layers_[layer_].push_back(std::move(recorded));
    }

    std::vector<Rect> clips_;
    std::vector<std::vector<Recorded>> layers_;
    std::size_t layer_ = 0;
};

// A drawing area over a recording painter with a scripted pointer.
class FakeDrawingArea : public DrawingArea {
public:
    explicit FakeDrawingArea(double time = 0.0, Rect rect = {0, 0, 1512, 982}) : time_(time), rect_(rect) {}

    RecordingPainter recording;
    std::optional<Vec2> pointer;
    bool click = false; // the primary button was pressed and released at `pointer`
    bool pointing_hand = false;
    ValueAnimations store;
    RedrawRequest redraw_request;

    void next_frame(double time) {
        time_ = time;
        // Also discards open clips and layers. The pointer, the click and the animation store
        // carry over, so a click stays in force until the test clears it.
        recording = RecordingPainter();
        redraw_request = RedrawRequest();
        pointing_hand = false;
    }

    Painter& painter() override { return recording; }
    Rect rect() const override { return rect_; }
    double time() const override { return time_; }
    Response interact(std::string_view, std::string_view, Rect const& rect) override {
        // Neither the identifiers nor the painter's clip matter here, so overlapping areas can all
        // report the same click. Without a pointer nothing is hovered or clicked.
        bool const hovered = pointer && contains(rect, *pointer);
        return {hovered, hovered && click};
    }
    std::optional<Vec2> pointer_position() const override { return pointer; }
    bool clicked_anywhere() const override { return click; }
    void ask_for_pointing_hand() override { pointing_hand = true; }
    ValueAnimations& animations() override { return store; }
    RedrawRequest& redraw() override { return redraw_request; }

private:
    double time_;
    Rect rect_;
};

} // namespace mirtel::ui::test_doubles
