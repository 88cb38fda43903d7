#include "toml_depth.h"

#include <algorithm>

namespace mirtel::configuration {

namespace {

// Walks the text a byte at a time, keeping the line and the column (in
// characters, as toml++ counts them) of the byte it stands at.
class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {
        // toml++ does not count a byte order mark as a character.
        if (text_.starts_with("\xEF\xBB\xBF"))
            text_.remove_prefix(3);
    }

    bool at_end() const { return at_ >= text_.size(); }
    char peek() const { return at_end() ? '\0' : text_[at_]; }
    bool looking_at(std::string_view text) const { return text_.substr(at_).starts_with(text); }
    std::uint32_t line() const { return line_; }
    std::uint32_t column() const { return column_; }

    void advance(std::size_t count = 1) {
        for (; count > 0 && !at_end(); --count) {
            auto const byte = static_cast<unsigned char>(text_[at_++]);
            if (byte == '\n') {
                ++line_;
                column_ = 1;
            } else if ((byte & 0xC0) != 0x80) { // not a UTF-8 continuation byte
                ++column_;
            }
        }
    }

    void skip_comment() {
        while (!at_end() && peek() != '\n')
            advance();
    }

    // Skips a string of any of TOML's four kinds; an unterminated one ends
    // where TOML would refuse it.
    void skip_string() {
        char const quote = peek();
        bool const escapes = quote == '"';
        std::string const triple(3, quote);
        bool const multi_line = looking_at(triple);
        advance(multi_line ? 3 : 1);
        while (!at_end()) {
            if (escapes && peek() == '\\') {
                advance(2);
            } else if (multi_line && looking_at(triple)) {
                advance(3);
                // Up to two quotes of the text itself may stand before the closing three.
                for (int extra = 0; extra < 2 && peek() == quote; ++extra)
                    advance();
                return;
            } else if (!multi_line && (peek() == quote || peek() == '\n')) {
                if (peek() == quote)
                    advance();
                return;
            } else {
                advance();
            }
        }
    }

    // Skips a bare key, or a number, date or word standing as a value.
    void skip_word() {
        while (!at_end() && std::string_view(" \t\r\n.\"'#=[]{},").find(peek()) == std::string_view::npos)
            advance();
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
    std::uint32_t line_ = 1;
    std::uint32_t column_ = 1;
};

} // namespace

std::optional<TooDeep> too_deep_place(std::string_view document) {
    Scanner scanner(document);
    int nesting = 0;        // open arrays, inline tables and header brackets
    bool in_header = false; // a header's brackets close on its own line
    bool line_started = false;
    int key_parts = 0; // of the dotted key being read
    bool after_dot = false;

    // A value that is a word or a string also counts as a part: a float
    // such as 1.5 is two, far below the limit.
    auto const end_key = [&] {
        key_parts = 0;
        after_dot = false;
    };
    auto const take_part = [&]() -> std::optional<TooDeep> {
        key_parts = after_dot ? key_parts + 1 : 1;
        after_dot = false;
        if (key_parts > toml_key_part_limit)
            return TooDeep{scanner.line(), scanner.column(),
                           "key nested too deeply: more than " + std::to_string(toml_key_part_limit) + " dotted parts"};
        return std::nullopt;
    };

    while (!scanner.at_end()) {
        char const c = scanner.peek();
        if (c == '\n') {
            if (in_header) {
                nesting = 0;
                in_header = false;
            }
            line_started = false;
            scanner.advance();
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r') {
            scanner.advance();
            continue;
        }
        bool const first_on_line = !line_started;
        line_started = true;
        switch (c) {
        case '#':
            end_key();
            scanner.skip_comment();
            break;
        case '"':
        case '\'':
            if (auto too_deep = take_part())
                return too_deep;
            scanner.skip_string();
            break;
        case '.':
            after_dot = true;
            scanner.advance();
            break;
        case '[':
        case '{':
            end_key();
            if (c == '[' && nesting == 0 && first_on_line)
                in_header = true;
            if (++nesting > toml_bracket_nesting_limit)
                return TooDeep{scanner.line(), scanner.column(),
                               "value nested too deeply: more than " + std::to_string(toml_bracket_nesting_limit) +
                                   " arrays or inline tables"};
            scanner.advance();
            break;
        case ']':
        case '}':
            end_key();
            nesting = std::max(0, nesting - 1);
            scanner.advance();
            break;
        case '=':
        case ',':
            end_key();
            scanner.advance();
            break;
        default:
            if (auto too_deep = take_part())
                return too_deep;
            scanner.skip_word();
        }
    }
    return std::nullopt;
}

} // namespace mirtel::configuration
