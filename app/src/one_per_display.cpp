#include "mirtel/app/one_per_display.h"

#include "mirtel/support/standard_error.h"
#include "mirtel/x11/instance_claim.h"

#include <string>
#include <utility>
#include <variant>

namespace mirtel::app {

namespace {

// The helper runs on: it still is the one with the tray icon and the
// shortcut, and it takes the claim back once the other client lets go. The
// line names the selection, for whoever looks for the client that took it.
void say_claim_taken(std::string const& selection) {
    support::write_diagnostic("another program took " + selection +
                              ", the claim to be this display's one helper: this helper runs on and takes it back "
                              "once it is free");
}

} // namespace

support::Result<void> as_the_only_helper(std::function<support::Result<void>()> const& mode) {
    support::Result<x11::ClaimOutcome> claim = x11::claim_instance(helper_kind);
    if (!claim)
        return mode();
    if (std::holds_alternative<x11::RunningInstance>(*claim)) {
        support::write_diagnostic("Mirtel already runs on this display");
        return {};
    }
    x11::ClaimKeeper const keeper =
        MIRTEL_TRY(x11::keep_claim(std::get<x11::InstanceClaim>(std::move(*claim)), say_claim_taken));
    return mode();
}

} // namespace mirtel::app
