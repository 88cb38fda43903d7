#pragma once

#include <map>
#include <string>
#include <string_view>

namespace mirtel::ui {

// Values that move linearly towards a target on the frame time, each kept
// under an identifier for as long as the window lives. The first use of an
// identifier shows its target at once. Lives on the main thread, one store
// per window.
class ValueAnimations {
public:
    struct Shown {
        float value = 0.0f;
        bool moving = false;
    };

    // Moves from the value shown when the target changed to the new target
    // in `travel_time` seconds, however far that is.
    Shown over_time(std::string_view id, float target, float travel_time, double time);

    // Moves at a constant rate: `full_way` seconds to go from 0 to 1.
    Shown at_rate(std::string_view id, float target, float full_way, double time);

private:
    struct Animation {
        float from = 0.0f;
        float to = 0.0f;
        double start = 0.0;
        float duration = 0.0f;
    };
    Shown move(std::string_view id, float target, double time, float duration_per_unit, float fixed_duration);

    std::map<std::string, Animation, std::less<>> animations_;
};

} // namespace mirtel::ui
