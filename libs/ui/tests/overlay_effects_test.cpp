/*
 * Pins the geometry and colours of what lies over the screen: the marks around a step's target,
 * the veil, the backdrop, the eye's glow and the mascot. The paint functions draw into a
 * RecordingPainter, and the tests read the shapes back by kind and in paint order. Fades are
 * tested through one FakeDrawingArea, because their progress stays with the area and not in the
 * returned OverlayEffects: next_frame sets the time and the next call moves on from there. Colours
 * are premultiplied, so a weaker effect lowers all four channels together.
 */
#include "mirtel/ui/overlay_effects.h"

#include "recording_painter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace mirtel::ui {
namespace {

using test_doubles::FakeDrawingArea;
using test_doubles::RecordingPainter;
namespace shape = test_doubles::shape;
namespace phase = session::phase;

constexpr Rect screen{{0, 0}, {1512, 982}};

std::vector<Rect> filled_rects(RecordingPainter const& painter) {
    std::vector<Rect> rects;
    for (auto const& fill : painter.all<shape::FilledRect>())
        rects.push_back(fill.rect);
    return rects;
}

TEST(TargetMarks, DimAroundTheGrownTargetAndFrameItInside) {
    struct Case {
        char const* name;
        Rect target;
        std::vector<Rect> bands;
    };
    // The hole is the target grown by 12: {700, 400} to {800, 440} becomes {688, 388} to {812,
    // 452}. The upper and lower bands take the full width and the side bands only the hole's
    // height, so no two overlap and darken a strip twice. A band without extent is left out: 12 -
    // 12 = 0 leaves nothing above in the second case, and 1500 + 12 = 1512 is the screen's right
    // edge in the third.
    Case const cases[] = {
        {"four bands",
         {{700, 400}, {800, 440}},
         {{{0, 0}, {1512, 388}}, {{0, 452}, {1512, 982}}, {{0, 388}, {688, 452}}, {{812, 388}, {1512, 452}}}},
        {"no upper band at the top edge; the sides still run from top to bottom",
         {{700, 12}, {800, 40}},
         {{{0, 52}, {1512, 982}}, {{0, 0}, {688, 52}}, {{812, 0}, {1512, 52}}}},
        {"no right band at the right edge",
         {{1400, 400}, {1500, 440}},
         {{{0, 0}, {1512, 388}}, {{0, 452}, {1512, 982}}, {{0, 388}, {1388, 452}}}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPainter painter;
        paint_target_marks(painter, screen, c.target);
        EXPECT_EQ(filled_rects(painter), c.bands);
        for (auto const& band : painter.all<shape::FilledRect>())
            EXPECT_EQ(band.colour, (Colour{6, 7, 10, 153}));
        auto const frames = painter.all<shape::StrokedRect>();
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].rect, grown(c.target, 12));
        EXPECT_EQ(frames[0].rounding, 14);
        EXPECT_EQ(frames[0].width, 5);
        EXPECT_EQ(frames[0].colour, colours::amber);
    }
}

TEST(TargetMarks, CornerPiecesRoundTheHole) {
    RecordingPainter painter;
    Rect const target{{700, 400}, {800, 440}};
    paint_target_marks(painter, screen, target);
    Rect const r = grown(target, 12);
    auto const pieces = painter.all<shape::Convex>();
    ASSERT_EQ(pieces.size(), 4u);
    Vec2 const corners[] = {r.min, {r.max.x, r.min.y}, r.max, {r.min.x, r.max.y}};
    Vec2 const centres[] = {{r.min.x + 14, r.min.y + 14},
                            {r.max.x - 14, r.min.y + 14},
                            {r.max.x - 14, r.max.y - 14},
                            {r.min.x + 14, r.max.y - 14}};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Point 0 is the corner of the hole and the other nine form the arc. The piece fills what
        // lies between the bands' square corner and the frame's rounding of 14.
        ASSERT_EQ(pieces[i].points.size(), 10u);
        EXPECT_EQ(pieces[i].points[0], corners[i]);
        EXPECT_EQ(pieces[i].colour, (Colour{6, 7, 10, 153}));
        for (std::size_t k = 1; k < 10; ++k) {
            Vec2 const p = pieces[i].points[k];
            // The circle alone would allow an arc on any side of the centre. The two limits below
            // leave just the quarter that faces the corner; their extra 0.001 allows for float
            // rounding.
            EXPECT_NEAR(std::hypot(p.x - centres[i].x, p.y - centres[i].y), 14, 1e-3);
            // Every arc point lies within the 14 x 14 square of its corner.
            EXPECT_LE(std::abs(p.x - corners[i].x), 14.001f);
            EXPECT_LE(std::abs(p.y - corners[i].y), 14.001f);
        }
    }
    // The top-left arc runs from the left edge to the top edge.
    EXPECT_NEAR(pieces[0].points[1].x, r.min.x, 1e-3);
    EXPECT_NEAR(pieces[0].points[9].y, r.min.y, 1e-3);
}

