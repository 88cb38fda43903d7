/*
 * Draws a frame in layers: clears for the flat parts of the base, opaque shaded rectangles for its
 * gradients, then Dear ImGui's lists blended on top. create() builds two shader programs and two
 * vertex arrays, one laid out for ImDrawVert and one for ShadedVertex, and render() moves between
 * them. While the lists are drawn, ListState mirrors the program and blending set in OpenGL, so a
 * command switches them only when it needs something else. Draw callbacks serve as markers, told
 * apart by address and not called. Textures made here are gathered in textures_ and deleted with
 * the renderer.
 */
#include "imgui_renderer.h"

#include "glx_context.h"
#include "mirtel/support/standard_error.h"

#include <imgui.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <string>

namespace mirtel::ui_host {

namespace {

// The locations are the attribute numbers create() enables: 0, 1 and 2 for the ImDrawVert array, 0
// and 2 for the shaded one.
char const* const vertex_shader = R"(#version 330 core
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 uv;
layout(location = 2) in vec4 colour;
uniform mat4 projection;
out vec2 frag_uv;
out vec4 frag_colour;
void main() {
    frag_uv = uv;
    frag_colour = colour;
    gl_Position = projection * vec4(position, 0.0, 1.0);
}
)";

// One shader serves glyphs and pictures: the font texture's swizzle makes it sample as white with
// the coverage as alpha, so the product is the text's colour at that coverage.
char const* const textured_fragment_shader = R"(#version 330 core
uniform sampler2D picture;
in vec2 frag_uv;
in vec4 frag_colour;
out vec4 out_colour;
void main() {
    out_colour = frag_colour * texture(picture, frag_uv);
}
)";

// Without texture coordinates to interpolate and no texture to sample.
char const* const untextured_vertex_shader = R"(#version 330 core
layout(location = 0) in vec2 position;
layout(location = 2) in vec4 colour;
uniform mat4 projection;
out vec4 frag_colour;
void main() {
    frag_colour = colour;
    gl_Position = projection * vec4(position, 0.0, 1.0);
}
)";

// Serves both vertex arrays: colours arrive as floats whether they were stored as bytes
// (ImDrawVert) or as floats (ShadedVertex).
char const* const untextured_fragment_shader = R"(#version 330 core
in vec4 frag_colour;
out vec4 out_colour;
void main() {
    out_colour = frag_colour;
}
)";

// The caller owns the shader on success; on failure it is deleted here, after its log is read, and
// the error carries at most 511 characters of that log.
support::Result<GLuint> compile(GLenum kind, char const* source) {
    GLuint const shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled == GL_TRUE)
        return shader;
    char log[512] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    glDeleteShader(shader);
    return std::unexpected("a shader does not compile: " + std::string(log));
}

struct Program {
    GLuint program = 0;
    // glGetUniformLocation also gives -1 for a uniform the program does not use, and OpenGL
    // ignores a value set at -1.
    GLint projection = -1;
};

support::Result<Program> link(char const* vertex_source, char const* fragment_source) {
    GLuint const vertex = MIRTEL_TRY(compile(GL_VERTEX_SHADER, vertex_source));
    support::Result<GLuint> const fragment = compile(GL_FRAGMENT_SHADER, fragment_source);
    // No program holds the vertex shader yet, so it has to be freed by hand here.
    if (!fragment) {
        glDeleteShader(vertex);
        return std::unexpected(fragment.error());
    }
    GLuint const program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, *fragment);
    glLinkProgram(program);
    // A deleted shader that is still attached lives until its program goes, so from here on
    // deleting the program frees all three, on failure as well as later.
    glDeleteShader(vertex);
    glDeleteShader(*fragment);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        glDeleteProgram(program);
        return std::unexpected(std::string("the shaders do not link"));
    }
    return Program{program, glGetUniformLocation(program, "projection")};
}

// The body does nothing: its address in a command is what draw_callback() recognises.
void blend_premultiplied(ImDrawList const*, ImDrawCmd const*) {}

// llvmpipe draws the triangles of a call two by two as rectangles only when
// the call holds a multiple of six indices and it splits no call in parts:
// at most 1020 indices (docs/software-rasteriser.md).
constexpr std::size_t rects_per_call = 170;

// create() describes `colour` to OpenGL as four floats in a row, so Rgba has to keep that layout.
struct ShadedVertex {
    float x;
    float y;
    Rgba colour;
};

