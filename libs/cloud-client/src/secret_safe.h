#pragma once

#include <string>
#include <string_view>

namespace mirtel::cloud_client {

// A failure description of the JSON reader for a text that holds a token (the
// account file, a token endpoint answer): for text that is not JSON the
// reader quotes the last bytes it read, which may be part of the token, so
// they are left out.
std::string without_quoted_input(std::string_view reader_message);

// As without_quoted_input, and a value of the wrong type or range is named by
// its kind alone ("invalid type: string, expected ..."): in a token answer any
// value may be a token, whichever key it stands under.
std::string without_quoted_values(std::string_view reader_message);

} // namespace mirtel::cloud_client