TEST(Overlay, VeilsTheScreenWhileDimmedAndMarksAStepsTarget) {
    RecordingPainter painter;
    paint_overlay(painter, screen, phase::Thinking{"x"}, {0, 0}, 1.0f, {1.0f, 0.0f, 0.0f});
    ASSERT_EQ(filled_rects(painter), std::vector<Rect>{screen});
    EXPECT_EQ(painter.all<shape::FilledRect>()[0].colour, (Colour{5, 5, 7, 115}));

    // At half strength each channel is halved and a half rounds up: 5 gives 2.5 and so 3, 7 gives
    // 4, 115 gives 58.
    RecordingPainter half;
    paint_overlay(half, screen, phase::Thinking{"x"}, {0, 0}, 1.0f, {0.5f, 0.0f, 0.0f});
    EXPECT_EQ(half.all<shape::FilledRect>()[0].colour, (Colour{3, 3, 4, 58}));

    RecordingPainter step;
    phase::ClickStep click;
    click.step.target = {1400, 800, 200, 80}; // pixels of a 2x display
    // At scale 2 the pixel target becomes {700, 400} to {800, 440} in points, which then grows by
    // 12 to the frame below. Four fills and no fifth show that no veil lies under the marks.
    paint_overlay(step, screen, click, {0, 0}, 2.0f, {});
    ASSERT_EQ(step.all<shape::StrokedRect>().size(), 1u);
    EXPECT_EQ(step.all<shape::StrokedRect>()[0].rect, (Rect{{688, 388}, {812, 452}}));
    EXPECT_EQ(filled_rects(step).size(), 4u);
}

TEST(Effects, FadeTowardsThePhasesTargets) {
    // A new area has no fade to continue, so the first call takes Idle's targets at once and asks
    // for no further frame.
    FakeDrawingArea area(10.0);
    OverlayEffects effects = OverlayEffects::fading_towards(area, phase::Idle{});
    EXPECT_EQ(effects.dimming, 0);
    EXPECT_EQ(effects.glow, 0);
    EXPECT_EQ(effects.backdrop, 1);
    EXPECT_FALSE(area.redraw_request.delay());

    // The call that brings a new phase only starts the fades, from the time of its own frame, and
    // asks for the next frame without delay. 0.2 s later the veil is at 0.5 and the glow at 0.4,
    // which fits even fades of 0.4 s and 0.5 s. At 10.6 both are over and the requests stop.
    area.next_frame(10.0);
    (void)OverlayEffects::fading_towards(area, phase::Thinking{"x"});
    EXPECT_EQ(area.redraw_request.delay(), 0.0);
    area.next_frame(10.2);
    effects = OverlayEffects::fading_towards(area, phase::Thinking{"x"});
    EXPECT_NEAR(effects.dimming, 0.5, 1e-5);
    EXPECT_NEAR(effects.glow, 0.4, 1e-5);
    EXPECT_NEAR(effects.backdrop, 0.5, 1e-5);
    area.next_frame(10.6);
    effects = OverlayEffects::fading_towards(area, phase::Thinking{"x"});
    EXPECT_EQ(effects.dimming, 1);
    EXPECT_EQ(effects.glow, 1);
    EXPECT_EQ(effects.backdrop, 0);
    EXPECT_FALSE(area.redraw_request.delay());

    // Looking again keeps the glow, drops the veil and brings the backdrop back.
    area.next_frame(11.0);
    (void)OverlayEffects::fading_towards(area, phase::LookingAgain{});
    area.next_frame(11.4);
    effects = OverlayEffects::fading_towards(area, phase::LookingAgain{});
    EXPECT_EQ(effects.dimming, 0);
    EXPECT_EQ(effects.glow, 1);
    EXPECT_EQ(effects.backdrop, 1);
}

// The tip is at (820, 420) and the mascot faces left (-1) without tilt, so distances away from the
// pointer simply add to x in the tests below.
MascotPose left_facing() {
    return {820, 420, -1, 0, 70, 40, 54};
}

