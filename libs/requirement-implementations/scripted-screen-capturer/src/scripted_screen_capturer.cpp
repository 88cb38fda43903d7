/*
 * Plays back queued screenshots; the queue, the capture count and the helper flag sit in one
 * Script that copies share and that is used under its lock. capture() removes screenshots until
 * one is left, which it then keeps returning.
 */
#include "mirtel/scripted_screen_capturer/scripted_screen_capturer.h"

#include <utility>

namespace mirtel::scripted_screen_capturer {

ScriptedScreenCapturer::ScriptedScreenCapturer() : script_(std::make_shared<Script>()) {}

void ScriptedScreenCapturer::push_screenshot(session::Screenshot screenshot) {
    std::lock_guard lock(script_->mutex);
    script_->screenshots.push_back(std::move(screenshot));
}

void ScriptedScreenCapturer::set_shows_helper(bool value) {
    std::lock_guard lock(script_->mutex);
    script_->shows_helper = value;
}

std::size_t ScriptedScreenCapturer::captures() const {
    std::lock_guard lock(script_->mutex);
    return script_->captures;
}

session::RequirementResult<session::Screenshot> ScriptedScreenCapturer::capture() {
    std::lock_guard lock(script_->mutex);
    // Counted before the check for an empty queue, so failed captures count too.
    ++script_->captures;
    auto& screenshots = script_->screenshots;
    if (screenshots.empty())
        return std::unexpected(session::RequirementError{"the scripted screen capturer has no screenshots"});
    // The last one is copied and stays queued, so a screenshot pushed later comes only after this
    // one has been given once more.
    if (screenshots.size() == 1)
        return screenshots.front();
    session::Screenshot first = std::move(screenshots.front());
    screenshots.pop_front();
    return first;
}

bool ScriptedScreenCapturer::shows_helper() {
    std::lock_guard lock(script_->mutex);
    return script_->shows_helper;
}

} // namespace mirtel::scripted_screen_capturer
