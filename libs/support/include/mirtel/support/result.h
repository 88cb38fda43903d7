#pragma once

#include <expected>
#include <string>

namespace mirtel::support {

// The result of an operation whose failure travels as a short English text.
// A layer that passes the failure on puts its own context, a colon and a
// blank in front of the text.
template <class T>
using Result = std::expected<T, std::string>;

} // namespace mirtel::support
