/*
 * Checks which shapes a BaseLayerBuilder accepts into its base layer and when it reports having
 * drawn nothing. Both tests walk a table: each row gets a new draw list and builder, painted()
 * brings them to the row's starting state, and the row's expectation is then checked. The builder
 * is constructed on the list, so a vertex put straight into the list counts as something already
 * drawn.
 */
#include "imgui_base_layer_builder.h"

#include <gtest/gtest.h>

#include <imgui.h>

#include <functional>

namespace mirtel::ui_host {
namespace {

using ui::Colour;
using ui::Rect;

constexpr Colour veil{5, 5, 7, 115};
constexpr Colour clear{0, 0, 0, 0};
Rect const band{{0, 0}, {100, 10}};
ui::RingGradient const shade{{50, 25}, {{{0, 0}, veil}, {{60, 60}, clear}}, 96};
// Differs from shade only in its outer stop, which keeps alpha 115 where shade fades to 0; the
// first table expects this one to be refused.
ui::RingGradient const jumping{{50, 25}, {{{0, 0}, veil}, {{60, 60}, veil}}, 96};

// What was painted before the shape in question, into the layer or the list.
struct Before {
    bool a_fill = false;
    bool a_gradient = false;
    bool a_vertex = false;
};

// Fill, gradient and vertex go in this order because the builder refuses a fill after a gradient,
// and refuses both once the list holds a vertex. Returns the same builder so that a call can be
// chained on it.
BaseLayerBuilder& painted(BaseLayerBuilder& builder, ImDrawList& list, Before before) {
    // Each shape is offered only when its flag is set; an unset flag counts as success.
    bool const taken = (!before.a_fill || builder.take_fill(band, 0.0f, veil, false)) &&
                       (!before.a_gradient || builder.take_gradient(shade, false));
    EXPECT_TRUE(taken);
    if (before.a_vertex)
        list.VtxBuffer.push_back(ImDrawVert{});
    return builder;
}

TEST(BaseLayerBuilder, TakesOnlyWhatLiesUnderEverythingElseAndCanBePaintedThere) {
    struct Case {
        char const* name;
        Before before;
        std::function<bool(BaseLayerBuilder&)> offer;
        bool taken;
    };
    Case const cases[] = {
        {"a flat rectangle first", {}, [](BaseLayerBuilder& b) { return b.take_fill(band, 0.0f, veil, false); }, true},
        {"a flat rectangle over another",
         {.a_fill = true},
         [](BaseLayerBuilder& b) { return b.take_fill(band, 0.0f, veil, false); },
         true},
        {"a rounded rectangle", {}, [](BaseLayerBuilder& b) { return b.take_fill(band, 4.0f, veil, false); }, false},
        {"a rectangle inside a clip",
         {},
         [](BaseLayerBuilder& b) { return b.take_fill(band, 0.0f, veil, true); },
         false},
        {"a rectangle over a gradient",
         {.a_gradient = true},
         [](BaseLayerBuilder& b) { return b.take_fill(band, 0.0f, veil, false); },
         false},
        {"a rectangle over something drawn",
         {.a_vertex = true},
         [](BaseLayerBuilder& b) { return b.take_fill(band, 0.0f, veil, false); },
         false},
        {"a gradient over the fills",
         {.a_fill = true},
         [](BaseLayerBuilder& b) { return b.take_gradient(shade, false); },
         true},
        {"a gradient over another",
         {.a_gradient = true},
         [](BaseLayerBuilder& b) { return b.take_gradient(shade, false); },
         true},
        {"a gradient whose colour jumps",
         {},
         [](BaseLayerBuilder& b) { return b.take_gradient(jumping, false); },
         false},
        {"a gradient inside a clip", {}, [](BaseLayerBuilder& b) { return b.take_gradient(shade, true); }, false},
        {"a gradient over something drawn",
         {.a_vertex = true},
         [](BaseLayerBuilder& b) { return b.take_gradient(shade, false); },
         false},
    };
    for (Case const& c : cases) {
        ImDrawList list(nullptr);
        BaseLayerBuilder builder(list);
        // Held by value, so the offer below cannot alter what it is compared with.
        BaseLayer const before = painted(builder, list, c.before).layer();
        EXPECT_EQ(c.offer(builder), c.taken) << c.name;
        // A refused shape must leave the layer as it was, and an accepted one must change it, even
        // when the same band is filled a second time in the same colour.
        EXPECT_EQ(builder.layer() != before, c.taken) << c.name;
    }
}

TEST(BaseLayerBuilder, DrewNothingUntilSomethingWentIntoTheLayerOrTheList) {
    struct Case {
        char const* name;
        Before before;
        bool nothing;
    };
    Case const cases[] = {
        {"nothing painted", {}, true},
        {"a fill", {.a_fill = true}, false},
        {"a gradient", {.a_gradient = true}, false},
        {"something in the list", {.a_vertex = true}, false},
    };
    for (Case const& c : cases) {
        ImDrawList list(nullptr);
        BaseLayerBuilder builder(list);
        // The vertex row leaves the layer empty, so the answer must depend on the list as well.
        EXPECT_EQ(painted(builder, list, c.before).drew_nothing(), c.nothing) << c.name;
    }
}

} // namespace
} // namespace mirtel::ui_host
