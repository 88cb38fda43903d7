#pragma once

// Test doubles for the session's requirements. Every fake reads and writes
// one FakeWorld that the test holds too: the test sets the time, scripts
// the answers and samples, and reads what the session did. Single-threaded
// except for answers that never arrive, whose workers wait on a gate that
// the world opens when it goes away.

#include "mirtel/session/session.h"

#include "phase_names.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace mirtel::session::fakes {

using Transcription = RequirementResult<std::optional<Request>>;
using GuidanceAnswer = RequirementResult<Guidance>;

// A worker that ended without delivering.
struct Lost {};
// A worker that is still running.
struct NotYet {};

template <class T>
using FakeAnswer = std::variant<T, Lost, NotYet>;

struct FakeWorld {
    FakeWorld() : workers_released(release_workers.get_future().share()) {}
    ~FakeWorld() { release_workers.set_value(); }

    Duration now{};

    // Microphone: each recording reports `levels`, then 0.0.
    std::vector<float> levels;
    std::vector<float> recorded_samples = std::vector<float>(1600, 0.0f);
    std::optional<std::string> microphone_error;
    int recordings_started = 0;
    int recordings_finished = 0;
    int recordings_destroyed = 0;
    int level_calls = 0;

    // Speech recognizer: one answer per transcription, in turn.
    std::deque<FakeAnswer<Transcription>> transcriptions;
    int transcriptions_asked = 0;

    // Screen capturer: the screenshots in turn, the last one repeating; an
    // empty queue fails.
    std::deque<RequirementResult<Screenshot>> screenshots;
    bool shows_helper = false;
    int captures = 0;

    // Pointer: the samples in turn, then the button up outside everything.
    std::deque<RequirementResult<PointerSample>> pointer_samples;
    int pointer_reads = 0;

    // Speech synthesizer: speaking from speak() until stop().
    std::vector<std::string> spoken;
    int speech_stops = 0;
    bool speaking = false;

    // Guidance model: one answer per question, in turn, whatever the
    // conversation; the questions of each conversation.
    std::deque<FakeAnswer<GuidanceAnswer>> answers;
    std::vector<std::vector<GuidanceQuery>> queries;

    std::promise<void> release_workers;
    std::shared_future<void> workers_released;
};

template <class T>
Pending<T> pending_for(FakeAnswer<T> answer, std::shared_future<void> const& workers_released) {
    if (auto* value = std::get_if<T>(&answer))
        return Pending<T>::ready(std::move(*value));
    if (std::holds_alternative<Lost>(answer)) {
        auto pending = Pending<T>::ready(T{});
        (void)pending.try_receive(); // what is left can only be Lost
        return pending;
    }
    return Pending<T>::spawn([gate = workers_released]() {
        gate.wait();
        return T{};
    });
}

class FakeClock final : public Clock {
public:
    explicit FakeClock(std::shared_ptr<FakeWorld> world) : world_(std::move(world)) {}
    Duration now() override { return world_->now; }

private:
    std::shared_ptr<FakeWorld> world_;
};

class FakeRecording final : public Recording {
public:
    explicit FakeRecording(std::shared_ptr<FakeWorld> world)
        : world_(std::move(world)), levels_(world_->levels.begin(), world_->levels.end()) {}
    ~FakeRecording() override { ++world_->recordings_destroyed; }

    float level() override {
        ++world_->level_calls;
        if (levels_.empty())
            return 0.0f;
        float const next = levels_.front();
        levels_.pop_front();
        return next;
    }
    RecordedAudio finish() override {
        ++world_->recordings_finished;
        return RecordedAudio{.samples = world_->recorded_samples, .sample_rate = 16000};
    }

private:
    std::shared_ptr<FakeWorld> world_;
    std::deque<float> levels_;
};

class FakeMicrophone final : public Microphone {
public:
    explicit FakeMicrophone(std::shared_ptr<FakeWorld> world) : world_(std::move(world)) {}
    RequirementResult<std::unique_ptr<Recording>> start_recording() override {
        if (world_->microphone_error)
            return std::unexpected(RequirementError{*world_->microphone_error});
        ++world_->recordings_started;
        return std::make_unique<FakeRecording>(world_);
    }

private:
    std::shared_ptr<FakeWorld> world_;
};

class FakeSpeechRecognizer final : public SpeechRecognizer {
public:
    explicit FakeSpeechRecognizer(std::shared_ptr<FakeWorld> world) : world_(std::move(world)) {}
    Pending<Transcription> transcribe(RecordedAudio) override {
        ++world_->transcriptions_asked;
        FakeAnswer<Transcription> answer = Lost{};
        if (!world_->transcriptions.empty()) {
            answer = std::move(world_->transcriptions.front());
            world_->transcriptions.pop_front();
        }
        return pending_for(std::move(answer), world_->workers_released);
    }

private:
    std::shared_ptr<FakeWorld> world_;
};

class FakeScreenCapturer final : public ScreenCapturer {
public:
    explicit FakeScreenCapturer(std::shared_ptr<FakeWorld> world) : world_(std::move(world)) {}
    RequirementResult<Screenshot> capture() override {
        ++world_->captures;
        auto& screenshots = world_->screenshots;
        if (screenshots.empty())
            return std::unexpected(RequirementError{"no screenshot"});
        RequirementResult<Screenshot> next = screenshots.front();
        if (screenshots.size() > 1)
            screenshots.pop_front();
        return next;
    }
    bool shows_helper() override { return world_->shows_helper; }

private:
    std::shared_ptr<FakeWorld> world_;
};

