/*
 * Runs the panel code against a FakeDrawingArea, whose recording keeps each shape with its clip,
 * so that positions, colours and clicks can be compared exactly. The first tests use PanelPainter
 * directly: begin sets the cursor inside border and padding, each piece of content moves it down,
 * and finish returns the needed height and the clicked command. Tail, fillet, pills and headings
 * follow on their own, and the rest goes through paint_panel, one phase at a time. The expected
 * numbers are sums of border, padding and the recording painter's fixed character widths, so a
 * change to one of these moves many of them.
 */
#include "mirtel/ui/panel_painter.h"

#include "mirtel/support/utf8.h"
#include "mirtel/ui/fonts.h"
#include "mirtel/ui/phase_panels.h"
#include "mirtel/ui/tray_menu_view.h"
#include "recording_painter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace mirtel::ui {
namespace {

using configuration::Language;
using session::SpeechState;
using test_doubles::FakeDrawingArea;
using test_doubles::RecordingPainter;
namespace shape = test_doubles::shape;
namespace command = session::command;
namespace phase = session::phase;

InterfaceTexts const& english() {
    return interface_texts(Language::English);
}

// A 500-wide panel at the window's origin, tail on top.
PanelLayout layout_of(float height = 340, std::optional<Rect> pill_row = std::nullopt) {
    // The panel starts 28 down, under a tail of 40 x 28. At the default height of 340 it ends at
    // 368, so a pill row at 378 lies 10 below it.
    return {pill_row, {{0, 28}, {500, 28 + height}}, {{340, 0}, {380, 28}}, false};
}

// The rectangles of the buttons painted (their fill or outline, radius 16).
std::vector<Rect> button_rects(RecordingPainter const& painter) {
    std::vector<Rect> rects;
    // One pass over all shapes keeps filled and outlined buttons in the order of the row. A button
    // may paint just one of the two at this radius, or it would be counted twice.
    for (test_doubles::Recorded const& recorded : painter.shapes) {
        if (auto const* fill = std::get_if<shape::FilledRect>(&recorded.shape); fill && fill->rounding == 16)
            rects.push_back(fill->rect);
        if (auto const* stroke = std::get_if<shape::StrokedRect>(&recorded.shape); stroke && stroke->rounding == 16)
            rects.push_back(stroke->rect);
    }
    return rects;
}

PanelButton button(std::string label, bool fill, PanelButtonSize size = PanelButtonSize::Medium,
                   PanelButtonStyle style = PanelButtonStyle::Primary, std::optional<Icon> icon = std::nullopt) {
    return {command::Next{}, std::move(label), style, fill, size, icon};
}

TEST(PanelPainterButtons, LaysOutRowsOfButtons) {
    // Padding 28: content from x 31, 438 wide; in the recording painter a
    // bold 24 label is 12 per character, bold 26 is 13.
    float const left = 31;
    float const top = 28 + 3 + 28;
    struct Case {
        char const* name;
        std::vector<PanelButton> buttons;
        std::vector<Rect> rects;
        float row_height;
    };
    // The gap between buttons is 14. A medium button adds 56 to its label (2 x 13 + 56 = 82), a
    // small one 48 (2 x 12 + 48 = 72) and its icon 35 more. "Cancel" is thus 72 + 48 + 35 = 155
    // wide and leaves the fill button 438 - 14 - 155 = 269. Beside the label of 40 letters the
    // share would be 438 - 14 - 576 = -152: it stops at 0, and the long button runs past the
    // content's right edge.
    Case const cases[] = {
        {"one fill button spans the content width", {button("Go", true)}, {{{left, top}, {left + 438, top + 68}}}, 68},
        {"a fill button takes what a natural one leaves",
         {button("Go", true),
          button("Cancel", false, PanelButtonSize::Small, PanelButtonStyle::Secondary, Icon::Cross)},
         {{{left, top}, {left + 438 - 14 - 155, top + 68}}, {{left + 438 - 155, top}, {left + 438, top + 68}}},
         68},
        {"natural widths start at content left",
         {button("Ab", false), button("Cd", false)},
         {{{left, top}, {left + 82, top + 68}}, {{left + 96, top}, {left + 178, top + 68}}},
         68},
        {"a small button sits centred in a large row",
         {button("Ab", false, PanelButtonSize::Large), button("Cd", false, PanelButtonSize::Small)},
         {{{left, top}, {left + 86, top + 76}}, {{left + 100, top + 4}, {left + 172, top + 72}}},
         76},
        {"a negative share is zero and natural widths overflow",
         {button("Go", true), button(std::string(40, 'x'), false)},
         {{{left, top}, {left, top + 68}}, {{left + 14, top}, {left + 14 + 576, top + 68}}},
         68},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDrawingArea area;
        PanelPainter panel = PanelPainter::begin(area, layout_of(), english(), 28);
        panel.buttons(c.buttons);
        EXPECT_EQ(panel.cursor_y, top + c.row_height);
        PanelOutcome const outcome = panel.finish();
        EXPECT_EQ(button_rects(area.recording), c.rects);
        // The height counts from the panel's top, not the window's: padding and border are added
        // under the row, and the 28 above the panel are taken off. A row of 68 gives 59 + 68 + 28
        // + 3 - 28 = 130.
        EXPECT_EQ(outcome.height, top + c.row_height + 28 + 3 - 28);
    }
}

TEST(PanelPainterButtons, AClickOnAButtonIsItsCommandAndAnEmptyRowPaintsNothing) {
    FakeDrawingArea area;
    area.pointer = Vec2{100, 80};
    area.click = true;
    PanelPainter panel = PanelPainter::begin(area, layout_of(), english(), 28);
    // An empty row has to leave the cursor where it was, without even a gap. The button after it
    // then covers x 31 to 469 and y 59 to 127, which includes the pointer.
    panel.buttons({});
    EXPECT_EQ(panel.cursor_y, 59);
    panel.buttons({{command::Retry{}, "Again", PanelButtonStyle::Primary, true, PanelButtonSize::Medium, {}}});
    EXPECT_EQ(panel.finish().clicked, session::Command{command::Retry{}});
    EXPECT_TRUE(area.pointing_hand);
}

TEST(PanelPainter, PaintsTheBodyAndTailUnderTheClippedContent) {
    FakeDrawingArea area;
    PanelPainter panel = PanelPainter::begin(area, layout_of(200), english(), 20);
    // The content needs only 76, so this minimum decides the reported height. The body is still
    // painted at the layout's 200: the outcome tells what height is needed and does not change the
    // panel of this frame.
    panel.min_height = 150;
    panel.text("Hi", Font::bold(30), colours::white);
    PanelOutcome const outcome = panel.finish();
    EXPECT_EQ(outcome.height, 150); // content 30 + padding 40 + border 6 is less
    auto const& shapes = area.recording.shapes;
    // The order matters: the tail comes after the border, so that its fill can cover the border
    // where the two meet, and the text lies on top of them all.
    ASSERT_EQ(shapes.size(), 5u);
    auto const* body = std::get_if<shape::FilledRect>(&shapes[0].shape);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->rect, layout_of(200).panel);
    EXPECT_EQ(body->rounding, 24);
    EXPECT_EQ(body->colour, colours::panel);
    auto const* border = std::get_if<shape::StrokedRect>(&shapes[1].shape);
    ASSERT_NE(border, nullptr);
    EXPECT_EQ(border->width, 3);
    EXPECT_EQ(border->colour, colours::amber);
    EXPECT_TRUE(std::holds_alternative<shape::Triangles>(shapes[2].shape));
    EXPECT_TRUE(std::holds_alternative<shape::Path>(shapes[3].shape));
    EXPECT_FALSE(shapes[0].clip.has_value());
    // The text lies over them, clipped to the inside of the border.
    auto const* text = std::get_if<shape::Text>(&shapes[4].shape);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->top_left, (Vec2{23, 51}));
    // The panel {0, 28} to {500, 228} less its 3 wide border on each side.
    EXPECT_EQ(shapes[4].clip, (Rect{{3, 31}, {497, 225}}));

    FakeDrawingArea tall;
    PanelPainter grown_panel = PanelPainter::begin(tall, layout_of(200), english(), 20);
    grown_panel.min_height = 50;
    grown_panel.text("Hi", Font::bold(30), colours::white);
    EXPECT_EQ(grown_panel.finish().height, 30 + 20 + 3 + 20 + 3);
}

