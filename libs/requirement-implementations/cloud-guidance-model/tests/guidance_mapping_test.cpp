/*
 * Checks the translation between the session's types and the wire types in both directions:
 * guidance_request and wire_reason lead out, session_guidance leads back in. The tests build
 * values by hand and compare whole results, so a member that is dropped or swapped shows up
 * without any service being contacted. Only the screenshot needs more work, since it travels as
 * base64 JPEG text that has to be decoded before its size can be read. Errors are compared by
 * their text too.
 */
#include "guidance_mapping.h"

#include "mirtel/support/base64.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <turbojpeg.h>

namespace mirtel::cloud_guidance_model {
namespace {

namespace wire = cloud_protocol;

// Shared by the request tests. The id has the form of a version 4 UUID: the seventh byte, 0x4d,
// starts with the version digit 4, and the ninth, 0x81, starts with the variant bits 10.
ConversationFields const conversation{
    .id = {{0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0x4d, 0xef, 0x81, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef}},
    .language = wire::Language::Italian,
    .platform = wire::Platform::Linux,
};

// Four bytes per pixel, all of them 128, the fourth one included. The width is widened to
// std::size_t first, so that the product is not computed in 32 bits.
session::Screenshot gray_screenshot(std::uint32_t width, std::uint32_t height, double scale_factor) {
    return session::Screenshot{
        .pixels = session::share_pixels(std::vector<std::uint8_t>(std::size_t{width} * height * 4, 128)),
        .width = width,
        .height = height,
        .scale_factor = scale_factor};
}

TEST(GuidanceRequest, CarriesTheConversationAndTheScreenshotsOwnSize) {
    session::GuidanceQuery const query{.reason = session::query_reason::WaitOver{},
                                       .screenshot = gray_screenshot(200, 100, 2.0)};
    auto const request = guidance_request(conversation, query);
    ASSERT_TRUE(request) << request.error().message;
    EXPECT_EQ(request->conversation_id, conversation.id);
    EXPECT_EQ(request->language, wire::Language::Italian);
    EXPECT_EQ(request->platform, wire::Platform::Linux);
    EXPECT_EQ(request->query.reason, wire::QueryReason(wire::query_reason::WaitOver{}));
    // The wire keeps the capture's own 200 × 100 and its scale factor, although the JPEG beside
    // them is smaller.
    EXPECT_EQ(request->query.screenshot.width, 200U);
    EXPECT_EQ(request->query.screenshot.height, 100U);
    EXPECT_EQ(request->query.screenshot.scale_factor, 2.0);

    auto const jpeg = support::base64_decode(request->query.screenshot.jpeg_base64);
    ASSERT_TRUE(jpeg) << jpeg.error();
    tjhandle const decompressor = tjInitDecompress();
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colorspace = 0;
    // The header alone gives the size, so no pixels are decoded. A failure here does not end the
    // test, so the handle is still destroyed below.
    EXPECT_EQ(tjDecompressHeader3(decompressor, reinterpret_cast<unsigned char const*>(jpeg->data()), jpeg->size(),
                                  &width, &height, &subsampling, &colorspace),
              0);
    tjDestroy(decompressor);
    // At scale factor 2.0 the picture shrinks to one pixel per point: 200 / 2 = 100 and 100 / 2 =
    // 50.
    EXPECT_EQ(width, 100);
    EXPECT_EQ(height, 50);
}

TEST(GuidanceRequest, PassesTheScreenshotsErrorOnAsItIs) {
    session::Screenshot screenshot = gray_screenshot(10, 10, 1.0);
    // The buffer holds 10 × 10 × 4 = 400 bytes, while the size now claims 10 × 11 × 4 = 440.
    screenshot.height = 11;
    auto const request =
        guidance_request(conversation, {.reason = session::StepOutcome::PressedNext, .screenshot = screenshot});
    // The comparison takes in the whole message, so a prefix such as the "the guidance model: " of
    // refused targets would fail here.
    EXPECT_EQ(request, std::unexpected(session::RequirementError{"the screenshot has fewer pixels than its size"}));
}

TEST(WireReason, MapsEachReason) {
    struct Case {
        session::QueryReason session;
        wire::QueryReason expected;
    };
    // The reasons are variants, and the index printed on a failure tells which alternative was
    // expected. The three step outcomes share one index, so the compared values have to tell them
    // apart.
    for (Case const& c : std::vector<Case>{
             {session::query_reason::Request{"scan a letter", "the scanner is on the left"},
              wire::query_reason::Request{"scan a letter", "the scanner is on the left"}},
             {session::StepOutcome::ClickedInsideTarget, wire::StepOutcome::ClickedInsideTarget},
             {session::StepOutcome::ClickedOutsideTarget, wire::StepOutcome::ClickedOutsideTarget},
             {session::StepOutcome::PressedNext, wire::StepOutcome::PressedNext},
             {session::query_reason::WaitOver{}, wire::query_reason::WaitOver{}},
         })
        EXPECT_EQ(wire_reason(c.session), c.expected) << c.expected.index();
}

TEST(SessionGuidance, MapsEachAnswerKind) {
    struct Case {
        char const* kind;
        wire::Guidance answer;
        session::Guidance expected;
    };
    // The two click steps declare target and target_label in opposite order, so members have to be
    // matched by name and not by position. The rows also hold an empty detail apart from an absent
    // one, and show that negative coordinates and a width of 0 pass unchanged.
    std::vector<Case> const cases{
        {"click step",
         wire::Step{wire::ClickStep{.instruction = "Click Scan.",
                                    .detail = "The scanner starts.",
                                    .target = {1210, 88, 96, 32.5},
                                    .target_label = "Scan",
                                    .recovery = true,
                                    .completes_request = false}},
         session::Step{session::ClickStep{.instruction = "Click Scan.",
                                          .detail = "The scanner starts.",
                                          .target_label = "Scan",
                                          .target = {1210, 88, 96, 32.5},
                                          .recovery = true,
                                          .completes_request = false}}},
        {"manual step",
         wire::Step{wire::ManualStep{.instruction = "Put the letter on the glass.",
                                     .detail = std::nullopt,
                                     .recovery = false,
                                     .completes_request = true}},
         session::Step{session::ManualStep{.instruction = "Put the letter on the glass.",
                                           .detail = std::nullopt,
                                           .recovery = false,
                                           .completes_request = true}}},
        {"indication", wire::Indication{.text = "Here is the menu.", .detail = "", .target = {-5, 10.25, 0, 40}},
         session::Indication{.text = "Here is the menu.", .detail = "", .target = {-5, 10.25, 0, 40}}},
        {"wait", wire::guidance::Wait{}, session::guidance::Wait{}},
        {"done without a message", wire::guidance::Done{.message = std::nullopt, .announce = true},
         session::guidance::Done{.message = std::nullopt, .announce = true}},
        {"done with a message", wire::guidance::Done{.message = "All scanned.", .announce = false},
         session::guidance::Done{.message = "All scanned.", .announce = false}},
        {"cannot help", wire::guidance::CannotHelp{}, session::guidance::CannotHelp{}},
    };
    // The expected guidance is wrapped in a result, so an answer that is refused counts as a
    // mismatch as well.
    for (Case const& c : cases)
        EXPECT_EQ(session_guidance(c.answer), session::RequirementResult<session::Guidance>(c.expected)) << c.kind;
}

TEST(SessionGuidance, RefusesTargetsThatAreNotNumbersOrBeyondAnyScreen) {
    // Ordered comparisons with NaN are false, so a check that only asks whether a value is too
    // large would let it through.
    double const nan = std::numeric_limits<double>::quiet_NaN();
    double const infinity = std::numeric_limits<double>::infinity();
    struct Case {
        char const* name;
        wire::PixelRect target;
        bool accepted;
    };
    // Each refused row spoils a different member of the rectangle, so a check that forgets one of
    // the four fails. The last row shows that the limit is inclusive, counts for negative values
    // too and applies to each number by itself: y + height is 2e6 there and still accepted.
    Case const cases[] = {
        {"not a number", {nan, 0, 10, 10}, false},
        {"an infinite width", {0, 0, infinity, 10}, false},
        {"a negative infinite height", {0, 0, 10, -infinity}, false},
        {"beyond a million pixels", {0, 1e300, 10, 10}, false},
        {"a million pixels exactly", {-1e6, 1e6, 1e6, 1e6}, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const click = session_guidance(wire::Step{wire::ClickStep{.instruction = "Click.",
                                                                       .detail = std::nullopt,
                                                                       .target = c.target,
                                                                       .target_label = std::nullopt,
                                                                       .recovery = false,
                                                                       .completes_request = false}});
        // Click steps and indications both carry a target, so the same rectangle goes through both
        // and must get the same verdict.
        auto const indication =
            session_guidance(wire::Indication{.text = "Here.", .detail = std::nullopt, .target = c.target});
        EXPECT_EQ(click.has_value(), c.accepted);
        EXPECT_EQ(indication.has_value(), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(click.error().message,
                      "the guidance model: a target rectangle that is not a number or lies beyond a million pixels");
        }
    }
}

} // namespace
} // namespace mirtel::cloud_guidance_model
