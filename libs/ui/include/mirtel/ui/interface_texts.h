#pragma once

#include "mirtel/configuration/language.h"

#include <span>
#include <string_view>
#include <vector>

namespace mirtel::ui {

// Every text the helper process shows of its own, in one language: window
// titles, the tray menu, the pills and the panels. Guidance texts, the
// user's request and step numbers are not here. Texts are UTF-8 and shown
// exactly as stored; the ellipsis is the one character U+2026.
struct InterfaceTexts {
    std::string_view product_name;
    std::string_view overlay_title;
    std::string_view tooltip;
    std::string_view ask_for_help;
    std::string_view settings;
    std::string_view quit;
    std::string_view cancel;
    std::string_view close;
    std::string_view try_again;
    std::string_view repeat;
    std::string_view reading_aloud;
    std::string_view how_can_i_help;
    std::string_view listening;
    std::string_view done_speaking;
    std::string_view looking;
    std::string_view checking_again;
    std::string_view just_a_moment;
    std::span<std::string_view const> looking_lines;
    std::span<std::string_view const> checking_lines;
    std::string_view next;
    std::string_view done;
    std::string_view not_heard_title;
    std::string_view not_heard_body;
    std::string_view cannot_help_title;
    std::string_view cannot_help_body;
    std::string_view problem_title;
    std::string_view problem_body;
};

// The record of `language`; it lives as long as the process.
InterfaceTexts const& interface_texts(configuration::Language language);

// Every text of a record, the lines of the two lists included, in member
// order (for checks that must see all of them).
std::vector<std::string_view> all_texts(InterfaceTexts const& texts);

} // namespace mirtel::ui