TEST(TailShapes, RisesFromTheTopEdgeOrHangsFromTheBottomEdge) {
    for (bool const below : {false, true}) {
        SCOPED_TRACE(below ? "below" : "on top");
        Rect const tail = below ? Rect{{100, 300}, {140, 328}} : Rect{{100, 72}, {140, 100}};
        float const edge = below ? 300 : 100;
        // Multiplied by this, a distance from the edge is positive outside the panel in both
        // cases, although y grows downwards. The same checks then serve a tail above and a tail
        // below.
        float const away = below ? 1 : -1; // direction away from the panel
        TailShapes const shapes = tail_shapes(tail, below);
        ASSERT_EQ(shapes.outline.size(), 33u);
        // Both ends lie on the middle of the border, left of A and right of C.
        EXPECT_NEAR(shapes.outline.front().y, edge - away * 1.5f, 1e-4);
        EXPECT_NEAR(shapes.outline.back().y, edge - away * 1.5f, 1e-4);
        EXPECT_LT(shapes.outline.front().x, 100);
        EXPECT_GT(shapes.outline.back().x, 140);
        // The tip B is 26.5 from the edge; its rounding of radius 3 cuts
        // 3 / sin(half the angle at B) - 3 off it.
        auto const farthest = std::max_element(shapes.outline.begin(), shapes.outline.end(),
                                               [&](Vec2 a, Vec2 b) { return a.y * away < b.y * away; });
        // The outline's ends lie 1.5 inside the edge, so B is 28 from the line between A and C and
        // stands 14 from one and 26 from the other. Half the angle is about 34.7 degrees; the
        // rounding cuts off about 2.3 and leaves the tip about 24.2 from the edge.
        float const half_angle = (std::atan2(14.0f, 28.0f) + std::atan2(26.0f, 28.0f)) / 2;
        EXPECT_NEAR((farthest->y - edge) * away, 26.5f - (3 / std::sin(half_angle) - 3), 0.05f);
        // The two sides slope differently, so the farthest point of the rounding need not be
        // exactly at B's x of 114.
        EXPECT_NEAR(farthest->x, 114, 2.0f);
        // The fill: a centre vertex, the outline and two points 4 inside the panel.
        ASSERT_EQ(shapes.fill.vertices.size(), 36u);
        EXPECT_EQ(shapes.fill.vertices[0].position, (Vec2{114, edge - away * 2}));
        // 4 is deeper than the border's 3, so the fill hides the amber line across the tail's
        // mouth, and panel and tail look like one shape.
        EXPECT_EQ(shapes.fill.vertices[34].position.y, edge - away * 4);
        EXPECT_EQ(shapes.fill.vertices[35].position.y, edge - away * 4);
        // A fan around vertex 0 over the 33 outline points and the 2 inner ones takes 35
        // triangles. The last one returns to vertex 1; without it a wedge would stay open.
        EXPECT_EQ(shapes.fill.indices.size(), 35u * 3);
        EXPECT_EQ(shapes.fill.indices.back(), 1u);
        EXPECT_EQ(shapes.fill.vertices[7].colour, colours::panel);
    }
}

