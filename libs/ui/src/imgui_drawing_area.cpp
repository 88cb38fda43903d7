/*
 * Carries out the program's own painting and input calls with ImGui, for one window and one frame.
 * Callers paint in coordinates relative to the window, and the painter adds the window's position.
 * Plain shapes and text have their premultiplied colours converted for ImGui's blending, while
 * meshes keep theirs and switch the blending instead. An area must be made while an ImGui window
 * is open, and its redraw delay is read after the painting that may ask for one.
 */
#include "mirtel/ui/imgui_drawing_area.h"

#include "mirtel/theme/colours.h"
#include "mirtel/ui/fonts.h"

#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <vector>

namespace mirtel::ui {

namespace {

ImVec2 im(Vec2 v) {
    return {v.x, v.y};
}

// ImGui blends straight alpha; our colours are premultiplied.
ImU32 straight(Colour colour) {
    return theme::straight_alpha(colour);
}

// Packs the channels unchanged, for meshes drawn under premultiplied blending.
ImU32 premultiplied(Colour colour) {
    return IM_COL32(colour.r, colour.g, colour.b, colour.a);
}

// ImGui's anti-aliased fill puts its fringe outside only for shapes wound
// clockwise on screen.
std::vector<ImVec2> clockwise(std::span<Vec2 const> points, Vec2 offset) {
    std::vector<ImVec2> out;
    out.reserve(points.size());
    // The shoelace sum. With y pointing down, a positive sum means clockwise on screen: (0,0),
    // (1,0), (1,1), (0,1) gives 2, twice the area of the unit square. The offset moves the shape
    // without changing its area, so the sum can leave it out.
    float twice_area = 0.0f;
    for (std::size_t i = 0; i < points.size(); ++i) {
        Vec2 const a = points[i];
        Vec2 const b = points[(i + 1) % points.size()];
        twice_area += a.x * b.y - b.x * a.y;
        out.push_back(im(a + offset));
    }
    if (twice_area < 0.0f)
        std::reverse(out.begin(), out.end());
    return out;
}

} // namespace

class ImGuiDrawingArea::ImGuiPainter final : public Painter {
public:
    ImGuiPainter() : list_(ImGui::GetWindowDrawList()), origin_{ImGui::GetWindowPos().x, ImGui::GetWindowPos().y} {}

    float advance(Font font, char32_t character) const override {
        ImFont* face = ui::font(*ImGui::GetIO().Fonts, font.family, font.size);
        // Characters beyond 0xFFFF, such as U+1F600, are measured as the font's fallback
        // character.
        ImWchar const c = character <= 0xFFFF ? static_cast<ImWchar>(character) : face->FallbackChar;
        // The face holds advances for its own size: an advance of 9 in a face of size 18 becomes 8
        // at size 16.
        return face->GetCharAdvance(c) * font.size / face->FontSize;
    }
    float row_height(Font font) const override { return font.size; }

    // The last argument intersects the new clip with the current one, so a nested clip cannot
    // paint outside its parent.
    void push_clip(Rect const& rect) override {
        list_->PushClipRect(im(rect.min + origin_), im(rect.max + origin_), true);
    }
    void pop_clip() override { list_->PopClipRect(); }

