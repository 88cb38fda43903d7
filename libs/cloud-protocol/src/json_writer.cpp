/*
 * Turns a JsonValue tree into indented JSON text in two steps: the tree is copied recursively into
 * an nlohmann ordered_json, which keeps members in the order they were added, and that copy is
 * dumped. Text gets into a tree through json_text, which makes it valid UTF-8 first.
 */
#include "mirtel/cloud_protocol/json_writer.h"

#include "mirtel/support/utf8.h"

#include <nlohmann/json.hpp>

#include <variant>

namespace mirtel::cloud_protocol {

namespace {

nlohmann::ordered_json ordered_json_of(JsonValue const& value) {
    struct Convert {
        nlohmann::ordered_json operator()(std::nullptr_t) const { return nullptr; }
        nlohmann::ordered_json operator()(bool flag) const { return flag; }
        nlohmann::ordered_json operator()(std::uint64_t number) const { return number; }
        nlohmann::ordered_json operator()(std::int64_t number) const { return number; }
        nlohmann::ordered_json operator()(double number) const { return number; }
        nlohmann::ordered_json operator()(std::string const& text) const { return text; }
        nlohmann::ordered_json operator()(JsonValue::Array const& array) const {
            // Starting from array() makes an empty list come out as [], where a
            // default-constructed value would be written as null.
            nlohmann::ordered_json json = nlohmann::ordered_json::array();
            for (JsonValue const& element : array)
                json.push_back(ordered_json_of(element));
            return json;
        }
        nlohmann::ordered_json operator()(JsonValue::Object const& members) const {
            // As with arrays, object() keeps an empty object as {} instead of null.
            nlohmann::ordered_json json = nlohmann::ordered_json::object();
            // Members are assigned by key, so a repeated key keeps its first position and takes
            // the last value.
            for (JsonMember const& member : members)
                json[member.key] = ordered_json_of(member.value);
            return json;
        }
    };
    return std::visit(Convert{}, value.content);
}

} // namespace

JsonValue json_text(std::string_view text) {
    return JsonValue{support::to_valid_utf8(text), {}};
}

std::string pretty_json(JsonValue const& value) {
    // Every string came through json_text, so the replacing error handler
    // never acts; it only rules out the exception the strict one could throw.
    return ordered_json_of(value).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace mirtel::cloud_protocol
