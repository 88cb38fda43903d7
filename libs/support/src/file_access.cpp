#include "mirtel/support/file_access.h"

#include "mirtel/support/unique_fd.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace mirtel::support {

namespace {

std::error_code last_error() {
    return {errno, std::generic_category()};
}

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

// A file made beside the one it will replace, removed again unless it was
// renamed into place.
class TemporaryFile {
public:
    static Expected<TemporaryFile, std::error_code> create_beside(std::filesystem::path const& target) {
        std::filesystem::path const directory = target.has_parent_path() ? target.parent_path() : ".";
        std::string name = (directory / ("." + target.filename().string() + ".XXXXXX")).string();
        int const fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0)
            return std::unexpected(last_error());
        return TemporaryFile(std::move(name), fd);
    }

    TemporaryFile(TemporaryFile&& other) noexcept
        : path_(std::move(other.path_)), fd_(std::move(other.fd_)), in_place_(std::exchange(other.in_place_, true)) {}
    TemporaryFile& operator=(TemporaryFile&&) = delete;
    ~TemporaryFile() {
        fd_.reset();
        if (!in_place_)
            ::unlink(path_.c_str());
    }

    Expected<void, std::error_code> write(std::string_view contents, mode_t mode) {
        if (::fchmod(fd_.get(), mode) != 0)
            return std::unexpected(last_error());
        MIRTEL_TRY(write_all(fd_.get(), contents));
        if (::fsync(fd_.get()) != 0)
            return std::unexpected(last_error());
        // Closed here rather than by the owner, because a failed close can
        // mean the contents never reached the disk.
        if (::close(fd_.release()) != 0)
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
    TemporaryFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}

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

} // namespace

Expected<std::string, std::error_code> read_whole_file(std::filesystem::path const& path) {
    UniqueFd const fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd)
        return std::unexpected(last_error());
    std::string contents;
    char buffer[65536];
    for (;;) {
        ssize_t const count = ::read(fd.get(), buffer, sizeof buffer);
        if (count == 0)
            break;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(last_error());
        }
        contents.append(buffer, static_cast<std::size_t>(count));
    }
    return contents;
}

Expected<void, std::error_code> replace_file(std::filesystem::path const& path, std::string_view contents,
                                             mode_t mode) {
    if (path.has_parent_path()) {
        std::error_code error;
        std::filesystem::create_directories(path.parent_path(), error);
        if (error)
            return std::unexpected(error);
    }
    std::filesystem::path const target = MIRTEL_TRY(without_symbolic_links(path));
    TemporaryFile temporary = MIRTEL_TRY(TemporaryFile::create_beside(target));
    MIRTEL_TRY(temporary.write(contents, mode));
    MIRTEL_TRY(temporary.rename_over(target));
    flush_directory(target.parent_path());
    return {};
}

} // namespace mirtel::support
