/*
 * Checks the records exchanged with the cloud service in both directions: requests through
 * write_record, answers through read_record. Requests are compared as whole texts, so key order,
 * layout and escapes all count. Answers are compared as whole results, where a failure matches
 * only with the same message, line and column. The last test lets nlohmann::json write the
 * answers, so that the reader also meets the escapes and layout of an independent writer.
 */
#include "mirtel/cloud_protocol/account.h"
#include "mirtel/cloud_protocol/error_response.h"
#include "mirtel/cloud_protocol/voice.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>

namespace mirtel::cloud_protocol {
namespace {

// Names no contents on success, since it serves any record type without knowing its members; the
// tests compare the results themselves for that.
template <class Record>
std::string shown(support::Result<Record> const& result) {
    return result ? std::string("a record") : "failure: " + result.error();
}

TEST(VoiceRequests, AreWrittenKeyByKeyWithTheEscapesOfJson) {
    // The slash and equals signs of Base64 pass through unescaped.
    EXPECT_EQ(write_record(TranscriptionRequest{Language::Italian, 16000, "AAD/fw=="}), R"({
  "language": "it",
  "sample_rate": 16000,
  "pcm16_base64": "AAD/fw=="
})");
    // Quotes, backslashes and the line feed are escaped, while the non-ASCII letters and the byte
    // 0x7F are written as they are. A raw literal cannot hold a hex escape, so the expected text
    // is made of adjacent literals that the compiler joins.
    EXPECT_EQ(write_record(SpeechRequest{Language::English, "Click \"Scan\" — then C:\\out\nè ą\x7f"}), R"({
  "language": "en",
  "text": "Click \"Scan\" — then C:\\out\nè ą)"
                                                                                                        "\x7f"
                                                                                                        R"("
})");
    // 0xC0 never occurs in valid UTF-8. It is replaced by U+FFFD and the text around it is kept,
    // so the request is still written.
    EXPECT_EQ(write_record(SpeechRequest{configuration::Language::Lithuanian, "Gerai\xC0!"}), R"({
  "language": "lt",
  "text": "Gerai�!"
})");
}

TEST(CloudLanguage, FollowsTheSessionLanguageByPosition) {
    EXPECT_EQ(language_code(configuration::Language::Italian), "it");
    EXPECT_EQ(language_code(configuration::Language::English), "en");
    EXPECT_EQ(language_code(configuration::Language::Lithuanian), "lt");
}

TEST(ReadTranscription, TakesAnyTextAndSkipsOtherKeys) {
    EXPECT_EQ(read_record<Transcription>(R"({"text": ""})"), Transcription{""});
    // The blanks around the text survive, so reading does not trim.
    EXPECT_EQ(read_record<Transcription>(R"({"confidence": 0.93, "text": " scansiona \"tutto\" "})"),
              Transcription{" scansiona \"tutto\" "});
    EXPECT_EQ(shown(read_record<Transcription>(R"({"text": null})")),
              "failure: invalid type: null, expected a string at line 1 column 13");
    // Keys are matched with their case: "Text" is skipped as unknown, and the failure points at
    // the closing brace, column 13.
    EXPECT_EQ(shown(read_record<Transcription>(R"({"Text": "x"})")),
              "failure: missing field `text` at line 1 column 13");
}

TEST(ReadSpeech, TakesASampleRateWithinThirtyTwoBits) {
    struct Case {
        std::string_view json;
        support::Result<Speech> speech;
    };
    // The keys may come in any order and the audio may be empty, but both must be present.
    // 4294967295 is the largest rate that fits. The repeated key in the last case is refused at
    // its closing quote, column 32, even though both values agree.
    Case const cases[] = {
        {R"({"sample_rate": 24000, "pcm16_base64": "AAA="})", Speech{24000, "AAA="}},
        {R"({"pcm16_base64": "", "sample_rate": 4294967295, "extra": [null]})", Speech{4294967295, ""}},
        {R"({"pcm16_base64": "AAA="})", std::unexpected("missing field `sample_rate` at line 1 column 24")},
        {R"({"sample_rate": 24000.0, "pcm16_base64": "AAA="})",
         std::unexpected("invalid type: floating point `24000.0`, expected an unsigned 32-bit integer "
                         "at line 1 column 23")},
        {R"({"sample_rate": -1, "pcm16_base64": "AAA="})",
         std::unexpected("invalid value: integer `-1`, expected an unsigned 32-bit integer at line 1 column 18")},
        {R"({"sample_rate": 4294967296, "pcm16_base64": "AAA="})",
         std::unexpected("invalid value: integer `4294967296`, expected an unsigned 32-bit integer "
                         "at line 1 column 26")},
        {R"({"sample_rate": "24000", "pcm16_base64": "AAA="})",
         std::unexpected("invalid type: string \"24000\", expected an unsigned 32-bit integer at line 1 column 23")},
        {R"({"sample_rate": 24000})", std::unexpected("missing field `pcm16_base64` at line 1 column 22")},
        {R"({"sample_rate": 1, "sample_rate": 1, "pcm16_base64": ""})",
         std::unexpected("duplicate field `sample_rate` at line 1 column 32")},
    };
    for (auto const& c : cases) {
        auto const read = read_record<Speech>(c.json);
        // Equality covers the error text as well as the record. The streamed lines tell which case
        // failed and what was read instead.
        EXPECT_EQ(read, c.speech) << c.json << "\n" << shown(read);
    }
}