enum class Blending {
    Straight,
    Premultiplied,
};

void set_blending(Blending blending) {
    glBlendEquation(GL_FUNC_ADD);
    // The framebuffer holds premultiplied colours, which is what the
    // compositor blends: Dear ImGui's straight colours are multiplied by
    // their alpha on the way in, the helper's own are premultiplied already;
    // alpha is kept as coverage either way.
    if (blending == Blending::Straight)
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    else
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

using Projection = std::array<std::array<float, 4>, 4>;

// From the rectangle's points, y growing downwards, to OpenGL's clip space.
Projection projection(float left, float top, float right, float bottom) {
    // Each inner array is a column, the order OpenGL reads without transposing. For a window of
    // 800 × 600 at 0, 0: x = 0 gives -1 and x = 800 gives 2 - 1 = 1; y = 0 gives 1 and y = 600
    // gives -2 + 1 = -1, so the top row lands at the top.
    return {{
        {2.0f / (right - left), 0.0f, 0.0f, 0.0f},
        {0.0f, 2.0f / (top - bottom), 0.0f, 0.0f},
        {0.0f, 0.0f, -1.0f, 0.0f},
        {(right + left) / (left - right), (top + bottom) / (bottom - top), 0.0f, 1.0f},
    }};
}

} // namespace

struct ImGuiRenderer::Programs {
    Program textured;
    Program untextured;
    GLuint vertex_array = 0;
    GLuint vertices = 0;
    GLuint indices = 0;
    // Shaded rectangles: four corners of float colours each, and the
    // indices of rects_per_call of them.
    GLuint shaded_array = 0;
    GLuint shaded_vertices = 0;
    GLuint shaded_indices = 0;
};

support::Result<std::unique_ptr<ImGuiRenderer>> ImGuiRenderer::create() {
    auto programs = std::make_unique<Programs>();
    support::Result<Program> const textured = link(vertex_shader, textured_fragment_shader);
    if (!textured)
        return std::unexpected("the OpenGL renderer cannot start: " + textured.error());
    support::Result<Program> const untextured = link(untextured_vertex_shader, untextured_fragment_shader);
    // No renderer exists yet whose destructor would free the first program.
    if (!untextured) {
        glDeleteProgram(textured->program);
        return std::unexpected("the OpenGL renderer cannot start: " + untextured.error());
    }
    programs->textured = *textured;
    programs->untextured = *untextured;
    // glUniform1i acts on the program in use, so this comes first. The sampler reads unit 0, the
    // one set_up_state() makes active.
    glUseProgram(programs->textured.program);
    glUniform1i(glGetUniformLocation(programs->textured.program, "picture"), 0);
    glGenVertexArrays(1, &programs->vertex_array);
    glGenBuffers(1, &programs->vertices);
    glGenBuffers(1, &programs->indices);
    glBindVertexArray(programs->vertex_array);
    // glVertexAttribPointer records the buffer bound at the time of the call, so the binding must
    // come before the pointers.
    glBindBuffer(GL_ARRAY_BUFFER, programs->vertices);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                          reinterpret_cast<void*>(offsetof(ImDrawVert, pos)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                          reinterpret_cast<void*>(offsetof(ImDrawVert, uv)));
    // The colour is packed in four bytes; GL_TRUE scales 0 … 255 to 0 … 1.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ImDrawVert),
                          reinterpret_cast<void*>(offsetof(ImDrawVert, col)));
    // The index buffer's binding is kept in the vertex array, so this has to happen while
    // vertex_array is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, programs->indices);

    glGenVertexArrays(1, &programs->shaded_array);
    glGenBuffers(1, &programs->shaded_vertices);
    glGenBuffers(1, &programs->shaded_indices);
    glBindVertexArray(programs->shaded_array);
    glBindBuffer(GL_ARRAY_BUFFER, programs->shaded_vertices);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(ShadedVertex),
                          reinterpret_cast<void*>(offsetof(ShadedVertex, x)));
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(ShadedVertex),
                          reinterpret_cast<void*>(offsetof(ShadedVertex, colour)));
    // Two triangles for each rectangle, sharing the corners 0 and 2: rectangle 1 gives 4, 5, 6, 4,
    // 6, 7. The highest index is 4 × 169 + 3 = 679, well within 16 bits.
    std::vector<GLushort> corners;
    for (std::size_t rect = 0; rect < rects_per_call; ++rect)
        for (std::size_t corner : {0, 1, 2, 0, 2, 3})
            corners.push_back(static_cast<GLushort>(4 * rect + corner));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, programs->shaded_indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(corners.size() * sizeof(GLushort)), corners.data(),
                 GL_STATIC_DRAW);
    // With shaded_array no longer bound, a later index buffer binding cannot replace the one it
    // has just recorded.
    glBindVertexArray(programs->vertex_array);
    return std::unique_ptr<ImGuiRenderer>(new ImGuiRenderer(std::move(programs)));
}

