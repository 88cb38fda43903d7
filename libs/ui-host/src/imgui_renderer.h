#pragma once

#include "mirtel/support/result.h"
#include "mirtel/ui/geometry.h"
#include "mirtel/ui/painter.h"
#include "shaded_rects.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct ImDrawData;
struct ImDrawList;
struct ImFontAtlas;

namespace mirtel::ui_host {

// What a window shows at the very bottom, below everything its draw lists
// hold: rectangles of flat colour (the veil, the dimmed bands around a
// target), then ring gradients over them (the shade behind the helper, the
// eye's glow). The renderer paints the rectangles by clearing the
// framebuffer, and the gradients as shaded rectangles drawn with no
// blending, their colours blended over the flat ones beforehand: either
// costs a software rasteriser about as little as a clear, where blending a
// shape over the whole window costs it as much as the rest of the frame.
struct BaseLayer {
    struct Fill {
        ui::Rect rect;     // window points
        ui::Colour colour; // premultiplied

        friend bool operator==(Fill const&, Fill const&) = default;
    };
    // In painting order: a later fill lies over an earlier one.
    std::vector<Fill> fills;
    // Over the fills, in painting order; each one shadeable(), in window
    // points.
    std::vector<ui::RingGradient> gradients;

    friend bool operator==(BaseLayer const&, BaseLayer const&) = default;
};

// One clear of a base layer: the colour and the window's pixels it covers,
// rows counted from the top.
struct BaseClear {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    ui::Colour colour;
    bool operator==(BaseClear const&) const = default;
};

// The clears that paint `layer` over a transparent window of `width` ×
// `height` pixels: first the whole window in the colour that covers most of
// it, then each part of another colour. A pixel belongs to a rectangle when
// its centre lies inside, as the rasteriser decides for a drawn one.
std::vector<BaseClear> base_clears(BaseLayer const& layer, int width, int height);

// The shaded rectangles that paint the gradients of `layer` over its clears,
// in a window of `width` × `height` pixels.
std::vector<ShadedRect> base_rects(BaseLayer const& layer, int width, int height);

// Draws a Dear ImGui frame with OpenGL 3.3 into the current context's
// window, over its base layer, leaving premultiplied colours in the
// framebuffer for the compositing manager. Shapes drawn with no texture
// (texture 0, no_texture below) take a shader that samples nothing, at
// half the rasteriser's cost; the font atlas is one channel of coverage.
// Lives on the main thread with its GL context current.
class ImGuiRenderer {
public:
    // "the OpenGL renderer cannot start: …" when its shaders do not build.
    static support::Result<std::unique_ptr<ImGuiRenderer>> create();
    ~ImGuiRenderer();
    ImGuiRenderer(ImGuiRenderer const&) = delete;
    ImGuiRenderer& operator=(ImGuiRenderer const&) = delete;

    // Bakes `atlas` into a texture of coverage alone, sets the atlas's
    // texture, and frees the atlas's own pixels, which are not needed again.
    void upload_fonts(ImFontAtlas& atlas);

    // A texture of premultiplied RGBA pixels (rows top to bottom) with
    // mipmaps, living as long as the renderer.
    ui::TextureId create_texture(std::span<std::uint8_t const> rgba, int width, int height);
    // The same for an image that is black throughout, of `alpha` alone: a
    // quarter of the memory, the same pixels drawn.
    ui::TextureId create_shade_texture(std::span<std::uint8_t const> alpha, int width, int height);

    // Clears the framebuffer to `base` and draws `data` over it.
    void render(ImDrawData const& data, BaseLayer const& base, int width, int height);

private:
    struct Programs;
    ui::TextureId make_texture(std::span<std::uint8_t const> pixels, int width, int height, bool alpha_only);
    explicit ImGuiRenderer(std::unique_ptr<Programs> programs);
    void draw(std::span<ShadedRect const> rects);

    std::unique_ptr<Programs> programs_;
    std::vector<unsigned> textures_;
    // The last frame's base and the rectangles of its gradients: a base
    // that stays (the shade behind a helper at rest) is cut up once.
    BaseLayer shaded_base_;
    int shaded_width_ = 0;
    int shaded_height_ = 0;
    std::vector<ShadedRect> shaded_;
};

// The texture of shapes that have none: draw-list commands on it take the
// renderer's untextured shader. Push it around such shapes.
inline constexpr ui::TextureId no_texture = 0;

// Draw-list commands between these two blend premultiplied colours (the
// helper's own meshes and textures) instead of Dear ImGui's straight alpha.
void begin_premultiplied_blending(ImDrawList& draw_list);
void end_premultiplied_blending(ImDrawList& draw_list);

} // namespace mirtel::ui_host
