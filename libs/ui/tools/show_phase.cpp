// Shows one phase of the helper with the real overlay on the current X
// display, as it looks once its animations have settled, and saves the
// composited screen as a PNG (with ImageMagick's import). For
// tools/screenshots, which runs it under Xvfb with a compositing manager.
//
//     mirtel_show_phase <phase> <it|en|lt> <output.png>
//
// <phase>: listening, thinking, click-step, manual-step, indication, done,
// cannot-help, problem.

#include "scene_runner.h"

#include "mirtel/configuration/language.h"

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
namespace phase = session::phase;

// What the guidance service might say, in the helper's language.
struct Sample {
    std::string_view request;
    std::string_view click;
    std::string_view click_detail;
    std::string_view manual;
    std::string_view manual_detail;
    std::string_view indication;
    std::string_view done;
};

constexpr configuration::LanguageTable<Sample> samples{{
    Sample{"Vorrei scansionare una lettera e salvarla come PDF nella cartella Documenti", "Fai clic su «Scansiona»",
           "Il pulsante è in alto nella finestra dello scanner.", "Metti la lettera sul vetro dello scanner",
           "Con il lato scritto verso il basso.", "Qui trovi i documenti scansionati",
           "La lettera è nella cartella Documenti."},
    Sample{"I'd like to scan a letter and save it as a PDF in my Documents folder", "Click \"Scan\"",
           "The button is at the top of the scanner window.", "Put the letter on the scanner glass",
           "With the written side facing down.", "Your scanned documents are here",
           "The letter is in your Documents folder."},
    Sample{"Norėčiau nuskenuoti laišką ir išsaugoti jį kaip PDF aplanke Dokumentai", "Spustelėkite „Skenuoti“",
           "Mygtukas yra skenerio lango viršuje.", "Padėkite laišką ant skenerio stiklo", "Rašytine puse žemyn.",
           "Čia yra nuskenuoti dokumentai", "Laiškas yra aplanke Dokumentai."},
}};

// Where the click step's and the indication's targets are, in pixels.
constexpr session::ScreenRect target{700, 420, 120, 44};

std::optional<session::State> state_of(std::string_view name, Sample const& sample) {
    using session::SpeechState;
    if (name == "listening")
        return session::State{phase::Listening{{0.05f, 0.2f, 0.4f, 0.3f, 0.1f, 0.35f, 0.25f, 0.3f}},
                              SpeechState::Silent};
    if (name == "thinking")
        return session::State{phase::Thinking{std::string(sample.request)}, SpeechState::Silent};
    if (name == "click-step") {
        phase::ClickStep step;
        step.step.instruction = sample.click;
        step.step.detail = std::string(sample.click_detail);
        step.step.target = target;
        step.step_number = 2;
        return session::State{step, SpeechState::Speaking};
    }
    if (name == "manual-step") {
        phase::ManualStep step;
        step.step.instruction = sample.manual;
        step.step.detail = std::string(sample.manual_detail);
        step.step_number = 1;
        return session::State{step, SpeechState::Silent};
    }
    if (name == "indication") {
        phase::Indication indication;
        indication.indication.text = sample.indication;
        indication.indication.target = target;
        return session::State{indication, SpeechState::Silent};
    }
    if (name == "done")
        return session::State{phase::Done{std::string(sample.done)}, SpeechState::Off};
    if (name == "cannot-help")
        return session::State{phase::CannotHelp{}, SpeechState::Off};
    if (name == "problem")
        return session::State{phase::Problem{}, SpeechState::Off};
    return std::nullopt;
}

std::optional<Language> language_of(std::string_view code) {
    for (Language language : {Language::Italian, Language::English, Language::Lithuanian})
        if (configuration::language_code(language) == code)
            return language;
    return std::nullopt;
}

bool save_screen(std::string const& path) {
    char const* arguments[] = {"import", "-window", "root", path.c_str(), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, "import", nullptr, nullptr, const_cast<char**>(arguments), environ) != 0)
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
    std::optional<session::State> const state = state_of(argv[1], samples[*language]);
    if (!state) {
        std::fprintf(stderr, "mirtel_show_phase: unknown phase %s\n", argv[1]);
        return 2;
    }
    session::PublishedState const published(*state);
    auto runner = ui::tools::SceneRunner::start(published, *language);
    if (!runner) {
        std::fprintf(stderr, "mirtel_show_phase: %s\n", runner.error().c_str());
        return 1;
    }
    // The fade, the measured panel height and the move to it settle within
    // these frames; 4.6 s shows the looking panel's second line.
    for (double time : {0.1, 0.4, 1.0, 2.2, 3.4, 4.6})
        (void)(*runner)->run_frame(time);
    if (!save_screen(argv[3])) {
        std::fprintf(stderr, "mirtel_show_phase: cannot save %s\n", argv[3]);
        return 1;
    }
    return 0;
}
