/*
 * Turns a phase name and a language into a fixed session state, so that the same request always
 * shows the same content. The texts come from a table with one row per language; the speech state,
 * step numbers and target are the same in every language. The list of names and the chain of
 * comparisons that builds the states are kept separately, so a new phase has to be added to both.
 */
#include "sample_phases.h"

namespace mirtel::ui_host::tools {

namespace {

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

// A row does not name its language: Italian, English and Lithuanian are told apart only by their
// place, so swapping two rows would show texts in the wrong language. The views point at string
// literals, which live as long as the program.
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

} // namespace

// The array is static because the returned span only points at it; a local array would be gone
// after the return.
std::span<std::string_view const> sample_phases() {
    static constexpr std::string_view names[] = {"listening",     "transcribing", "not-heard",   "thinking",
                                                 "looking-again", "click-step",   "manual-step", "indication",
                                                 "done",          "cannot-help",  "problem"};
    return names;
}

// Names are compared exactly, including case and hyphens. For example, "done" in English gives a
// Done phase with "The letter is in your Documents folder." and speech off.
std::optional<session::State> sample_state(std::string_view name, configuration::Language language) {
    Sample const& sample = samples[language];
    using session::SpeechState;
    // Eight fixed values stand in for live input, so repeated runs get the same picture.
    if (name == "listening")
        return session::State{phase::Listening{{0.05f, 0.2f, 0.4f, 0.3f, 0.1f, 0.35f, 0.25f, 0.3f}},
                              SpeechState::Silent};
    if (name == "transcribing")
        return session::State{phase::Transcribing{}, SpeechState::Silent};
    if (name == "not-heard")
        return session::State{phase::Misheard{}, SpeechState::Speaking};
    if (name == "looking-again")
        return session::State{phase::LookingAgain{}, SpeechState::Silent};
    if (name == "thinking")
        return session::State{phase::Thinking{std::string(sample.request)}, SpeechState::Silent};
    // The step is filled in field by field, with the shared target and number 2. The detail is
    // converted explicitly, since a std::string is not made implicitly from a string_view.
    if (name == "click-step") {
        phase::ClickStep step;
        step.step.instruction = sample.click;
        step.step.detail = std::string(sample.click_detail);
        step.step.target = target;
        step.step_number = 2;
        return session::State{step, SpeechState::Speaking};
    }
    // No target is set here, unlike in the click step and the indication, and the number is 1.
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
    // A name that is listed in sample_phases() but has no branch above also ends here.
    return std::nullopt;
}

} // namespace mirtel::ui_host::tools
