/*
 * Builds the demonstration's requirements out of scripted parts and queues all they will play
 * before the session starts. demo_requirements gives the microphone the curve of demo_levels, then
 * pushes one recognised text and the answers of demo_answers for each round, so the recognizer and
 * the guidance model must advance together: one text to four answers. Click targets and captured
 * images are both sized from the same display, which keeps the targets inside the image.
 */
#include "mirtel/app/demo_requirements.h"

#include "mirtel/scripted_guidance_model/scripted_guidance_model.h"
#include "mirtel/scripted_microphone/scripted_microphone.h"
#include "mirtel/scripted_speech_recognizer/scripted_speech_recognizer.h"
#include "mirtel/scripted_speech_synthesizer/scripted_speech_synthesizer.h"
#include "mirtel/system_clock/system_clock.h"

#include <array>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace mirtel::app {

namespace {

using namespace std::chrono_literals;

// Ten rounds queue 10 texts and 40 answers.
constexpr int requests_to_play = 10;
constexpr auto recognizer_delay = 800ms;
constexpr auto guidance_delay = 1500ms;
constexpr std::array<std::uint8_t, 4> screen_colour{0x35, 0x59, 0x7A, 0xFF};

// The plain screen, made for each capture and let go with it: nothing real
// is captured, so the helper need not hide, and a whole screen of one
// colour is not worth keeping while the demonstration waits for a request.
class PlainScreenCapturer final : public session::ScreenCapturer {
public:
    explicit PlainScreenCapturer(primary_display::PrimaryDisplay display) : display_(display) {}

    session::RequirementResult<session::Screenshot> capture() override { return demo_screenshot(display_); }
    bool shows_helper() override { return false; }

private:
    // A copy taken at construction, so later captures keep this size even if the screen's
    // resolution changes.
    primary_display::PrimaryDisplay display_;
};

} // namespace

std::vector<float> demo_levels() {
    std::vector<float> levels(30, 0.01f);
    // Taking the absolute value keeps the curve from going negative, so these levels stay between
    // 0.06 and 0.28: i = 0 gives 0.06, and i = 2 gives |sin 1.4| × 0.22 + 0.06, about 0.277. With
    // the 30 quiet ones before them they make 160 levels.
    for (int i = 0; i < 130; ++i)
        levels.push_back(std::fabs(std::sin(static_cast<float>(i) * 0.7f)) * 0.22f + 0.06f);
    return levels;
}

std::vector<session::Guidance> demo_answers(double width, double height) {
    // Targets are fractions of the display. On 1920 × 1080 the first lies at (57.6, 324) and
    // measures 153.6 × 129.6; the second lies at (1056, 432) and measures 259.2 × 81. No step
    // completes the request, so the round ends with Done.
    return {
        session::Step{session::ClickStep{
            .instruction = "Fai doppio clic qui",
            .detail = "Si apre il programma dello scanner.",
            .target_label = std::nullopt,
            .target = {.x = 0.03 * width, .y = 0.3 * height, .width = 0.08 * width, .height = 0.12 * height},
            .recovery = false,
            .completes_request = false,
        }},
        session::Step{session::ManualStep{
            .instruction = "Metti il foglio nello scanner, a faccia in giù.",
            .detail = std::nullopt,
            .recovery = false,
            .completes_request = false,
        }},
        session::Step{session::ClickStep{
            .instruction = "Clicca su «Scansiona»",
            .detail = "Lo scanner inizia a lavorare.",
            .target_label = "Scansiona",
            .target = {.x = 0.55 * width, .y = 0.4 * height, .width = 0.135 * width, .height = 0.075 * height},
            .recovery = false,
            .completes_request = false,
        }},
        session::guidance::Done{.message = "La scansione è pronta.", .announce = true},
    };
}

session::Screenshot demo_screenshot(primary_display::PrimaryDisplay const& display) {
    // The width is widened first, so the product is computed in size_t and not in the fields' own
    // type. A 1920 × 1080 display gives 2,073,600 pixels, and four bytes for each make 8,294,400.
    std::size_t const pixel_count = std::size_t{display.width} * display.height;
    std::vector<std::uint8_t> pixels(pixel_count * 4);
    for (std::size_t i = 0; i < pixel_count; ++i)
        std::copy(screen_colour.begin(), screen_colour.end(), pixels.begin() + static_cast<std::ptrdiff_t>(i * 4));
    return session::Screenshot{
        .pixels = session::share_pixels(std::move(pixels)),
        .width = display.width,
        .height = display.height,
        .scale_factor = display.scale_factor,
    };
}

session::RequirementResult<session::Requirements>
demo_requirements(support::Result<primary_display::PrimaryDisplay> display,
                  MakePointerObserver const& make_pointer_observer) {
    if (!display)
        return std::unexpected(session::RequirementError{display.error()});

    scripted_microphone::ScriptedMicrophone microphone;
    microphone.set_levels(demo_levels());

    auto recognizer = scripted_speech_recognizer::ScriptedSpeechRecognizer::with_delay(recognizer_delay);
    auto guidance_model = scripted_guidance_model::ScriptedGuidanceModel::with_delay(guidance_delay);
    // The answers are built anew in each round because the loop moves them into the model.
    for (int i = 0; i < requests_to_play; ++i) {
        recognizer.push_text(demo_request_text);
        for (auto& answer : demo_answers(display->width, display->height))
            guidance_model.push_guidance(std::move(answer));
    }

    // The scripted parts are copied in from the locals, so their levels, texts and answers must
    // have been set by now.
    return session::Requirements{
        .guidance_model = std::make_unique<scripted_guidance_model::ScriptedGuidanceModel>(guidance_model),
        .microphone = std::make_unique<scripted_microphone::ScriptedMicrophone>(microphone),
        .speech_recognizer = std::make_unique<scripted_speech_recognizer::ScriptedSpeechRecognizer>(recognizer),
        .speech_synthesizer = std::make_unique<scripted_speech_synthesizer::ScriptedSpeechSynthesizer>(
            scripted_speech_synthesizer::ScriptedSpeechSynthesizer::echoing()),
        .screen_capturer = std::make_unique<PlainScreenCapturer>(*display),
        .pointer_observer = make_pointer_observer(*display),
        .clock = std::make_unique<system_clock::SystemClock>(),
    };
}

} // namespace mirtel::app
