#pragma once

#include "account_state.h"
#include "settings_files.h"
#include "settings_texts.h"
#include "tab_order.h"

#include "mirtel/configuration/language.h"

#include <imgui.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirtel::settings {

enum class SettingsPage : std::uint8_t {
    Account, // shown when the window opens; no save bar
    Preferences,
    ComputerNotes,
};

// The lines of the banner above the fields of `page`, none when every file
// it shows was read (and never on the Account page). Each line says what the
// page shows of a file that could not be read, and what Save does with it.
std::vector<std::string> page_banner(SettingsPage page, SettingsFiles const& files, SettingsTexts const& texts);

// The whole state of the settings window and its frame, drawn with Dear
// ImGui into the current context. Lives on the window's (main) thread.
class SettingsApp {
public:
    // Loads config.toml and the notes under `home` and asks the account for
    // its stored address (fetching its status in the background).
    SettingsApp(std::filesystem::path home, std::shared_ptr<CloudAccount> account,
                std::shared_ptr<RedrawRequester> redraw, ImTextureID logo);

    // Before ImGui::NewFrame: the keyboard's part that Dear ImGui must not
    // see as it is (Tab, Enter outside text fields).
    void before_frame(ImGuiIO& io) { tab_order_.before_frame(io); }

    // One frame of the whole window. `set_title` is called when the language
    // shown changes (on the first frame too); `tab_moves` is how many times
    // Tab was pressed in the input this frame takes (Shift+Tab counts -1).
    void frame(std::function<void(char const*)> const& set_title, int tab_moves = 0);

    // Something on screen moves (the spinner): the window keeps drawing.
    bool animating() const { return animating_; }

private:
    void sidebar(SettingsTexts const& texts);
    float save_bar_height(SettingsTexts const& texts) const;
    void save_bar(SettingsTexts const& texts, float height);
    void page(SettingsTexts const& texts, configuration::Language language, float save_bar_height);
    void account_page(SettingsTexts const& texts, configuration::Language language);
    void preferences_page(SettingsTexts const& texts);
    void computer_notes_page(float visible_bottom);
    static void banner(std::vector<std::string> const& lines);

    SettingsFiles files_;
    AccountState account_;
    TabOrder tab_order_;
    ImTextureID logo_;
    SettingsPage page_ = SettingsPage::Account;
    std::optional<configuration::Language> shown_language_;
    bool animating_ = false;
};

} // namespace mirtel::settings
