/*
 * Classifies a request to the callback port by its first line alone; headers and body play no
 * part. The line is cut into method and target, and the target into path and query, all as views
 * into the caller's text. Decoding happens only after the query is split, so an encoded "%26"
 * inside a value does not end it.
 */
#include "callback_request.h"

#include "percent_encoding.h"

namespace mirtel::cloud_client::callback_request {

namespace {

std::string_view first_line(std::string_view request) {
    std::string_view line = request.substr(0, request.find('\n'));
    // A '\r' goes only when a '\n' followed it; in a request without a line end it stays part of
    // the line.
    if (line.size() < request.size() && line.ends_with('\r'))
        line.remove_suffix(1);
    return line;
}

// The first blank-separated piece of `text`, which loses it and its blank.
std::string_view take_piece(std::string_view& text) {
    std::size_t const blank = text.find(' ');
    std::string_view const piece = text.substr(0, blank);
    text = blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
    return piece;
}

// The decoded value of the first piece of the query whose key is `name`
// exactly (keys are compared as they stand).
std::optional<std::string> query_value(std::string_view query, std::string_view name) {
    // In "xstate=1&state=2" the name "state" finds "2". Pieces without '=' are passed over.
    while (true) {
        std::size_t const ampersand = query.find('&');
        std::string_view const piece = query.substr(0, ampersand);
        if (std::size_t const equals = piece.find('=');
            equals != std::string_view::npos && piece.substr(0, equals) == name)
            return percent_decode(piece.substr(equals + 1));
        if (ampersand == std::string_view::npos)
            return std::nullopt;
        query.remove_prefix(ampersand + 1);
    }
}

} // namespace

CallbackRequest parse(std::string_view request) {
    std::string_view line = first_line(request);
    // Must be worked out before take_piece shortens the line.
    bool const has_two_pieces = line.find(' ') != std::string_view::npos;
    std::string_view const method = take_piece(line);
    std::string_view const target = take_piece(line);
    if (!has_two_pieces || method != "GET")
        return NotCallback{};
    std::size_t const question_mark = target.find('?');
    // The whole path must match, so "/callback/" and "/callbacks" are refused.
    if (target.substr(0, question_mark) != "/callback")
        return NotCallback{};
    std::string_view const query =
        question_mark == std::string_view::npos ? std::string_view() : target.substr(question_mark + 1);

    std::optional<std::string> state = query_value(query, "state");
    if (std::optional<std::string> error = query_value(query, "error"))
        return Error{std::move(*error), std::move(state)};
    std::optional<std::string> code = query_value(query, "code");
    // A code without a state is no callback, whereas an error may lack one, which its type
    // records.
    if (code && state)
        return Code{std::move(*code), std::move(*state)};
    return NotCallback{};
}

} // namespace mirtel::cloud_client::callback_request
