#pragma once

#include "mirtel/support/result.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <system_error>

namespace mirtel::support {

// The whole contents of a file, or why it could not be read.
Expected<std::string, std::error_code> read_whole_file(std::filesystem::path const& path);

// Puts `contents` in place of the file at `path` so that a reader sees either
// the old or the new contents, never a part: a temporary file beside it is
// written, flushed to disk and renamed over it. A symbolic link at `path`
// stays; the file it points to is replaced. Missing parent directories of
// `path` are created. The new file has exactly the permission bits `mode`.
Expected<void, std::error_code> replace_file(std::filesystem::path const& path, std::string_view contents, mode_t mode);

} // namespace mirtel::support
