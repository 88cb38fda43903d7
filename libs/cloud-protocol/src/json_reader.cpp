/*
 * Parses JSON text into a tree of values that remember where they ended, then hands out typed
 * members of its objects. parse_json runs nlohmann's event parser over an iterator that counts the
 * bytes read, and the builder uses this shared count at its events to place values and failures.
 * An event that returns false stops the parser, so the failure it stored is the one reported.
 * ObjectReader works on the finished tree alone and takes the positions in its messages from
 * there. Texts are copied out of the tree, while nested readers still point into it.
 */
#include "mirtel/cloud_protocol/json_reader.h"

#include "mirtel/support/text.h"
#include "mirtel/support/utf8.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <exception>
#include <iterator>
#include <limits>
#include <unordered_set>

namespace mirtel::cloud_protocol {

namespace {

// Turns byte offsets into lines and columns.
class LinePositions {
public:
    explicit LinePositions(std::string_view text) : size_(text.size()) {
        // Collects the offset after each line break. The offsets come out in rising order, which
        // the binary search in after() needs.
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\n')
                line_starts_.push_back(i + 1);
        }
    }

    // The place after `consumed` bytes of the text.
    TextPosition after(std::size_t consumed) const {
        consumed = std::min(consumed, size_);
        auto const next_line = std::upper_bound(line_starts_.begin(), line_starts_.end(), consumed);
        auto const line_index = static_cast<std::size_t>(next_line - line_starts_.begin()) - 1;
        return {line_index + 1, consumed - line_starts_[line_index]};
    }

private:
    std::size_t size_;
    std::vector<std::size_t> line_starts_{0};
};

std::string message_at(std::string message, TextPosition position) {
    return message + " at line " + std::to_string(position.line) + " column " + std::to_string(position.column);
}

// A character iterator over the text that tells how far the JSON lexer has
// read, which is what gives every value and key its position: the lexer
// reads one byte at a time and, after a number only, one byte ahead.
class CountingIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = char const*;
    using reference = char const&;

    CountingIterator(char const* begin, char const* at, std::size_t* consumed)
        : begin_(begin), at_(at), consumed_(consumed) {}

    reference operator*() const { return *at_; }
    CountingIterator& operator++() {
        ++at_;
        *consumed_ = static_cast<std::size_t>(at_ - begin_);
        return *this;
    }
    CountingIterator operator++(int) {
        CountingIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(CountingIterator const& other) const { return at_ == other.at_; }

private:
    char const* begin_;
    char const* at_;
    std::size_t* consumed_;
};

// Builds the JsonValue tree from the lexer's events, refusing a key that an
// object already has and nesting beyond the limit as soon as they are read.
class DocumentBuilder {
public:
    using Json = nlohmann::json;

    DocumentBuilder(std::string_view text, std::size_t const& consumed)
        : text_(text), positions_(text), consumed_(consumed) {}

    bool null() { return add({nullptr, here()}); }
    bool boolean(bool value) { return add({value, here()}); }
    bool number_integer(Json::number_integer_t value) { return add({value, number_end()}); }
    bool number_unsigned(Json::number_unsigned_t value) { return add({value, number_end()}); }
    bool number_float(Json::number_float_t value, Json::string_t const&) { return add({value, number_end()}); }
    bool string(Json::string_t& value) { return add({std::move(value), here()}); }
    bool binary(Json::binary_t&) { return false; } // JSON text has no binary values