TEST(Fillet, RoundsARightAngleBetweenItsTangentPoints) {
    // In a right angle the tangent points are as far from the corner as the radius is long, 5 /
    // tan 45° = 5, which puts the centre of the arc at (5, 5).
    auto const points = fillet({0, 0}, {1, 0}, {0, 1}, 5);
    EXPECT_NEAR(points.front().x, 5, 1e-5);
    EXPECT_NEAR(points.front().y, 0, 1e-5);
    EXPECT_NEAR(points.back().x, 0, 1e-5);
    EXPECT_NEAR(points.back().y, 5, 1e-5);
    for (Vec2 p : points)
        EXPECT_NEAR(std::hypot(p.x - 5, p.y - 5), 5, 1e-4);
}

TEST(Pills, ForPhase) {
    using P = std::vector<Pill>;
    session::phase::ClickStep const click;
    session::phase::Indication const indication;
    struct Case {
        char const* name;
        session::Phase phase;
        SpeechState speech;
        P pills;
    };
    // A step without voice has Cancel alone. While the helper speaks, ReadingAloud stands before
    // it, and in silence Repeat does. An indication ends with Close in place of Cancel, and Done
    // has Close alone even while speaking.
    Case const cases[] = {
        {"listening: cancel", phase::Listening{}, SpeechState::Speaking, {Pill::Cancel}},
        {"thinking: cancel", phase::Thinking{"x"}, SpeechState::Silent, {Pill::Cancel}},
        {"looking again: cancel", phase::LookingAgain{}, SpeechState::Off, {Pill::Cancel}},
        {"transcribing: cancel", phase::Transcribing{}, SpeechState::Off, {Pill::Cancel}},
        {"click step without voice", click, SpeechState::Off, {Pill::Cancel}},
        {"click step while speaking", click, SpeechState::Speaking, {Pill::ReadingAloud, Pill::Cancel}},
        {"manual step when silent", phase::ManualStep{}, SpeechState::Silent, {Pill::Repeat, Pill::Cancel}},
        {"indication when silent", indication, SpeechState::Silent, {Pill::Repeat, Pill::Close}},
        {"done", phase::Done{}, SpeechState::Speaking, {Pill::Close}},
        {"problem", phase::Problem{}, SpeechState::Silent, {}},
        {"misheard", phase::Misheard{}, SpeechState::Silent, {}},
        {"idle", phase::Idle{}, SpeechState::Silent, {}},
    };
    for (Case const& c : cases)
        EXPECT_EQ(Pill::for_phase(c.phase, c.speech), c.pills) << c.name;
}

