/*
 * Pins down what the JSON reader accepts, which type each value becomes, and the exact wording and
 * position of its failures. The ParseJson tests call parse_json directly and look into the tree of
 * variants it gives back. The tables of member reads go through read_v, which parses a text, wraps
 * it in an ObjectReader and hands that to a lambda; shown then turns the outcome into one string,
 * so that a value, an absence and a failure fit the same column. Positions are part of the
 * expected texts, so a change in how lines or columns are counted breaks many cases at once.
 */
#include "mirtel/cloud_protocol/json_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace mirtel::cloud_protocol {
namespace {

// The value of a member "v", read with `read`, as a comparable result.
template <class Read>
auto read_v(std::string_view json, Read read) {
    // The text must parse to an object, since both results are dereferenced below. The checks are
    // EXPECT because ASSERT leaves the function with a bare return, which does not compile where a
    // value is returned. The streamed error() is evaluated only when the check fails.
    auto const document = parse_json(json);
    EXPECT_TRUE(document.has_value()) << json << ": " << document.error();
    auto const object = ObjectReader::of(*document);
    EXPECT_TRUE(object.has_value()) << json;
    // The lambda runs while the document is still in scope, and the plain auto return type hands
    // its outcome back by value.
    return read(*object);
}

// Takes texts, optional texts and whatever std::to_string accepts. A flag comes out as 1 or 0 and
// a double with six decimals, so 2.5e1 gives "value: 25.000000". The bare "absent" cannot be
// confused with a member holding that word, which would give "value: absent".
template <class T>
std::string shown(support::Result<T> const& result) {
    if (!result)
        return "failure: " + result.error();
    // The branches must be if constexpr: with a plain if, std::to_string would also be compiled
    // for the string types, which it does not take.
    if constexpr (std::is_same_v<T, std::string>)
        return "value: " + *result;
    else if constexpr (std::is_same_v<T, std::optional<std::string>>)
        return *result ? "value: " + **result : "absent";
    else
        return "value: " + std::to_string(*result);
}

TEST(ParseJson, RefusesWhatIsNotExactlyOneJsonValue) {
    struct Case {
        std::string_view text;
        std::string_view error;
    };
    // The column is where reading stopped, not where the bad token began: in {"a": tru} the word
    // starts at column 7, but the brace that breaks it is at 10. An empty text has no byte to
    // point at, hence column 0. A lone 0xC3 opens a two-byte UTF-8 sequence, which the quote at
    // column 9 fails to complete; the message shows U+FFFD in its place and so stays valid UTF-8.
    Case const cases[] = {
        {"", "syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal "
             "at line 1 column 0"},
        {"{\"a\": tru}",
         "syntax error while parsing value - invalid literal; last read: '\"a\": tru}' at line 1 column 10"},
        {"{\"a\": 1} x", "syntax error while parsing value - invalid literal; last read: '1} x'; expected end of input "
                         "at line 1 column 10"},
        {"{\"a\": 1}\n{}",
         "syntax error while parsing value - unexpected '{'; expected end of input at line 2 column 1"},
        {"{\"a\":\n 1e999}", "number overflow parsing '1e999' at line 2 column 6"},
        {"{\"a\": \"\xC3\"}", "syntax error while parsing value - invalid string: ill-formed UTF-8 byte; "
                              "last read: '\"\xEF\xBF\xBD\"' at line 1 column 9"},
        {"// note\n{}", "syntax error while parsing value - invalid literal; last read: '/' at line 1 column 1"},
    };
    for (auto const& c : cases) {
        auto const document = parse_json(c.text);
        // An accepted text ends the whole test here, because there would be no error to compare on
        // the next line.
        ASSERT_FALSE(document.has_value()) << c.text;
        EXPECT_EQ(document.error(), c.error);
    }
}

TEST(ParseJson, TakesWhiteSpaceAroundTheValue) {
    auto const document = parse_json(" \r\n\t{\"a\": [1, -2, 2.5, \"x\", null, true, {}]} \n\t\r ");
    ASSERT_TRUE(document.has_value()) << document.error();
    auto const& members = std::get<JsonValue::Object>(document->content);
    // Asserted rather than expected, since the indexing that follows would run out of bounds on a
    // shorter sequence.
    ASSERT_EQ(members.size(), 1u);
    auto const& array = std::get<JsonValue::Array>(members[0].value.content);
    ASSERT_EQ(array.size(), 7u);
    // The three numbers land in three alternatives: unsigned for 1, signed for -2, double for 2.5.
    // std::get throws when another alternative is held, so these lines check the type as well as
    // the value.
    EXPECT_EQ(std::get<std::uint64_t>(array[0].content), 1u);
    EXPECT_EQ(std::get<std::int64_t>(array[1].content), -2);
    EXPECT_EQ(std::get<double>(array[2].content), 2.5);
    EXPECT_EQ(std::get<std::string>(array[3].content), "x");
    EXPECT_TRUE(std::holds_alternative<std::nullptr_t>(array[4].content));
    EXPECT_TRUE(std::get<bool>(array[5].content));
}

TEST(ParseJson, KeepsWhereEachValueEnds) {
    auto const document = parse_json("{\"n\": 12,\n \"m\": 3, \"s\": \"é\", \"o\": {}\n}");
    ASSERT_TRUE(document.has_value()) << document.error();
    EXPECT_EQ(document->end, (TextPosition{3, 1}));
    auto const& members = std::get<JsonValue::Object>(document->content);
    ASSERT_EQ(members.size(), 4u);
    EXPECT_EQ(members[0].value.end, (TextPosition{1, 8})); // the number, not the comma after it
    EXPECT_EQ(members[1].value.end, (TextPosition{2, 7}));
    // The two bytes of é are columns 16 and 17, which puts the closing quote at 18.
    EXPECT_EQ(members[2].value.end, (TextPosition{2, 18})); // columns count bytes
    EXPECT_EQ(members[3].value.end, (TextPosition{2, 27}));

    // A number has no closing character of its own. Here the text stops right after it, unlike the
    // 12 above, which a comma follows.
    auto const last_number = parse_json("7");
    ASSERT_TRUE(last_number.has_value());
    EXPECT_EQ(last_number->end, (TextPosition{1, 1}));
}

TEST(ParseJson, RefusesAKeyGivenTwiceInAnyObject) {
    struct Case {
        std::string_view text;
        std::string_view error;
    };
    // The failure points at the closing quote of the second key: in the first case that key spans
    // columns 10 to 12. Equal values do not excuse the repetition, and neither does sitting inside
    // a member that no reader would ask for. Control characters of the key appear escaped in the
    // message, while the column still counts the bytes of the JSON text as written.
    Case const cases[] = {
        {R"({"a": 1, "a": 2})", "duplicate field `a` at line 1 column 12"},
        {R"({"a": 1, "b": {"c": null, "c": null}})", "duplicate field `c` at line 1 column 29"},
        {R"({"unknown": [{"k": 1, "k": 1}]})", "duplicate field `k` at line 1 column 25"},
        {"{\"kind\": \"wait\",\n\"kind\": \"wait\"}", "duplicate field `kind` at line 2 column 6"},
        {R"({"\u001b[2J\u0007": 1, "\u001b[2J\u0007": 2})", "duplicate field `\\u{1b}[2J\\u{7}` at line 1 column 40"},
    };
    for (auto const& c : cases) {
        auto const document = parse_json(c.text);
        ASSERT_FALSE(document.has_value()) << c.text;
        EXPECT_EQ(document.error(), c.error);
    }
    // Keys are compared within one object only, so a parent and its child, or two elements of an
    // array, may share them.
    EXPECT_TRUE(parse_json(R"({"a": {"a": 1}, "b": [{"a": 1}, {"a": 1}]})").has_value());
}

TEST(ParseJson, RefusesNestingBeyondTheLimit) {
    // A depth of 2 gives "[[]]", so the depth is also the column of the innermost opening bracket.
    auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_TRUE(parse_json(nested(json_nesting_limit)).has_value());
    auto const too_deep = parse_json(nested(json_nesting_limit + 1));
    ASSERT_FALSE(too_deep.has_value());
    // The column is written out as 129, the first bracket beyond a limit of 128. Changing
    // json_nesting_limit means changing this text too.
    EXPECT_EQ(too_deep.error(), "recursion limit exceeded at line 1 column 129");
}

TEST(ObjectReader, RefusesAValueThatIsNoObject) {
    struct Case {
        std::string_view text;
        std::string_view error;
    };
    // These texts are valid JSON, so parsing succeeds and the refusal comes from ObjectReader::of.
    // The position is the end of the refused value, such as column 4 for the outer bracket of
    // [{}].
    Case const cases[] = {
        {R"("step")", R"(invalid type: string "step", expected an object at line 1 column 6)"},
        {"42", "invalid type: integer `42`, expected an object at line 1 column 2"},
        {"null", "invalid type: null, expected an object at line 1 column 4"},
        {"[{}]", "invalid type: array, expected an object at line 1 column 4"},
    };
    for (auto const& c : cases) {
        auto const document = parse_json(c.text);
        ASSERT_TRUE(document.has_value()) << c.text;
        auto const object = ObjectReader::of(*document);
        ASSERT_FALSE(object.has_value()) << c.text;
        EXPECT_EQ(object.error(), c.error);
    }
}

TEST(ObjectReader, ReadsTexts) {
    struct Case {
        std::string_view json;
        std::string_view required;
        std::string_view optional;
    };
    Case const cases[] = {
        {R"({"v": "a\"b\\c\nd \u00e8\ud83d\ude00"})", "value: a\"b\\c\nd è😀", "value: a\"b\\c\nd è😀"},
        {R"({"v": ""})", "value: ", "value: "},
        {R"({"w": "x"})", "failure: missing field `v` at line 1 column 10", "absent"},
        {R"({"v": null})", "failure: invalid type: null, expected a string at line 1 column 10", "absent"},
        {R"({"v": 5})", "failure: invalid type: integer `5`, expected a string at line 1 column 7",
         "failure: invalid type: integer `5`, expected a string at line 1 column 7"},
        {R"({"v": {"x": 1}})", "failure: invalid type: object, expected a string at line 1 column 14",
         "failure: invalid type: object, expected a string at line 1 column 14"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(shown(read_v(c.json, [](ObjectReader const& o) { return o.required_text("v"); })), c.required)
            << c.json;
        EXPECT_EQ(shown(read_v(c.json, [](ObjectReader const& o) { return o.optional_text("v"); })), c.optional)
            << c.json;
    }
}

TEST(ObjectReader, ReadsFlagsAndNumbersWithoutConverting) {
    struct Case {
        std::string_view json;
        std::string_view flag;
        std::string_view number;
    };
    // Neither read converts: 1 is no flag, true is no number, and "1" is neither. Integers of
    // either sign do count as numbers. The message shows the parsed value, not its spelling, so
    // 2.5e1 appears as 25.0.
    Case const cases[] = {
        {R"({"v": true})", "value: 1", "failure: invalid type: boolean `true`, expected a number at line 1 column 10"},
        {R"({"v": 1})", "failure: invalid type: integer `1`, expected a boolean at line 1 column 7", "value: 1.000000"},
        {R"({"v": -3})", "failure: invalid type: integer `-3`, expected a boolean at line 1 column 8",
         "value: -3.000000"},
        {R"({"v": 2.5e1})", "failure: invalid type: floating point `25.0`, expected a boolean at line 1 column 11",
         "value: 25.000000"},
        {R"({"v": "1"})", "failure: invalid type: string \"1\", expected a boolean at line 1 column 9",
         "failure: invalid type: string \"1\", expected a number at line 1 column 9"},
        {R"({"v": null})", "failure: invalid type: null, expected a boolean at line 1 column 10",
         "failure: invalid type: null, expected a number at line 1 column 10"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(shown(read_v(c.json, [](ObjectReader const& o) { return o.required_flag("v"); })), c.flag) << c.json;
        EXPECT_EQ(shown(read_v(c.json, [](ObjectReader const& o) { return o.required_number("v"); })), c.number)
            << c.json;
    }
}

TEST(ObjectReader, ReadsUnsignedIntegersWithinTheirRange) {
    struct Case {
        std::string_view json;
        std::string_view u32;
        std::string_view u64;
    };
    // The cases sit on both sides of each limit. 4294967296 is one too many for 32 bits but fits
    // 64. 18446744073709551616 is one too many for 64 bits and is already a double after parsing,
    // so it fails as a wrong type rather than a wrong value. 24000.0 is refused although it is
    // whole, because its form makes it a double.
    Case const cases[] = {
        {R"({"v": 0})", "value: 0", "value: 0"},
        {R"({"v": 4294967295})", "value: 4294967295", "value: 4294967295"},
        {R"({"v": 4294967296})",
         "failure: invalid value: integer `4294967296`, expected an unsigned 32-bit integer at line 1 column 16",
         "value: 4294967296"},
        {R"({"v": 18446744073709551615})",
         "failure: invalid value: integer `18446744073709551615`, expected an unsigned 32-bit integer "
         "at line 1 column 26",
         "value: 18446744073709551615"},
        {R"({"v": 18446744073709551616})",
         "failure: invalid type: floating point `1.8446744073709552e+19`, expected an unsigned 32-bit integer "
         "at line 1 column 26",
         "failure: invalid type: floating point `1.8446744073709552e+19`, expected an unsigned 64-bit integer "
         "at line 1 column 26"},
        {R"({"v": -1})", "failure: invalid value: integer `-1`, expected an unsigned 32-bit integer at line 1 column 8",
         "failure: invalid value: integer `-1`, expected an unsigned 64-bit integer at line 1 column 8"},
        {R"({"v": 24000.0})",
         "failure: invalid type: floating point `24000.0`, expected an unsigned 32-bit integer at line 1 column 13",
         "failure: invalid type: floating point `24000.0`, expected an unsigned 64-bit integer at line 1 column 13"},
        {R"({"v": "16000"})",
         "failure: invalid type: string \"16000\", expected an unsigned 32-bit integer at line 1 column 13",
         "failure: invalid type: string \"16000\", expected an unsigned 64-bit integer at line 1 column 13"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(shown(read_v(c.json, [](ObjectReader const& o) { return o.required_u32("v"); })), c.u32) << c.json;
        EXPECT_EQ(shown(read_v(c.json, [](ObjectReader const& o) { return o.required_u64("v"); })), c.u64) << c.json;
    }
}

TEST(ObjectReader, ReadsChoicesByTheirExactText) {
    // Values unlike their positions, so that a reader giving the position fails.
    static constexpr support::EnumerationTexts<int, 1> one{{{10, "only"}}};
    // The tables are static so that the lambdas below can use them without a capture; only a
    // lambda without captures converts to the function pointer Read.
    static constexpr support::EnumerationTexts<int, 2> two{{{10, "click"}, {11, "manual"}}};
    static constexpr support::EnumerationTexts<int, 3> three{{{10, "a"}, {11, "b"}, {12, "c"}}};
    using Read = support::Result<int> (*)(ObjectReader const&);
    Read const from_one = [](ObjectReader const& o) { return o.required_choice("v", one); };
    Read const from_two = [](ObjectReader const& o) { return o.required_choice("v", two); };
    Read const from_three = [](ObjectReader const& o) { return o.required_choice("v", three); };
    struct Case {
        std::string_view json;
        Read read;
        std::string_view outcome;
    };
    Case const cases[] = {
        {R"({"v": "manual"})", from_two, "value: 11"},
        {R"({"v": "c"})", from_three, "value: 12"},
        {R"({"v": "Click"})", from_two,
         "failure: unknown variant `Click`, expected `click` or `manual` at line 1 column 13"},
        {R"({"v": "d"})", from_three, "failure: unknown variant `d`, expected one of `a`, `b`, `c` at line 1 column 9"},
        {R"({"v": ""})", from_one, "failure: unknown variant ``, expected `only` at line 1 column 8"},
        {R"({"v": "\u001b[2J\u0000"})", from_one,
         "failure: unknown variant `\\u{1b}[2J\\0`, expected `only` at line 1 column 23"},
        {R"({"v": 0})", from_two, "failure: invalid type: integer `0`, expected a string at line 1 column 7"},
        {R"({})", from_two, "failure: missing field `v` at line 1 column 2"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(shown(read_v(c.json, c.read)), c.outcome) << c.json;
}

TEST(ObjectReader, ReadsNestedObjectsAndSkipsUnknownMembers) {
    auto const document = parse_json(R"({"extra": [1, {"deep": null}], "inner": {"v": "x", "more": {}}, "v2": 1})");
    ASSERT_TRUE(document.has_value()) << document.error();
    auto const outer = ObjectReader::of(*document);
    ASSERT_TRUE(outer.has_value());
    // The nested reader keeps its own position: the missing "w" below is reported at column 62,
    // where the inner object closes, not at the end of the document.
    auto const inner = outer->required_object("inner");
    ASSERT_TRUE(inner.has_value()) << inner.error();
    EXPECT_EQ(shown(inner->required_text("v")), "value: x");
    EXPECT_EQ(shown(inner->required_text("w")), "failure: missing field `w` at line 1 column 62");
    auto const not_an_object = outer->required_object("v2");
    ASSERT_FALSE(not_an_object.has_value());
    EXPECT_EQ(not_an_object.error(), "invalid type: integer `1`, expected an object at line 1 column 71");
}

TEST(ReadObjectText, ParsesThenReadsTheFields) {
    // The same lambda serves all three outcomes: a field read, a value that is no object, and a
    // text that does not parse. Each failure comes back through the one result type.
    auto read_name = [](ObjectReader const& object) { return object.required_text("name"); };
    EXPECT_EQ(shown(read_object_text(R"({"name": "Ada"})", read_name)), "value: Ada");
    EXPECT_EQ(shown(read_object_text("[]", read_name)),
              "failure: invalid type: array, expected an object at line 1 column 2");
    EXPECT_EQ(shown(read_object_text("{", read_name)),
              "failure: syntax error while parsing object key - unexpected end of input; expected string literal "
              "at line 1 column 1");
}

} // namespace
} // namespace mirtel::cloud_protocol