TEST(Mascot, PaintsShadowBodyArmAndTipMirroredForALeftFacingMascot) {
    RecordingPainter painter;
    MascotImages const images{7, 8};
    images.paint(painter, left_facing(), 1.0f);
    auto const meshes = painter.all<shape::Triangles>();
    ASSERT_EQ(meshes.size(), 2u);
    EXPECT_EQ(meshes[0].mesh.texture, TextureId{8}); // shadow first
    EXPECT_EQ(meshes[1].mesh.texture, TextureId{7});
    auto const& body = meshes[1].mesh.vertices;
    ASSERT_EQ(body.size(), 4u);
    // The image's left edge (u 0) is away from the pointer: to the right of a
    // mascot facing left.
    EXPECT_EQ(body[0].uv, (Vec2{0, 0}));
    EXPECT_NEAR(body[0].position.x, 820 + 245.8f, 1e-3);
    EXPECT_NEAR(body[0].position.y, 420 - 76.6f, 1e-3);
    EXPECT_NEAR(body[1].position.x, 820 + 109, 1e-3);
    EXPECT_EQ(body[2].uv, (Vec2{1, 1}));
    EXPECT_EQ(body[0].colour, colours::white);
    EXPECT_EQ(meshes[1].mesh.indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
    // The shadow reaches 16 beyond the body and sits 8 lower.
    auto const& shadow = meshes[0].mesh.vertices;
    EXPECT_NEAR(shadow[0].position.x, 820 + 261.8f, 1e-3);
    EXPECT_NEAR(shadow[0].position.y, 420 - 92.6f + 8, 1e-3);

    auto const polygons = painter.all<shape::Convex>();
    ASSERT_EQ(polygons.size(), 2u);
    EXPECT_EQ(polygons[0].points.size(), 4u); // the arm
    EXPECT_EQ(polygons[1].points.size(), 3u); // the tip, touching the anchor
    EXPECT_EQ(polygons[1].points[1], (Vec2{820, 420}));
    EXPECT_EQ(polygons[1].colour, colours::amber);
}

TEST(Mascot, TheShadowOffsetStaysStraightDownWhenTilted) {
    MascotPose tilted = left_facing();
    tilted.angle = 0.5235988f;
    RecordingPainter painter;
    MascotImages{7, 8}.paint(painter, tilted, 0.5f);
    auto const meshes = painter.all<shape::Triangles>();
    // body_rect is in the mascot's own coordinates, before place mirrors and tilts them. The
    // shadow's far edge lies the body's width of 136.8 plus 16, so 152.8, from the body's near
    // edge.
    Rect const r = tilted.body_rect();
    float const right = r.max.x;
    Vec2 const unshifted = tilted.place({right - 152.8f, -92.6f});
    EXPECT_NEAR(meshes[0].mesh.vertices[0].position.x, unshifted.x, 1e-3);
    // The 8 is added after place. Added before it, this tilt of 30 degrees would turn the offset
    // too and push the shadow 4 sideways.
    EXPECT_NEAR(meshes[0].mesh.vertices[0].position.y, unshifted.y + 8, 1e-3);
    EXPECT_EQ(meshes[0].mesh.vertices[0].colour, (Colour{128, 128, 128, 128}));
}

TEST(Mascot, NoEyeWhileTheGlowIsZero) {
    Staging staging;
    staging.mascot = left_facing();
    RecordingPainter painter;
    paint_mascot(painter, MascotImages{7, 8}, screen, staging, 1.0f, 0.0f, 3.0);
    EXPECT_TRUE(painter.all<shape::Ellipse>().empty());
    EXPECT_EQ(painter.all<shape::Triangles>().size(), 2u);

    RecordingPainter glowing;
    // 3.0 s is half way between two blinks, so the eye is drawn at its full size.
    paint_mascot(glowing, MascotImages{7, 8}, screen, staging, 1.0f, 1.0f, 3.0);
    // Two gradient meshes under the images, then the eye over them.
    auto const meshes = glowing.all<shape::Triangles>();
    ASSERT_EQ(meshes.size(), 4u);
    EXPECT_FALSE(meshes[0].mesh.texture);
    EXPECT_FALSE(meshes[1].mesh.texture);
    auto const eye = glowing.all<shape::Ellipse>();
    ASSERT_EQ(eye.size(), 2u);
    Vec2 const expected_eye = staging.mascot.eye();
    EXPECT_EQ(eye[0].centre, expected_eye);
    // The glow has to sit on the eye in the body image: 23.9 in from the near edge at 109, and
    // 67.3 below the top at -76.6, which gives -9.3.
    EXPECT_NEAR(expected_eye.x, 820 + 109 + 23.9f, 1e-3);
    EXPECT_NEAR(expected_eye.y, 420 - 9.3f, 1e-3);
    EXPECT_EQ(eye[0].radii, (Vec2{5.5f, 5.5f}));
    EXPECT_EQ(eye[1].colour, colours::panel);
    EXPECT_TRUE(std::holds_alternative<shape::Ellipse>(glowing.shapes.back().shape));
}

TEST(Mascot, TheEyeBlinksEveryTwoSeconds) {
    struct Case {
        double time;
        float openness;
    };
    // At each multiple of 2 s the eye is down to 0.1 of its height but not gone. 0.55 is midway
    // between 0.1 and 1, reached 0.07 s after a blink but already 0.08 s before one. A negative
    // time has to wrap into the cycle, so -1.0 looks like 1.0.
    Case const cases[] = {{0.0, 0.1f}, {0.07, 0.55f}, {1.0, 1.0f}, {1.92, 0.55f}, {2.0, 0.1f}, {-1.0, 1.0f}};
    for (Case const& c : cases) {
        RecordingPainter painter;
        paint_blinking_eye(painter, {10, 10}, 1.0f, c.time);
        auto const eye = painter.all<shape::Ellipse>();
        ASSERT_EQ(eye.size(), 2u);
        EXPECT_NEAR(eye[1].radii.y, 4.5f * c.openness, 1e-4) << c.time;
    }
}

TEST(Backdrop, ShadesAnEllipseThatFadesOutward) {
    RecordingPainter none;
    paint_backdrop(none, {{0, 0}, {100, 100}}, 0.0f);
    EXPECT_TRUE(none.shapes.empty());

    RecordingPainter painter;
    paint_backdrop(painter, {{0, 0}, {200, 100}}, 1.0f);
    auto const meshes = painter.all<shape::Triangles>();
    ASSERT_EQ(meshes.size(), 1u);
    Mesh const& mesh = meshes[0].mesh;
    // One centre vertex and 17 rings of 96. The centre and the first ring make a fan of 96
    // triangles, and each of the 16 gaps between rings takes 96 x 2.
    ASSERT_EQ(mesh.vertices.size(), 1u + 17 * 96);
    EXPECT_EQ(mesh.indices.size(), (96u + 16 * 96 * 2) * 3);
    EXPECT_EQ(mesh.vertices[0].position, (Vec2{100, 50}));
    EXPECT_EQ(mesh.vertices[0].colour, (Colour{5, 5, 7, 115}));
    EXPECT_NEAR(mesh.vertices[1].position.x, 100 + 70, 1e-3); // first ring, angle 0
    EXPECT_NEAR(mesh.vertices[1 + 16 * 96].position.x, 100 + 70 + 240, 1e-3);
    // Unless the last ring is fully transparent, the shade ends in a visible edge.
    EXPECT_EQ(mesh.vertices[1 + 16 * 96].colour, colours::transparent);
}

TEST(EyeGlow, TheRingSweepsPastTheFarthestCorner) {
    RecordingPainter painter;
    Vec2 const eye{100, 100};
    // p = 0.5 at time 1.1: radius (0.03 + 0.485) * D * 1.05 / 0.68.
    paint_eye_glow(painter, screen, eye, 1.0f, 1.1);
    auto const meshes = painter.all<shape::Triangles>();
    ASSERT_EQ(meshes.size(), 2u);
    float const farthest = std::hypot(1412.0f, 882.0f);
    // Dividing by 0.68 places the middle circle, not the outer edge, at 0.515 * 1.05 of the
    // distance to the farthest corner. That distance is about 1665 here, so the middle circle has
    // a radius of about 900 and the outer edge about 1324.
    float const radius = 0.515f * farthest * 1.05f / 0.68f;
    // Three circles of 128 vertices: index 128 starts the middle one and 256 the outer one.
    ASSERT_EQ(meshes[0].mesh.vertices.size(), 3u * 128);
    EXPECT_NEAR(meshes[0].mesh.vertices[256].position.x, 100 + radius, 0.05f);
    EXPECT_NEAR(meshes[0].mesh.vertices[128].position.x, 100 + 0.68f * radius, 0.05f);
    EXPECT_EQ(meshes[0].mesh.indices.size(), 2u * 128 * 6);
    // The halo's first stop is at the eye: one vertex there, a fan around it.
    Mesh const& halo = meshes[1].mesh;
    ASSERT_EQ(halo.vertices.size(), 1u + 2 * 128);
    EXPECT_EQ(halo.vertices[0].position, eye);
    EXPECT_EQ(halo.indices.size(), 128u * 3 + 128 * 6);
    EXPECT_EQ((std::vector<std::uint32_t>(halo.indices.begin(), halo.indices.begin() + 6)),
              (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
}

} // namespace
} // namespace mirtel::ui
