/*
 * Carries a question from the session to the cloud service and its answer back. A model opens
 * conversations that share its client; each question copies what it needs into a worker, where
 * ask_now builds the request, makes the blocking call and converts the answer.
 */
#include "mirtel/cloud_guidance_model/cloud_guidance_model.h"

#include "conversation_id.h"
#include "guidance_mapping.h"

#include <utility>

namespace mirtel::cloud_guidance_model {

namespace {

using Answered = session::RequirementResult<session::Guidance>;

Answered ask_now(cloud_client::CloudClient& client, ConversationFields const& fields,
                 session::GuidanceQuery const& query) {
    // A screenshot that cannot be encoded ends the function here, before the client is called.
    cloud_protocol::GuidanceRequest const request = MIRTEL_TRY(guidance_request(fields, query));
    cloud_client::CloudResult<cloud_protocol::Guidance> answer = client.guidance(request);
    if (!answer)
        return std::unexpected(
            session::RequirementError{"the guidance model: " + cloud_client::display_text(answer.error())});
    // This can still fail, as a target rectangle out of range makes the whole answer an error.
    return session_guidance(std::move(*answer));
}

} // namespace

CloudGuidanceConversation::CloudGuidanceConversation(ConversationFields fields,
                                                     std::shared_ptr<cloud_client::CloudClient> client)
    : fields_(fields), client_(std::move(client)) {}

// The worker owns copies of the fields and a share of the client, so it does not refer back to
// this conversation. The client must not be null, as the worker dereferences it unchecked.
session::Pending<Answered> CloudGuidanceConversation::request_guidance(session::GuidanceQuery query) {
    // The query (with its screenshot) and the client are let go before the
    // answer is delivered: Pending::spawn destroys the work first.
    return session::Pending<Answered>::spawn(
        [client = client_, fields = fields_, query = std::move(query)] { return ask_now(*client, fields, query); });
}

CloudGuidanceModel::CloudGuidanceModel(std::shared_ptr<cloud_client::CloudClient> client,
                                       configuration::Language language, cloud_protocol::Platform platform)
    : client_(std::move(client)), language_(language), platform_(platform) {}

std::unique_ptr<session::GuidanceConversation> CloudGuidanceModel::start_conversation() {
    // The id is drawn once here, so the questions of one conversation share it.
    ConversationFields const fields{random_conversation_id(), language_, platform_};
    return std::make_unique<CloudGuidanceConversation>(fields, client_);
}

} // namespace mirtel::cloud_guidance_model
