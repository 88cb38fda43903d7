/*
 * Checks read_record for Guidance from three sides: hand-written JSON that must give a known
 * value, wrong JSON that must give one exact error with its position, and answers that are written
 * and read back. For the last, answer_text and the json_of helpers build the JSON directly with
 * nlohmann, without the library's own record writers. Results are compared as whole values or
 * whole messages, so a field that is lost or mixed up makes a case fail.
 */
#include "mirtel/cloud_protocol/guidance.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace mirtel::cloud_protocol {
namespace {

using nlohmann::ordered_json;

// Folds success and failure into one string, so a refusal case that is wrongly accepted fails with
// the index of the alternative it produced, and error() is called only on a failure.
std::string shown(support::Result<Guidance> const& result) {
    return result ? "a guidance of kind " + std::to_string(result->index()) : "failure: " + result.error();
}

// Two cases share this value to show that key order does not matter. Its last two members,
// recovery and completes_request, differ so that swapping them would be noticed.
ClickStep const click_step{
    "Fai clic su \"Scansiona\".", "Si apre la finestra.", {1210, 88, 96, 32}, "Scansiona", false, true};

TEST(ReadGuidance, ReadsEachKindWithKeysInAnyOrder) {
    struct Case {
        std::string_view name;
        std::string_view json;
        Guidance guidance;
    };
    // An optional text that is missing or null reads as nullopt, while "" stays a present, empty
    // text. Coordinates may be integers, fractions or exponents, so 1e2 gives 100, and may be
    // negative. Keys that the chosen kind does not use are skipped without a type check: the
    // manual step accepts a target whose x is a string. With kind last, the reader cannot rely on
    // knowing the kind before it meets the other keys.
    Case const cases[] = {
        {"click step", R"({"kind": "step", "step": {"kind": "click", "instruction": "Fai clic su \"Scansiona\".",
            "detail": "Si apre la finestra.", "target": {"x": 1210, "y": 88, "width": 96, "height": 32},
            "target_label": "Scansiona", "recovery": false, "completes_request": true}})",
         Step{click_step}},
        {"kind last, outside and inside", R"({"step": {"completes_request": true, "recovery": false,
            "target_label": "Scansiona", "target": {"height": 32, "width": 96, "y": 88, "x": 1210},
            "detail": "Si apre la finestra.", "instruction": "Fai clic su \"Scansiona\".", "kind": "click"},
            "kind": "step"})",
         Step{click_step}},
        {"detail null, no label",
         R"({"kind": "step", "step": {"kind": "click", "instruction": "i", "detail": null,
            "target": {"x": -4.5, "y": 0.25, "width": 1e2, "height": 0}, "recovery": true, "completes_request": false}})",
         Step{ClickStep{"i", std::nullopt, {-4.5, 0.25, 100, 0}, std::nullopt, true, false}}},
        {"empty detail is present", R"({"kind": "step", "step": {"kind": "click", "instruction": "", "detail": "",
            "target": {"x": 1, "y": 2, "width": 3, "height": 4}, "target_label": null,
            "recovery": false, "completes_request": false}})",
         Step{ClickStep{"", "", {1, 2, 3, 4}, std::nullopt, false, false}}},
        {"manual step with a target skipped", R"({"kind": "step", "step": {"kind": "manual",
            "instruction": "Appoggia il documento sul vetro.", "target": {"x": "ignored"},
            "recovery": false, "completes_request": false}})",
         Step{ManualStep{"Appoggia il documento sul vetro.", std::nullopt, false, false}}},
        {"indication", R"({"kind": "indication", "text": "Qui.", "target": {"x": 1, "y": 2, "width": 3.5,
            "height": 4}, "detail": "Guarda."})",
         Indication{"Qui.", "Guarda.", {1, 2, 3.5, 4}}},
        {"wait with unknown keys", R"({"seconds": 2, "kind": "wait", "why": {"a": [1, 2]}})", guidance::Wait{}},
        {"done, silent", R"({"kind": "done", "announce": false})", guidance::Done{std::nullopt, false}},
        {"done, announced", R"({"announce": true, "message": "Fatto!", "kind": "done"})",
         guidance::Done{"Fatto!", true}},
        {"cannot help", R"({"kind": "cannot_help", "message": "no"})", guidance::CannotHelp{}},
    };
    for (auto const& c : cases) {
        auto const read = read_record<Guidance>(c.json);
        // Stops at the first case that cannot be read, since the next line dereferences the
        // result; a wrong value only marks its case and the loop goes on.
        ASSERT_TRUE(read.has_value()) << c.name << ": " << read.error();
        EXPECT_EQ(*read, c.guidance) << c.name;
    }
}

