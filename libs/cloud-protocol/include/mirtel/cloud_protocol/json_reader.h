#pragma once

#include "mirtel/support/enumeration_text.h"
#include "mirtel/support/result.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

// The one strict JSON reader of every body the cloud and the sign-in service
// answer with, and of the stored account. Its failures are single English
// sentences ending in " at line L column C": the place where reading stopped.
namespace mirtel::cloud_protocol {

// A place in a JSON text: the 1-based line, and the column as the number of
// bytes read on that line (so the last byte read is at that column).
struct TextPosition {
    std::size_t line = 1;
    std::size_t column = 0;

    bool operator==(TextPosition const&) const = default;
};

struct JsonMember;

// One parsed JSON value and where reading it stopped (at its last byte).
// Integers that fit keep their exact value: non-negative ones as uint64_t,
// negative ones as int64_t; every other number is a double.
struct JsonValue {
    using Array = std::vector<JsonValue>;
    using Object = std::vector<JsonMember>; // in text order; keys unique

    std::variant<std::nullptr_t, bool, std::uint64_t, std::int64_t, double, std::string, Array, Object> content;
    TextPosition end;
};

struct JsonMember {
    std::string key;
    JsonValue value;
};

// The deepest nesting of arrays and objects the reader takes; deeper texts
// are refused rather than read with unbounded memory and recursion.
inline constexpr std::size_t json_nesting_limit = 128;

// Reads a text holding one JSON value, with nothing but white space after
// it. Refuses text that is not JSON, any key given twice in one object
// ("duplicate field `k`"), a number beyond the range of a double and
// nesting deeper than json_nesting_limit.
support::Result<JsonValue> parse_json(std::string_view text);

// Reads the members of one parsed object by key, in any order; members it
// is not asked for are never looked at. Every failure names the key or the
// value and where reading stopped.
//
// A view: the JsonValue it was made from must outlive it.
class ObjectReader {
public:
    // The value as an object; "invalid type: ..., expected an object" for
    // anything else.
    static support::Result<ObjectReader> of(JsonValue const& value);
    static support::Result<ObjectReader> of(JsonValue&&) = delete; // the reader would outlive it

    // A JSON string ("missing field `k`" when the key is absent).
    support::Result<std::string> required_text(std::string_view key) const;
    // A JSON string; absent when the key is missing or null.
    support::Result<std::optional<std::string>> optional_text(std::string_view key) const;
    // true or false; no number stands for a flag.
    support::Result<bool> required_flag(std::string_view key) const;
    // Any JSON number, integers converted to double.
    support::Result<double> required_number(std::string_view key) const;
    // A JSON integer from 0 to the type's maximum; fractions, negative and
    // larger numbers are refused.
    support::Result<std::uint32_t> required_u32(std::string_view key) const;
    support::Result<std::uint64_t> required_u64(std::string_view key) const;
    // A nested object, read the same way.
    support::Result<ObjectReader> required_object(std::string_view key) const;
    // A JSON string that is one of the table's texts (kinds and
    // enumerations); gives its value, or "unknown variant `t`, expected ...".
    template <class Enumeration, std::size_t count>
    support::Result<Enumeration> required_choice(std::string_view key,
                                                 support::EnumerationTexts<Enumeration, count> const& texts) const {
        std::array<std::string_view, count> const choices = support::texts_of(texts);
        std::size_t const chosen = MIRTEL_TRY(required_one_of(key, choices));
        return texts[chosen].value;
    }

private:
    ObjectReader(JsonValue::Object const& members, TextPosition end) : members_(&members), end_(end) {}

    // The member's value; a missing-field failure when there is none.
    support::Result<JsonValue const*> required(std::string_view key) const;
    // Where the member's text stands among `texts`.
    support::Result<std::size_t> required_one_of(std::string_view key, std::span<std::string_view const> texts) const;
    // The member's value; none when it is missing or null.
    JsonValue const* present(std::string_view key) const;

    JsonValue::Object const* members_;
    TextPosition end_;
};

// Reads a text holding one JSON object with `read_fields`, a function from
// ObjectReader const& to a support::Result of the record:
//   read_object_text(text, [](ObjectReader const& object) -> support::Result<Account> {...})
template <class ReadFields>
auto read_object_text(std::string_view json_text, ReadFields read_fields)
    -> std::invoke_result_t<ReadFields, ObjectReader const&> {
    auto const document = MIRTEL_TRY(parse_json(json_text));
    auto const object = MIRTEL_TRY(ObjectReader::of(document));
    return read_fields(object);
}

// Reads the JSON text of an answer record: Guidance, Transcription, Speech,
// Account or ErrorResponse, each declared in its record's header.
template <class Record>
support::Result<Record> read_record(std::string_view json_text);

} // namespace mirtel::cloud_protocol