ImGuiRenderer::ImGuiRenderer(std::unique_ptr<Programs> programs) : programs_(std::move(programs)) {}

ImGuiRenderer::~ImGuiRenderer() {
    if (!textures_.empty())
        glDeleteTextures(static_cast<GLsizei>(textures_.size()), textures_.data());
    glDeleteBuffers(1, &programs_->vertices);
    glDeleteBuffers(1, &programs_->indices);
    glDeleteVertexArrays(1, &programs_->vertex_array);
    glDeleteBuffers(1, &programs_->shaded_vertices);
    glDeleteBuffers(1, &programs_->shaded_indices);
    glDeleteVertexArrays(1, &programs_->shaded_array);
    glDeleteProgram(programs_->textured.program);
    glDeleteProgram(programs_->untextured.program);
}

void ImGuiRenderer::upload_fonts(ImFontAtlas& atlas) {
    unsigned char* coverage = nullptr;
    int width = 0;
    int height = 0;
    // Builds the atlas first if it is not built yet. The pixels stay the atlas's own, so they must
    // be uploaded before ClearTexData().
    atlas.GetTexDataAsAlpha8(&coverage, &width, &height);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Rows of one-byte pixels follow each other without padding. With OpenGL's default alignment
    // of 4, a width of 510 would be read as rows of 512 bytes and the picture would slant.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, coverage);
    // White glyphs whose coverage is their alpha, as Dear ImGui's own
    // RGBA atlas holds them, at a quarter of the memory.
    GLint const swizzle[] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    textures_.push_back(texture);
    // The id is the OpenGL name itself, which draw_command() turns back. OpenGL gives out no
    // texture named 0, so it cannot be mistaken for no_texture.
    atlas.SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture)));
    atlas.ClearTexData();
}

ui::TextureId ImGuiRenderer::create_texture(std::span<std::uint8_t const> rgba, int width, int height) {
    return make_texture(rgba, width, height, false);
}

ui::TextureId ImGuiRenderer::create_shade_texture(std::span<std::uint8_t const> alpha, int width, int height) {
    return make_texture(alpha, width, height, true);
}

// `pixels` must hold width × height bytes when `alpha_only` is set and four times as many
// otherwise: OpenGL reads that much from the bare pointer.
ui::TextureId ImGuiRenderer::make_texture(std::span<std::uint8_t const> pixels, int width, int height,
                                          bool alpha_only) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Mipmaps: the mascot is drawn at a fraction of its pixels.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // OpenGL repeats textures by default, and filtering at an edge would then mix in pixels from
    // the opposite one.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    if (alpha_only) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, pixels.data());
        // Black premultiplied by any alpha is still black, so only alpha needs storing: a byte of
        // 128 samples as (0, 0, 0, 0.5).
        GLint const swizzle[] = {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }
    // Works from level 0, so it follows the upload. Without the smaller levels the mipmap filter
    // set above would leave the texture incomplete.
    glGenerateMipmap(GL_TEXTURE_2D);
    textures_.push_back(texture);
    return texture;
}

// The order is the layering. The clears can run before set_up_state() because nothing it sets
// affects glClear; the scissor test does, and clear_base() handles that itself. The gradients are
// drawn unblended, so they must come before the lists.
void ImGuiRenderer::render(ImDrawData const& data, BaseLayer const& base, int width, int height) {
    glViewport(0, 0, width, height);
    clear_base(base, width, height);
    set_up_state();
    draw_base_gradients(base, width, height);
    draw_lists(data, height);
}

void ImGuiRenderer::set_up_state() {
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glActiveTexture(GL_TEXTURE0);
}

