/*
 * Makes uniquely named directories that are removed along with their owner, and reads, writes and
 * lists files for tests. An empty path_ marks an object that owns no directory, and moving clears
 * the source so that only one object removes it. The public constructor goes through make and
 * turns its error into an exception.
 */
#include "temporary_directory.h"

#include "mirtel/support/os_error.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>

namespace mirtel::support::test_fixtures {

TemporaryDirectory::TemporaryDirectory(std::string_view prefix) {
    Result<TemporaryDirectory> made = make(prefix);
    if (!made)
        throw std::runtime_error(made.error());
    // Emptying the temporary's path keeps its destructor, which runs as this constructor ends,
    // from removing the new directory.
    path_ = std::exchange(made->path_, {});
}

Result<TemporaryDirectory> TemporaryDirectory::make(std::string_view prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    // mkdtemp replaces the six X characters in place, so the pattern must be writable and
    // afterwards holds the real name.
    if (mkdtemp(pattern.data()) == nullptr)
        return std::unexpected("no temporary directory " + pattern + ": " + os_error_text(errno));
    return TemporaryDirectory(Made{}, pattern);
}

TemporaryDirectory::TemporaryDirectory(TemporaryDirectory&& other) noexcept : path_(std::exchange(other.path_, {})) {}

TemporaryDirectory& TemporaryDirectory::operator=(TemporaryDirectory&& other) noexcept {
    // Without this check a self-move would delete the directory it is meant to keep.
    if (this != &other) {
        remove();
        path_ = std::exchange(other.path_, {});
    }
    return *this;
}

TemporaryDirectory::~TemporaryDirectory() {
    remove();
}

void TemporaryDirectory::remove() {
    if (path_.empty())
        return;
    // What cannot be removed stays behind in the temporary directory; a test
    // is not failed for it.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string contents_of(std::filesystem::path const& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

void write_file(std::filesystem::path const& path, std::string_view contents) {
    std::filesystem::create_directories(path.parent_path());
    // Opening truncates an existing file, and the unnamed stream closes at the end of the
    // statement, so the contents can be read back right away.
    std::ofstream(path, std::ios::binary) << contents;
}

std::vector<std::string> names_in(std::filesystem::path const& directory) {
    std::vector<std::string> names;
    for (std::filesystem::directory_entry const& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no specified order, so sorting makes the list comparable.
    std::ranges::sort(names);
    return names;
}

} // namespace mirtel::support::test_fixtures