TEST(ReadGuidance, RefusesTheWholeAnswerAtTheFirstMismatch) {
    struct Case {
        std::string_view name;
        std::string_view json;
        std::string_view error;
    };
    // The column is that of the last character read when the mismatch is found. A wrong value is
    // reported at its end, so "Step" in columns 10 to 15 gives 15, and a repeated key at its
    // closing quote. A missing field is known only at the closing brace of its own object, so the
    // absent target is reported at the step's brace, column 46, and not at the outer one. Kinds
    // are case-sensitive, and an optional message is still refused when it is a number.
    Case const cases[] = {
        {"done without announce", R"({"kind": "done", "message": "Fatto."})",
         "missing field `announce` at line 1 column 37"},
        {"no kind", R"({"announce": true})", "missing field `kind` at line 1 column 18"},
        {"kind twice", R"({"kind": "wait", "kind": "wait"})", "duplicate field `kind` at line 1 column 23"},
        {"unknown kind", R"({"kind": "Step"})",
         "unknown variant `Step`, expected one of `step`, `indication`, `wait`, `done`, `cannot_help` "
         "at line 1 column 15"},
        {"kind as a number", R"({"kind": 0})", "invalid type: integer `0`, expected a string at line 1 column 10"},
        {"step missing", R"({"kind": "step"})", "missing field `step` at line 1 column 16"},
        {"unknown step kind", R"({"kind": "step", "step": {"kind": "tap"}})",
         "unknown variant `tap`, expected `click` or `manual` at line 1 column 39"},
        {"step kind by position", R"({"kind": "step", "step": {"kind": 1}})",
         "invalid type: integer `1`, expected a string at line 1 column 35"},
        {"click step without target", R"({"kind": "step", "step": {"kind": "click", "instruction": "i",
"recovery": false, "completes_request": false}})",
         "missing field `target` at line 2 column 46"},
        {"coordinate as a string", R"({"kind": "indication", "text": "t",
  "target": {"x": "1", "y": 2, "width": 3, "height": 4}})",
         "invalid type: string \"1\", expected a number at line 2 column 21"},
        {"flag as a number", R"({"kind": "step", "step": {"kind": "manual", "instruction": "i", "recovery": 0,
"completes_request": false}})",
         "invalid type: integer `0`, expected a boolean at line 1 column 77"},
        {"null instruction", R"({"kind": "step", "step": {"kind": "manual", "instruction": null}})",
         "invalid type: null, expected a string at line 1 column 63"},
        {"message as a number", R"({"kind": "done", "message": 3, "announce": true})",
         "invalid type: integer `3`, expected a string at line 1 column 29"},
        {"a string", R"("wait")", "invalid type: string \"wait\", expected an object at line 1 column 6"},
        {"a number", "1.5", "invalid type: floating point `1.5`, expected an object at line 1 column 3"},
        {"null", "null", "invalid type: null, expected an object at line 1 column 4"},
        {"the array form", R"(["wait"])", "invalid type: array, expected an object at line 1 column 8"},
        {"trailing text", R"({"kind": "wait"} {"kind": "wait"})",
         "syntax error while parsing value - unexpected '{'; expected end of input at line 1 column 18"},
    };
    // Comparing the full message pins its wording and its position together, so changing either in
    // the reader means updating this table.
    for (auto const& c : cases)
        EXPECT_EQ(shown(read_record<Guidance>(c.json)), "failure: " + std::string(c.error)) << c.name;
}

