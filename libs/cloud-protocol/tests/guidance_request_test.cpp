/*
 * Pins the JSON text that write_record produces for a GuidanceRequest: key order, escapes, the
 * shape of each reason, number format and the replacement of invalid UTF-8. The tests build their
 * input with request_with, which fixes everything but the reason and the scale factor, so most
 * expectations quote only the fragment under test. The read-back test passes the written text to
 * parse_json and ObjectReader and compares the fields with what went in.
 */
#include "mirtel/cloud_protocol/guidance_request.h"

#include "mirtel/cloud_protocol/json_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace mirtel::cloud_protocol {
namespace {

// The bytes stand in written order: 0x0f, 0x1e, 0x2d, 0x3c give the first group, 0f1e2d3c. The
// leading 0 also shows whether a small byte keeps both its digits.
Uuid const conversation{
    {0x0f, 0x1e, 0x2d, 0x3c, 0x4b, 0x5a, 0x49, 0x78, 0x86, 0x95, 0xa4, 0xb3, 0xc2, 0xd1, 0xe0, 0xff}};

// The image text contains / and +, which must reach the output unescaped. The default scale factor
// is a whole number, which is still written with a decimal part, as 2.0.
GuidanceRequest request_with(QueryReason reason, double scale_factor = 2.0) {
    return {conversation, Language::Italian, Platform::Macos,
            GuidanceQuery{std::move(reason), Screenshot{"/9j/4AAQ+w==", 2880, 1800, scale_factor}}};
}

TEST(GuidanceRequest, WritesEveryKeyInOrderWithTheEscapesOfJson) {
    auto const request = request_with(query_reason::Request{
        "Scansiona il \"documento\" in C:\\Scansioni\ne poi è fatto", "Stampante:\tHP ü\x01\x1b/"});
    EXPECT_EQ(write_record(request), R"({
  "conversation_id": "0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0ff",
  "language": "it",
  "platform": "macos",
  "query": {
    "reason": {
      "kind": "request",
      "request": "Scansiona il \"documento\" in C:\\Scansioni\ne poi è fatto",
      "computer_notes": "Stampante:\tHP ü\u0001\u001b/"
    },
    "screenshot": {
      "jpeg_base64": "/9j/4AAQ+w==",
      "width": 2880,
      "height": 1800,
      "scale_factor": 2.0
    }
  }
})");
}

TEST(GuidanceRequest, WritesTheOtherReasonsWithTheirKind) {
    struct Case {
        QueryReason reason;
        std::string_view written;
    };
    // Three cases quote the whole reason object up to its closing brace and comma, so an extra
    // member or changed indentation would fail them. The other two step outcomes check only their
    // own line. Empty request texts are written as "" and not left out.
    Case const cases[] = {
        {query_reason::WaitOver{}, R"("reason": {
      "kind": "wait_over"
    },)"},
        {StepOutcome::ClickedInsideTarget, R"("reason": {
      "kind": "step_outcome",
      "outcome": "clicked_inside_target"
    },)"},
        {StepOutcome::ClickedOutsideTarget, R"("outcome": "clicked_outside_target")"},
        {StepOutcome::PressedNext, R"("outcome": "pressed_next")"},
        {query_reason::Request{"", ""}, R"("reason": {
      "kind": "request",
      "request": "",
      "computer_notes": ""
    },)"},
    };
    for (auto const& c : cases) {
        std::string const text = write_record(request_with(c.reason));
        EXPECT_NE(text.find(c.written), std::string::npos) << text;
    }
}

TEST(GuidanceRequest, WritesTheScaleFactorAsTheShortestDecimalAndNullWhenNotFinite) {
    struct Case {
        double scale_factor;
        std::string_view written;
    };
    // The scale factor is the last member, so a newline follows it directly; including that
    // newline stops 1.0 from matching the start of a longer number. The sum 0.1 + 0.2 is not the
    // double nearest to 0.3 and needs 17 digits to be told apart. JSON has no notation for NaN or
    // infinity, hence null.
    Case const cases[] = {
        {1.0, "\"scale_factor\": 1.0\n"},
        {1.25, "\"scale_factor\": 1.25\n"},
        {0.1 + 0.2, "\"scale_factor\": 0.30000000000000004\n"},
        {-0.0, "\"scale_factor\": -0.0\n"},
        {std::numeric_limits<double>::quiet_NaN(), "\"scale_factor\": null\n"},
        {std::numeric_limits<double>::infinity(), "\"scale_factor\": null\n"},
        {-std::numeric_limits<double>::infinity(), "\"scale_factor\": null\n"},
    };
    for (auto const& c : cases) {
        std::string const text = write_record(request_with(query_reason::WaitOver{}, c.scale_factor));
        EXPECT_NE(text.find(c.written), std::string::npos) << text;
    }
}

