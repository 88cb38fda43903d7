#include "settings_app.h"

#include "palette.h"
#include "settings_style.h"
#include "widgets.h"

#include "mirtel/support/overloaded.h"
#include "mirtel/support/text.h"

#include <imgui_stdlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

namespace mirtel::settings {

namespace {

using configuration::LanguagePreference;
using configuration::ShortcutMode;
using support::Overloaded;
using widgets::add_space;
using widgets::ButtonKind;
using widgets::CentredRow;
using widgets::interactive_height;

constexpr float sidebar_width = 216;
// The line right of the sidebar and the one above the save bar: one column
// or row of pixels, not a line between two.
constexpr float separator_width = 1;
// Where the page and the save bar start, right of the sidebar's line.
constexpr float page_left = sidebar_width + separator_width;
// The save bar's inner margins, and the extra space between its button and
// the outcome line (on top of the item spacing).
constexpr float save_bar_margin_x = 32;
constexpr float save_bar_margin_y = 14;
constexpr float outcome_space = 8;
// The margins of the page in its area, then those of its content in the
// scroll area.
constexpr float page_margin_left = 32;
constexpr float page_margin_right = 16;
constexpr float page_margin_top = 28;
constexpr float content_margin_right = 16;
constexpr float content_margin_bottom = 24;
// A waiting line's spinner, as high as a status icon.
constexpr float spinner_diameter = 18;

std::string text(std::string_view view) {
    return std::string(view);
}

// A child region filled with `fill`, without padding or scrolling.
bool begin_panel(char const* id, ImVec2 position, ImVec2 size, theme::Colour fill, ImGuiWindowFlags flags = 0) {
    ImGui::SetCursorPos(position);
    ImGui::PushStyleColor(ImGuiCol_ChildBg, palette::vector(fill));
    bool const shown =
        ImGui::BeginChild(id, size, false, flags | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    ImGui::PopStyleColor();
    return shown;
}

// Text at a point, in one line.
void draw_text(ImVec2 corner, float size, theme::Colour colour, std::string_view line) {
    ImGui::GetWindowDrawList()->AddText(settings_font(size), size, corner, palette::packed(colour), line.data(),
                                        line.data() + line.size());
}

// The logo on its tile, centred on a point of the header's middle line,
// then the product name with the subtitle under it, each a point inside the
// header's top and bottom.
void sidebar_header(ImTextureID logo, std::string_view subtitle) {
    constexpr float header_height = 40;
    constexpr float tile_side = 36;
    constexpr float tile_centre_x = 20;
    constexpr float text_left = 48;
    constexpr float text_inset = 1;
    ImVec2 const corner = ImGui::GetCursorScreenPos();
    float const width = ImGui::GetContentRegionAvail().x;
    ImGui::Dummy(ImVec2(width, header_height));
    ImDrawList& draw = *ImGui::GetWindowDrawList();
    ImVec2 const tile_min = corner + ImVec2(tile_centre_x - tile_side / 2, header_height / 2 - tile_side / 2);
    ImVec2 const tile_max = tile_min + ImVec2(tile_side, tile_side);
    draw.AddRectFilled(tile_min, tile_max, palette::packed(palette::page), corner_radius);
    if (logo)
        draw.AddImage(logo, tile_min, tile_max);
    draw_text(corner + ImVec2(text_left, text_inset), product_name_size, palette::white, "Mirtel");
    float const subtitle_height = settings_font(small_text_size)->FontSize;
    draw_text(corner + ImVec2(text_left, header_height - text_inset - subtitle_height), small_text_size, palette::text,
              subtitle);
}

bool sidebar_row(std::string_view label, bool selected, TabOrder& tab_order) {
    constexpr float row_height = 38;
    constexpr float label_left = 14;
    // The selected row's accent bar, on its left edge.
    constexpr float bar_width = 3;
    constexpr float bar_height = 18;
    constexpr float bar_rounding = 2;
    ImVec2 const corner = ImGui::GetCursorScreenPos();
    ImVec2 const extent(ImGui::GetContentRegionAvail().x, row_height);
    ImGui::PushID(label.data(), label.data() + label.size());
    bool const clicked = ImGui::InvisibleButton("row", extent);
    ImGui::PopID();
    tab_order.add_last_item();
    widgets::focus_ring_of_last_item();
    bool const hovered = widgets::under_pointer();
    if (hovered)
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    ImDrawList& draw = *ImGui::GetWindowDrawList();
    ImVec2 const far_corner = corner + extent;
    if (selected) {
        draw.AddRectFilled(corner, far_corner, palette::packed(palette::widget_pressed), corner_radius);
        float const middle = corner.y + extent.y / 2;
        draw.AddRectFilled(ImVec2(corner.x, middle - bar_height / 2),
                           ImVec2(corner.x + bar_width, middle + bar_height / 2), palette::packed(palette::accent),
                           bar_rounding);
    } else if (hovered) {
        draw.AddRectFilled(corner, far_corner, palette::packed(palette::row_hovered), corner_radius);
    }
    float const label_height = settings_font(body_text_size)->FontSize;
    draw_text(ImVec2(corner.x + label_left, corner.y + (extent.y - label_height) / 2), body_text_size,
              selected || hovered ? palette::white : palette::text, label);
    return clicked;
}

void failure_line(std::string_view line) {
    CentredRow row;
    row.next(widgets::status_icon_side);
    widgets::status_icon(widgets::StatusIcon::Problem);
    row.next(widgets::line_height(small_text_size));
    widgets::wrapped_label(line, small_text_size, palette::error);
    row.end();
}

void account_value(std::string_view value) {
    CentredRow row;
    row.next(widgets::line_height(body_text_size));
    widgets::wrapped_label(value, body_text_size, palette::white);
    row.end();
}

void waiting(std::string_view line) {
    CentredRow row;
    row.next(spinner_diameter);
    widgets::spinner(spinner_diameter);
    row.next(widgets::line_height(small_text_size));
    widgets::note(line);
    row.end();
}

// The save bar's line after its button: the outcome of the latest save, or
// the note before any.
struct OutcomeLine {
    std::optional<widgets::StatusIcon> icon;
    std::string text;
    theme::Colour colour;
};

OutcomeLine outcome_line(std::optional<SaveOutcome> const& outcome, SettingsTexts const& texts) {
    if (!outcome)
        return {std::nullopt, text(texts.save_note), palette::weak_text};
    auto failure = [](std::string line) { return OutcomeLine{widgets::StatusIcon::Problem, line, palette::error}; };
    return std::visit(
        Overloaded{
            [&](save_outcome::Saved) {
                return OutcomeLine{widgets::StatusIcon::Ok, text(texts.saved), palette::success};
            },
            [&](save_outcome::InvalidShortcut) {
                return failure(text(texts.not_saved) + " " + text(texts.invalid_shortcut));
            },
            [&](save_outcome::WriteFailed const& failed) { return failure(text(texts.not_saved) + " " + failed.text); },
        },
        *outcome);
}

// Where the save bar's line goes, and how high the bar is: its height
// follows the line, which wraps to as many lines as it needs. In whole
// pixels, so that the line above the bar stays on the pixel grid.
struct SaveBarLayout {
    float text_height;
    float row_height;
    float height;
};

SaveBarLayout save_bar_layout(float bar_width, OutcomeLine const& line, std::string_view save_label) {
    float const spacing = ImGui::GetStyle().ItemSpacing.x;
    float text_left =
        save_bar_margin_x + widgets::button_width(save_label, widgets::regular_button) + spacing + outcome_space;
    if (line.icon)
        text_left += widgets::status_icon_side + spacing;
    float const wrap_width = std::max(1.0f, bar_width - save_bar_margin_x - text_left);
    float const text_height =
        settings_font(small_text_size)->CalcTextSizeA(small_text_size, FLT_MAX, wrap_width, line.text.c_str()).y;
    float const row_height = std::max({widgets::regular_button.height, widgets::status_icon_side, text_height});
    return {text_height, row_height, std::ceil(save_bar_margin_y + row_height + save_bar_margin_y)};
}

template <class Value, std::size_t count>
void choice_row(std::string_view label, char const* id, std::optional<Value>& value,
                std::array<Value, count> const& choices, std::array<std::string_view, count> const& labels,
                TabOrder& tab_order) {
    widgets::form_row(label, [&] {
        // Taken before the combo box, whose open list comes right after it.
        tab_order.add(ImGui::GetID(id));
        std::size_t selected = 0;
        for (std::size_t index = 0; index < count; ++index)
            if (value && *value == choices[index])
                selected = index;
        if (std::optional<std::size_t> const picked = widgets::choice_field(id, selected, labels))
            value = choices[*picked];
    });
}

} // namespace

std::vector<std::string> page_banner(SettingsPage page, SettingsFiles const& files, SettingsTexts const& texts) {
    std::vector<std::string> lines;
    if (page == SettingsPage::Account)
        return lines;
    bool const notes_page = page == SettingsPage::ComputerNotes;
    std::optional<UnreadableNotes> const& unreadable = files.unreadable_notes();
    // The form starts empty without config.toml, and Save writes it with no
    // notes path, so the notes go to the default file: the notes page shows
    // what that file holds, and says so rather than that it starts empty.
    if (files.load_failed())
        lines.push_back(text(notes_page && !unreadable ? texts.load_failed_notes : texts.load_failed));
    if (notes_page && unreadable) {
        lines.push_back(text(texts.notes_unreadable));
        lines.push_back(support::path_text(unreadable->path) + ": " + unreadable->reason);
    }
    return lines;
}

SettingsApp::SettingsApp(std::filesystem::path home, std::shared_ptr<CloudAccount> account,
                         std::shared_ptr<RedrawRequester> redraw, ImTextureID logo)
    : files_(SettingsFiles::load(std::move(home))), account_(std::move(account), std::move(redraw)), logo_(logo) {
    account_.check_status();
}

void SettingsApp::frame(std::function<void(char const*)> const& set_title, int tab_moves) {
    configuration::Language const language = files_.form.file.effective_language();
    SettingsTexts const& texts = settings_texts(language);
    if (shown_language_ != language) {
        set_title(text(texts.window_title).c_str());
        shown_language_ = language;
    }
    animating_ = false;

    ImGuiViewport const& viewport = *ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport.Pos);
    ImGui::SetNextWindowSize(viewport.Size);
    ImGui::Begin("settings", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollWithMouse);
    tab_order_.begin_frame(tab_moves);
    // Drawn in the order the keyboard's focus goes through them.
    sidebar(texts);
    float const bar_height = page_ == SettingsPage::Account ? 0 : save_bar_height(texts);
    page(texts, language, bar_height);
    if (page_ != SettingsPage::Account)
        save_bar(texts, bar_height);
    tab_order_.end_frame();
    ImGui::End();
}

void SettingsApp::sidebar(SettingsTexts const& texts) {
    constexpr float margin_x = 12;
    constexpr float margin_top = 22;
    constexpr float space_after_header = 22;
    constexpr float row_spacing = 2;
    ImVec2 const size(sidebar_width, ImGui::GetWindowHeight());
    ImVec2 const origin = ImGui::GetWindowPos();
    ImGui::GetWindowDrawList()->AddRectFilled(origin + ImVec2(sidebar_width, 0), origin + ImVec2(page_left, size.y),
                                              palette::packed(palette::line));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(margin_x, 0));
    if (begin_panel("sidebar", ImVec2(0, 0), size, palette::sidebar, ImGuiWindowFlags_AlwaysUseWindowPadding)) {
        add_space(margin_top);
        sidebar_header(logo_, texts.sidebar_subtitle);
        add_space(space_after_header);
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, row_spacing));
        std::pair<SettingsPage, std::string_view> const rows[] = {
            {SettingsPage::Account, texts.account_title},
            {SettingsPage::Preferences, texts.preferences_title},
            {SettingsPage::ComputerNotes, texts.computer_notes_title},
        };
        for (auto const& [row_page, label] : rows)
            if (sidebar_row(label, page_ == row_page, tab_order_))
                page_ = row_page;
        ImGui::PopStyleVar();
    }
    ImGui::EndChild();
    ImGui::PopStyleVar();
}