TEST(Pills, RowRunsRightToLeftAndOnlyClickablePillsAnswer) {
    FakeDrawingArea area;
    Rect const row{{0, 400}, {500, 444}};
    // "Reading aloud…" is 14 characters of 9.5, "Cancel" 6.
    std::vector<Rect> expected{{{500 - 14 * 9.5f - 62 - 10 - 119, 400}, {500 - 119 - 10, 444}},
                               {{500 - 119, 400}, {500, 444}}};
    area.pointer = Vec2{200, 420}; // over the reading-aloud pill
    area.click = true;
    // ReadingAloud only shows a state: a click on it gives no command, and its label is muted. Its
    // pill runs from x 176 to 371, so the pointer at 200 is on it.
    EXPECT_EQ(Pill::paint_row(area, {Pill::ReadingAloud, Pill::Cancel}, row, english(), 0.0), std::nullopt);
    std::vector<Rect> rects;
    for (auto const& fill : area.recording.all<shape::FilledRect>())
        rects.push_back(fill.rect);
    // The row is painted from its right end, so Cancel's fill is recorded first. Reversing gives
    // the order seen on screen.
    std::reverse(rects.begin(), rects.end());
    EXPECT_EQ(rects, expected);
    auto const label = area.recording.text("Cancel");
    ASSERT_TRUE(label);
    // Of the 62 that a pill adds to its text, 44 lie before the label and 18 after it. The label
    // is 19 high and centred on the row's middle at 422.
    EXPECT_EQ(label->top_left, (Vec2{500 - 119 + 44, 422 - 9.5f}));
    EXPECT_EQ(label->colour, colours::white);
    EXPECT_EQ(area.recording.text("Reading aloud…")->colour, colours::muted_text);

    area.next_frame(0.0);
    area.pointer = Vec2{490, 420};
    EXPECT_EQ(Pill::paint_row(area, {Pill::ReadingAloud, Pill::Cancel}, row, english(), 0.0),
              session::Command{command::Cancel{}});
}