    // Layers are joined in number order at the merge: what is painted into layer 0 lies under
    // layer 1, even if it was painted later. Call split, then set_layer as needed, then merge.
    void split(int layers) override { splitter_.Split(list_, layers); }
    void set_layer(int layer) override { splitter_.SetCurrentChannel(list_, layer); }
    void merge() override { splitter_.Merge(list_); }

protected:
    void do_fill_rect(Rect const& rect, float rounding, Colour colour) override {
        list_->AddRectFilled(im(rect.min + origin_), im(rect.max + origin_), straight(colour), rounding);
    }
    void do_stroke_rect(Rect const& rect, float rounding, float width, Colour colour) override {
        // ImGui centres a stroke on its path, so the path is moved inwards by half the width to
        // keep the stroke inside the rectangle. A width of 5 with a rounding of 14 gives an inset
        // of 2.5 and a path rounding of 11.5.
        float const half = width / 2.0f;
        list_->PathRect(im(rect.min + origin_ + Vec2{half, half}), im(rect.max + origin_ - Vec2{half, half}),
                        std::max(rounding - half, 0.0f));
        list_->PathStroke(straight(colour), ImDrawFlags_Closed, width);
    }
    void do_fill_ellipse(Vec2 centre, Vec2 radii, Colour colour) override {
        if (radii.x == radii.y) {
            list_->AddCircleFilled(im(centre + origin_), radii.x, straight(colour));
            return;
        }
        // Unequal radii are drawn as a polygon with a corner every 7.5 degrees.
        constexpr int segments = 48;
        std::vector<Vec2> points;
        for (int i = 0; i < segments; ++i) {
            float const a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / segments;
            points.push_back({centre.x + radii.x * std::cos(a), centre.y + radii.y * std::sin(a)});
        }
        do_fill_convex(points, colour);
    }
    void do_fill_convex(std::span<Vec2 const> points, Colour colour) override {
        std::vector<ImVec2> const ordered = clockwise(points, origin_);
        list_->AddConvexPolyFilled(ordered.data(), static_cast<int>(ordered.size()), straight(colour));
    }
    void do_stroke_path(std::span<Vec2 const> points, bool closed, float width, Colour colour) override {
        std::vector<ImVec2> placed;
        for (Vec2 p : points)
            placed.push_back(im(p + origin_));
        list_->AddPolyline(placed.data(), static_cast<int>(placed.size()), straight(colour),
                           closed ? ImDrawFlags_Closed : ImDrawFlags_None, width);
    }
    void do_mesh(Mesh const& mesh) override {
        if (mesh.vertices.empty() || mesh.indices.empty())
            return;
        // Our meshes keep their colours and textures premultiplied; an
        // untextured one samples the atlas's white pixel.
        begin_premultiplied_blending(*list_);
        ImTextureID const texture =
            mesh.texture ? reinterpret_cast<ImTextureID>(*mesh.texture) : ImGui::GetIO().Fonts->TexID;
        ImVec2 const white = ImGui::GetFontTexUvWhitePixel();
        list_->PushTextureID(texture);
        // Reserves exactly the indices and vertices written below; the two counts must match the
        // writes.
        list_->PrimReserve(static_cast<int>(mesh.indices.size()), static_cast<int>(mesh.vertices.size()));
        // Read after the reservation, which may start a new vertex range and set this index back
        // to zero, and before the writes, which advance it. With a first index of 40, a mesh's 0,
        // 1, 2 become 40, 41, 42.
        auto const first = static_cast<ImDrawIdx>(list_->_VtxCurrentIdx);
        for (Vertex const& v : mesh.vertices)
            list_->PrimWriteVtx(im(v.position + origin_), mesh.texture ? im(v.uv) : white, premultiplied(v.colour));
        for (std::uint32_t index : mesh.indices)
            list_->PrimWriteIdx(static_cast<ImDrawIdx>(first + index));
        list_->PopTextureID();
        end_premultiplied_blending(*list_);
    }
    void do_text(Vec2 top_left, Font font, std::string_view text, Colour colour) override {
        ImFont* face = ui::font(*ImGui::GetIO().Fonts, font.family, font.size);
        // The end is passed explicitly because a string_view need not end in a null character.
        list_->AddText(face, font.size, im(top_left + origin_), straight(colour), text.data(),
                       text.data() + text.size());
    }

private:
    // Belongs to ImGui and is valid for the current frame, so the painter must not be kept beyond
    // it.
    ImDrawList* list_;
    Vec2 origin_;
    ImDrawListSplitter splitter_;
};

// The animations are the caller's and must outlive the area; they carry values from one frame to
// the next.
ImGuiDrawingArea::ImGuiDrawingArea(ValueAnimations& animations, double time)
    : painter_(std::make_unique<ImGuiPainter>()), animations_(&animations), time_(time) {}

ImGuiDrawingArea::~ImGuiDrawingArea() = default;

Painter& ImGuiDrawingArea::painter() {
    return *painter_;
}

Rect ImGuiDrawingArea::rect() const {
    ImVec2 const size = ImGui::GetIO().DisplaySize;
    return {{0.0f, 0.0f}, {size.x, size.y}};
}

Response ImGuiDrawingArea::interact(std::string_view, std::string_view, Rect const& rect) {
    // Identifiers matter to ImGui's own widgets only: hover and click here
    // follow the pointer over the rectangle, frame by frame.
    ImGuiIO const& io = ImGui::GetIO();
    Vec2 const pointer{io.MousePos.x, io.MousePos.y};
    bool const hovered = ImGui::IsMousePosValid() && contains(rect, pointer);
    Vec2 const pressed_at{io.MouseClickedPos[0].x, io.MouseClickedPos[0].y};
    // Press and release must both fall inside: pressing one button and letting go over another
    // clicks neither.
    bool const clicked = hovered && ImGui::IsMouseReleased(ImGuiMouseButton_Left) && contains(rect, pressed_at);
    return {hovered, clicked};
}

// Looks at the release alone, wherever the button was pressed.
bool ImGuiDrawingArea::clicked_anywhere() const {
    return ImGui::IsMouseReleased(ImGuiMouseButton_Left);
}

// ImGui goes back to the arrow with each new frame, so this must be asked for as long as the hand
// is wanted.
void ImGuiDrawingArea::ask_for_pointing_hand() {
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
}

RedrawDelay ImGuiDrawingArea::redraw_delay() const {
    std::optional<double> const delay = redraw_.delay();
    if (!delay)
        return no_redraw;
    // A negative delay counts as zero, that is, redraw at once.
    return std::chrono::duration_cast<RedrawDelay>(std::chrono::duration<double>(std::max(*delay, 0.0)));
}

} // namespace mirtel::ui