float SettingsApp::save_bar_height(SettingsTexts const& texts) const {
    float const width = ImGui::GetWindowWidth() - page_left;
    return save_bar_layout(width, outcome_line(files_.last_save(), texts), texts.save).height;
}

void SettingsApp::save_bar(SettingsTexts const& texts, float height) {
    ImVec2 const window_size = ImGui::GetWindowSize();
    float const top = window_size.y - height;
    ImVec2 const origin = ImGui::GetWindowPos();
    ImGui::GetWindowDrawList()->AddRectFilled(origin + ImVec2(page_left, top - separator_width),
                                              origin + ImVec2(window_size.x, top), palette::packed(palette::line));
    if (begin_panel("save_bar", ImVec2(page_left, top), ImVec2(window_size.x - page_left, height), palette::page)) {
        widgets::keep_right_margin(save_bar_margin_x);
        ImGui::SetCursorPos(ImVec2(save_bar_margin_x, save_bar_margin_y));
        float const width = window_size.x - page_left;
        OutcomeLine line = outcome_line(files_.last_save(), texts);
        SaveBarLayout layout = save_bar_layout(width, line, texts.save);
        CentredRow row(layout.row_height);
        row.next(widgets::regular_button.height);
        bool const clicked = widgets::button(texts.save, ButtonKind::Primary, true, widgets::regular_button);
        tab_order_.add_last_item();
        if (clicked) {
            // The new line shows at once; the bar takes its height from the
            // next frame, which the click has asked for.
            files_.save();
            line = outcome_line(files_.last_save(), texts);
            layout = save_bar_layout(width, line, texts.save);
        }
        if (line.icon) {
            row.next(widgets::status_icon_side, outcome_space);
            widgets::status_icon(*line.icon);
            row.next(layout.text_height);
        } else {
            row.next(layout.text_height, outcome_space);
        }
        widgets::wrapped_label(line.text, small_text_size, line.colour);
    }
    ImGui::EndChild();
}

