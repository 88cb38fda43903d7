// The mirtel executable: the helper, its settings window (--settings) or its
// demonstration (--demo).

#include "mirtel/app/modes.h"
#include "mirtel/app/one_per_display.h"
#include "mirtel/app/process.h"
#include "mirtel/app/run.h"
#include "mirtel/app/startup.h"
#include "mirtel/support/standard_error.h"

#include <string_view>
#include <vector>

// The settings window is run outside as_the_only_helper, since it must be able to open while a
// helper holds that claim. A failure of whichever mode ran is printed here and gives exit status
// 1.
int main(int argc, char** argv) {
    using namespace mirtel;
    // With argc 0 the name falls back to "mirtel" and std::min keeps the range empty. The views
    // made below point into these strings, so invocation must stay unchanged while they are used.
    app::Invocation const invocation{argc > 0 ? argv[0] : "mirtel",
                                     std::vector<std::string>(argv + std::min(argc, 1), argv + argc)};
    app::name_after_program(invocation.program_name);
    std::vector<std::string_view> const arguments(invocation.arguments.begin(), invocation.arguments.end());
    support::Result<void> outcome;
    switch (app::mode_of(arguments)) {
    case app::Mode::Settings: outcome = app::run_settings_mode(); break;
    case app::Mode::Demo: outcome = app::as_the_only_helper([&] { return app::run_demonstration(invocation); }); break;
    case app::Mode::Helper: outcome = app::as_the_only_helper([&] { return app::run_helper_mode(invocation); }); break;
    }
    if (!outcome) {
        support::write_diagnostic(outcome.error());
        return 1;
    }
    return 0;
}
