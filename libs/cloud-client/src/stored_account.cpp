/*
 * Keeps the account as a small JSON object on disk and turns failures into errors that name the
 * path. Loading goes from the whole file through a UTF-8 check to the JSON reader, and the
 * reader's message passes through without_quoted_input because it may quote part of the refresh
 * token. Saving goes the other way, from to_text to a replacement of the file.
 */
#include "stored_account.h"

#include "mirtel/cloud_protocol/json_reader.h"
#include "mirtel/cloud_protocol/json_writer.h"
#include "mirtel/support/file_access.h"
#include "mirtel/support/os_error.h"
#include "mirtel/support/text.h"
#include "mirtel/support/utf8.h"

#include "secret_safe.h"

namespace mirtel::cloud_client {

namespace {

// Only its owner may read the refresh token.
constexpr mode_t account_file_mode = 0600;

// "{path}: {cause}", the path as the system gives it with bytes that are not
// UTF-8 as U+FFFD, and escaped as every outside value in a message is.
std::unexpected<CloudError> file_error(std::filesystem::path const& path, std::string_view cause) {
    return other_error(support::path_text(support::to_valid_utf8(path.string())) + ": " + std::string(cause));
}

support::Result<StoredAccount> read_account(std::string_view text) {
    using cloud_protocol::ObjectReader;
    // MIRTEL_TRY leaves the lambda with the reader's error at the first key that fails, so no
    // half-filled account comes out.
    return cloud_protocol::read_object_text(text, [](ObjectReader const& object) -> support::Result<StoredAccount> {
        auto email = MIRTEL_TRY(object.required_text("email"));
        auto refresh_token = MIRTEL_TRY(object.required_text("refresh_token"));
        return StoredAccount{std::move(email), std::move(refresh_token)};
    });
}

} // namespace

CloudResult<std::optional<StoredAccount>> StoredAccount::load(std::filesystem::path const& path) {
    support::Expected<std::string, std::error_code> const contents = support::read_whole_file(path);
    if (!contents) {
        // Absence alone means signed out. A file that exists but cannot be read, for lack of
        // permission say, is an error, so the caller does not mistake it for having no account.
        if (contents.error() == std::errc::no_such_file_or_directory)
            return std::nullopt;
        return file_error(path, support::os_error_text(contents.error()));
    }
    // Runs before parsing, with a fixed cause that quotes none of the file's bytes.
    if (!support::is_valid_utf8(*contents))
        return file_error(path, "Not valid UTF-8 text");
    support::Result<StoredAccount> account = read_account(*contents);
    if (!account)
        return file_error(path, without_quoted_input(account.error()));
    return std::move(*account);
}

CloudResult<void> StoredAccount::save(std::filesystem::path const& path) const {
    if (auto replaced = support::replace_file(path, to_text(), account_file_mode); !replaced)
        return file_error(path, support::os_error_text(replaced.error()));
    return {};
}

CloudResult<void> StoredAccount::delete_file(std::filesystem::path const& path) {
    if (auto removed = support::remove_file(path); !removed)
        return file_error(path, support::os_error_text(removed.error()));
    return {};
}

std::string StoredAccount::to_text() const {
    return cloud_protocol::pretty_json(cloud_protocol::json_object(
        {{"email", cloud_protocol::json_text(email)}, {"refresh_token", cloud_protocol::json_text(refresh_token)}}));
}

} // namespace mirtel::cloud_client