TEST(Heading, CentresTheStepNumberAndIndentsLinesWithoutBadge) {
    FakeDrawingArea area;
    PanelPainter panel = PanelPainter::begin(area, layout_of(), english(), 20);
    float const top = panel.cursor_y;
    // The badge is 56 across and the text stands 20 beside it; 6 separates two lines and 8 is the
    // indent. A heading is as high as the higher of badge and text: 56 against 34 here, and 34 + 6
    // + 22 = 62 for the two lines below.
    Heading{{{"Do it", Font::bold(34), colours::white}}, badge::StepNumber{12}, 56, 32, 20, 6, 8}.paint(panel);
    EXPECT_EQ(panel.cursor_y, top + 56);
    Heading{{{"Look", Font::bold(34), colours::white}, {"there", Font::regular(22), colours::muted_text}},
            std::nullopt,
            56,
            32,
            20,
            6,
            8}
        .paint(panel);
    EXPECT_EQ(panel.cursor_y, top + 56 + 34 + 6 + 22);
    (void)panel.finish();
    auto const digits = area.recording.text("12");
    ASSERT_TRUE(digits);
    // bold 30: two characters of 15 centred on the circle at (23 + 8 + 28, top + 28).
    EXPECT_EQ(digits->top_left, (Vec2{59 - 15, top + 28 - 15}));
    EXPECT_EQ(area.recording.text("Do it")->top_left, (Vec2{23 + 8 + 56 + 20, top}));
    // Without a badge only the indent is left: no space is kept where the circle would be.
    EXPECT_EQ(area.recording.text("Look")->top_left, (Vec2{31, top + 56}));
    EXPECT_EQ(area.recording.text("there")->top_left, (Vec2{31, top + 56 + 34 + 6}));
}

// ---------------------------------------------------------------- phase panels

TEST(PhasePanels, IdleAndHiddenPaintNothing) {
    // A pill row is passed too, so that it also has to stay unpainted. The missing outcome tells
    // the caller that there is no panel.
    for (session::Phase const& p : {session::Phase{phase::Idle{}}, session::Phase{phase::Hidden{}}}) {
        FakeDrawingArea area;
        EXPECT_FALSE(paint_panel(area, layout_of(340, Rect{{0, 378}, {500, 422}}), p, SpeechState::Silent, english(), 1)
                         .has_value());
        EXPECT_TRUE(area.recording.shapes.empty());
    }
}

TEST(PhasePanels, ClickStepShowsItsNumberOrTheReturnArrow) {
    phase::ClickStep step;
    step.step.instruction = "Click Scan";
    step.step_number = 3;
    FakeDrawingArea area;
    ASSERT_TRUE(paint_panel(area, layout_of(), step, SpeechState::Off, english(), 0));
    EXPECT_TRUE(area.recording.text("3"));

    // The step number is still 3; the recovery flag alone has to replace it with the arrow.
    step.step.recovery = true;
    FakeDrawingArea recovery;
    ASSERT_TRUE(paint_panel(recovery, layout_of(), step, SpeechState::Off, english(), 0));
    EXPECT_FALSE(recovery.recording.text("3"));
    // The return arrow: three open paths in the panel colour on the amber badge.
    auto const paths = recovery.recording.all<shape::Path>();
    // The tail's outline is recorded as a path as well, so only paths in the panel colour are
    // counted.
    EXPECT_EQ(std::count_if(paths.begin(), paths.end(), [](auto const& p) { return p.colour == colours::panel; }), 3);
}

