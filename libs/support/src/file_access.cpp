#include "mirtel/support/file_access.h"

#include "mirtel/support/unique_fd.h"
#include "mirtel/support/utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace mirtel::support {

namespace {

std::error_code last_error() {
    return {errno, std::generic_category()};
}

class FileRefusalCategory final : public std::error_category {
public:
    char const* name() const noexcept override { return "mirtel file refusal"; }
    std::string message(int value) const override {
        switch (static_cast<FileRefusal>(value)) {
        case FileRefusal::not_a_regular_file: return "Not a regular file";
        case FileRefusal::too_large: return "File too large (more than 1 MiB)";
        case FileRefusal::not_utf8: return "Not valid UTF-8 text";
        }
        return "Unknown file refusal";
    }
};

// The path a chain of symbolic links ends at; the path itself when it is no
// link (or does not exist yet).
Expected<std::filesystem::path, std::error_code> without_symbolic_links(std::filesystem::path path) {
    constexpr int most_links_followed = 40; // the kernel's own limit
    for (int followed = 0; followed <= most_links_followed; ++followed) {
        std::error_code status_error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, status_error)))
            return path;
        std::error_code error;
        std::filesystem::path const target = std::filesystem::read_symlink(path, error);
        if (error)
            return std::unexpected(error);
        path = path.parent_path() / target;
    }
    return std::unexpected(std::make_error_code(std::errc::too_many_symbolic_link_levels));
}