void SettingsApp::page(SettingsTexts const& texts, configuration::Language language, float save_bar_height) {
    // Extra space under the title and under the blurb, and the wider item
    // spacing of what follows them.
    constexpr float title_space = 2;
    constexpr float blurb_space = 18;
    constexpr float item_spacing = 14;
    ImVec2 const window_size = ImGui::GetWindowSize();
    float const bottom =
        page_ == SettingsPage::Account ? window_size.y : window_size.y - save_bar_height - separator_width;
    ImVec2 const area(window_size.x - page_left, bottom);
    if (begin_panel("page", ImVec2(page_left, 0), area, palette::page)) {
        ImGui::SetCursorPos(ImVec2(page_margin_left, page_margin_top));
        ImGui::BeginChild("scroll", ImVec2(area.x - page_margin_left - page_margin_right, area.y - page_margin_top),
                          false, ImGuiWindowFlags_NoBackground);
        widgets::keep_right_margin(content_margin_right);
        float const visible_bottom = ImGui::GetWindowPos().y + ImGui::GetWindowHeight() - content_margin_bottom;

        std::string_view title = texts.account_title;
        std::string_view blurb = texts.account_blurb;
        if (page_ == SettingsPage::Preferences) {
            title = texts.preferences_title;
            blurb = texts.preferences_blurb;
        } else if (page_ == SettingsPage::ComputerNotes) {
            title = texts.computer_notes_title;
            blurb = texts.computer_notes_blurb;
        }
        widgets::wrapped_label(title, heading_size, palette::white);
        add_space(title_space);
        widgets::note(blurb);
        add_space(blurb_space);
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, item_spacing));
        banner(page_banner(page_, files_, texts));
        switch (page_) {
        case SettingsPage::Account: account_page(texts, language); break;
        case SettingsPage::Preferences: preferences_page(texts); break;
        case SettingsPage::ComputerNotes: computer_notes_page(visible_bottom); break;
        }
        ImGui::PopStyleVar();
        ImGui::Dummy(ImVec2(0, content_margin_bottom - ImGui::GetStyle().ItemSpacing.y));
        ImGui::EndChild();
    }
    ImGui::EndChild();
}

