/*
 * Reads a guidance answer from JSON text into a variant, choosing the record type by the text
 * under "kind". Control passes from read_record through read_object_text to read_guidance, which
 * picks the reader for that kind; a step lies one object deeper and is chosen again by its own
 * "kind". A member that fails ends the reading, so no half-filled record comes out. The records
 * own their strings and do not depend on the parsed document afterwards.
 */
#include "mirtel/cloud_protocol/guidance.h"

namespace mirtel::cloud_protocol {

namespace {

enum class GuidanceKind {
    Step,
    Indication,
    Wait,
    Done,
    CannotHelp
};
constexpr support::EnumerationTexts<GuidanceKind, 5> guidance_kinds{{
    {GuidanceKind::Step, "step"},
    {GuidanceKind::Indication, "indication"},
    {GuidanceKind::Wait, "wait"},
    {GuidanceKind::Done, "done"},
    {GuidanceKind::CannotHelp, "cannot_help"},
}};

enum class StepKind {
    Click,
    Manual
};
constexpr support::EnumerationTexts<StepKind, 2> step_kinds{{
    {StepKind::Click, "click"},
    {StepKind::Manual, "manual"},
}};

support::Result<PixelRect> read_pixel_rect(ObjectReader const& object) {
    auto const x = MIRTEL_TRY(object.required_number("x"));
    auto const y = MIRTEL_TRY(object.required_number("y"));
    auto const width = MIRTEL_TRY(object.required_number("width"));
    auto const height = MIRTEL_TRY(object.required_number("height"));
    // The values go in by position, in the order PixelRect declares them; as all four are doubles,
    // a swapped pair would still compile.
    return PixelRect{x, y, width, height};
}

support::Result<PixelRect> read_target(ObjectReader const& object) {
    auto const target = MIRTEL_TRY(object.required_object("target"));
    return read_pixel_rect(target);
}

support::Result<ClickStep> read_click_step(ObjectReader const& object) {
    auto instruction = MIRTEL_TRY(object.required_text("instruction"));
    auto detail = MIRTEL_TRY(object.optional_text("detail"));
    auto const target = MIRTEL_TRY(read_target(object));
    // A missing or null label gives an empty optional, whereas a missing flag below is a failure
    // although the struct has a default for it.
    auto target_label = MIRTEL_TRY(object.optional_text("target_label"));
    auto const recovery = MIRTEL_TRY(object.required_flag("recovery"));
    auto const completes_request = MIRTEL_TRY(object.required_flag("completes_request"));
    return ClickStep{std::move(instruction),  std::move(detail), target,
                     std::move(target_label), recovery,          completes_request};
}

support::Result<ManualStep> read_manual_step(ObjectReader const& object) {
    auto instruction = MIRTEL_TRY(object.required_text("instruction"));
    auto detail = MIRTEL_TRY(object.optional_text("detail"));
    auto const recovery = MIRTEL_TRY(object.required_flag("recovery"));
    auto const completes_request = MIRTEL_TRY(object.required_flag("completes_request"));
    return ManualStep{std::move(instruction), std::move(detail), recovery, completes_request};
}

support::Result<Step> read_step(ObjectReader const& object) {
    auto const kind = MIRTEL_TRY(object.required_choice("kind", step_kinds));
    if (kind == StepKind::Click)
        return read_click_step(object);
    // A text outside the table has already failed, so what is not Click is Manual. A "target"
    // beside a manual step is ignored.
    return read_manual_step(object);
}

support::Result<Indication> read_indication(ObjectReader const& object) {
    auto text = MIRTEL_TRY(object.required_text("text"));
    auto detail = MIRTEL_TRY(object.optional_text("detail"));
    auto const target = MIRTEL_TRY(read_target(object));
    return Indication{std::move(text), std::move(detail), target};
}

support::Result<guidance::Done> read_done(ObjectReader const& object) {
    auto message = MIRTEL_TRY(object.optional_text("message"));
    auto const announce = MIRTEL_TRY(object.required_flag("announce"));
    return guidance::Done{std::move(message), announce};
}

support::Result<Guidance> read_guidance(ObjectReader const& object) {
    auto const kind = MIRTEL_TRY(object.required_choice("kind", guidance_kinds));
    switch (kind) {
    case GuidanceKind::Step: {
        // The nested object keeps the two "kind" keys apart: in {"kind": "step", "step": {"kind":
        // "click", ...}} the outer one gives Step and the inner one Click.
        auto const step = MIRTEL_TRY(object.required_object("step"));
        return read_step(step);
    }
    case GuidanceKind::Indication: return read_indication(object);
    case GuidanceKind::Wait: return guidance::Wait{};
    case GuidanceKind::Done: return read_done(object);
    case GuidanceKind::CannotHelp: break;
    }
    // Unknown texts failed at required_choice, so this is CannotHelp. A kind added to the table
    // without a case of its own would end up here too.
    return guidance::CannotHelp{};
}

} // namespace

template <>
support::Result<Guidance> read_record<Guidance>(std::string_view json_text) {
    return read_object_text(json_text, read_guidance);
}

} // namespace mirtel::cloud_protocol