TEST(ReadAccount, TakesTheEmailAndSkipsOtherKeys) {
    EXPECT_EQ(read_record<Account>(R"({"plan": "free", "email": "ada@example.com"})"), Account{"ada@example.com"});
    EXPECT_EQ(shown(read_record<Account>(R"({"plan": "free"})")), "failure: missing field `email` at line 1 column 16");
    // The right text in the wrong container is refused: an array is not searched for it.
    EXPECT_EQ(shown(read_record<Account>(R"(["ada@example.com"])")),
              "failure: invalid type: array, expected an object at line 1 column 19");
}

TEST(ReadErrorResponse, TakesTheFiveCodesExactly) {
    struct Case {
        std::string_view json;
        support::Result<ErrorResponse> response;
    };
    // Codes match in lower case only, and the message lists them in table order, so a new or moved
    // code changes the NOT_FOUND case. An answer that is not JSON, such as an HTML page, fails
    // with the syntax error and yields no code.
    Case const cases[] = {
        {R"({"error": "unauthorized"})", ErrorResponse{ErrorCode::Unauthorized}},
        {R"({"error": "invalid_request"})", ErrorResponse{ErrorCode::InvalidRequest}},
        {R"({"error": "not_found"})", ErrorResponse{ErrorCode::NotFound}},
        {R"({"message": "no", "error": "unsupported_language"})", ErrorResponse{ErrorCode::UnsupportedLanguage}},
        {R"({"error": "provider_failed"})", ErrorResponse{ErrorCode::ProviderFailed}},
        {R"({"error": "NOT_FOUND"})",
         std::unexpected("unknown variant `NOT_FOUND`, expected one of `unauthorized`, `invalid_request`, "
                         "`not_found`, `unsupported_language`, `provider_failed` at line 1 column 21")},
        {R"({"code": 404})", std::unexpected("missing field `error` at line 1 column 13")},
        {R"({"error": {"not_found": null}})",
         std::unexpected("invalid type: object, expected a string at line 1 column 29")},
        {"<html>Not Found</html>",
         std::unexpected("syntax error while parsing value - invalid literal; last read: '<' at line 1 column 1")},
    };
    for (auto const& c : cases) {
        auto const read = read_record<ErrorResponse>(c.json);
        EXPECT_EQ(read, c.response) << c.json << "\n" << shown(read);
    }
}

// How the service would write each answer, to read it back.
TEST(VoiceAndAccountAnswers, ReadBackAsTheServiceWritesThem) {
    // Mixes characters that JSON must escape (quote, backslash, line feed, 0x01) with multi-byte
    // ones that may stay as they are.
    std::string const text = "\"quoted\" \\ line\nfeed è ū 😀 \x01";
    for (Transcription const& transcription : {Transcription{text}, Transcription{""}}) {
        // The inner braces make a key and value pair, which nlohmann::json turns into an object
        // member; ordered_json keeps members in the order given.
        nlohmann::ordered_json const json = {{"text", transcription.text}};
        EXPECT_EQ(read_record<Transcription>(json.dump(2)), transcription);
    }
    // The rates are the two ends of the 32-bit range.
    for (Speech const& speech : {Speech{0, ""}, Speech{std::numeric_limits<std::uint32_t>::max(), "AAD/fw=="}}) {
        nlohmann::ordered_json const json = {{"sample_rate", speech.sample_rate},
                                             {"pcm16_base64", speech.pcm16_base64}};
        EXPECT_EQ(read_record<Speech>(json.dump(2)), speech);
    }
    nlohmann::ordered_json const account = {{"email", text}};
    // Written without indentation, so the reader meets the compact layout too.
    EXPECT_EQ(read_record<Account>(account.dump()), Account{text});
    nlohmann::ordered_json const error = {{"error", "provider_failed"}};
    EXPECT_EQ(read_record<ErrorResponse>(error.dump(2)), ErrorResponse{ErrorCode::ProviderFailed});
}

} // namespace
} // namespace mirtel::cloud_protocol
