/*
 * Turns ui::Painter's calls into vertices in an ImGui window's draw list and answers pointer
 * questions from ImGui's input. Callers work in the area's own points: the painter adds the
 * window's position and the area's origin to what it draws. With a base layer, rectangle fills and
 * ring gradients are offered to it first, and only what it refuses reaches the draw list. Flat
 * shapes are drawn untextured in straight alpha, meshes with premultiplied blending. An area is
 * built while its ImGui window is current, because the painter fetches the draw list once, in its
 * constructor.
 */
#include "imgui_drawing_area.h"

#include "helper_windows.h"
#include "imgui_fonts.h"
#include "imgui_renderer.h"
#include "mirtel/theme/colours.h"

#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <vector>

// fill_convex_path() reads the draw list's private path (_Path) and rewrites
// the indices AddConvexPolyFilled() just wrote, taking their layout as
// version 1.86 writes them; do_mesh() writes vertices from _VtxCurrentIdx
// on. What to read again on an upgrade: docs/software-rasteriser.md.
static_assert(IMGUI_VERSION_NUM == 18600,
              "fill_convex_path() relies on Dear ImGui 1.86's ImDrawList::_Path and AddConvexPolyFilled's index "
              "layout: check them in the new version's imgui_draw.cpp");

namespace mirtel::ui_host {

namespace {

using ui::Colour;
using ui::Rect;
using ui::Vec2;

ImVec2 im(Vec2 v) {
    return {v.x, v.y};
}

// ImGui blends straight alpha; our colours are premultiplied.
ImU32 straight(Colour colour) {
    return theme::straight_alpha(colour);
}

// Packs the channels unchanged, for the vertices do_mesh() draws under premultiplied blending.
ImU32 premultiplied(Colour colour) {
    return IM_COL32(colour.r, colour.g, colour.b, colour.a);
}

ImTextureID texture_id(ui::TextureId texture) {
    return reinterpret_cast<ImTextureID>(texture);
}

// ImGui's anti-aliased fill puts its fringe outside only for shapes wound
// clockwise on screen.
std::vector<ImVec2> clockwise(std::span<Vec2 const> points, Vec2 offset) {
    std::vector<ImVec2> out;
    out.reserve(points.size());
    float twice_area = 0.0f;
    for (std::size_t i = 0; i < points.size(); ++i) {
        Vec2 const a = points[i];
        Vec2 const b = points[(i + 1) % points.size()];
        // Shoelace sum: with y pointing down, a positive total means clockwise on screen. (0,0),
        // (10,0), (10,10) gives 0 + 100 + 0 = 100 and keeps its order. The offset is left out, as
        // shifting a shape does not change its area.
        twice_area += a.x * b.y - b.x * a.y;
        out.push_back(im(a + offset));
    }
    if (twice_area < 0.0f)
        std::reverse(out.begin(), out.end());
    return out;
}

// Fills the current path, a convex polygon, as Dear ImGui does, but cuts
// its inside into triangles by clipping the ear with the shortest base
// first, where Dear ImGui fans them out from the first point: along a round
// corner they stay small, and few long slivers cross the software
// rasteriser's 64-pixel tiles, which it visits one by one for every
// triangle. The pixels are the same.
void fill_convex_path(ImDrawList& list, ImU32 colour) {
    // Copied first, because PathFillConvex() clears the path.
    std::vector<ImVec2> const points(list._Path.begin(), list._Path.end());
    int const first_index = list.IdxBuffer.Size;
    list.PathFillConvex(colour);
    std::size_t const count = points.size();
    // Up to three corners leave no choice of triangles. Testing that first also keeps the unsigned
    // count - 2 from wrapping around.
    if (count < 4 || static_cast<std::size_t>(list.IdxBuffer.Size - first_index) < 3 * (count - 2))
        return;
    // The fan: (corner 0, corner i - 1, corner i) for i from 2, the corners
    // `step` vertices apart.
    ImDrawIdx* index = list.IdxBuffer.Data + first_index;
    // With an anti-aliased fringe every corner has an inner and an outer vertex, so the step is 2.
    // Indices starting 40, 42, 44 give first 40 and step 2, and corner(3) is 46.
    int const first = index[0];
    int const step = index[2] - index[1];
    auto const corner = [&](std::size_t i) { return static_cast<ImDrawIdx>(first + step * static_cast<int>(i)); };
    // The corners not yet cut off, in their order around the polygon.
    std::vector<std::size_t> left(count);
    for (std::size_t i = 0; i < count; ++i)
        left[i] = i;
    // Squared length of the edge that cutting off the corner at this position would leave; the
    // square is enough to compare. Adding left.size() before taking 1 away keeps position 0 from
    // wrapping below zero.
    auto const base = [&](std::size_t at) {
        ImVec2 const a = points[left[(at + left.size() - 1) % left.size()]];
        ImVec2 const b = points[left[(at + 1) % left.size()]];
        return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
    };
    // Any corner of a convex polygon can be cut off, so only the base decides. Each round writes
    // one triangle and drops one corner, which fills exactly the fan's 3 * (count - 2) indices:
    // five corners take two rounds and the closing triangle, 9 indices. The fringe's indices
    // behind them stay untouched.
    while (left.size() > 3) {
        std::size_t ear = 0;
        for (std::size_t i = 1; i < left.size(); ++i)
            if (base(i) < base(ear))
                ear = i;
        *index++ = corner(left[(ear + left.size() - 1) % left.size()]);
        *index++ = corner(left[ear]);
        *index++ = corner(left[(ear + 1) % left.size()]);
        // Erasing keeps the others in order, so later triangles wind the same way.
        left.erase(left.begin() + static_cast<std::ptrdiff_t>(ear));
    }
    for (std::size_t i : left)
        *index++ = corner(i);
}

// Shapes drawn while it lives take the renderer's untextured shader.
class Untextured {
public:
    explicit Untextured(ImDrawList& list) : list_(list) { list_.PushTextureID(texture_id(no_texture)); }
    ~Untextured() { list_.PopTextureID(); }
    // A copy would pop the texture a second time and unbalance the draw list's stack.
    Untextured(Untextured const&) = delete;
    Untextured& operator=(Untextured const&) = delete;

private:
    ImDrawList& list_;
};

} // namespace

class ImGuiDrawingArea::ImGuiPainter final : public ui::Painter {
public:
    ImGuiPainter(std::span<ui::BakedFace const> faces, Vec2 origin, BaseLayerBuilder* base_layer)
        : faces_(faces), list_(ImGui::GetWindowDrawList()), origin_{ImGui::GetWindowPos().x + origin.x,
                                                                    ImGui::GetWindowPos().y + origin.y},
          base_layer_(base_layer) {}

