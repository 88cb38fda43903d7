#pragma once

#include "mirtel/session/command.h"
#include "mirtel/session/phase.h"
#include "mirtel/session/state.h"
#include "mirtel/ui/drawing_area.h"
#include "mirtel/ui/interface_texts.h"
#include "mirtel/ui/text_layout.h"

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace mirtel::ui {

// The width of the panel's amber border, which lies inside the panel
// rectangle; the content starts inside it.
inline constexpr float panel_border = 3.0f;

// The panel window's areas in its own points.
struct PanelLayout {
    std::optional<Rect> pill_row;
    Rect panel;
    Rect tail;
    bool tail_below = false;
    // The tallest the panel may grow: what the screen has room for. Text
    // that would go beyond it is cut short with "…".
    float max_height = std::numeric_limits<float>::infinity();

    bool operator==(PanelLayout const&) const = default;
};

struct PanelOutcome {
    std::optional<session::Command> clicked;
    float height = 0.0f;
};

// A glyph drawn with strokes on a 24-unit grid.
class Icon {
public:
    enum Kind : std::uint8_t {
        Microphone,
        Check,
        Cross,
        Speaker,
        SmallWave,
        LargeWave,
        ArrowRight,
        ReturnArrow,
    };

    constexpr Icon(Kind kind) : kind_(kind) {}
    constexpr Kind kind() const { return kind_; }
    bool operator==(Icon const&) const = default;

    // Centred on `centre`, `size` points across.
    void paint(Painter& painter, Vec2 centre, float size, Colour colour) const;

private:
    Kind kind_;
};

enum class PanelButtonStyle : std::uint8_t {
    Primary,
    Secondary
};
enum class PanelButtonSize : std::uint8_t {
    Small,
    Medium,
    Large
};

struct ButtonMetrics {
    float padding; // horizontal, both sides together
    float label_size;
    float icon_size;
    float icon_gap; // between the icon and the label
    float height;
};
ButtonMetrics button_metrics(PanelButtonSize size);

struct PanelButton {
    session::Command command;
    std::string label;
    PanelButtonStyle style = PanelButtonStyle::Primary;
    bool fill = false;
    PanelButtonSize size = PanelButtonSize::Medium;
    std::optional<Icon> icon;

    float natural_width(Painter const& painter) const;
    Response paint(DrawingArea& area, Rect const& rect) const;
};

// A small status or action badge of the pill row.
class Pill {
public:
    enum Kind : std::uint8_t {
        Repeat,
        ReadingAloud,
        Cancel,
        Close
    };

    constexpr Pill(Kind kind) : kind_(kind) {}
    constexpr Kind kind() const { return kind_; }
    bool operator==(Pill const&) const = default;

    static std::vector<Pill> for_phase(session::Phase const& phase, session::SpeechState speech);
    // Right to left from the row's right edge, the last pill first; the
    // command of the pill clicked, if any.
    static std::optional<session::Command> paint_row(DrawingArea& area, std::vector<Pill> const& pills, Rect const& row,
                                                     InterfaceTexts const& texts, double time);

private:
    Kind kind_;
};

// The one-frame layout cursor of the panel window: the phase panels write
// into it from top to bottom and it measures the panel. Main thread.
class PanelPainter {
public:
    static PanelPainter begin(DrawingArea& area, PanelLayout const& layout, InterfaceTexts const& texts, float padding);

    DrawingArea& area() { return *area_; }
    Painter& painter() { return area_->painter(); }
    InterfaceTexts const& texts() const { return *texts_; }
    PanelLayout const& layout() const { return layout_; }
    float padding() const { return padding_; }
    float content_left() const { return layout_.panel.min.x + panel_border + padding_; }
    float content_width() const { return layout_.panel.width() - 2.0f * (panel_border + padding_); }
    float content_right() const { return content_left() + content_width(); }

    float cursor_y = 0.0f;
    float min_height = 0.0f;

    // How far content may still reach below the cursor, keeping `below` for
    // what follows, before the panel outgrows its layout's max_height.
    float room_left(float below) const;

    TextLayout layout(std::string_view text, Font font, float wrap_width) const;
    void text(std::string_view text, Font font, Colour colour);
    void buttons(std::vector<PanelButton> const& buttons);
    PanelOutcome finish();

private:
    PanelPainter(DrawingArea& area, PanelLayout const& layout, InterfaceTexts const& texts, float padding);

    DrawingArea* area_;
    PanelLayout layout_;
    InterfaceTexts const* texts_;
    float padding_;
    std::optional<session::Command> clicked_;
};

struct HeadingLine {
    std::string_view text;
    Font font;
    Colour colour;
};

namespace badge {
struct StepNumber {
    std::uint32_t number = 0;
};
struct StepIcon {
    Icon icon;
};
struct SuccessIcon {
    Icon icon;
};
} // namespace badge
using Badge = std::variant<badge::StepNumber, badge::StepIcon, badge::SuccessIcon>;

struct Heading {
    std::vector<HeadingLine> lines;
    std::optional<Badge> badge;
    float badge_size = 0.0f; // the badge's diameter
    float icon_size = 0.0f;
    float gap = 0.0f;          // between the badge and the lines
    float line_spacing = 0.0f; // added between lines
    float indent = 0.0f;       // from the content's left edge
    // Kept free under the heading for what the panel shows below it.
    float room_below = 0.0f;

    // The lines from the top, each cut short with "…" where the panel's
    // room ends (a line with no row left is left out).
    void paint(PanelPainter& panel) const;
};

// The tail in panel-window points: the fill polygon's mesh and the outline.
struct TailShapes {
    Mesh fill;
    std::vector<Vec2> outline;
};
TailShapes tail_shapes(Rect const& tail, bool tail_below);

// 11 points of the arc that rounds `corner` with `radius`, from the tangent
// point on the edge along `d1` to the one along `d2`.
std::array<Vec2, 11> fillet(Vec2 corner, Vec2 d1, Vec2 d2, float radius);

} // namespace mirtel::ui
