#include "transitions.h"

#include <chrono>
#include <utility>

namespace mirtel::session::checking {

namespace {

using namespace std::chrono_literals;

constexpr Duration check_interval = 250ms;
constexpr Duration watch_limit = 3s;
// Below this mean difference in grey levels the screen has settled.
constexpr double settled_difference = 1.5;

} // namespace

Activity begin(Session& session) {
    Duration const now = session.now();
    bool const must_hide = session.requirements.screen_capturer->shows_helper();
    return activity::Checking{
        .previous = std::nullopt, .started = now, .next_check = must_hide ? now + hiding_time : now};
}

Activity tick(activity::Checking checking, Session& session) {
    Duration const t = session.now();
    // Past the limit the screen is asked about as it is.
    if (t - checking.started >= watch_limit)
        return looking::capture(true, session);
    if (t < checking.next_check)
        return checking;
    // A failed or unreadable comparison capture is not reported here: the
    // look that follows captures again and reports its own failure.
    auto screenshot = session.requirements.screen_capturer->capture();
    if (!screenshot)
        return looking::capture(true, session);
    auto thumbnail = ScreenThumbnail::of(*screenshot);
    if (!thumbnail)
        return looking::capture(true, session);
    // The comparison screenshot is never sent: the question gets a fresh one.
    if (checking.previous && mean_absolute_difference(*thumbnail, *checking.previous) < settled_difference)
        return looking::capture(true, session);
    return activity::Checking{
        .previous = std::move(thumbnail), .started = checking.started, .next_check = t + check_interval};
}

} // namespace mirtel::session::checking
