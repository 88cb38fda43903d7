/*
 * Prepares the two real modes, from HOME and the account to a finished window or helper run.
 * Helper mode goes through the account check, then helper_settings, then real_requirements, and
 * moves their results into run; settings mode first claims the display, then opens the window over
 * a client. Within one helper run the requirements share a single cloud client and audio layer,
 * and the pointer observer shares the tray and step area with the user interface. The order
 * matters: the settings window may change both the account and config.toml, so both are read after
 * it.
 */
#include "mirtel/app/startup.h"

#include "mirtel/app/cloud_client_account.h"
#include "mirtel/app/one_per_display.h"
#include "mirtel/app/process.h"
#include "mirtel/audio/portaudio_system.h"
#include "mirtel/cloud_client/cloud_error.h"
#include "mirtel/cloud_guidance_model/cloud_guidance_model.h"
#include "mirtel/cloud_speech_recognizer/cloud_speech_recognizer.h"
#include "mirtel/cloud_speech_synthesizer/cloud_speech_synthesizer.h"
#include "mirtel/configuration/cloud_urls.h"
#include "mirtel/configuration/configuration_directory.h"
#include "mirtel/device_microphone/device_microphone.h"
#include "mirtel/primary_display/primary_display.h"
#include "mirtel/settings/settings_window.h"
#include "mirtel/support/file_access.h"
#include "mirtel/support/standard_error.h"
#include "mirtel/support/text.h"
#include "mirtel/system_clock/system_clock.h"
#include "mirtel/system_voice_speech_synthesizer/system_voice_speech_synthesizer.h"
#include "mirtel/x11/instance_claim.h"
#include "mirtel/x11_pointer_observer/x11_pointer_observer.h"
#include "mirtel/x11_screen_capturer/x11_screen_capturer.h"

#include <cstdlib>
#include <utility>
#include <variant>