// A step as long as a service might send never makes a panel taller than
// the screen allows: its text stops with "…", and a manual step keeps its
// Next button inside the panel.
TEST(PhasePanels, AStepTooLongForTheScreenIsCutShortAndKeepsItsButton) {
    std::string long_text;
    for (int word = 0; word < 20000; ++word)
        long_text += "scanner ";
    phase::ManualStep manual;
    manual.step.instruction = long_text;
    manual.step.detail = long_text;
    manual.step_number = 2;
    phase::ClickStep click;
    click.step.instruction = long_text;
    // With a detail this short, the cut has to fall in the instruction.
    click.step.detail = "The button is at the top of the window.";
    click.step_number = 2;
    phase::Done done{long_text};
    for (float const max_height : {300.0f, 454.5f, 800.0f}) {
        for (session::Phase const& shown : {session::Phase(manual), session::Phase(click), session::Phase(done)}) {
            SCOPED_TRACE(std::to_string(max_height) + ", phase " + std::to_string(shown.index()));
            PanelLayout layout = layout_of();
            // The limit is separate from the height of the layout's panel, 340, and is tried both
            // below and above it.
            layout.max_height = max_height;
            FakeDrawingArea area;
            auto const outcome = paint_panel(area, layout, shown, SpeechState::Off, english(), 0);
            ASSERT_TRUE(outcome);
            EXPECT_LE(outcome->height, max_height);
            std::vector<shape::Text> const texts = area.recording.texts();
            ASSERT_FALSE(texts.empty());
            bool const cut = std::ranges::any_of(texts, [](shape::Text const& t) { return t.text.ends_with("…"); });
            EXPECT_TRUE(cut);
            for (shape::Text const& text : texts)
                EXPECT_LE(text.top_left.y, layout.panel.min.y + max_height);
            // Of these three phases only the manual step has a button. The text has to give up
            // room for it, since a button below the panel's edge could not be used.
            if (std::holds_alternative<phase::ManualStep>(shown)) {
                std::vector<Rect> const buttons = button_rects(area.recording);
                ASSERT_EQ(buttons.size(), 1u) << "the Next button";
                EXPECT_LE(buttons[0].max.y, layout.panel.min.y + outcome->height);
            }
        }
    }
}

// Every text of every panel, pill and the tray menu is drawn with a face
// the windows bake at its size: none is scaled, none is missing. A face of
// the helper's own texts draws none of the service's or the user's words,
// which may hold any character (here Cyrillic and an arrow).
TEST(PhasePanels, EveryTextHasAFaceBakedAtItsSizeThatHoldsItsCharacters) {
    phase::ClickStep click;
    click.step.instruction = "Нажмите «Сканировать»";
    click.step.detail = "Вверху → справа";
    click.step_number = 12;
    phase::ManualStep manual;
    manual.step.instruction = "Положите письмо";
    manual.step.detail = "Лицом вниз";
    phase::Indication indication;
    indication.indication.text = "Ваши документы";
    indication.indication.detail = "В папке";
    std::vector<session::Phase> const phases{phase::Listening{{0.2f}},
                                             phase::Transcribing{},
                                             phase::Misheard{},
                                             phase::Thinking{"сканировать письмо"},
                                             phase::LookingAgain{},
                                             click,
                                             manual,
                                             indication,
                                             phase::Done{"Готово."},
                                             phase::CannotHelp{},
                                             phase::Problem{}};
    std::span<std::uint16_t const> const own = own_text_characters();
    // The characters come as pairs of first and last, both included, and a 0 ends the list. The
    // loop relies on that 0 to stop, not on the size of the span.
    auto const own_holds = [&](char32_t character) {
        for (std::size_t at = 0; own[at] != 0; at += 2)
            if (own[at] <= character && character <= own[at + 1])
                return true;
        return false;
    };
    auto const expect_baked = [&](std::span<BakedFace const> faces, shape::Text const& text) {
        // face_for returns an index into the faces. Only an equal family and size show that the
        // text is drawn with a face made for it and not scaled from another.
        BakedFace const& face = faces[face_for(faces, text.font.family, text.font.size)];
        EXPECT_EQ(face.family, text.font.family) << text.text;
        EXPECT_EQ(face.size, text.font.size) << text.text;
        if (face.repertoire == Repertoire::OwnTexts)
            for (std::size_t at = 0; at < text.text.size();) {
                // Moves on by the decoded length, because a character outside ASCII takes more
                // than one byte.
                support::DecodedScalar const decoded = support::decode_utf8(text.text, at);
                EXPECT_TRUE(own_holds(decoded.scalar)) << text.text << " at " << face.size;
                at += decoded.length;
            }
    };
    // 3 languages, 11 phases and 2 speech states make 66 panels. The pill row is there so that the
    // pills' texts are checked too: Silent brings up Repeat, Speaking brings up ReadingAloud.
    for (Language const language : {Language::Italian, Language::English, Language::Lithuanian})
        for (session::Phase const& shown : phases)
            for (SpeechState const speech : {SpeechState::Silent, SpeechState::Speaking}) {
                FakeDrawingArea area;
                ASSERT_TRUE(paint_panel(area, layout_of(340, Rect{{0, 378}, {500, 422}}), shown, speech,
                                        interface_texts(language), 1));
                for (shape::Text const& text : area.recording.texts())
                    expect_baked(helper_faces, text);
            }
    FakeDrawingArea menu;
    TrayMenuHighlight highlight;
    paint_tray_menu(menu, tray_menu("Ask for help", "Settings", "Quit", configuration::default_shortcut), highlight);
    // Without any text the loop below would pass without having checked anything.
    ASSERT_FALSE(menu.recording.texts().empty());
    for (shape::Text const& text : menu.recording.texts())
        expect_baked(tray_menu_faces, text);
}

