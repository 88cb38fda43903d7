// Feeds arbitrary bytes to every answer reader. Besides crashes and
// undefined behaviour it checks what callers rely on: a failure is one
// well-formed UTF-8 sentence with its place, and nothing that is not JSON
// is ever taken.
#include "mirtel/cloud_protocol/account.h"
#include "mirtel/cloud_protocol/error_response.h"
#include "mirtel/cloud_protocol/guidance.h"
#include "mirtel/cloud_protocol/json_reader.h"
#include "mirtel/cloud_protocol/voice.h"
#include "mirtel/support/utf8.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using namespace mirtel;

template <class T>
void check(support::Result<T> const& result) {
    if (result)
        return;
    if (!support::is_valid_utf8(result.error()) || result.error().find(" at line ") == std::string::npos)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    std::string_view const text(reinterpret_cast<char const*>(data), size);
    auto const document = cloud_protocol::parse_json(text);
    check(document);
    if (document && !nlohmann::json::accept(text))
        std::abort();
    check(cloud_protocol::read_record<cloud_protocol::Guidance>(text));
    check(cloud_protocol::read_record<cloud_protocol::Transcription>(text));
    check(cloud_protocol::read_record<cloud_protocol::Speech>(text));
    check(cloud_protocol::read_record<cloud_protocol::Account>(text));
    check(cloud_protocol::read_record<cloud_protocol::ErrorResponse>(text));
    return 0;
}