void ImGuiRenderer::clear_base(BaseLayer const& base, int width, int height) {
    glDisable(GL_SCISSOR_TEST);
    for (BaseClear const& clear : base_clears(base, width, height)) {
        // A clear of the whole window goes without the scissor. It has to come before any smaller
        // one, as the test stays on once a smaller one has enabled it.
        if (clear.width != width || clear.height != height) {
            glEnable(GL_SCISSOR_TEST);
            // OpenGL counts rows from the bottom: in a window 600 high, a clear at y = 10 that is
            // 50 high starts at 600 - 10 - 50 = 540.
            glScissor(clear.x, height - clear.y - clear.height, clear.width, clear.height);
        }
        glClearColor(clear.colour.r / 255.0f, clear.colour.g / 255.0f, clear.colour.b / 255.0f,
                     clear.colour.a / 255.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
}

// The base's gradients replace what the clears left: their colours are
// blended over it already.
void ImGuiRenderer::draw_base_gradients(BaseLayer const& base, int width, int height) {
    // The rectangles depend on these three values alone, so they are kept until one changes. The
    // size starts at 0 × 0, which makes the first frame in a real window work them out.
    if (base != shaded_base_ || width != shaded_width_ || height != shaded_height_) {
        shaded_base_ = base;
        shaded_width_ = width;
        shaded_height_ = height;
        shaded_ = base_rects(base, width, height);
    }
    if (shaded_.empty())
        return;
    glUseProgram(programs_->untextured.program);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    Projection const window = projection(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
    // draw_lists() sets this same uniform to Dear ImGui's coordinates later in the frame, so it
    // has to be set again each time.
    glUniformMatrix4fv(programs_->untextured.projection, 1, GL_FALSE, &window[0][0]);
    draw_shaded(shaded_);
}

void ImGuiRenderer::draw_shaded(std::span<ShadedRect const> rects) {
    std::vector<ShadedVertex> vertices;
    vertices.reserve(4 * rects.size());
    for (ShadedRect const& rect : rects) {
        // Clockwise from the top left, the order of rect.corners; the indices made in create()
        // rely on it.
        vertices.push_back({rect.rect.min.x, rect.rect.min.y, rect.corners[0]});
        vertices.push_back({rect.rect.max.x, rect.rect.min.y, rect.corners[1]});
        vertices.push_back({rect.rect.max.x, rect.rect.max.y, rect.corners[2]});
        vertices.push_back({rect.rect.min.x, rect.rect.max.y, rect.corners[3]});
    }
    glBindVertexArray(programs_->shaded_array);
    // The vertex array brings its index buffer along but not this binding, which glBufferData
    // needs.
    glBindBuffer(GL_ARRAY_BUFFER, programs_->shaded_vertices);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(ShadedVertex)), vertices.data(),
                 GL_STREAM_DRAW);
    // The same indices serve every call, shifted by the base vertex: 400 rectangles go out as 170,
    // 170 and 60, starting at vertices 0, 680 and 1360.
    for (std::size_t first = 0; first < rects.size(); first += rects_per_call) {
        std::size_t const count = std::min(rects_per_call, rects.size() - first);
        glDrawElementsBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(6 * count), GL_UNSIGNED_SHORT, nullptr,
                                 static_cast<GLint>(4 * first));
    }
}

// What the commands of the lists change as they go.
struct ImGuiRenderer::ListState {
    // Both fields must match what is set in OpenGL, since a switch is skipped when they already
    // hold the wanted value.
    Program const* program;
    Blending blending;
};

void ImGuiRenderer::draw_lists(ImDrawData const& data, int height) {
    glEnable(GL_BLEND);
    glEnable(GL_SCISSOR_TEST);
    glBindVertexArray(programs_->vertex_array);
    glBindBuffer(GL_ARRAY_BUFFER, programs_->vertices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, programs_->indices);
    // Dear ImGui's points, from DisplayPos at the top left, to the window.
    ui::Vec2 const origin{data.DisplayPos.x, data.DisplayPos.y};
    Projection const points =
        projection(origin.x, origin.y, origin.x + data.DisplaySize.x, origin.y + data.DisplaySize.y);
    // Uniforms belong to a program, so each gets its own copy now and draw_command() can switch
    // without setting it again.
    for (Program const* program : {&programs_->textured, &programs_->untextured}) {
        glUseProgram(program->program);
        glUniformMatrix4fv(program->projection, 1, GL_FALSE, &points[0][0]);
    }
    // The loop above leaves the untextured program in use, which is what the state has to start
    // with; reordering its list means changing this too.
    ListState state{&programs_->untextured, Blending::Straight};
    set_blending(state.blending);
    // The state is passed on from list to list, so blending switched in one list holds in the next
    // until a callback switches it back.
    for (int list = 0; list < data.CmdListsCount; ++list)
        draw_list(*data.CmdLists[list], origin, height, state);
    glDisable(GL_SCISSOR_TEST);
}

