#pragma once

#include <cstdint>
#include <string_view>

namespace mirtel::cloud_protocol {

// The computer's platform as the guidance service knows it.
enum class Platform : std::uint8_t {
    Macos = 0,
    Linux = 1,
};

std::string_view platform_text(Platform platform);

} // namespace mirtel::cloud_protocol
