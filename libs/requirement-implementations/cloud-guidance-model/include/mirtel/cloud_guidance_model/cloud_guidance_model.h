#pragma once

#include "mirtel/cloud_client/cloud_client.h"
#include "mirtel/cloud_protocol/guidance_request.h"
#include "mirtel/cloud_protocol/language.h"
#include "mirtel/cloud_protocol/platform.h"
#include "mirtel/configuration/language.h"
#include "mirtel/session/requirement_interfaces.h"

#include <memory>

namespace mirtel::cloud_guidance_model {

// What every question of one conversation repeats.
struct ConversationFields {
    cloud_protocol::Uuid id;
    cloud_protocol::Language language = cloud_protocol::Language::English;
    cloud_protocol::Platform platform = cloud_protocol::Platform::Linux;
};

// One helper session's exchange with the guidance service: every question
// carries the same conversation id. Called on the session thread; each
// question runs on a worker thread of its own, which shares the client.
class CloudGuidanceConversation final : public session::GuidanceConversation {
public:
    CloudGuidanceConversation(ConversationFields fields, std::shared_ptr<cloud_client::CloudClient> client);

    // Returns at once. The worker sends the reason and the screenshot as a
    // JPEG; a failure of the call reads "the guidance model: ...", one of the
    // screenshot is passed on as it is (and nothing is sent).
    session::Pending<session::RequirementResult<session::Guidance>>
    request_guidance(session::GuidanceQuery query) override;

    ConversationFields const& fields() const { return fields_; }

private:
    ConversationFields fields_;
    std::shared_ptr<cloud_client::CloudClient> client_;
};

// Opens conversations with the cloud guidance service for one language and
// platform.
class CloudGuidanceModel final : public session::GuidanceModel {
public:
    CloudGuidanceModel(std::shared_ptr<cloud_client::CloudClient> client, configuration::Language language,
                       cloud_protocol::Platform platform);

    // A conversation with a new random id; cannot fail.
    std::unique_ptr<session::GuidanceConversation> start_conversation() override;

private:
    std::shared_ptr<cloud_client::CloudClient> client_;
    configuration::Language language_;
    cloud_protocol::Platform platform_;
};

} // namespace mirtel::cloud_guidance_model