TEST(GuidanceRequest, WritesTextThatIsNotUtf8WithReplacementCharacters) {
    // C3 opens a two-byte sequence that the end of the text cuts short, which gives one
    // replacement character. FF and FE cannot occur in UTF-8 and give one each. E2 82 is an
    // unfinished three-byte sequence and is replaced as a whole, by one character and not two.
    auto const request = request_with(query_reason::Request{"caf\xC3", "\xFF\xFEnotes\xE2\x82"});
    std::string const text = write_record(request);
    EXPECT_NE(text.find(R"("request": "caf�",)"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("computer_notes": "��notes�")"), std::string::npos) << text;
}

TEST(Uuid, IsWrittenInGroupsOfLowerCaseHexadecimalDigits) {
    EXPECT_EQ(uuid_text(Uuid{}), "00000000-0000-0000-0000-000000000000");
    EXPECT_EQ(uuid_text(conversation), "0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0ff");
}

// Reads a written request back with the shared reader: the values that went
// in come out unchanged.
TEST(GuidanceRequest, ReadsBackAsWritten) {
    struct Case {
        QueryReason reason;
        std::string_view kind;
    };
    Case const cases[] = {
        {query_reason::Request{"\"quoted\" \\ line\nfeed è ū 😀 \x1f", "notes\r\n"}, "request"},
        {StepOutcome::PressedNext, "step_outcome"},
        {query_reason::WaitOver{}, "wait_over"},
    };
    for (auto const& c : cases) {
        auto request = request_with(c.reason, 0.1 + 0.2);
        request.language = Language::Lithuanian;
        // 4294967295 is the largest width the field can hold; a detour through a signed 32-bit
        // integer would not bring it back.
        request.query.screenshot.width = std::numeric_limits<std::uint32_t>::max();
        std::string const text = write_record(request);
        auto const document = parse_json(text);
        // The ASSERT checks end the test before an absent value is dereferenced below; the EXPECT
        // checks let the remaining fields be compared.
        ASSERT_TRUE(document.has_value()) << document.error();
        auto const root = ObjectReader::of(*document);
        ASSERT_TRUE(root.has_value());
        EXPECT_EQ(root->required_text("conversation_id"), uuid_text(conversation));
        EXPECT_EQ(root->required_text("language"), "lt");
        EXPECT_EQ(root->required_text("platform"), "macos");
        auto const query = root->required_object("query");
        ASSERT_TRUE(query.has_value());
        auto const reason = query->required_object("reason");
        ASSERT_TRUE(reason.has_value());
        EXPECT_EQ(reason->required_text("kind"), c.kind);
        // The members depend on the reason's alternative, so only those that belong to it are
        // looked up. WaitOver has nothing beyond its kind.
        if (auto const* first = std::get_if<query_reason::Request>(&c.reason)) {
            EXPECT_EQ(reason->required_text("request"), first->request);
            EXPECT_EQ(reason->required_text("computer_notes"), first->computer_notes);
        } else if (std::holds_alternative<StepOutcome>(c.reason)) {
            // PressedNext is the only outcome among these cases, so a fixed text is enough;
            // another outcome in the table would need its own expected text.
            EXPECT_EQ(reason->required_text("outcome"), "pressed_next");
        }
        auto const screenshot = query->required_object("screenshot");
        ASSERT_TRUE(screenshot.has_value());
        EXPECT_EQ(screenshot->required_text("jpeg_base64"), request.query.screenshot.jpeg_base64);
        EXPECT_EQ(screenshot->required_u32("width"), request.query.screenshot.width);
        EXPECT_EQ(screenshot->required_u32("height"), request.query.screenshot.height);
        // Exact comparison is right here, because the shortest decimal that identifies a double
        // reads back as that same double.
        EXPECT_EQ(screenshot->required_number("scale_factor"), request.query.screenshot.scale_factor);
    }
}

} // namespace
} // namespace mirtel::cloud_protocol