class FakePointerObserver final : public PointerObserver {
public:
    explicit FakePointerObserver(std::shared_ptr<FakeWorld> world) : world_(std::move(world)) {}
    RequirementResult<PointerSample> pointer() override {
        ++world_->pointer_reads;
        if (world_->pointer_samples.empty())
            return PointerSample{.x = -1000.0, .y = -1000.0, .pressed = false};
        RequirementResult<PointerSample> next = world_->pointer_samples.front();
        world_->pointer_samples.pop_front();
        return next;
    }

private:
    std::shared_ptr<FakeWorld> world_;
};

class FakeSpeechSynthesizer final : public SpeechSynthesizer {
public:
    explicit FakeSpeechSynthesizer(std::shared_ptr<FakeWorld> world) : world_(std::move(world)) {}
    void speak(std::string_view text) override {
        world_->spoken.emplace_back(text);
        world_->speaking = true;
    }
    void stop() override {
        ++world_->speech_stops;
        world_->speaking = false;
    }
    bool is_speaking() override { return world_->speaking; }

private:
    std::shared_ptr<FakeWorld> world_;
};

class FakeGuidanceConversation final : public GuidanceConversation {
public:
    FakeGuidanceConversation(std::shared_ptr<FakeWorld> world, std::size_t index)
        : world_(std::move(world)), index_(index) {}
    Pending<GuidanceAnswer> request_guidance(GuidanceQuery query) override {
        world_->queries[index_].push_back(std::move(query));
        FakeAnswer<GuidanceAnswer> answer = Lost{};
        if (!world_->answers.empty()) {
            answer = std::move(world_->answers.front());
            world_->answers.pop_front();
        }
        return pending_for(std::move(answer), world_->workers_released);
    }

private:
    std::shared_ptr<FakeWorld> world_;
    std::size_t index_;
};

class FakeGuidanceModel final : public GuidanceModel {
public:
    explicit FakeGuidanceModel(std::shared_ptr<FakeWorld> world) : world_(std::move(world)) {}
    std::unique_ptr<GuidanceConversation> start_conversation() override {
        world_->queries.emplace_back();
        return std::make_unique<FakeGuidanceConversation>(world_, world_->queries.size() - 1);
    }

private:
    std::shared_ptr<FakeWorld> world_;
};

inline Requirements fake_requirements(std::shared_ptr<FakeWorld> const& world, bool with_voice = true) {
    return Requirements{
        .guidance_model = std::make_unique<FakeGuidanceModel>(world),
        .microphone = std::make_unique<FakeMicrophone>(world),
        .speech_recognizer = std::make_unique<FakeSpeechRecognizer>(world),
        .speech_synthesizer = with_voice ? std::make_unique<FakeSpeechSynthesizer>(world) : nullptr,
        .screen_capturer = std::make_unique<FakeScreenCapturer>(world),
        .pointer_observer = std::make_unique<FakePointerObserver>(world),
        .clock = std::make_unique<FakeClock>(world),
    };
}

// A screenshot of one grey level; at 48 × 30 pixels each thumbnail cell is
// exactly one pixel.
inline Screenshot grey_screenshot(std::uint8_t grey, std::uint32_t width = 48, std::uint32_t height = 30) {
    std::vector<std::uint8_t> pixels(std::size_t{width} * height * 4, grey);
    for (std::size_t alpha = 3; alpha < pixels.size(); alpha += 4)
        pixels[alpha] = 255;
    return Screenshot{
        .pixels = session::share_pixels(std::move(pixels)), .width = width, .height = height, .scale_factor = 1.0};
}

// A click step whose target is the square from (10, 10) to (30, 30).
inline ClickStep print_button(bool recovery = false, bool completes_request = false) {
    return ClickStep{.instruction = "Click Print",
                     .detail = std::nullopt,
                     .target_label = std::nullopt,
                     .target = {.x = 10, .y = 10, .width = 20, .height = 20},
                     .recovery = recovery,
                     .completes_request = completes_request};
}

inline ManualStep paper_in(bool recovery = false, bool completes_request = false) {
    return ManualStep{.instruction = "Put the paper in",
                      .detail = std::nullopt,
                      .recovery = recovery,
                      .completes_request = completes_request};
}

inline PointerSample up(double x, double y) {
    return PointerSample{.x = x, .y = y, .pressed = false};
}
inline PointerSample down(double x, double y) {
    return PointerSample{.x = x, .y = y, .pressed = true};
}

// A session over fake requirements (English, with a voice), driven by the
// test one command or tick at a time, noting each phase as it changes.
struct SessionDriver {
    explicit SessionDriver(std::string computer_notes = "", bool with_voice = true)
        : world(std::make_shared<FakeWorld>()),
          session(fake_requirements(world, with_voice), std::move(computer_notes), configuration::Language::English) {
        note();
    }

    void send(Command const& command) {
        session.handle(command);
        note();
    }
    void tick() {
        session.advance();
        note();
    }
    void tick_at(Duration time) {
        world->now = time;
        tick();
    }
    std::string phase() { return phase_name(session.state().phase); }

    // Start, the request heard, and the first question asked and answered
    // with `first_answer`, all at the current time. The start screenshot is
    // a grey one unless the test queued others.
    void reach(GuidanceAnswer first_answer, std::string request = "print the letter") {
        if (world->screenshots.empty())
            world->screenshots.push_back(grey_screenshot(100));
        world->transcriptions.push_back(Transcription(Request{std::move(request)}));
        world->answers.push_back(std::move(first_answer));
        send(command::Start{});
        send(command::StopListening{});
        tick(); // the request arrives; the question is asked
        tick(); // the answer arrives
    }

    void note() {
        std::string name = phase();
        if (phases.empty() || phases.back() != name)
            phases.push_back(std::move(name));
    }

    std::shared_ptr<FakeWorld> world;
    Session session;
    std::vector<std::string> phases; // each change of phase name, in order
};

} // namespace mirtel::session::fakes
