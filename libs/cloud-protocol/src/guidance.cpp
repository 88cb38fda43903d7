#include "mirtel/cloud_protocol/guidance.h"

#include <array>

namespace mirtel::cloud_protocol {

namespace {

constexpr std::array<std::string_view, 5> guidance_kinds{"step", "indication", "wait", "done", "cannot_help"};
constexpr std::array<std::string_view, 2> step_kinds{"click", "manual"};

support::Result<PixelRect> read_pixel_rect(ObjectReader const& object) {
    auto const x = object.required_number("x");
    if (!x)
        return std::unexpected(x.error());
    auto const y = object.required_number("y");
    if (!y)
        return std::unexpected(y.error());
    auto const width = object.required_number("width");
    if (!width)
        return std::unexpected(width.error());
    auto const height = object.required_number("height");
    if (!height)
        return std::unexpected(height.error());
    return PixelRect{*x, *y, *width, *height};
}

support::Result<PixelRect> read_target(ObjectReader const& object) {
    auto const target = object.required_object("target");
    if (!target)
        return std::unexpected(target.error());
    return read_pixel_rect(*target);
}

support::Result<ClickStep> read_click_step(ObjectReader const& object) {
    auto instruction = object.required_text("instruction");
    if (!instruction)
        return std::unexpected(instruction.error());
    auto detail = object.optional_text("detail");
    if (!detail)
        return std::unexpected(detail.error());
    auto const target = read_target(object);
    if (!target)
        return std::unexpected(target.error());
    auto target_label = object.optional_text("target_label");
    if (!target_label)
        return std::unexpected(target_label.error());
    auto const recovery = object.required_flag("recovery");
    if (!recovery)
        return std::unexpected(recovery.error());
    auto const completes_request = object.required_flag("completes_request");
    if (!completes_request)
        return std::unexpected(completes_request.error());
    return ClickStep{std::move(*instruction),  std::move(*detail), *target,
                     std::move(*target_label), *recovery,          *completes_request};
}

support::Result<ManualStep> read_manual_step(ObjectReader const& object) {
    auto instruction = object.required_text("instruction");
    if (!instruction)
        return std::unexpected(instruction.error());
    auto detail = object.optional_text("detail");
    if (!detail)
        return std::unexpected(detail.error());
    auto const recovery = object.required_flag("recovery");
    if (!recovery)
        return std::unexpected(recovery.error());
    auto const completes_request = object.required_flag("completes_request");
    if (!completes_request)
        return std::unexpected(completes_request.error());
    return ManualStep{std::move(*instruction), std::move(*detail), *recovery, *completes_request};
}

support::Result<Step> read_step(ObjectReader const& object) {
    auto const kind = object.required_choice("kind", step_kinds);
    if (!kind)
        return std::unexpected(kind.error());
    if (*kind == 0)
        return read_click_step(object);
    return read_manual_step(object);
}

support::Result<Indication> read_indication(ObjectReader const& object) {
    auto text = object.required_text("text");
    if (!text)
        return std::unexpected(text.error());
    auto detail = object.optional_text("detail");
    if (!detail)
        return std::unexpected(detail.error());
    auto const target = read_target(object);
    if (!target)
        return std::unexpected(target.error());
    return Indication{std::move(*text), std::move(*detail), *target};
}

support::Result<guidance::Done> read_done(ObjectReader const& object) {
    auto message = object.optional_text("message");
    if (!message)
        return std::unexpected(message.error());
    auto const announce = object.required_flag("announce");
    if (!announce)
        return std::unexpected(announce.error());
    return guidance::Done{std::move(*message), *announce};
}

support::Result<Guidance> read_guidance(ObjectReader const& object) {
    auto const kind = object.required_choice("kind", guidance_kinds);
    if (!kind)
        return std::unexpected(kind.error());
    switch (*kind) {
    case 0: {
        auto const step = object.required_object("step");
        if (!step)
            return std::unexpected(step.error());
        return read_step(*step);
    }
    case 1: return read_indication(object);
    case 2: return guidance::Wait{};
    case 3: return read_done(object);
    default: return guidance::CannotHelp{};
    }
}

} // namespace

template <>
support::Result<Guidance> read_record<Guidance>(std::string_view json_text) {
    return read_object_text(json_text, read_guidance);
}

} // namespace mirtel::cloud_protocol
