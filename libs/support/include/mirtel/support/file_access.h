#pragma once

#include "mirtel/support/result.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <system_error>

namespace mirtel::support {

// The largest file read_whole_file reads: the files read whole are small
// settings files, and a larger one is a mistake or an attack.
inline constexpr std::size_t whole_file_size_limit = std::size_t{1} << 20;

// Why read_whole_file or read_whole_text refused a file the system could
// open, or replace_file a file it will not put a plain file in place of.
enum class FileRefusal {
    not_a_regular_file = 1, // "Not a regular file": a FIFO, a device, a socket
    too_large,              // "File too large (more than 1 MiB)"
    not_utf8,               // "Not valid UTF-8 text"
};

std::error_category const& file_refusal_category();
std::error_code make_error_code(FileRefusal refusal);

// The whole contents of a regular file of at most whole_file_size_limit
// bytes, or why it could not be read. Never waits for a writer: a FIFO or a
// device is refused, a directory fails with EISDIR.
Expected<std::string, std::error_code> read_whole_file(std::filesystem::path const& path);

// The whole contents of a text file: as read_whole_file, and refused with
// FileRefusal::not_utf8 unless they are well-formed UTF-8.
Expected<std::string, std::error_code> read_whole_text(std::filesystem::path const& path);

// Puts `contents` in place of the file at `path` so that a reader sees either
// the old or the new contents, never a part: a temporary file beside it
// (".{name}.mirtel-tmp-" and six letters or digits) is written, flushed to
// disk and renamed over it. A symbolic link at `path` stays; the file it
// points to is replaced. Missing parent directories of `path` are created.
// The new file has exactly the permission bits `mode`, and the owner and
// group of the file it replaces as far as the process may give them.
// Only a file the process could write in place is replaced: one it may not
// write fails as opening it for writing fails (EACCES for a read-only file
// or another user's), a directory with EISDIR, and a FIFO, a device or a
// socket with FileRefusal::not_a_regular_file.
// Temporaries that an earlier replacement of the same file left behind when
// it was killed part-way are removed; nothing else beside the file is.
Expected<void, std::error_code> replace_file(std::filesystem::path const& path, std::string_view contents, mode_t mode);

// As replace_file, but the new file keeps the permission bits of the file it
// replaces (the one a symbolic link points to); where there is none yet, it
// gets 0666 less the umask, as a file that open() makes.
Expected<void, std::error_code> replace_file_keeping_mode(std::filesystem::path const& path, std::string_view contents);

// Removes what replace_file wrote at `path`: through a symbolic link, the
// file it points to (the link stays, dangling); a link to a directory is
// refused with EISDIR. A missing file is success. Leftover temporaries are
// removed as by replace_file, and nothing else.
Expected<void, std::error_code> remove_file(std::filesystem::path const& path);

} // namespace mirtel::support

template <>
struct std::is_error_code_enum<mirtel::support::FileRefusal> : std::true_type {};
