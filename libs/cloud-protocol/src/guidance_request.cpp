#include "mirtel/cloud_protocol/guidance_request.h"

#include "mirtel/cloud_protocol/json_writer.h"

#include <nlohmann/json.hpp>

namespace mirtel::cloud_protocol {

namespace {

using nlohmann::ordered_json;

std::string_view step_outcome_text(StepOutcome outcome) {
    static constexpr std::array<std::string_view, 3> texts{"clicked_inside_target", "clicked_outside_target",
                                                           "pressed_next"};
    return texts[static_cast<std::size_t>(outcome)];
}

ordered_json json_of(QueryReason const& reason) {
    struct Write {
        ordered_json operator()(query_reason::Request const& request) const {
            ordered_json json = {{"kind", "request"}};
            json["request"] = json_text(request.request);
            json["computer_notes"] = json_text(request.computer_notes);
            return json;
        }
        ordered_json operator()(StepOutcome outcome) const {
            return {{"kind", "step_outcome"}, {"outcome", step_outcome_text(outcome)}};
        }
        ordered_json operator()(query_reason::WaitOver) const { return {{"kind", "wait_over"}}; }
    };
    return std::visit(Write{}, reason);
}

ordered_json json_of(Screenshot const& screenshot) {
    ordered_json json = {{"jpeg_base64", json_text(screenshot.jpeg_base64)}};
    json["width"] = screenshot.width;
    json["height"] = screenshot.height;
    json["scale_factor"] = screenshot.scale_factor;
    return json;
}

} // namespace

std::string uuid_text(Uuid const& uuid) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < uuid.bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        text += digits[uuid.bytes[i] >> 4];
        text += digits[uuid.bytes[i] & 0xF];
    }
    return text;
}

std::string write_record(GuidanceRequest const& request) {
    ordered_json json = {{"conversation_id", uuid_text(request.conversation_id)}};
    json["language"] = language_text(request.language);
    json["platform"] = platform_text(request.platform);
    json["query"] = {{"reason", json_of(request.query.reason)}};
    json["query"]["screenshot"] = json_of(request.query.screenshot);
    return pretty_json(json);
}

} // namespace mirtel::cloud_protocol
