/*
 * Picks one display from a listing and converts its size from points to pixels. primary_display_of
 * builds on chosen_display and passes its errors on unchanged.
 */
#include "mirtel/primary_display/display_choice.h"

#include "mirtel/support/numeric.h"

#include <algorithm>

namespace mirtel::primary_display {

support::Result<ListedDisplay> chosen_display(DisplayListing const& listing) {
    if (!listing)
        return std::unexpected(std::string(cannot_be_detected) + listing.error());
    if (listing->empty())
        return std::unexpected(std::string("there is no display"));
    // find_if stops at the first match, so the earlier of two main displays wins.
    auto const main = std::ranges::find_if(*listing, &ListedDisplay::is_main);
    return main != listing->end() ? *main : listing->front();
}

support::Result<PrimaryDisplay> primary_display_of(DisplayListing const& listing) {
    ListedDisplay const chosen = MIRTEL_TRY(chosen_display(listing));
    // Widened so that the products are computed in double, which holds a 32-bit point count
    // exactly where float may not.
    double const scale = chosen.scale_factor;
    return PrimaryDisplay{
        .scale_factor = scale,
        .width = support::round_saturating<std::uint32_t>(chosen.width_points * scale),
        .height = support::round_saturating<std::uint32_t>(chosen.height_points * scale),
    };
}

} // namespace mirtel::primary_display
