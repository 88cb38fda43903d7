#pragma once

#include "mirtel/support/result.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace mirtel::support::test_fixtures {

// A fresh directory "{prefix}-XXXXXX" in the system's temporary directory,
// removed with all it holds when its owner goes. Move-only.
class TemporaryDirectory {
public:
    // Throws std::runtime_error when the directory cannot be made.
    explicit TemporaryDirectory(std::string_view prefix);
    // The reason when the directory cannot be made.
    static Result<TemporaryDirectory> make(std::string_view prefix);

    TemporaryDirectory(TemporaryDirectory&& other) noexcept;
    TemporaryDirectory& operator=(TemporaryDirectory&& other) noexcept;
    TemporaryDirectory(TemporaryDirectory const&) = delete;
    TemporaryDirectory& operator=(TemporaryDirectory const&) = delete;
    ~TemporaryDirectory();

    std::filesystem::path const& path() const { return path_; }

private:
    struct Made {};
    TemporaryDirectory(Made, std::filesystem::path path) : path_(std::move(path)) {}
    void remove();

    std::filesystem::path path_;
};

// The bytes of the file at `path`; empty when it cannot be read.
std::string contents_of(std::filesystem::path const& path);

// Makes `contents` the whole file at `path`, and any missing directory above it.
void write_file(std::filesystem::path const& path, std::string_view contents);

// The names in `directory`, sorted: what a save left there, say.
std::vector<std::string> names_in(std::filesystem::path const& directory);

} // namespace mirtel::support::test_fixtures
