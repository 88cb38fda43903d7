#include "mirtel/cloud_protocol/platform.h"

#include <array>

namespace mirtel::cloud_protocol {

std::string_view platform_text(Platform platform) {
    static constexpr std::array<std::string_view, 2> texts{"macos", "linux"};
    return texts[static_cast<std::size_t>(platform)];
}

} // namespace mirtel::cloud_protocol