void SettingsApp::account_page(SettingsTexts const& texts, configuration::Language language) {
    // Extra space above the Sign in and the Sign out buttons.
    constexpr float sign_in_space = 6;
    constexpr float sign_out_space = 12;
    account_.update();
    bool const busy = account_.busy();
    std::optional<AccountOperation> const running = account_.pending_operation();
    std::visit(Overloaded{
                   [&](account_knowledge::SignedOut) {
                       widgets::note(texts.sign_in_note);
                       add_space(sign_in_space);
                       bool const clicked =
                           widgets::button(texts.sign_in, ButtonKind::Primary, !busy, widgets::large_button);
                       tab_order_.add_last_item();
                       if (clicked)
                           account_.sign_in(language);
                       if (running == AccountOperation::SignIn)
                           waiting(texts.finish_in_browser);
                   },
                   [&](account_knowledge::CheckingStatus const& checking) {
                       widgets::form_row(texts.email, [&] { account_value(checking.email); });
                       waiting(texts.checking_account);
                   },
                   [&](account_knowledge::Known const& known) {
                       widgets::form_row(texts.email, [&] { account_value(known.status.email); });
                       add_space(sign_out_space);
                       bool const clicked =
                           widgets::button(texts.sign_out, ButtonKind::Secondary, !busy, widgets::regular_button);
                       tab_order_.add_last_item();
                       if (clicked)
                           account_.sign_out();
                   },
                   [&](account_knowledge::CheckFailed const& failed) {
                       widgets::form_row(texts.email, [&] { account_value(failed.email); });
                       bool const clicked =
                           widgets::button(texts.try_again, ButtonKind::Secondary, !busy, widgets::regular_button);
                       tab_order_.add_last_item();
                       if (clicked)
                           account_.check_status();
                   },
               },
               account_.knowledge());
    if (std::optional<AccountMessage> const message = account_.message())
        failure_line(*message == AccountMessage::SignInFailed ? texts.sign_in_failed : texts.unreachable);
    // Waiting lines turn their spinner; a call still running also needs
    // frames to be picked up (its redraw request may come while another
    // page is shown).
    animating_ = animating_ || account_.busy();
}