void ImGuiRenderer::draw_list(ImDrawList const& list, ui::Vec2 origin, int height, ListState& state) {
    // Fills the buffers draw_lists() bound, replacing the previous list's contents; the offsets in
    // the commands count from the start of their own list.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.VtxBuffer.Size) * sizeof(ImDrawVert),
                 list.VtxBuffer.Data, GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.IdxBuffer.Size) * sizeof(ImDrawIdx),
                 list.IdxBuffer.Data, GL_STREAM_DRAW);
    for (ImDrawCmd const& command : list.CmdBuffer)
        if (command.UserCallback != nullptr)
            run_callback(command, state);
        else
            draw_command(command, origin, height, state);
}

void ImGuiRenderer::draw_command(ImDrawCmd const& command, ui::Vec2 origin, int height, ListState& state) {
    ImVec2 const clip_min(command.ClipRect.x - origin.x, command.ClipRect.y - origin.y);
    ImVec2 const clip_max(command.ClipRect.z - origin.x, command.ClipRect.w - origin.y);
    // An empty clip rectangle shows nothing, and glScissor rejects a negative size.
    if (clip_max.x <= clip_min.x || clip_max.y <= clip_min.y)
        return;
    // Turned upside down as in clear_base(): the lower edge of the clip rectangle gives the
    // scissor's y. The casts cut fractions off.
    glScissor(static_cast<int>(clip_min.x), static_cast<int>(static_cast<float>(height) - clip_max.y),
              static_cast<int>(clip_max.x - clip_min.x), static_cast<int>(clip_max.y - clip_min.y));
    auto const texture = reinterpret_cast<std::uintptr_t>(command.GetTexID());
    Program const* wanted = texture == no_texture ? &programs_->untextured : &programs_->textured;
    if (wanted != state.program)
        glUseProgram((state.program = wanted)->program);
    // The untextured program samples nothing, so whatever texture was bound before can stay.
    if (texture != no_texture)
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
    // ImDrawIdx has 16 bits by default, but Dear ImGui can be configured for 32.
    GLenum const index_type = sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
    // OpenGL takes the index offset in bytes: IdxOffset 300 with 16-bit indices becomes 600.
    // VtxOffset is added to each index, which lets 16-bit indices reach vertices past 65535.
    glDrawElementsBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(command.ElemCount), index_type,
                             reinterpret_cast<void*>(command.IdxOffset * sizeof(ImDrawIdx)),
                             static_cast<GLint>(command.VtxOffset));
}

void ImGuiRenderer::run_callback(ImDrawCmd const& command, ListState& state) {
    Blending wanted = Blending::Straight;
    switch (draw_callback(command)) {
    case DrawCallback::PremultipliedBlending: wanted = Blending::Premultiplied; break;
    case DrawCallback::StraightBlending: break;
    case DrawCallback::Refused:
        // The negated text is false, so this stops a build with assertions; others go on to the
        // message, told once in the renderer's life.
        assert(!"a draw callback the renderer does not know");
        if (!refusal_told_)
            support::write_diagnostic("the renderer skips a draw callback it does not know");
        refusal_told_ = true;
        // Leaves the blending as it was, so the commands that follow draw as if the callback were
        // not there.
        return;
    }
    if (wanted != state.blending)
        set_blending(state.blending = wanted);
}

DrawCallback draw_callback(ImDrawCmd const& command) {
    if (command.UserCallback == blend_premultiplied)
        return DrawCallback::PremultipliedBlending;
    // Dear ImGui's marker is a special value and no function that could be called, so it has to be
    // recognised by comparison. Only the blending goes back; the renderer's other state stays.
    if (command.UserCallback == ImDrawCallback_ResetRenderState)
        return DrawCallback::StraightBlending;
    return DrawCallback::Refused;
}

// The callback takes its place among the list's commands, so shapes added earlier keep their
// blending. Pairs do not nest: the first end returns to straight alpha however many begins came
// before it.
void begin_premultiplied_blending(ImDrawList& draw_list) {
    draw_list.AddCallback(blend_premultiplied, nullptr);
}

void end_premultiplied_blending(ImDrawList& draw_list) {
    draw_list.AddCallback(ImDrawCallback_ResetRenderState, nullptr);
}

} // namespace mirtel::ui_host
