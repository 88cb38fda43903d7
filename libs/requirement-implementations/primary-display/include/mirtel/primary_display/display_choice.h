#pragma once

#include "mirtel/primary_display/primary_display.h"
#include "mirtel/support/result.h"

#include <cstdint>
#include <vector>

namespace mirtel::primary_display {

// One display as the display list gives it.
struct ListedDisplay {
    bool is_main = false;
    float scale_factor = 1.0f; // pixels per point of its current mode
    std::int32_t x = 0;        // top-left corner on the desktop, pixels
    std::int32_t y = 0;
    std::uint32_t width_points = 0;
    std::uint32_t height_points = 0;

    bool operator==(ListedDisplay const&) const = default;
};

// The display list's answer: the displays in a stable order, or the text of
// why they could not be listed.
using DisplayListing = support::Result<std::vector<ListedDisplay>>;

// What a failure to find the primary display begins with, before its cause.
inline constexpr std::string_view cannot_be_detected = "the primary display cannot be detected: ";

// The display of the list taken as the primary one: the first that is the
// main one, else the first of all. (Not the primary monitor's area, which
// x11::primary_area decides: this only picks from a list already made.)
// Fails with "there is no display" for an empty list and with
// cannot_be_detected and the list's own text when listing failed.
support::Result<ListedDisplay> chosen_display(DisplayListing const& listing);

// The chosen display's scale and its size in pixels (points × scale, rounded
// half away from zero, saturated to 32 bits).
support::Result<PrimaryDisplay> primary_display_of(DisplayListing const& listing);

} // namespace mirtel::primary_display