// A frame outlined in the error colour, as wide as the page, holding each
// of `lines` as a wrapping label; nothing without lines.
void SettingsApp::banner(std::vector<std::string> const& lines) {
    constexpr float margin_x = 16;
    constexpr float margin_y = 12;
    constexpr float line_spacing = 4;
    constexpr float rounding = 12;
    constexpr float border_width = 1;
    if (lines.empty())
        return;
    ImVec2 const corner = ImGui::GetCursorScreenPos();
    float const width = ImGui::GetContentRegionAvail().x;
    // Every line of the group starts where the group does.
    ImGui::SetCursorScreenPos(corner + ImVec2(margin_x, margin_y));
    ImGui::BeginGroup();
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width - 2 * margin_x);
    ImGui::PushFont(settings_font(small_text_size));
    ImGui::PushStyleColor(ImGuiCol_Text, palette::vector(palette::error));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, line_spacing));
    for (std::string const& line : lines)
        ImGui::TextUnformatted(line.data(), line.data() + line.size());
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
    ImGui::PopFont();
    ImGui::PopTextWrapPos();
    ImGui::EndGroup();
    float const height = ImGui::GetItemRectMax().y - corner.y + margin_y;
    ImGui::GetWindowDrawList()->AddRect(corner, corner + ImVec2(width, height), palette::packed(palette::error),
                                        rounding, 0, border_width);
    ImGui::SetCursorScreenPos(ImVec2(corner.x, corner.y + height + ImGui::GetStyle().ItemSpacing.y));
}