TEST(PhasePanels, AnIndicationHasNoBadge) {
    phase::Indication indication;
    indication.indication.text = "This is the printer";
    FakeDrawingArea area;
    auto const outcome = paint_panel(area, layout_of(), indication, SpeechState::Off, english(), 0);
    ASSERT_TRUE(outcome);
    // The text begins at the indent of 8 inside border and padding, and 4 below the content's top.
    // The panel is then 3 + 20 + 4 + 34 + 20 + 3 = 84 high, with no room held for a badge.
    EXPECT_EQ(area.recording.text("This is the printer")->top_left, (Vec2{3 + 20 + 8, 28 + 3 + 20 + 4}));
    EXPECT_TRUE(area.recording.all<shape::Ellipse>().empty());
    EXPECT_EQ(outcome->height, 3 + 20 + 4 + 34 + 20 + 3);
}

TEST(PhasePanels, AButtonClickWinsOverAPillClick) {
    FakeDrawingArea area;
    area.click = true;
    area.pointer = Vec2{200, 200}; // over the not-heard panel's "Try again" button
    Rect const pills{{0, 378}, {500, 422}};
    // Misheard brings no pills of its own, so it is the button that answers here.
    auto outcome = paint_panel(area, layout_of(340, pills), phase::Misheard{}, SpeechState::Off, english(), 0);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->clicked, session::Command{command::Retry{}});

    FakeDrawingArea on_pill;
    on_pill.click = true;
    // Pills are laid out from the row's right end at 500, so this point lies on Close.
    on_pill.pointer = Vec2{490, 400};
    outcome = paint_panel(on_pill, layout_of(340, pills), phase::Done{}, SpeechState::Off, english(), 0);
    EXPECT_EQ(outcome->clicked, session::Command{command::Close{}});
}

TEST(PhasePanels, ListeningShowsItsTextsAndBreathingBarsOverAFixedHeight) {
    for (Language const language : {Language::English, Language::Italian}) {
        FakeDrawingArea area;
        auto const outcome =
            paint_panel(area, layout_of(), phase::Listening{}, SpeechState::Off, interface_texts(language), 0.4);
        ASSERT_TRUE(outcome);
        InterfaceTexts const& texts = interface_texts(language);
        EXPECT_TRUE(area.recording.text(texts.how_can_i_help));
        EXPECT_TRUE(area.recording.text(texts.listening));
        EXPECT_TRUE(area.recording.text(texts.done_speaking));
        EXPECT_EQ(outcome->height, 340);
        std::vector<Rect> bars;
        // The rounding of 4 tells the bars from the panel's body, which has 24, and from the
        // buttons, which have 16.
        for (auto const& fill : area.recording.all<shape::FilledRect>())
            if (fill.rounding == 4)
                bars.push_back(fill.rect);
        ASSERT_EQ(bars.size(), 20u);
        EXPECT_EQ(bars.front().min.x, 250 - 146.5f);
        EXPECT_EQ(bars.back().max.x, 250 + 146.5f);
        // No levels: the bars breathe at 0.4 of their height.
        EXPECT_NEAR(bars[0].height() / 2, listening_bar_half_height(0, 0.4f, 0.4), 1e-5);
    }
    // Loud input stops at 1.0 instead of growing with the level. An empty list counts as 0.0 and
    // must not fail, although the bars drawn above without levels still move at 0.4.
    float const loud[] = {0.3f, 0.4f, 0.5f};
    EXPECT_EQ(listening_loudness(loud), 1.0f);
    float const quarter[] = {0.0f, 0.15f};
    EXPECT_FLOAT_EQ(listening_loudness(quarter), 0.5f);
    EXPECT_EQ(listening_loudness({}), 0.0f);
}

