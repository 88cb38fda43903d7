/*
 * Keeps one linear animation per id and answers each call with the value to show at that time and
 * whether it is still moving. Both entry points lead to move(), which adds an unknown id at rest
 * on its target, restarts a known one when its target changes, and then samples it.
 */
#include "mirtel/ui/value_animations.h"

#include <algorithm>
#include <cmath>

namespace mirtel::ui {

namespace {

float value_at(float from, float to, double start, float duration, double time) {
    if (!(duration > 0.0f))
        return to;
    double const progress = std::clamp((time - start) / static_cast<double>(duration), 0.0, 1.0);
    // The end is returned as `to` itself, so the comparison in move() is not upset by float
    // rounding.
    return progress >= 1.0 ? to : from + (to - from) * static_cast<float>(progress);
}

} // namespace

ValueAnimations::Shown ValueAnimations::over_time(std::string_view id, float target, float travel_time, double time) {
    return move(id, target, time, 0.0f, travel_time);
}

ValueAnimations::Shown ValueAnimations::at_rate(std::string_view id, float target, float full_way, double time) {
    return move(id, target, time, full_way, 0.0f);
}

ValueAnimations::Shown ValueAnimations::move(std::string_view id, float target, double time, float duration_per_unit,
                                             float fixed_duration) {
    auto found = animations_.find(id);
    if (found == animations_.end()) {
        animations_.emplace(std::string(id), Animation{target, target, time, 0.0f});
        return {target, false};
    }
    Animation& animation = found->second;
    if (animation.to != target) {
        float const shown = value_at(animation.from, animation.to, animation.start, animation.duration, time);
        // The new way starts from the value now shown, so nothing jumps; at 0.4 s per unit, going
        // from 0.5 to 1.0 takes 0.2 s.
        float const duration = fixed_duration + duration_per_unit * std::abs(target - shown);
        animation = {shown, target, time, duration};
    }
    float const value = value_at(animation.from, animation.to, animation.start, animation.duration, time);
    return {value, value != animation.to};
}

} // namespace mirtel::ui
