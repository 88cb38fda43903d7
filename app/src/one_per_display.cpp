#include "mirtel/app/one_per_display.h"

#include "mirtel/support/standard_error.h"
#include "mirtel/x11/instance_claim.h"

#include <variant>

namespace mirtel::app {

support::Result<void> as_the_only_helper(std::function<support::Result<void>()> const& mode) {
    support::Result<x11::ClaimOutcome> const claim = x11::claim_instance(helper_kind);
    if (claim && std::holds_alternative<x11::RunningInstance>(*claim)) {
        support::write_diagnostic("Mirtel already runs on this display");
        return {};
    }
    return mode();
}

} // namespace mirtel::app
