#pragma once

#include "mirtel/session/requirement_interfaces.h"
#include "mirtel/session/screenshot.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>

namespace mirtel::scripted_screen_capturer {

// A screen capturer that plays back prepared screenshots. A handle on a
// script shared by its copies; one lock serialises them.
class ScriptedScreenCapturer final : public session::ScreenCapturer {
public:
    // No screenshots; captures show the helper until told otherwise.
    ScriptedScreenCapturer();

    void push_screenshot(session::Screenshot screenshot);
    void set_shows_helper(bool value);
    std::size_t captures() const;

    // The queued screenshots in turn; the last one repeats forever. Fails
    // while none is queued.
    session::RequirementResult<session::Screenshot> capture() override;
    bool shows_helper() override;

private:
    struct Script {
        std::mutex mutex;
        std::deque<session::Screenshot> screenshots;
        std::size_t captures = 0;
        bool shows_helper = true;
    };
    std::shared_ptr<Script> script_;
};

} // namespace mirtel::scripted_screen_capturer