void SettingsApp::preferences_page(SettingsTexts const& texts) {
    SettingsForm& form = files_.form;
    choice_row<LanguagePreference, 4>(
        texts.language, "##language", form.file.language,
        {LanguagePreference::Auto, LanguagePreference::It, LanguagePreference::En, LanguagePreference::Lt},
        {texts.language_automatic, "Italiano", "English", "Lietuvi\u0173"}, tab_order_);

    widgets::form_row(texts.shortcut, [&] {
        // The text centred in a field at least as high as the others.
        constexpr float padding_x = 10;
        constexpr float min_padding_y = 8;
        float const font_size = settings_font(body_text_size)->FontSize;
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                            ImVec2(padding_x, std::max(min_padding_y, (interactive_height - font_size) / 2)));
        ImGui::SetNextItemWidth(-FLT_MIN);
        ImGui::PushStyleColor(ImGuiCol_Text, palette::vector(palette::white));
        ImGui::InputTextWithHint("##shortcut", "F12", &form.shortcut);
        ImGui::PopStyleColor();
        tab_order_.add_last_item();
        widgets::text_field_outline();
        ImGui::PopStyleVar();
        widgets::note(texts.shortcut_help);
    });

    choice_row<ShortcutMode, 2>(texts.shortcut_mode, "##shortcut_mode", form.file.shortcut_mode,
                                {ShortcutMode::PushToTalk, ShortcutMode::Press},
                                {texts.shortcut_mode_hold, texts.shortcut_mode_press}, tab_order_);

    widgets::form_row(texts.voice, [&] {
        bool checked = form.file.read_aloud.value_or(true);
        // A smaller box than the other fields' height, centred in the row.
        constexpr float box_padding = 4;
        ImGui::SetCursorPosY(ImGui::GetCursorPosY() +
                             (interactive_height - settings_font(body_text_size)->FontSize - 2 * box_padding) / 2);
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(box_padding, box_padding));
        ImGui::PushStyleColor(ImGuiCol_Text, palette::vector(palette::white));
        if (ImGui::Checkbox(text(texts.read_aloud).c_str(), &checked)) {
            // Ticked leaves the key out: reading aloud is the default.
            if (checked)
                form.file.read_aloud.reset();
            else
                form.file.read_aloud = false;
        }
        tab_order_.add_last_item();
        widgets::focus_ring_of_last_item();
        ImGui::PopStyleColor();
        ImGui::PopStyleVar();
    });
}

void SettingsApp::computer_notes_page(float visible_bottom) {
    constexpr float padding_x = 12;
    constexpr float padding_y = 10;
    // The editor holds whole rows and ends at least this far above the
    // page's visible bottom, unless it would be shorter than its fewest rows.
    constexpr float space_below = 24;
    constexpr float min_rows = 8;
    float const row = widgets::line_height(body_text_size);
    float const space = visible_bottom - ImGui::GetCursorScreenPos().y;
    float const rows = std::max(min_rows, std::floor((space - space_below - 2 * padding_y) / row));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(padding_x, padding_y));
    ImGui::PushStyleColor(ImGuiCol_Text, palette::vector(palette::white));
    // Notes that could not be read are not replaced, so they are not edited:
    // the editor is disabled, in the look of a non-interactive widget, and
    // takes neither the pointer nor the keyboard's focus.
    bool const read_only = files_.unreadable_notes().has_value();
    if (read_only) {
        ImGui::PushStyleVar(ImGuiStyleVar_DisabledAlpha, 1.0f);
        ImGui::BeginDisabled();
        ImGui::PushStyleColor(ImGuiCol_FrameBg, palette::vector(palette::line));
        ImGui::PushStyleColor(ImGuiCol_Border, palette::vector(palette::line));
    }
    ImGui::InputTextMultiline("##notes", &files_.form.computer_notes, ImVec2(-FLT_MIN, rows * row + 2 * padding_y));
    if (read_only) {
        ImGui::PopStyleColor(2);
        ImGui::EndDisabled();
        ImGui::PopStyleVar();
    }
    ImGui::PopStyleColor();
    tab_order_.add_last_item();
    widgets::text_field_outline();
    ImGui::PopStyleVar();
}

} // namespace mirtel::settings
