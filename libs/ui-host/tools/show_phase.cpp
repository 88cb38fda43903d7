// Shows one phase of the helper with the real overlay on the current X
// display, as it looks once its animations have settled, and saves the
// composited screen as a PNG (with ImageMagick's import) once it shows that
// frame. For tools/screenshots, which runs it under Xvfb with xcompmgr.
//
//     mirtel_show_phase <phase> <it|en|lt> <output.png>
//
// <phase>: listening, transcribing, not-heard, thinking, looking-again,
// click-step, manual-step, indication, done, cannot-help, problem.

#include "host_run.h"
#include "private_x_server.h"
#include "sample_phases.h"

#include "mirtel/configuration/language.h"
#include "mirtel/support/argument_vector.h"

#include <X11/Xlib.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

extern char** environ;

namespace {

using namespace mirtel;
using configuration::Language;

std::optional<Language> language_of(std::string_view code) {
    for (Language language : {Language::Italian, Language::English, Language::Lithuanian})
        if (configuration::language_code(language) == code)
            return language;
    return std::nullopt;
}

bool save_screen(std::string const& path) {
    support::ArgumentVector const arguments({"import", "-window", "root", path});
    pid_t child = 0;
    if (posix_spawnp(&child, "import", nullptr, nullptr, arguments.data(), environ) != 0)
        return false;
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <phase> <it|en|lt> <output.png>\n", argv[0]);
        return 2;
    }
    std::optional<Language> const language = language_of(argv[2]);
    if (!language) {
        std::fprintf(stderr, "mirtel_show_phase: unknown language %s\n", argv[2]);
        return 2;
    }
    std::optional<session::State> const state = ui_host::tools::sample_state(argv[1], *language);
    if (!state) {
        std::fprintf(stderr, "mirtel_show_phase: unknown phase %s\n", argv[1]);
        return 2;
    }
    session::PublishedState const published(*state);
    auto runner = ui_host::tools::HostRun::start(published, *language);
    if (!runner) {
        std::fprintf(stderr, "mirtel_show_phase: %s\n", runner.error().c_str());
        return 1;
    }
    // The fade, the measured panel height and the move to it settle within
    // these frames; 4.6 s shows the looking panel's second line.
    for (double time : {0.1, 0.4, 1.0, 2.2, 3.4, 4.6})
        (void)(*runner)->frame(time);
    // The screen shows the last frame once the compositing manager has put it there.
    XSync((*runner)->x11->display(), False);
    if (!x11::test_fixtures::wait_until_composited((*runner)->host->overlay().x_window())) {
        std::fprintf(stderr, "mirtel_show_phase: the compositing manager did not show the frame\n");
        return 1;
    }
    if (!save_screen(argv[3])) {
        std::fprintf(stderr, "mirtel_show_phase: cannot save %s\n", argv[3]);
        return 1;
    }
    return 0;
}