    float advance(ui::Font font, char32_t character) const override {
        ImFont* face = ui_host::font(*ImGui::GetIO().Fonts, faces_, font.family, font.size);
        // ImWchar has 16 bits in Dear ImGui's default build: a character beyond 0xFFFF would be
        // cut down to an unrelated one, so the fallback's width is taken.
        ImWchar const c = character <= 0xFFFF ? static_cast<ImWchar>(character) : face->FallbackChar;
        // Scales from the baked size to the one asked for: an advance of 8 in a 16-point face is
        // 10 at size 20.
        return face->GetCharAdvance(c) * font.size / face->FontSize;
    }
    float row_height(ui::Font font) const override { return font.size; }

    void push_clip(Rect const& rect) override {
        // The last argument intersects the new clip with the current one, so a nested clip can
        // only narrow it. The depth tells the base layer to refuse shapes meanwhile; every push
        // needs its pop.
        list_->PushClipRect(im(rect.min + origin_), im(rect.max + origin_), true);
        ++clip_depth_;
    }
    void pop_clip() override {
        list_->PopClipRect();
        --clip_depth_;
    }

    // Layers let shapes be drawn out of order: merge() puts layer 0 lowest, whatever was drawn
    // first, and has to run before the list is rendered. Only commands and indices are split; the
    // vertices share one buffer, so the base layer notices a shape in any of them.
    void split(int layers) override { splitter_.Split(list_, layers); }
    void set_layer(int layer) override { splitter_.SetCurrentChannel(list_, layer); }
    void merge() override { splitter_.Merge(list_); }

protected:
    void do_fill_rect(Rect const& rect, float rounding, Colour colour) override {
        // The layer works in window points, hence the translated rectangle, and gets the colour
        // still premultiplied.
        if (base_layer_ != nullptr &&
            base_layer_->take_fill(ui::translated(rect, origin_), rounding, colour, clip_depth_ > 0))
            return;
        Untextured const untextured(*list_);
        if (rounding <= 0.0f) {
            list_->AddRectFilled(im(rect.min + origin_), im(rect.max + origin_), straight(colour), rounding);
        } else {
            list_->PathRect(im(rect.min + origin_), im(rect.max + origin_), rounding);
            fill_convex_path(*list_, straight(colour));
        }
    }
    void do_stroke_rect(Rect const& rect, float rounding, float width, Colour colour) override {
        // A stroke is centred on its path, so the path moves inwards by half the width to keep the
        // stroke inside the rectangle. Width 2 and rounding 8 give a path one point in with radius
        // 7, whose outer edge has radius 8 again.
        float const half = width / 2.0f;
        Untextured const untextured(*list_);
        list_->PathRect(im(rect.min + origin_ + Vec2{half, half}), im(rect.max + origin_ - Vec2{half, half}),
                        std::max(rounding - half, 0.0f));
        list_->PathStroke(straight(colour), ImDrawFlags_Closed, width);
    }
    void do_fill_ellipse(Vec2 centre, Vec2 radii, Colour colour) override {
        if (radii.x == radii.y) {
            Untextured const untextured(*list_);
            list_->AddCircleFilled(im(centre + origin_), radii.x, straight(colour));
            return;
        }
        // At 7.5 degrees a segment, an ellipse with a longer radius of 100 is missed by about 0.2
        // points at most.
        constexpr int segments = 48;
        std::vector<Vec2> points;
        for (int i = 0; i < segments; ++i) {
            float const a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / segments;
            points.push_back({centre.x + radii.x * std::cos(a), centre.y + radii.y * std::sin(a)});
        }
        // The points carry no origin yet: do_fill_convex() adds it.
        do_fill_convex(points, colour);
    }
    void do_fill_convex(std::span<Vec2 const> points, Colour colour) override {
        std::vector<ImVec2> const ordered = clockwise(points, origin_);
        Untextured const untextured(*list_);
        list_->AddConvexPolyFilled(ordered.data(), static_cast<int>(ordered.size()), straight(colour));
    }
    void do_stroke_path(std::span<Vec2 const> points, bool closed, float width, Colour colour) override {
        std::vector<ImVec2> placed;
        for (Vec2 p : points)
            placed.push_back(im(p + origin_));
        Untextured const untextured(*list_);
        list_->AddPolyline(placed.data(), static_cast<int>(placed.size()), straight(colour),
                           closed ? ImDrawFlags_Closed : ImDrawFlags_None, width);
    }
    void do_mesh(ui::Mesh const& mesh) override {
        if (mesh.vertices.empty() || mesh.indices.empty())
            return;
        // Our meshes keep their colours and textures premultiplied.
        begin_premultiplied_blending(*list_);
        list_->PushTextureID(texture_id(mesh.texture.value_or(no_texture)));
        list_->PrimReserve(static_cast<int>(mesh.indices.size()), static_cast<int>(mesh.vertices.size()));
        // Read after PrimReserve(), which may start a new vertex offset and reset the counter to
        // 0, and before PrimWriteVtx() advances it. With 120 vertices already there, mesh index 3
        // becomes 123.
        auto const first = static_cast<ImDrawIdx>(list_->_VtxCurrentIdx);
        for (ui::Vertex const& v : mesh.vertices)
            list_->PrimWriteVtx(im(v.position + origin_), im(v.uv), premultiplied(v.colour));
        for (std::uint32_t index : mesh.indices)
            list_->PrimWriteIdx(static_cast<ImDrawIdx>(first + index));
        list_->PopTextureID();
        // Shapes drawn after this are in straight alpha again.
        end_premultiplied_blending(*list_);
    }
    void do_ring_gradient(ui::RingGradient const& gradient) override {
        ui::RingGradient placed = gradient;
        placed.centre = placed.centre + origin_;
        // The layer gets the shifted copy, but do_mesh() adds the origin itself and so takes the
        // original.
        if (base_layer_ == nullptr || !base_layer_->take_gradient(placed, clip_depth_ > 0))
            do_mesh(ring_gradient_mesh(gradient));
    }
    void do_text(Vec2 top_left, ui::Font font, std::string_view text, Colour colour) override {
        ImFont* face = ui_host::font(*ImGui::GetIO().Fonts, faces_, font.family, font.size);
        // The end is passed because a string_view need not end in a zero.
        list_->AddText(face, font.size, im(top_left + origin_), straight(colour), text.data(),
                       text.data() + text.size());
    }

private:
    std::span<ui::BakedFace const> faces_;
    ImDrawList* list_;
    Vec2 origin_;
    // Null sends every shape to the draw list.
    BaseLayerBuilder* base_layer_;
    int clip_depth_ = 0;
    ImDrawListSplitter splitter_;
};

ImGuiDrawingArea::ImGuiDrawingArea(ui::ValueAnimations& animations, double time, std::span<ui::BakedFace const> faces,
                                   AreaPlacement placement, BaseLayerBuilder* base_layer, std::optional<Rect> not_mine)
    : painter_(std::make_unique<ImGuiPainter>(faces, placement.origin, base_layer)), animations_(&animations),
      time_(time), placement_(placement), not_mine_(not_mine) {}

// Defined here, where ImGuiPainter is complete, as the unique_ptr needs to delete it.
ImGuiDrawingArea::~ImGuiDrawingArea() = default;

ui::Painter& ImGuiDrawingArea::painter() {
    return *painter_;
}

Rect ImGuiDrawingArea::rect() const {
    return {{0.0f, 0.0f}, placement_.size};
}

ui::Response ImGuiDrawingArea::interact(std::string_view, std::string_view, Rect const& rect) {
    // Identifiers matter to ImGui's own widgets only: hover and click here
    // follow the pointer over the rectangle, frame by frame.
    ImGuiIO const& io = ImGui::GetIO();
    Vec2 const pointer = Vec2{io.MousePos.x, io.MousePos.y} - placement_.origin;
    bool const hovered = ImGui::IsMousePosValid() && contains(rect, pointer);
    Vec2 const pressed_at = Vec2{io.MouseClickedPos[0].x, io.MouseClickedPos[0].y} - placement_.origin;
    // A click needs both press and release inside the rectangle; dragging in from outside does not
    // count. Nothing captures the pointer, so overlapping rectangles both answer.
    bool const clicked = hovered && ImGui::IsMouseReleased(ImGuiMouseButton_Left) && contains(rect, pressed_at);
    return {hovered, clicked};
}

std::optional<Vec2> ImGuiDrawingArea::pointer_position() const {
    if (!ImGui::IsMousePosValid())
        return std::nullopt;
    ImGuiIO const& io = ImGui::GetIO();
    return Vec2{io.MousePos.x, io.MousePos.y} - placement_.origin;
}

bool ImGuiDrawingArea::clicked_anywhere() const {
    if (!ImGui::IsMouseReleased(ImGuiMouseButton_Left))
        return false;
    ImGuiIO const& io = ImGui::GetIO();
    // Judged by where the press lay, not the release, in unshifted window points like not_mine_.
    // With (100,100) to (300,200) excluded, a press at (150,150) released at (500,500) is left
    // out, and the reverse counts.
    return !not_mine_ || !contains(*not_mine_, Vec2{io.MouseClickedPos[0].x, io.MouseClickedPos[0].y});
}

void ImGuiDrawingArea::ask_for_pointing_hand() {
    // ImGui goes back to the arrow at each new frame, so the hand has to be asked for in every
    // frame that wants it.
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
}

RedrawDelay ImGuiDrawingArea::redraw_delay() const {
    std::optional<double> const delay = redraw_.delay();
    if (!delay)
        return no_redraw;
    // A negative delay counts as now: -0.2 becomes 0.
    return std::chrono::duration_cast<RedrawDelay>(std::chrono::duration<double>(std::max(*delay, 0.0)));
}

} // namespace mirtel::ui_host
