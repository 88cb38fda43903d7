#pragma once

#include "base_layer.h"
#include "mirtel/support/result.h"
#include "mirtel/ui/painter.h"
#include "shaded_rects.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct ImDrawCmd;
struct ImDrawData;
struct ImDrawList;
struct ImFontAtlas;

namespace mirtel::ui_host {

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
    struct ListState;
    ui::TextureId make_texture(std::span<std::uint8_t const> pixels, int width, int height, bool alpha_only);
    explicit ImGuiRenderer(std::unique_ptr<Programs> programs);
    void set_up_state();
    void clear_base(BaseLayer const& base, int width, int height);
    void draw_base_gradients(BaseLayer const& base, int width, int height);
    void draw_shaded(std::span<ShadedRect const> rects);
    void draw_lists(ImDrawData const& data, int height);
    void draw_list(ImDrawList const& list, ui::Vec2 origin, int height, ListState& state);
    void draw_command(ImDrawCmd const& command, ui::Vec2 origin, int height, ListState& state);
    void run_callback(ImDrawCmd const& command, ListState& state);

    std::unique_ptr<Programs> programs_;
    std::vector<unsigned> textures_;
    // The last frame's base and the rectangles of its gradients: a base
    // that stays (the shade behind a helper at rest) is cut up once.
    BaseLayer shaded_base_;
    int shaded_width_ = 0;
    int shaded_height_ = 0;
    std::vector<ShadedRect> shaded_;
    // A draw callback it does not know was reported.
    bool refusal_told_ = false;
};

// What the renderer does at a draw callback in a list. Its own two set the
// blending (begin_premultiplied_blending, end_premultiplied_blending, whose
// ImDrawCallback_ResetRenderState goes back to Dear ImGui's); any other is
// refused: skipped, an assertion in a debug build and one diagnostic in a
// release build. Nothing in the helper adds another, and code run there
// would leave behind GL state that the renderer sets once a frame and its
// cheap paths depend on.
enum class DrawCallback {
    PremultipliedBlending,
    StraightBlending,
    Refused,
};
DrawCallback draw_callback(ImDrawCmd const& command);

// The texture of shapes that have none: draw-list commands on it take the
// renderer's untextured shader. Push it around such shapes.
inline constexpr ui::TextureId no_texture = 0;

// Draw-list commands between these two blend premultiplied colours (the
// helper's own meshes and textures) instead of Dear ImGui's straight alpha.
void begin_premultiplied_blending(ImDrawList& draw_list);
void end_premultiplied_blending(ImDrawList& draw_list);

} // namespace mirtel::ui_host