namespace mirtel::app {

namespace {

// Stands in for the audio layer when PortAudio cannot be initialised: it
// has no devices, so the microphone and the cloud voice report a missing
// device when they are used, and everything else runs as usual.
class AudioWithoutDevices final : public audio::AudioSystem {
public:
    // Both device look-ups find nothing, and the calls that take a device fail with one and the
    // same text should they be reached all the same.
    std::optional<audio::Device> default_output_device() override { return std::nullopt; }
    support::Result<audio::StreamConfiguration> default_output_configuration(audio::Device) override {
        return std::unexpected(std::string("there is no sound system"));
    }
    support::Result<std::unique_ptr<audio::Stream>> build_output_stream(audio::Device,
                                                                        audio::StreamConfiguration const&,
                                                                        audio::RenderCallback,
                                                                        audio::ErrorCallback) override {
        return std::unexpected(std::string("there is no sound system"));
    }
    std::optional<audio::Device> default_input_device() override { return std::nullopt; }
    support::Result<audio::StreamConfiguration> default_input_configuration(audio::Device) override {
        return std::unexpected(std::string("there is no sound system"));
    }
    support::Result<std::unique_ptr<audio::Stream>> build_input_stream(audio::Device, audio::StreamConfiguration const&,
                                                                       audio::DataCallback,
                                                                       audio::ErrorCallback) override {
        return std::unexpected(std::string("there is no sound system"));
    }
};

// The reason PortAudio gives is dropped without a printed line; the caller gets a usable object
// either way and need not test for null.
std::shared_ptr<audio::AudioSystem> audio_system() {
    support::Result<std::shared_ptr<audio::AudioSystem>> system = audio::portaudio_system();
    if (system)
        return *system;
    return std::make_shared<AudioWithoutDevices>();
}

// A file's text; a file that cannot be read, or is not UTF-8 text, gives
// the empty text.
std::string text_or_empty(std::filesystem::path const& path) {
    // The reason for a failure is not kept, so to the callers a missing file and an empty one look
    // the same.
    auto contents = support::read_whole_text(path);
    return contents ? std::move(*contents) : std::string();
}

// Null means that reading aloud is off, so whoever uses the requirements must accept a missing
// synthesizer. Lithuanian gets the system's voice, which takes neither the client nor the audio
// layer; the other languages get the cloud voice, which takes over the shares passed in here.
std::unique_ptr<session::SpeechSynthesizer> voice(configuration::Configuration const& configuration,
                                                  std::shared_ptr<cloud_client::CloudClient> client,
                                                  std::shared_ptr<audio::AudioSystem> audio) {
    if (!configuration.read_aloud)
        return nullptr;
    if (configuration.language == configuration::Language::Lithuanian)
        return std::make_unique<system_voice_speech_synthesizer::SystemVoiceSpeechSynthesizer>(configuration.language);
    return std::make_unique<cloud_speech_synthesizer::CloudSpeechSynthesizer>(std::move(client), configuration.language,
                                                                              std::move(audio));
}

} // namespace

support::Result<std::filesystem::path> home() {
    char const* value = std::getenv("HOME");
    if (value == nullptr || *value == '\0')
        return std::unexpected(std::string("HOME is not set"));
    // The path copies the text, so it does not depend on the environment staying as it is.
    return std::filesystem::path(value);
}

support::Result<std::shared_ptr<cloud_client::CloudClient>> cloud_client_of(std::filesystem::path const& home) {
    // A bad URL in the environment returns from here, before any client is made.
    configuration::CloudUrls urls = MIRTEL_TRY(configuration::CloudUrls::read());
    return cloud_client::CloudClient::make(std::move(urls),
                                           configuration::ConfigurationDirectory::of_home(home).account_file());
}

// The answer is true in two cases only: the look-up succeeds and finds no email, or account()
// reports NoAccount. For example, with an email found and account() failing for want of a network,
// one line is printed and the answer is false.
bool needs_sign_in(cloud_client::CloudClient& client) {
    cloud_client::CloudResult<std::optional<std::string>> const email = client.signed_in_email();
    if (!email)
        support::write_diagnostic("the account: " + cloud_client::display_text(email.error()));
    else if (!*email)
        return true;
    // Reached with an email in hand, but also after a failed look-up, which does not decide by
    // itself. An email that was found is not enough either: account() can still answer NoAccount.
    auto const account = client.account();
    if (account)
        return false;
    if (std::holds_alternative<cloud_client::cloud_error::NoAccount>(account.error()))
        return true;
    support::write_diagnostic("the account cannot be checked: " + cloud_client::display_text(account.error()));
    return false;
}

support::Result<HelperSettings> helper_settings(std::filesystem::path const& home) {
    std::filesystem::path const configuration_path =
        configuration::ConfigurationDirectory::of_home(home).configuration_file();
    support::Result<configuration::Configuration> configuration =
        configuration::Configuration::parse(text_or_empty(configuration_path), home);
    if (!configuration)
        return std::unexpected(support::path_text(configuration_path) + ": " + configuration.error());
    // The path is read from the configuration here, before the next line moves the configuration
    // away.
    std::string notes = text_or_empty(configuration->computer_notes_path);
    return HelperSettings{std::move(*configuration), std::move(notes)};
}

session::RequirementResult<HelperRequirements> real_requirements(configuration::Configuration const& configuration,
                                                                 std::shared_ptr<cloud_client::CloudClient> client) {
    // Tested first, so that without a display neither the audio layer nor the capturer is set up.
    // The value itself is not used further, as the X11 parts below are made without it.
    support::Result<primary_display::PrimaryDisplay> const display = primary_display::PrimaryDisplay::detect();
    if (!display)
        return std::unexpected(session::RequirementError{display.error()});
    std::shared_ptr<audio::AudioSystem> const audio = audio_system();
    auto screen_capturer = std::make_unique<x11_screen_capturer::X11ScreenCapturer>();
    // Must be taken while screen_capturer still owns the object: the move into the requirements
    // below leaves the pointer null.
    std::function<void()> at_rest = screen_capturer->releaser();
    // The tray and the step area each get two holders: the pointer observer made below, and the
    // result, through which run passes them to the user interface. Separate objects on the two
    // sides would cut the observer off from what the interface reports.
    auto helper_tray = std::make_shared<x11::HelperTray>();
    auto step_area = std::make_shared<x11::StepArea>();
    // The client and the audio layer are passed on without a move, because more than one of these
    // members takes a share of them.
    session::Requirements requirements{
        .guidance_model = std::make_unique<cloud_guidance_model::CloudGuidanceModel>(client, configuration.language,
                                                                                     cloud_protocol::Platform::Linux),
        .microphone = std::make_unique<device_microphone::DeviceMicrophone>(audio),
        .speech_recognizer =
            std::make_unique<cloud_speech_recognizer::CloudSpeechRecognizer>(client, configuration.language),
        .speech_synthesizer = voice(configuration, client, audio),
        .screen_capturer = std::move(screen_capturer),
        .pointer_observer = std::make_unique<x11_pointer_observer::X11PointerObserver>(helper_tray, step_area),
        .clock = std::make_unique<system_clock::SystemClock>(),
    };
    return HelperRequirements{std::move(requirements), std::move(at_rest), std::move(helper_tray),
                              std::move(step_area)};
}

support::Result<void> run_settings_mode() {
    // There are three outcomes: a window that runs already, a claim of this process's own, or an
    // error, which does not stop the start.
    support::Result<x11::ClaimOutcome> claim = x11::claim_instance(settings_kind);
    // Tested before HOME and the client are looked at, so a second start can bring the open window
    // to the front without needing either.
    if (claim && std::holds_alternative<x11::RunningInstance>(*claim)) {
        support::write_diagnostic("the settings window is already open on this display: it is brought to the front");
        // Ends with that window, not at once: the helper that ran this
        // process restarts when it ends, to read what the window saved.
        return std::get<x11::RunningInstance>(*claim).bring_to_front_until_gone();
    }
    std::filesystem::path const home_path = MIRTEL_TRY(home());
    std::shared_ptr<cloud_client::CloudClient> client = MIRTEL_TRY(cloud_client_of(home_path));
    // Without a display there is no claim, and the window says why it cannot open.
    return settings::run_settings_window(home_path, std::make_shared<CloudClientAccount>(std::move(client)),
                                         [&](unsigned long window) {
                                             // A running instance has returned above, so a claim
                                             // that succeeded can only hold an InstanceClaim here
                                             // and std::get cannot throw. The lambda borrows
                                             // claim, which lives until the window has closed.
                                             if (claim)
                                                 std::get<x11::InstanceClaim>(*claim).publish_window(window);
                                         });
}

support::Result<void> run_helper_mode(Invocation const& invocation) {
    std::filesystem::path const home_path = MIRTEL_TRY(home());
    std::shared_ptr<cloud_client::CloudClient> client = MIRTEL_TRY(cloud_client_of(home_path));
    // The settings window is offered once. If the account is still missing after it, the run ends
    // with an error instead of opening the window again.
    if (needs_sign_in(*client)) {
        // This client was made before the window ran. It is let go first, and a new one is made
        // afterwards from the account as the window left it.
        client.reset();
        run_settings_process();
        client = MIRTEL_TRY(cloud_client_of(home_path));
        if (needs_sign_in(*client))
            return std::unexpected(std::string("the helper needs a signed-in account: sign in with mirtel --settings"));
    }
    // The check's client goes; the helper's requirements share a fresh one.
    client = MIRTEL_TRY(cloud_client_of(home_path));

    // Read only after a possible visit to the settings window, so what was saved there already
    // counts for this run.
    HelperSettings settings = MIRTEL_TRY(helper_settings(home_path));
    // Refers into settings, which must therefore outlive its uses below. Moving computer_notes out
    // later leaves this member untouched.
    configuration::Configuration const& configuration = settings.configuration;
    session::RequirementResult<HelperRequirements> requirements = real_requirements(configuration, client);
    if (!requirements)
        return std::unexpected(requirements.error().message);
    // run takes the language and the shortcut by value and the rest by move, so afterwards
    // settings and requirements are only shells. The call lasts as long as the helper does: it
    // returns on Quit or on a failure, while a successful restart replaces the process inside it.
    return run(std::move(requirements->requirements), configuration.language, std::move(settings.computer_notes),
               configuration.shortcut, configuration.shortcut_mode, invocation, std::move(requirements->helper_tray),
               std::move(requirements->step_area), std::move(requirements->at_rest));
}

} // namespace mirtel::app
