#pragma once

#include "mirtel/cloud_client/cloud_error.h"

#include <filesystem>
#include <optional>
#include <string>

namespace mirtel::cloud_client {

// The signed-in account kept between runs in account.json: the only place
// the refresh token lives. Absent file: signed out. Nothing here takes a lock;
// the cloud client decides who reads and writes when.
struct StoredAccount {
    std::string email;         // as the ID token gave it at sign-in
    std::string refresh_token; // the latest one the sign-in service issued

    // None when there is no file. Fails with "{path}: {cause}" for a file that
    // cannot be read or is not an object with both keys as strings (other keys
    // are ignored).
    static CloudResult<std::optional<StoredAccount>> load(std::filesystem::path const& path);

    // Replaces the file in one step (a reader never sees half an account)
    // with mode 0600, creating its directories; "{path}: {cause}" on failure.
    CloudResult<void> save(std::filesystem::path const& path) const;

    // Removes what save wrote: through a symbolic link, the file it points
    // to. A missing file is success; "{path}: {cause}" on failure.
    static CloudResult<void> delete_file(std::filesystem::path const& path);

    // The file's text: both keys in this order, two-space indentation, no
    // line break after the closing brace.
    std::string to_text() const;

    bool operator==(StoredAccount const&) const = default;
};

} // namespace mirtel::cloud_client
