/*
 * Builds the texts to be spoken: the instruction is closed as a sentence, then the optional detail
 * and, for manual steps, a reminder in the session's language follow, each after a space.
 */
#include "mirtel/session/spoken_text.h"

#include "mirtel/support/utf8.h"

namespace mirtel::session::spoken_text {

namespace {

bool ends_a_sentence(char32_t scalar) {
    return scalar == U'!' || scalar == U'.' || scalar == U':' || scalar == U'?' || scalar == U'\u2026';
}

std::string with_detail(std::string text, std::optional<std::string> const& detail) {
    // The detail is added as given; only the text before it has had its ending checked.
    if (detail) {
        text.push_back(' ');
        text.append(*detail);
    }
    return text;
}

} // namespace

std::string sentence(std::string_view text) {
    std::string result(text);
    // The last whole scalar is needed, not the last byte, because the ellipsis takes three bytes
    // in UTF-8. "Open the menu" gains a full stop, "Ready?" stays as it is.
    auto const last = support::last_scalar(text);
    if (!last || !ends_a_sentence(*last))
        result.push_back('.');
    return result;
}

std::string click_step(std::string_view instruction, std::optional<std::string> const& detail) {
    return with_detail(sentence(instruction), detail);
}

std::string indication(std::string_view text, std::optional<std::string> const& detail) {
    return click_step(text, detail);
}

std::string manual_step(configuration::Language language, std::string_view instruction,
                        std::optional<std::string> const& detail) {
    std::string text = click_step(instruction, detail);
    text.push_back(' ');
    text.append(manual_step_reminder[language]);
    return text;
}

std::string done_announcement(configuration::Language language, std::optional<std::string> const& message) {
    return with_detail(std::string(done_text[language]), message);
}

} // namespace mirtel::session::spoken_text
