/*
 * Checks at compile time that three configuration languages map to their cloud counterparts, and
 * looks up a cloud language's two-letter code.
 */
#include "mirtel/cloud_protocol/language.h"

#include <array>

namespace mirtel::cloud_protocol {

static_assert(cloud_language(configuration::Language::Italian) == Language::Italian);
static_assert(cloud_language(configuration::Language::English) == Language::English);
static_assert(cloud_language(configuration::Language::Lithuanian) == Language::Lithuanian);

std::string_view language_text(Language language) {
    // The enumerator's value is the index, so this order must follow the enumeration.
    static constexpr std::array<std::string_view, 3> texts{"it", "en", "lt"};
    return texts[static_cast<std::size_t>(language)];
}

} // namespace mirtel::cloud_protocol