    bool start_object(std::size_t) { return open(JsonValue::Object{}); }
    bool start_array(std::size_t) { return open(JsonValue::Array{}); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(Json::string_t& key) {
        Frame& frame = open_frames_.back();
        // insert copies the key, so the original is still whole for the message here and for the
        // move below. The set belongs to the innermost open object: {"a": {"a": 1}} is fine, {"a":
        // 1, "a": 2} is refused at the second key.
        if (!frame.keys.insert(key).second) {
            error_ = message_at("duplicate field `" + support::with_control_characters_escaped(key) + "`", here());
            return false;
        }
        // Kept until the key's value arrives, as the parser reports the two in separate events;
        // place() then uses it up.
        pending_key_ = std::move(key);
        return true;
    }

    bool parse_error(std::size_t position, std::string const&, Json::exception const& problem) {
        // The parser's message can quote raw bytes of the text, so it is made valid UTF-8 before
        // it is passed on.
        error_ = message_at(support::to_valid_utf8(description_of(problem)), positions_.after(position));
        return false;
    }

    support::Result<JsonValue> take_document() {
        // The error is looked at first, because a parse that stopped midway has usually left a
        // partly built root_ behind.
        if (error_)
            return std::unexpected(*error_);
        if (!root_)
            return std::unexpected("no JSON value was read");
        // Moves the tree out, so this is to be called once, after parsing has ended.
        return std::move(*root_);
    }

private:
    struct Frame {
        JsonValue* value;
        std::unordered_set<std::string> keys; // objects only
    };

    // Right for literals, strings, keys and brackets, whose last byte is the last one read;
    // numbers need number_end().
    TextPosition here() const { return positions_.after(consumed_); }

    // After a number the lexer has read one byte beyond it, unless the text
    // ended there; a number always ends in a digit.
    TextPosition number_end() const {
        // In "[12,3]" the lexer reports 12 after reading the comma, with 4 bytes read; the comma
        // is no digit, so the end is 3. In the bare text "12" the last byte read is the digit 2
        // and the end stays 2.
        std::size_t end = consumed_;
        if (end > 0 && (text_[end - 1] < '0' || text_[end - 1] > '9'))
            --end;
        return positions_.after(end);
    }

    // Places a finished or newly opened value in its parent; gives where it
    // now lives. The parents on open_frames_ stay where they are: only the
    // innermost open container grows.
    JsonValue* place(JsonValue value) {
        if (open_frames_.empty()) {
            root_ = std::move(value);
            return &*root_;
        }
        // With a frame open, the value belongs to the innermost container. Its frame points to the
        // container itself, so growing that container's vector does not invalidate the pointer.
        JsonValue& parent = *open_frames_.back().value;
        if (auto* array = std::get_if<JsonValue::Array>(&parent.content)) {
            array->push_back(std::move(value));
            return &array->back();
        }
        auto& object = std::get<JsonValue::Object>(parent.content);
        object.push_back({std::move(pending_key_), std::move(value)});
        return &object.back().value;
    }

    bool add(JsonValue value) {
        place(std::move(value));
        return true;
    }

    template <class Container>
    bool open(Container empty) {
        // Checked before the new container is placed: with 128 containers open the next one is
        // refused, so a depth of exactly 128 is still read.
        if (open_frames_.size() >= json_nesting_limit) {
            error_ = message_at("recursion limit exceeded", here());
            return false;
        }
        // The container enters its parent while still empty and is filled there through the
        // pointer in its frame. Its end stays at the default until close() sets it.
        JsonValue* value = place({std::move(empty), {}});
        open_frames_.push_back({value, {}});
        return true;
    }

    bool close() {
        // The end has to be written before the frame is dropped, since the frame holds the only
        // pointer to the container.
        open_frames_.back().value->end = here();
        open_frames_.pop_back();
        return true;
    }

    // The reader's own words, without its exception name and its position,
    // which is given the same way as for every other failure.
    static std::string description_of(std::exception const& problem) {
        std::string_view text = problem.what();
        if (auto const name_end = text.find("] "); name_end != std::string_view::npos)
            text.remove_prefix(name_end + 2);
        if (text.starts_with("parse error")) {
            if (auto const place_end = text.find(": "); place_end != std::string_view::npos)
                text.remove_prefix(place_end + 2);
        }
        return std::string(text);
    }

    std::string_view text_;
    LinePositions positions_;
    // Refers to the counter in parse_json, which therefore has to outlive the builder.
    std::size_t const& consumed_;
    std::optional<JsonValue> root_;
    std::vector<Frame> open_frames_;
    std::string pending_key_;
    std::optional<std::string> error_;
};

std::string number_text(double value) {
    // Gives the short form that reads back as the same double, with a fraction on whole values:
    // 2.0, where std::to_string would give 2.000000.
    return nlohmann::json(value).dump();
}

// What was found, in the words of a type failure.
std::string description_of(JsonValue const& value) {
    struct Describe {
        std::string operator()(std::nullptr_t) const { return "null"; }
        std::string operator()(bool flag) const { return flag ? "boolean `true`" : "boolean `false`"; }
        std::string operator()(std::uint64_t number) const { return "integer `" + std::to_string(number) + "`"; }
        std::string operator()(std::int64_t number) const { return "integer `" + std::to_string(number) + "`"; }
        std::string operator()(double number) const { return "floating point `" + number_text(number) + "`"; }
        std::string operator()(std::string const& text) const { return "string " + support::quoted(text); }
        std::string operator()(JsonValue::Array const&) const { return "array"; }
        std::string operator()(JsonValue::Object const&) const { return "object"; }
    };
    return std::visit(Describe{}, value.content);
}

std::string invalid_type(JsonValue const& found, std::string_view expected) {
    return message_at("invalid type: " + description_of(found) + ", expected " + std::string(expected), found.end);
}

// "`a`", "`a` or `b`", or "one of `a`, `b`, `c`".
support::Result<std::uint64_t> unsigned_integer(JsonValue const& value, std::uint64_t max, std::string_view expected) {
    // Tells two failures apart. With the 32-bit maximum, 4294967295 is returned, while 4294967296
    // and -1 are integers out of range and give "invalid value"; 1.0 is stored as a double and
    // gives "invalid type", like a string or null.
    if (auto const* number = std::get_if<std::uint64_t>(&value.content)) {
        if (*number <= max)
            return *number;
    } else if (!std::holds_alternative<std::int64_t>(value.content)) {
        return std::unexpected(invalid_type(value, expected));
    }
    return std::unexpected(
        message_at("invalid value: " + description_of(value) + ", expected " + std::string(expected), value.end));
}

} // namespace

support::Result<JsonValue> parse_json(std::string_view text) {
    // Declared before the builder and the iterators, which all refer to it: the iterators write
    // the count and the builder reads it.
    std::size_t consumed = 0;
    DocumentBuilder builder(text, consumed);
    char const* const begin = text.data();
    CountingIterator const first(begin, begin, &consumed);
    CountingIterator const last(begin, begin + text.size(), &consumed);
    try {
        // The returned flag is not needed, because the builder keeps either the failure or the
        // finished tree. Strict mode makes anything but white space after the value a failure.
        nlohmann::json::sax_parse(first, last, &builder, nlohmann::json::input_format_t::json,
                                  /*strict=*/true, /*ignore_comments=*/false);
    } catch (std::exception const& problem) {
        // The parser reports through the builder; this is only for what it
        // could not report there, such as memory running out.
        return std::unexpected(support::to_valid_utf8(problem.what()));
    }
    return builder.take_document();
}

support::Result<ObjectReader> ObjectReader::of(JsonValue const& value) {
    // The reader also takes the object's end, which is where a missing member is reported: at the
    // closing brace.
    if (auto const* members = std::get_if<JsonValue::Object>(&value.content))
        return ObjectReader(*members, value.end);
    return std::unexpected(invalid_type(value, "an object"));
}

JsonValue const* ObjectReader::present(std::string_view key) const {
    for (JsonMember const& member : *members_) {
        // Keys are unique after parsing, so the first match is the only one. Null and missing both
        // give nullptr here, unlike in required().
        if (member.key == key)
            return std::holds_alternative<std::nullptr_t>(member.value.content) ? nullptr : &member.value;
    }
    return nullptr;
}

support::Result<JsonValue const*> ObjectReader::required(std::string_view key) const {
    for (JsonMember const& member : *members_) {
        // A null member counts as found, so the caller's type check refuses it as "invalid type:
        // null, expected ..." and not as a missing field.
        if (member.key == key)
            return &member.value;
    }
    return std::unexpected(message_at("missing field `" + std::string(key) + "`", end_));
}

support::Result<std::string> ObjectReader::required_text(std::string_view key) const {
    auto const value = MIRTEL_TRY(required(key));
    if (auto const* text = std::get_if<std::string>(&value->content))
        return *text;
    return std::unexpected(invalid_type(*value, "a string"));
}

support::Result<std::optional<std::string>> ObjectReader::optional_text(std::string_view key) const {
    JsonValue const* value = present(key);
    if (!value)
        return std::nullopt;
    // Leniency ends with null: a member of another type, such as a number, is a failure and not an
    // absent text.
    if (auto const* text = std::get_if<std::string>(&value->content))
        return *text;
    return std::unexpected(invalid_type(*value, "a string"));
}

support::Result<bool> ObjectReader::required_flag(std::string_view key) const {
    auto const value = MIRTEL_TRY(required(key));
    if (auto const* flag = std::get_if<bool>(&value->content))
        return *flag;
    return std::unexpected(invalid_type(*value, "a boolean"));
}

support::Result<double> ObjectReader::required_number(std::string_view key) const {
    auto const value = MIRTEL_TRY(required(key));
    auto const& content = value->content;
    if (auto const* number = std::get_if<double>(&content))
        return *number;
    // Whole numbers are stored as integers, so 40 arrives here and 40.5 above. Integers beyond
    // 2^53 may be rounded by the conversion.
    if (auto const* number = std::get_if<std::uint64_t>(&content))
        return static_cast<double>(*number);
    if (auto const* number = std::get_if<std::int64_t>(&content))
        return static_cast<double>(*number);
    return std::unexpected(invalid_type(*value, "a number"));
}

support::Result<std::uint32_t> ObjectReader::required_u32(std::string_view key) const {
    auto const value = MIRTEL_TRY(required(key));
    auto const number =
        MIRTEL_TRY(unsigned_integer(*value, std::numeric_limits<std::uint32_t>::max(), "an unsigned 32-bit integer"));
    // The value was checked against the 32-bit maximum, so the cast loses nothing.
    return static_cast<std::uint32_t>(number);
}

support::Result<std::uint64_t> ObjectReader::required_u64(std::string_view key) const {
    auto const value = MIRTEL_TRY(required(key));
    return unsigned_integer(*value, std::numeric_limits<std::uint64_t>::max(), "an unsigned 64-bit integer");
}

support::Result<ObjectReader> ObjectReader::required_object(std::string_view key) const {
    auto const value = MIRTEL_TRY(required(key));
    // The nested reader points into the same tree, not into this reader, and may outlive this
    // reader but not the tree.
    return of(*value);
}

support::Result<std::size_t> ObjectReader::required_one_of(std::string_view key,
                                                           std::span<std::string_view const> texts) const {
    auto const value = MIRTEL_TRY(required(key));
    auto const* text = std::get_if<std::string>(&value->content);
    if (!text)
        return std::unexpected(invalid_type(*value, "a string"));
    // The comparison is exact, so "Click" does not match "click". The index returned counts within
    // `texts`, and required_choice uses it to pick the entry of its table.
    auto const found = std::find(texts.begin(), texts.end(), *text);
    if (found == texts.end()) {
        // The text comes from the answer, so its control characters are escaped to keep the
        // message on one line.
        return std::unexpected(message_at("unknown variant `" + support::with_control_characters_escaped(*text) +
                                              "`, expected " + support::expected_one_of(texts),
                                          value->end));
    }
    return static_cast<std::size_t>(found - texts.begin());
}

} // namespace mirtel::cloud_protocol
