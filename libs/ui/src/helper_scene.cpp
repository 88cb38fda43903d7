/*
 * Turns the published session state into what the helper shows and sends the user's clicks back as
 * commands. For one frame, paint_overlay_frame runs first: it reads the state, paints the effects
 * and the mascot, and returns the staging, which paint_panel_frame then uses to lay out and paint
 * the panel. The two share the phase last shown and the measured panel height, so a height found
 * while painting the panel shapes the staging of the next overlay frame.
 */
#include "mirtel/ui/helper_scene.h"

#include "mirtel/ui/phase_panels.h"

#include <cmath>
#include <limits>
#include <variant>

namespace mirtel::ui {

namespace {

namespace phase = session::phase;

constexpr float panel_width = 500.0f;
// Stands in until the panel has been painted and measured; restored once the helper has faded out.
constexpr float start_panel_height = 340.0f;
constexpr double animation_frame = 0.033;

bool keeps_moving(session::Phase const& p) {
    return std::holds_alternative<phase::Listening>(p) || std::holds_alternative<phase::Transcribing>(p) ||
           std::holds_alternative<phase::Thinking>(p) || std::holds_alternative<phase::LookingAgain>(p);
}

bool is_step(session::Phase const& p) {
    return std::holds_alternative<phase::ClickStep>(p) || std::holds_alternative<phase::ManualStep>(p) ||
           std::holds_alternative<phase::Indication>(p);
}

} // namespace

// Phases other than these two count as visible, so a newly added phase shows the helper unless it
// is excluded here.
bool is_visible(session::Phase const& p) {
    return !std::holds_alternative<phase::Idle>(p) && !std::holds_alternative<phase::Hidden>(p);
}

// Moves the staging's rectangles into the panel window's own coordinates, whose origin is the top
// left corner of panel, pills and tail together. With the panel at (100, 200), the tail at (80,
// 230) and no pills, the origin is (80, 200): the panel starts at (20, 0) and the tail at (0, 30).
PanelLayout panel_layout(Staging const& s) {
    float top = s.panel.min.y;
    if (s.pills)
        top = std::min(top, s.pill_top());
    Rect const tail = s.tail();
    Vec2 const origin{std::min(tail.min.x, s.panel.min.x), std::min(tail.min.y, top)};
    PanelLayout layout;
    layout.panel = {s.panel.min - origin, s.panel.max - origin};
    layout.tail = {tail.min - origin, tail.max - origin};
    if (auto row = s.pill_row())
        layout.pill_row = Rect{row->min - origin, row->max - origin};
    layout.tail_below = s.tail_below;
    return layout;
}

// The origin is added before scaling, so it must be in points: a left edge of 10 with an origin of
// 100 at scale 2 gives 220. Sizes are scaled without the origin.
session::ScreenRect helper_frame_of(Staging const& staging, ScreenGeometry const& geometry) {
    Rect const covered = staging.covered_rect();
    float const scale = geometry.scale;
    return {static_cast<double>((covered.min.x + geometry.frame_origin.x) * scale),
            static_cast<double>((covered.min.y + geometry.frame_origin.y) * scale),
            static_cast<double>((covered.max.x - covered.min.x) * scale),
            static_cast<double>((covered.max.y - covered.min.y) * scale)};
}

HelperScene::HelperScene(MascotImages mascot, session::PublishedState published, session::CommandSender commands,
                         InterfaceTexts const& texts)
    : mascot_(mascot), commands_(std::move(commands)), published_(std::move(published)), texts_(&texts) {}

OverlayFrame HelperScene::paint_overlay_frame(DrawingArea& area, ScreenGeometry const& geometry) {
    session::State const state = published_.current();
    double const time = area.time();
    bool const visible = is_visible(state.phase);
    // Keeps the last visible phase, so that the panel still has its content while it fades out.
    if (visible)
        shown_phase_ = state.phase;
    float const visibility = area.animate_bool("helper-visibility", visible, 0.2f);
    OverlayEffects const effects = OverlayEffects::fading_towards(area, state.phase);
    Painter& painter = area.painter();
    paint_overlay(painter, geometry.screen, state.phase, geometry.target_origin, geometry.scale, effects);

    bool const thinking = std::holds_alternative<phase::Thinking>(state.phase);
    if (thinking && area.clicked_anywhere())
        (void)commands_.send(session::command::Cancel{});

    OverlayFrame frame{time, visibility, {}, state.speech, PanelPresence::Hidden, thinking};
    if (visibility > 0.0f) {
        bool const pills = !Pill::for_phase(shown_phase_, state.speech).empty();
        Staging const target = staging_for_phase(shown_phase_, pills, geometry.screen, geometry.target_origin,
                                                 geometry.scale, {}, panel_width, panel_height_);
        // A start infinitely long ago makes the animation already finished: the helper appears in
        // place instead of travelling there.
        if (!animation_)
            animation_ = StagingAnimation{-std::numeric_limits<double>::infinity(), target, target};
        animation_->aim(target, time);
        frame.staging = animation_->current(time);
        paint_backdrop(painter, united(frame.staging.panel_area(), frame.staging.mascot.bounds()),
                       effects.backdrop * visibility);
        paint_mascot(painter, mascot_, geometry.screen, frame.staging, visibility, effects.glow, time);

        if (visibility < 1.0f || time - animation_->start < 1.0)
            area.redraw().at_once();
        else if (keeps_moving(shown_phase_) ||
                 (is_step(shown_phase_) && state.speech == session::SpeechState::Speaking) || effects.glow > 0.0f)
            area.redraw().after(animation_frame);
        frame.panel = visible ? PanelPresence::Shown : PanelPresence::Fading;
    } else {
        // Fully faded: the next appearance starts afresh. The glow takes longer to fade than the
        // helper, so it may still need frames.
        animation_.reset();
        panel_height_ = start_panel_height;
        shown_phase_ = phase::Idle{};
        if (effects.glow > 0.0f)
            area.redraw().after(animation_frame);
    }
    return frame;
}

void HelperScene::paint_panel_frame(DrawingArea& area, OverlayFrame const& frame, ScreenGeometry const& geometry) {
    PanelLayout layout = panel_layout(frame.staging);
    layout.max_height = max_panel_height(geometry.screen, {}, frame.staging.pills);
    Painter& painter = area.painter();
    painter.set_opacity(painter.opacity() * frame.visibility);
    std::optional<PanelOutcome> const outcome =
        paint_panel(area, layout, shown_phase_, frame.speech, *texts_, frame.time);
    if (outcome) {
        // A height that is not a number would move the layout to nowhere and
        // redraw for ever: the last good one stays.
        if (std::isfinite(outcome->height) && outcome->height != panel_height_) {
            // This frame was staged with the old height, so another is needed at once to use the
            // new one.
            panel_height_ = outcome->height;
            area.redraw().at_once();
        }
        // A fading panel still shows the buttons of a phase that is over, so its clicks are
        // dropped.
        if (outcome->clicked && frame.panel == PanelPresence::Shown)
            (void)commands_.send(*outcome->clicked);
    }
    session::ScreenRect const helper_frame = helper_frame_of(frame.staging, geometry);
    if (helper_frame_ != helper_frame) {
        helper_frame_ = helper_frame;
        (void)commands_.send(session::command::HelperFrame{helper_frame});
    }
}

} // namespace mirtel::ui
