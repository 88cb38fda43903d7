/*
 * Checks what a demonstration session runs on: a one-colour screen with the display's size and
 * scale, fixed microphone levels and a fixed list of answers placed by the screen's size.
 * `demo_requirements` takes a display or an error together with a maker for the pointer observer,
 * and the tests pass a maker that notes the scale it is given. The levels and answers are also
 * checked directly, through `demo_levels` and `demo_answers`.
 */
#include "mirtel/app/demo_requirements.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace mirtel::app {
namespace {

using primary_display::PrimaryDisplay;

class StillPointer final : public session::PointerObserver {
public:
    session::RequirementResult<session::PointerSample> pointer() override { return session::PointerSample{}; }
};

// Hands out a pointer maker and keeps the scale it was called with; an empty `asked_scale` means
// it was never called. The maker captures `this`, so the factory must outlive it.
struct PointerFactory {
    std::optional<double> asked_scale;

    MakePointerObserver make() {
        return [this](PrimaryDisplay const& display) {
            asked_scale = display.scale_factor;
            return std::make_unique<StillPointer>();
        };
    }
};

TEST(DemoRequirements, DisplayErrorIsPassedOnAndNothingIsBuilt) {
    PointerFactory pointer;
    auto const requirements = demo_requirements(std::unexpected(std::string("there is no display")), pointer.make());
    ASSERT_FALSE(requirements);
    EXPECT_EQ(requirements.error().message, "there is no display");
    // Still empty, so the error came back before a pointer observer was made.
    EXPECT_FALSE(pointer.asked_scale);
}

TEST(DemoRequirements, PlainScreenOfTheDisplayAndTheRealPointerAtItsScale) {
    PointerFactory pointer;
    auto requirements =
        demo_requirements(PrimaryDisplay{.scale_factor = 1.5, .width = 64, .height = 40}, pointer.make());
    ASSERT_TRUE(requirements);
    EXPECT_EQ(pointer.asked_scale, 1.5);
    EXPECT_TRUE(requirements->pointer_observer);
    EXPECT_TRUE(requirements->speech_synthesizer);
    EXPECT_TRUE(requirements->clock);

    auto& capturer = *requirements->screen_capturer;
    EXPECT_FALSE(capturer.shows_helper());
    // Twice, so that a second capture has to give the same whole picture as the first.
    for (int i = 0; i < 2; ++i) {
        auto const screenshot = capturer.capture();
        ASSERT_TRUE(screenshot);
        EXPECT_EQ(screenshot->width, 64u);
        EXPECT_EQ(screenshot->height, 40u);
        EXPECT_EQ(screenshot->scale_factor, 1.5);
        std::vector<std::uint8_t> expected;
        for (int pixel = 0; pixel < 64 * 40; ++pixel)
            expected.insert(expected.end(), {0x35, 0x59, 0x7A, 0xFF});
        EXPECT_EQ(screenshot->order, session::PixelOrder::Rgba);
        // Compares length as well as content: 64 * 40 pixels of 4 bytes are 10240 bytes, with no
        // padding between rows.
        EXPECT_EQ(std::vector<std::uint8_t>(screenshot->pixels->begin(), screenshot->pixels->end()), expected);
    }

    // Every recording plays the levels, whatever was said.
    auto recording = requirements->microphone->start_recording();
    ASSERT_TRUE(recording);
    EXPECT_EQ((*recording)->level(), 0.01f);
}

TEST(DemoRequirements, KeepNothingOfACaptureOrAQuestion) {
    // A request captures the screen and asks four questions, each with a
    // whole screen: what the demonstration kept would grow by them, request
    // after request.
    PointerFactory pointer;
    auto requirements =
        demo_requirements(PrimaryDisplay{.scale_factor = 1.0, .width = 64, .height = 40}, pointer.make());
    ASSERT_TRUE(requirements);
    auto const screenshot = requirements->screen_capturer->capture();
    ASSERT_TRUE(screenshot);
    // The test holds the only reference to the pixels, so the capturer kept none.
    EXPECT_EQ(screenshot->pixels.use_count(), 1);

    auto conversation = requirements->guidance_model->start_conversation();
    for (int question = 0; question < 4; ++question) {
        auto const answer = conversation->request_guidance(session::GuidanceQuery{
            .reason = session::StepOutcome::ClickedInsideTarget,
            .screenshot = *screenshot,
        });
        // The query's copy of the screenshot shares the pixels and is gone once the call's
        // statement ends. A count above 1 here means that the conversation or its answer held on
        // to them.
        EXPECT_EQ(screenshot->pixels.use_count(), 1) << question;
    }
}

TEST(DemoRequirements, LevelsAreHalfASecondOfQuietThenALivelyCurve) {
    std::vector<float> const levels = demo_levels();
    // Stops the test on a wrong size, which keeps the indexing below in bounds: 30 quiet levels,
    // then 130 of the curve.
    ASSERT_EQ(levels.size(), 160u);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(levels[i], 0.01f) << i;
    // Rounded to four decimals, hence the tolerance of 0.0001 below.
    float const curve_start[] = {0.06f, 0.2017f, 0.2768f, 0.2499f, 0.1337f};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(levels[30 + i], curve_start[i], 0.0001f) << i;
    for (std::size_t i = 30; i < levels.size(); ++i) {
        EXPECT_GE(levels[i], 0.06f) << i;
        EXPECT_LE(levels[i], 0.28f) << i;
    }
}

TEST(DemoRequirements, AnswersAreTwoClicksAManualStepAndAnAnnouncedDone) {
    auto const answers = demo_answers(1920, 1080);
    ASSERT_EQ(answers.size(), 4u);
    auto const& first = std::get<session::ClickStep>(std::get<session::Step>(answers[0]));
    EXPECT_EQ(first.instruction, "Fai doppio clic qui");
    EXPECT_EQ(first.detail, "Si apre il programma dello scanner.");
    EXPECT_EQ(first.target_label, std::nullopt);
    // On 1920 x 1080 this is 3% and 30% of the way across and down, 8% wide and 12% high. The
    // centre is about (134, 389), where demo_test.cpp clicks, so the two have to change together.
    EXPECT_DOUBLE_EQ(first.target.x, 57.6);
    EXPECT_DOUBLE_EQ(first.target.y, 324);
    EXPECT_DOUBLE_EQ(first.target.width, 153.6);
    EXPECT_DOUBLE_EQ(first.target.height, 129.6);

    auto const& manual = std::get<session::ManualStep>(std::get<session::Step>(answers[1]));
    // The escapes are the UTF-8 bytes of ù. A hex escape takes in every hex digit that follows, so
    // a letter from a to f right after one would need the literal split.
    EXPECT_EQ(manual.instruction, "Metti il foglio nello scanner, a faccia in gi\xC3\xB9.");
    EXPECT_EQ(manual.detail, std::nullopt);

    auto const& second = std::get<session::ClickStep>(std::get<session::Step>(answers[2]));
    EXPECT_EQ(second.instruction, "Clicca su \xC2\xABScansiona\xC2\xBB");
    EXPECT_EQ(second.target_label, "Scansiona");
    // The centre is (1185.6, 472.5), which demo_test.cpp clicks as (1185, 472).
    EXPECT_DOUBLE_EQ(second.target.x, 1056);
    EXPECT_DOUBLE_EQ(second.target.y, 432);
    EXPECT_DOUBLE_EQ(second.target.width, 259.2);
    EXPECT_DOUBLE_EQ(second.target.height, 81);
    for (auto const* step : {&first, &second})
        EXPECT_FALSE(step->recovery || step->completes_request);
    // No step is marked as completing the request; the separate `Done` answer closes the list.
    EXPECT_FALSE(manual.recovery || manual.completes_request);

    EXPECT_EQ(std::get<session::guidance::Done>(answers[3]),
              (session::guidance::Done{.message = "La scansione \xC3\xA8 pronta.", .announce = true}));
}

} // namespace
} // namespace mirtel::app