TEST(PhasePanels, LookingWhileTranscribingIsOneStillLineAndAnEmptyBlock) {
    // Two times far apart have to give the same line at the same place, unlike the checking lines,
    // which change with time.
    for (double const time : {0.0, 7.0}) {
        FakeDrawingArea area;
        auto const outcome = paint_panel(area, layout_of(), phase::Transcribing{}, SpeechState::Off, english(), time);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->height, 340);
        auto const line = area.recording.text(english().just_a_moment);
        ASSERT_TRUE(line);
        // The content starts at 28 + 3 + 28 = 59, then 38 + 4 lie above the line's row. Text of 23
        // is centred in a row of 30, hence 15 - 11.5, and the sum is 104.5.
        EXPECT_EQ(line->top_left, (Vec2{31, 28 + 3 + 28 + 38 + 4 + 15 - 11.5f}));
        EXPECT_EQ(area.recording.texts().size(), 2u); // the title and the line: no request block
    }
}

TEST(PhasePanels, ALongRequestEndsWithAnEllipsisOnItsFourthRow) {
    FakeDrawingArea area;
    std::string request;
    for (int i = 0; i < 60; ++i)
        request += "word ";
    ASSERT_TRUE(paint_panel(area, layout_of(), phase::Thinking{request}, SpeechState::Off, english(), 0));
    std::vector<shape::Text> rows;
    // Colour, font and first word together pick out the rows of the request from the panel's other
    // texts. Each row starts with a whole word, because lines break between words.
    for (auto const& text : area.recording.texts())
        if (text.colour == colours::muted_text && text.font == Font::regular(23) && text.text.starts_with("word"))
            rows.push_back(text);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_TRUE(rows.back().text.ends_with("…"));
    EXPECT_EQ(rows[1].top_left.y - rows[0].top_left.y, 30);
}

TEST(PhasePanels, CheckingLinesTakeTurns) {
    struct Case {
        double time;
        std::optional<std::string_view> line;
    };
    InterfaceTexts const& t = english();
    // Each line has a turn of 3 s. 1.0 s into a turn it is shown (1.0, 4.0 and 7.0); 2.5 s into it
    // (2.5 and 5.5) it is gone, and no text is painted at all. With two lines the first one comes
    // back at 6 s.
    Case const cases[] = {{1.0, t.checking_lines[0]},
                          {2.5, std::nullopt},
                          {4.0, t.checking_lines[1]},
                          {5.5, std::nullopt},
                          {7.0, t.checking_lines[0]}};
    for (Case const& c : cases) {
        FakeDrawingArea area;
        auto const outcome = paint_panel(area, layout_of(160), phase::LookingAgain{}, SpeechState::Off, t, c.time);
        ASSERT_TRUE(outcome);
        std::vector<std::string> lines;
        for (auto const& text : area.recording.texts())
            if (text.font == Font::regular(23))
                lines.push_back(text.text);
        if (c.line)
            EXPECT_EQ(lines, std::vector<std::string>{std::string(*c.line)}) << c.time;
        else
            EXPECT_TRUE(lines.empty()) << c.time;
    }
}

} // namespace
} // namespace mirtel::ui
