/*
 * Builds the JSON body of a guidance question as a tree of values and turns it into text in one
 * last step. write_record sets the outer members and calls json_of for the reason and the
 * screenshot; the order of the members in these lists is their order in the body. Enumerations are
 * written through their texts, not their numbers.
 */
#include "mirtel/cloud_protocol/guidance_request.h"

#include "mirtel/cloud_protocol/json_writer.h"
#include "mirtel/support/enumeration_text.h"

namespace mirtel::cloud_protocol {

namespace {

std::string_view step_outcome_text(StepOutcome outcome) {
    static constexpr support::EnumerationTexts<StepOutcome, 3> texts{{
        {StepOutcome::ClickedInsideTarget, "clicked_inside_target"},
        {StepOutcome::ClickedOutsideTarget, "clicked_outside_target"},
        {StepOutcome::PressedNext, "pressed_next"},
    }};
    return support::text_of(texts, outcome);
}

JsonValue json_of(QueryReason const& reason) {
    // std::visit needs an overload that fits each alternative, so a new kind of reason does not
    // compile until it is written here.
    struct Write {
        JsonValue operator()(query_reason::Request const& request) const {
            return json_object({{"kind", json_text("request")},
                                {"request", json_text(request.request)},
                                {"computer_notes", json_text(request.computer_notes)}});
        }
        JsonValue operator()(StepOutcome outcome) const {
            return json_object(
                {{"kind", json_text("step_outcome")}, {"outcome", json_text(step_outcome_text(outcome))}});
        }
        JsonValue operator()(query_reason::WaitOver) const { return json_object({{"kind", json_text("wait_over")}}); }
    };
    return std::visit(Write{}, reason);
}

// Width and height are unsigned and take the exact integer overload of json_number; the scale
// factor takes the double one.
JsonValue json_of(Screenshot const& screenshot) {
    return json_object({{"jpeg_base64", json_text(screenshot.jpeg_base64)},
                        {"width", json_number(screenshot.width)},
                        {"height", json_number(screenshot.height)},
                        {"scale_factor", json_number(screenshot.scale_factor)}});
}

} // namespace

std::string uuid_text(Uuid const& uuid) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < uuid.bytes.size(); ++i) {
        // A dash before bytes 4, 6, 8 and 10 splits the 16 bytes into 4, 2, 2, 2 and 6, which are
        // the 8, 4, 4, 4 and 12 digits.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        // The high half comes first: byte 0x4f gives "4", then "f". The bytes are unsigned, so
        // both indexes stay within 0 to 15.
        text += digits[uuid.bytes[i] >> 4];
        text += digits[uuid.bytes[i] & 0xF];
    }
    return text;
}

std::string write_record(GuidanceRequest const& request) {
    return pretty_json(json_object({
        {"conversation_id", json_text(uuid_text(request.conversation_id))},
        {"language", json_text(language_code(request.language))},
        {"platform", json_text(platform_text(request.platform))},
        {"query",
         json_object({{"reason", json_of(request.query.reason)}, {"screenshot", json_of(request.query.screenshot)}})},
    }));
}

} // namespace mirtel::cloud_protocol