// How the service would write each answer, to read it back.
ordered_json json_of(PixelRect const& rect) {
    // nlohmann turns a braced list into an object when each element is a pair that starts with a
    // string; otherwise it becomes an array.
    return {{"x", rect.x}, {"y", rect.y}, {"width", rect.width}, {"height", rect.height}};
}

ordered_json optional_text(std::optional<std::string> const& text) {
    // An absent text is written as an explicit null. The form with the key left out is covered by
    // the hand-written cases above. Both branches name ordered_json so that the conditional has a
    // single type.
    return text ? ordered_json(*text) : ordered_json(nullptr);
}

ordered_json json_of(Step const& step) {
    if (auto const* click = std::get_if<ClickStep>(&step)) {
        return {{"kind", "click"},
                {"instruction", click->instruction},
                {"detail", optional_text(click->detail)},
                {"target", json_of(click->target)},
                {"target_label", optional_text(click->target_label)},
                {"recovery", click->recovery},
                {"completes_request", click->completes_request}};
    }
    // std::get throws if the step is neither a click nor a manual one, so a further kind of step
    // needs its own branch before this line.
    auto const& manual = std::get<ManualStep>(step);
    return {{"kind", "manual"},
            {"instruction", manual.instruction},
            {"detail", optional_text(manual.detail)},
            {"recovery", manual.recovery},
            {"completes_request", manual.completes_request}};
}

std::string answer_text(Guidance const& guidance) {
    ordered_json json;
    if (auto const* step = std::get_if<Step>(&guidance)) {
        json = {{"kind", "step"}, {"step", json_of(*step)}};
    } else if (auto const* indication = std::get_if<Indication>(&guidance)) {
        json = {{"kind", "indication"},
                {"text", indication->text},
                {"detail", optional_text(indication->detail)},
                {"target", json_of(indication->target)}};
    } else if (std::holds_alternative<guidance::Wait>(guidance)) {
        // Both pairs of braces matter: {"kind", "wait"} alone would be an array of two strings.
        json = {{"kind", "wait"}};
    } else if (auto const* done = std::get_if<guidance::Done>(&guidance)) {
        json = {{"kind", "done"}, {"message", optional_text(done->message)}, {"announce", done->announce}};
    } else {
        // This branch takes whatever alternative is left, so a new one added to Guidance would be
        // written as cannot_help until it gets a branch of its own.
        json = {{"kind", "cannot_help"}};
    }
    // With its default error handler dump throws on invalid UTF-8, so the answers passed in must
    // hold valid text.
    return json.dump(2);
}

TEST(ReadGuidance, ReadsBackEveryRecordAsTheServiceWritesIt) {
    // One string covers both ways of reading characters: the quotes, backslash, newline and
    // control byte arrive as escapes, while è, ū and the four-byte emoji arrive as plain UTF-8.
    std::string const text = "\"quoted\" \\ line\nfeed è ū 😀 \x01";
    // Each optional text occurs both set and absent, and the four steps go through all
    // combinations of recovery and completes_request. The first rectangle would not survive a
    // narrower number type: 1e300 is too large for a float, and 4294967296 is one more than an
    // unsigned 32-bit integer can hold.
    Guidance const answers[] = {
        Step{ClickStep{text, text, {0.1 + 0.2, -1e-300, 1e300, 4294967296.0}, text, true, false}},
        Step{ClickStep{"", std::nullopt, {}, std::nullopt, false, true}},
        Step{ManualStep{text, text, true, true}},
        Step{ManualStep{"", std::nullopt, false, false}},
        Indication{text, text, {1, 2, 3, 4}},
        Indication{text, std::nullopt, {1.5, 2.5, 3.5, 4.5}},
        guidance::Wait{},
        guidance::Done{text, true},
        guidance::Done{std::nullopt, false},
        guidance::CannotHelp{},
    };
    for (auto const& answer : answers) {
        std::string const json = answer_text(answer);
        auto const read = read_record<Guidance>(json);
        ASSERT_TRUE(read.has_value()) << json << "\n" << read.error();
        EXPECT_EQ(*read, answer) << json;
    }
}

} // namespace
} // namespace mirtel::cloud_protocol
