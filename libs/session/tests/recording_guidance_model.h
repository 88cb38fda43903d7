#pragma once

// A test double that keeps the questions another guidance model is asked,
// for tests that read them afterwards; the models themselves keep none.

#include "mirtel/session/requirement_interfaces.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace mirtel::session::fakes {

// Passes every question on to `model` and keeps it, one list per
// conversation in the order they were opened. A handle on its record,
// shared by its copies and its conversations: the test keeps one, the
// session gets another. One lock, so the test may read while the session
// thread asks.
class RecordingGuidanceModel final : public GuidanceModel {
public:
    explicit RecordingGuidanceModel(std::shared_ptr<GuidanceModel> model)
        : model_(std::move(model)), record_(std::make_shared<Record>()) {}

    std::vector<std::vector<GuidanceQuery>> queries() const {
        std::lock_guard lock(record_->mutex);
        return record_->queries;
    }

    std::unique_ptr<GuidanceConversation> start_conversation() override {
        std::size_t index = 0;
        {
            std::lock_guard lock(record_->mutex);
            index = record_->queries.size();
            record_->queries.emplace_back();
        }
        return std::make_unique<Conversation>(model_->start_conversation(), record_, index);
    }

private:
    struct Record {
        std::mutex mutex;
        std::vector<std::vector<GuidanceQuery>> queries;
    };

    class Conversation final : public GuidanceConversation {
    public:
        Conversation(std::unique_ptr<GuidanceConversation> conversation, std::shared_ptr<Record> record,
                     std::size_t index)
            : conversation_(std::move(conversation)), record_(std::move(record)), index_(index) {}

        Pending<RequirementResult<Guidance>> request_guidance(GuidanceQuery query) override {
            {
                std::lock_guard lock(record_->mutex);
                record_->queries[index_].push_back(query);
            }
            return conversation_->request_guidance(std::move(query));
        }

    private:
        std::unique_ptr<GuidanceConversation> conversation_;
        std::shared_ptr<Record> record_;
        std::size_t index_;
    };

    std::shared_ptr<GuidanceModel> model_;
    std::shared_ptr<Record> record_;
};

} // namespace mirtel::session::fakes
