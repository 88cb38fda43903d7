/*
 * Maps a platform to its lower-case text through a table that pairs each enumerator with its name
 * explicitly.
 */
#include "mirtel/cloud_protocol/platform.h"

#include "mirtel/support/enumeration_text.h"

namespace mirtel::cloud_protocol {

std::string_view platform_text(Platform platform) {
    static constexpr support::EnumerationTexts<Platform, 2> texts{{
        {Platform::Macos, "macos"},
        {Platform::Linux, "linux"},
    }};
    return support::text_of(texts, platform);
}

} // namespace mirtel::cloud_protocol