Expected<void, std::error_code> write_all(int fd, std::string_view contents) {
    while (!contents.empty()) {
        ssize_t const written = ::write(fd, contents.data(), contents.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(last_error());
        }
        contents.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

bool same_file(struct stat const& a, struct stat const& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `path` still names the open file `fd`.
bool still_named(int fd, std::filesystem::path const& path) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && same_file(opened, named);
}

// The lock a replacement holds on its temporary file while it works, which
// tells a later replacement that the temporary is not left over. The kernel
// drops it when the process ends, however it ends.
bool lock_exclusively(int fd, bool wait) {
    int const operation = LOCK_EX | (wait ? 0 : LOCK_NB);
    while (::flock(fd, operation) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

// The name of a temporary file beside `file_name`: "." + the name, the mark
// ".mirtel-tmp-" and the six letters or digits mkostemp puts in place of
// "XXXXXX". Only a name with the mark is ever taken for a leftover: a user's
// ".notes.md.backup" or ".config.toml.2024v1" beside the file is the user's.
// (Leftovers of saves made before the mark, ".name.XXXXXX", cannot be told
// from such files and stay.)
std::string temporary_pattern(std::filesystem::path const& file_name) {
    std::string pattern = ".";
    pattern += file_name.string();
    pattern += ".mirtel-tmp-XXXXXX";
    return pattern;
}

bool is_temporary_of(std::string_view name, std::string_view pattern) {
    std::string_view const prefix = pattern.substr(0, pattern.size() - 6);
    if (name.size() != pattern.size() || !name.starts_with(prefix))
        return false;
    return std::ranges::all_of(name.substr(prefix.size()), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

// Removes a temporary file unless a replacement at work holds it locked. A
// link, a directory or anything else that is not a plain file is left alone.
void remove_if_abandoned(std::filesystem::path const& path) {
    UniqueFd const fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (!fd)
        return;
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode))
        return;
    if (!lock_exclusively(fd.get(), /*wait=*/false))
        return;
    if (still_named(fd.get(), path))
        ::unlink(path.c_str());
}

// A replacement killed part-way leaves its temporary file, which may hold a
// secret; the next replacement or removal of the same file clears it away.
// Best effort: a directory that cannot be listed keeps its leftovers.
void remove_leftover_temporaries(std::filesystem::path const& target) {
    std::filesystem::path const directory = target.has_parent_path() ? target.parent_path() : ".";
    std::string const pattern = temporary_pattern(target.filename());
    std::error_code error;
    for (std::filesystem::directory_iterator entries(directory, error), end; !error && entries != end;
         entries.increment(error)) {
        if (is_temporary_of(entries->path().filename().string(), pattern))
            remove_if_abandoned(entries->path());
    }
}

// What a replacement keeps of the file it puts new contents in place of.
struct ReplacedFile {
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0; // the permission bits
};

// The file at `target` as a replacement finds it; none when there is none
// yet. A replacement does only what writing the file in place could do: a
// file the process may not write (made read-only, another user's) fails as
// opening it for writing fails (EACCES, or EROFS on a read-only mount), a
// directory with EISDIR, and a FIFO, a device or a socket is refused rather
// than swapped for a plain file.
Expected<std::optional<ReplacedFile>, std::error_code> file_to_replace(std::filesystem::path const& target) {
    struct stat status {};
    if (::lstat(target.c_str(), &status) != 0) {
        if (errno == ENOENT)
            return std::nullopt;
        return std::unexpected(last_error());
    }
    if (S_ISDIR(status.st_mode))
        return std::unexpected(std::make_error_code(std::errc::is_a_directory));
    if (!S_ISREG(status.st_mode))
        return std::unexpected(FileRefusal::not_a_regular_file);
    // Opening it for writing, and writing nothing, asks the kernel itself:
    // the mode bits alone would miss root's privilege, ACLs and read-only
    // mounts.
    UniqueFd const fd(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK));
    if (!fd)
        return std::unexpected(last_error());
    if (::fstat(fd.get(), &status) != 0)
        return std::unexpected(last_error());
    return ReplacedFile{.owner = status.st_uid, .group = status.st_gid, .mode = status.st_mode & 07777};
}

// Gives the new file the owner and group of the one it replaces as far as
// the process may: root keeps both; another user keeps the group where it
// belongs to it. What it may not keep is the process's own, as in a file it
// makes; the save goes on, as the write in place did.
void take_owner_of(int fd, ReplacedFile const& replaced) {
    struct stat made {};
    if (::fstat(fd, &made) != 0 || (made.st_uid == replaced.owner && made.st_gid == replaced.group))
        return;
    if (::fchown(fd, replaced.owner, replaced.group) == 0 || made.st_gid == replaced.group)
        return;
    // Not the process's to give away (it is not root): the group alone.
    [[maybe_unused]] int const group_kept = ::fchown(fd, static_cast<uid_t>(-1), replaced.group);
}

// A file made beside the one it will replace, locked while it is written,
// removed again unless it was renamed into place.
class TemporaryFile {
public:
    static Expected<TemporaryFile, std::error_code> create_beside(std::filesystem::path const& target) {
        std::filesystem::path const directory = target.has_parent_path() ? target.parent_path() : ".";
        // Another replacement may take the new file for a leftover between
        // its creation and its lock; then it is made anew.
        constexpr int attempts = 8;
        for (int attempt = 0; attempt < attempts; ++attempt) {
            std::string name = (directory / temporary_pattern(target.filename())).string();
            UniqueFd fd(::mkostemp(name.data(), O_CLOEXEC));
            if (!fd)
                return std::unexpected(last_error());
            // Without a lock (a file system that has none) the file is still
            // written; a leftover there cannot be locked by anyone either.
            lock_exclusively(fd.get(), /*wait=*/true);
            if (still_named(fd.get(), name))
                return TemporaryFile(std::move(name), std::move(fd));
        }
        return std::unexpected(std::make_error_code(std::errc::resource_unavailable_try_again));
    }

    TemporaryFile(TemporaryFile&& other) noexcept
        : path_(std::move(other.path_)), fd_(std::move(other.fd_)), in_place_(std::exchange(other.in_place_, true)) {}
    TemporaryFile& operator=(TemporaryFile&&) = delete;
    ~TemporaryFile() {
        // Unlinked while still locked, so nobody else removes it first.
        if (!in_place_)
            ::unlink(path_.c_str());
    }

    // The owner comes first: changing it clears the set-user-ID and
    // set-group-ID bits, which `mode` may hold.
    Expected<void, std::error_code> write(std::string_view contents, mode_t mode,
                                          std::optional<ReplacedFile> const& replaced) {
        if (replaced)
            take_owner_of(fd_.get(), *replaced);
        if (::fchmod(fd_.get(), mode) != 0)
            return std::unexpected(last_error());
        MIRTEL_TRY(write_all(fd_.get(), contents));
        if (::fsync(fd_.get()) != 0)
            return std::unexpected(last_error());
        return {};
    }

    Expected<void, std::error_code> rename_over(std::filesystem::path const& target) {
        if (::rename(path_.c_str(), target.c_str()) != 0)
            return std::unexpected(last_error());
        in_place_ = true;
        return {};
    }

private:
    TemporaryFile(std::string path, UniqueFd fd) : path_(std::move(path)), fd_(std::move(fd)) {}

    std::string path_;
    UniqueFd fd_;
    bool in_place_ = false;
};

// Makes a rename durable. Some file systems cannot flush a directory; the new
// contents are in place all the same, so a failure here is not reported.
void flush_directory(std::filesystem::path const& directory) {
    UniqueFd const fd(::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd)
        ::fsync(fd.get());
}

// The process's umask, read without changing it: umask() can only set it,
// which would give a file that another thread makes meanwhile the wrong mode.
Expected<mode_t, std::error_code> process_umask() {
    std::string const status = MIRTEL_TRY(read_whole_file("/proc/self/status"));
    constexpr std::string_view field = "\nUmask:\t";
    std::size_t const start = status.find(field);
    if (start == std::string::npos)
        return std::unexpected(std::make_error_code(std::errc::not_supported));
    return static_cast<mode_t>(std::strtoul(status.c_str() + start + field.size(), nullptr, 8));
}

// The permission bits of the file a replacement puts in place of
// `replaced`: its own, or those a new file gets.
Expected<mode_t, std::error_code> mode_to_keep(std::optional<ReplacedFile> const& replaced) {
    if (replaced)
        return replaced->mode;
    mode_t const mask = MIRTEL_TRY(process_umask());
    return 0666 & ~mask;
}

// `mode` none: the permission bits of the file replaced are kept.
Expected<void, std::error_code> replace_resolved(std::filesystem::path const& target, std::string_view contents,
                                                 std::optional<mode_t> mode) {
    std::optional<ReplacedFile> const replaced = MIRTEL_TRY(file_to_replace(target));
    mode_t const new_mode = mode ? *mode : MIRTEL_TRY(mode_to_keep(replaced));
    remove_leftover_temporaries(target);
    TemporaryFile temporary = MIRTEL_TRY(TemporaryFile::create_beside(target));
    MIRTEL_TRY(temporary.write(contents, new_mode, replaced));
    MIRTEL_TRY(temporary.rename_over(target));
    flush_directory(target.parent_path());
    return {};
}

Expected<std::filesystem::path, std::error_code> resolved_after_making_parents(std::filesystem::path const& path) {
    if (path.has_parent_path()) {
        std::error_code error;
        std::filesystem::create_directories(path.parent_path(), error);
        if (error)
            return std::unexpected(error);
    }
    return without_symbolic_links(path);
}

Expected<std::string, std::error_code> read_regular_file(int fd) {
    std::string contents;
    char buffer[65536];
    // One byte beyond the limit tells a file that is too large.
    while (contents.size() <= whole_file_size_limit) {
        std::size_t const wanted = std::min(sizeof buffer, whole_file_size_limit + 1 - contents.size());
        ssize_t const count = ::read(fd, buffer, wanted);
        if (count == 0)
            return contents;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(last_error());
        }
        contents.append(buffer, static_cast<std::size_t>(count));
    }
    return std::unexpected(FileRefusal::too_large);
}

} // namespace

std::error_category const& file_refusal_category() {
    static FileRefusalCategory const category;
    return category;
}

std::error_code make_error_code(FileRefusal refusal) {
    return {static_cast<int>(refusal), file_refusal_category()};
}

Expected<std::string, std::error_code> read_whole_file(std::filesystem::path const& path) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    UniqueFd const fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd)
        return std::unexpected(last_error());
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0)
        return std::unexpected(last_error());
    if (S_ISDIR(status.st_mode))
        return std::unexpected(std::make_error_code(std::errc::is_a_directory));
    if (!S_ISREG(status.st_mode))
        return std::unexpected(FileRefusal::not_a_regular_file);
    if (static_cast<std::uintmax_t>(status.st_size) > whole_file_size_limit)
        return std::unexpected(FileRefusal::too_large);
    int const flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return std::unexpected(last_error());
    return read_regular_file(fd.get());
}

Expected<std::string, std::error_code> read_whole_text(std::filesystem::path const& path) {
    std::string contents = MIRTEL_TRY(read_whole_file(path));
    if (!is_valid_utf8(contents))
        return std::unexpected(FileRefusal::not_utf8);
    return contents;
}

Expected<void, std::error_code> replace_file(std::filesystem::path const& path, std::string_view contents,
                                             mode_t mode) {
    std::filesystem::path const target = MIRTEL_TRY(resolved_after_making_parents(path));
    return replace_resolved(target, contents, mode);
}

Expected<void, std::error_code> replace_file_keeping_mode(std::filesystem::path const& path,
                                                          std::string_view contents) {
    std::filesystem::path const target = MIRTEL_TRY(resolved_after_making_parents(path));
    return replace_resolved(target, contents, std::nullopt);
}

Expected<void, std::error_code> remove_file(std::filesystem::path const& path) {
    std::filesystem::path const target = MIRTEL_TRY(without_symbolic_links(path));
    remove_leftover_temporaries(target);
    // unlink() refuses a directory (EISDIR), so a link into one removes nothing.
    if (::unlink(target.c_str()) != 0 && errno != ENOENT)
        return std::unexpected(last_error());
    return {};
}

} // namespace mirtel::support
