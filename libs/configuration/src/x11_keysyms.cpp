/*
 * Translates a one-byte key code into the X11 keysym for the same key, or 0 when the table has
 * none. The code is first turned into its key name by key_name, and that name is then searched for
 * in a constant table pairing names with keysyms. A compile-time check keeps the table's names in
 * step with the key names the rest of the library accepts. There is no mutable state, so calls
 * need no particular order.
 */
#include "mirtel/configuration/x11_keysyms.h"

#include "key_names.h"
#include "mirtel/configuration/shortcut.h"

// Only the keysym constants are used; nothing links against Xlib.
#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <string_view>

namespace mirtel::configuration {

namespace {

// XF86keysym.h builds the newer keysyms with a macro that it removes again at
// its end, so they cannot be named here: these are its values.
constexpr std::uint32_t kernel_keysym(std::uint32_t kernel_key_code) {
    // The kernel key code is added to a fixed base, so its digits stay readable in the result for
    // codes up to 0xfff: 0x243 gives 0x10081243.
    return 0x10081000 + kernel_key_code;
}
// The three constants made this way feed the LaunchControlPanel, LaunchAssistant and
// PrivacyScreenToggle entries below. The other entries take their values straight from the X11
// headers.
constexpr std::uint32_t keysym_control_panel = kernel_keysym(0x243);
constexpr std::uint32_t keysym_assistant = kernel_keysym(0x247);
constexpr std::uint32_t keysym_privacy_screen_toggle = kernel_keysym(0x279);

// One row of the table. Names have to be unique, because the lookup stops at the first match and a
// second row with the same name would have no effect. Keysyms may repeat: MetaLeft and Super both
// give XK_Super_L, and MediaPlayPause and MediaPlay both give XF86XK_AudioPlay, so the table can't
// simply be read backwards to get a name from a keysym.
struct KeyKeysym {
    // Compared exactly, including case. The views point at string literals, which live as long as
    // the program.
    std::string_view key_name;
    // For letters this is the lower-case keysym, the one without Shift: KeyH holds XK_h (0x68),
    // not XK_H (0x48).
    std::uint32_t keysym;
};

// Keys missing here (IntlRo, NumpadHash, Fn, Turbo, ...) have no keysym that
// would find their physical key again.
constexpr KeyKeysym keysyms_by_key_name[] = {
    {"Backquote", XK_grave},
    {"Backslash", XK_backslash},
    {"BracketLeft", XK_bracketleft},
    {"BracketRight", XK_bracketright},
    {"Comma", XK_comma},
    {"Digit0", XK_0},
    {"Digit1", XK_1},
    {"Digit2", XK_2},
    {"Digit3", XK_3},
    {"Digit4", XK_4},
    {"Digit5", XK_5},
    {"Digit6", XK_6},
    {"Digit7", XK_7},
    {"Digit8", XK_8},
    {"Digit9", XK_9},
    {"Equal", XK_equal},
    {"IntlBackslash", XK_less},
    {"IntlYen", XK_yen},
    {"KeyA", XK_a},
    {"KeyB", XK_b},
    {"KeyC", XK_c},
    {"KeyD", XK_d},
    {"KeyE", XK_e},
    {"KeyF", XK_f},
    {"KeyG", XK_g},
    {"KeyH", XK_h},
    {"KeyI", XK_i},
    {"KeyJ", XK_j},
    {"KeyK", XK_k},
    {"KeyL", XK_l},
    {"KeyM", XK_m},
    {"KeyN", XK_n},
    {"KeyO", XK_o},
    {"KeyP", XK_p},
    {"KeyQ", XK_q},
    {"KeyR", XK_r},
    {"KeyS", XK_s},
    {"KeyT", XK_t},
    {"KeyU", XK_u},
    {"KeyV", XK_v},
    {"KeyW", XK_w},
    {"KeyX", XK_x},
    {"KeyY", XK_y},
    {"KeyZ", XK_z},
    {"Minus", XK_minus},
    {"Period", XK_period},
    {"Quote", XK_apostrophe},
    {"Semicolon", XK_semicolon},
    {"Slash", XK_slash},
    {"AltLeft", XK_Alt_L},
    {"AltRight", XK_Alt_R},
    {"Backspace", XK_BackSpace},
    {"CapsLock", XK_Caps_Lock},
    {"ContextMenu", XK_Menu},
    {"ControlLeft", XK_Control_L},
    {"ControlRight", XK_Control_R},
    {"Enter", XK_Return},
    {"MetaLeft", XK_Super_L},
    {"MetaRight", XK_Super_R},
    {"ShiftLeft", XK_Shift_L},
    {"ShiftRight", XK_Shift_R},
    {"Space", XK_space},
    {"Tab", XK_Tab},
    {"Convert", XK_Henkan},
    {"KanaMode", XK_Hiragana_Katakana},
    {"Lang1", XK_Hangul},
    {"Lang2", XK_Hangul_Hanja},
    {"Lang3", XK_Katakana},
    {"Lang4", XK_Hiragana},
    {"Lang5", XK_Zenkaku_Hankaku},
    {"NonConvert", XK_Muhenkan},
    {"Delete", XK_Delete},
    {"End", XK_End},
    {"Help", XK_Help},
    {"Home", XK_Home},
    {"Insert", XK_Insert},
    {"PageDown", XK_Page_Down},
    {"PageUp", XK_Page_Up},
    {"ArrowDown", XK_Down},
    {"ArrowLeft", XK_Left},
    {"ArrowRight", XK_Right},
    {"ArrowUp", XK_Up},
    {"NumLock", XK_Num_Lock},
    {"Numpad0", XK_KP_0},
    {"Numpad1", XK_KP_1},
    {"Numpad2", XK_KP_2},
    {"Numpad3", XK_KP_3},
    {"Numpad4", XK_KP_4},
    {"Numpad5", XK_KP_5},
    {"Numpad6", XK_KP_6},
    {"Numpad7", XK_KP_7},
    {"Numpad8", XK_KP_8},
    {"Numpad9", XK_KP_9},
    {"NumpadAdd", XK_KP_Add},
    {"NumpadClear", XK_Clear},
    {"NumpadComma", XK_KP_Separator},
    {"NumpadDecimal", XK_KP_Decimal},
    {"NumpadDivide", XK_KP_Divide},
    {"NumpadEnter", XK_KP_Enter},
    {"NumpadEqual", XK_KP_Equal},
    {"NumpadMultiply", XK_KP_Multiply},
    {"NumpadSubtract", XK_KP_Subtract},
    {"Escape", XK_Escape},
    {"PrintScreen", XK_Print},
    {"ScrollLock", XK_Scroll_Lock},
    {"Pause", XK_Pause},
    {"BrowserBack", XF86XK_Back},
    {"BrowserFavorites", XF86XK_Favorites},
    {"BrowserForward", XF86XK_Forward},
    {"BrowserHome", XF86XK_HomePage},
    {"BrowserRefresh", XF86XK_Refresh},
    {"BrowserSearch", XF86XK_Search},
    {"BrowserStop", XF86XK_Stop},
    {"Eject", XF86XK_Eject},
    {"LaunchApp1", XF86XK_MyComputer},
    {"LaunchApp2", XF86XK_Calculator},
    {"LaunchMail", XF86XK_Mail},
    {"MediaPlayPause", XF86XK_AudioPlay},
    {"MediaSelect", XF86XK_AudioMedia},
    {"MediaStop", XF86XK_AudioStop},
    {"MediaTrackNext", XF86XK_AudioNext},
    {"MediaTrackPrevious", XF86XK_AudioPrev},
    {"Power", XF86XK_PowerOff},
    {"Sleep", XF86XK_Sleep},
    {"AudioVolumeDown", XF86XK_AudioLowerVolume},
    {"AudioVolumeMute", XF86XK_AudioMute},
    {"AudioVolumeUp", XF86XK_AudioRaiseVolume},
    {"WakeUp", XF86XK_WakeUp},
    {"Hyper", XK_Hyper_L},
    {"Super", XK_Super_L},
    {"Abort", XK_Cancel},
    {"Suspend", XF86XK_Suspend},
    {"Again", XK_Redo},
    {"Copy", XF86XK_Copy},
    {"Cut", XF86XK_Cut},
    {"Find", XK_Find},
    {"Open", XF86XK_Open},
    {"Paste", XF86XK_Paste},
    {"Select", XK_Select},
    {"Undo", XK_Undo},
    {"Hiragana", XK_Hiragana},
    {"Katakana", XK_Katakana},
    {"F1", XK_F1},
    {"F2", XK_F2},
    {"F3", XK_F3},
    {"F4", XK_F4},
    {"F5", XK_F5},
    {"F6", XK_F6},
    {"F7", XK_F7},
    {"F8", XK_F8},
    {"F9", XK_F9},
    {"F10", XK_F10},
    {"F11", XK_F11},
    {"F12", XK_F12},
    {"F13", XK_F13},
    {"F14", XK_F14},
    {"F15", XK_F15},
    {"F16", XK_F16},
    {"F17", XK_F17},
    {"F18", XK_F18},
    {"F19", XK_F19},
    {"F20", XK_F20},
    {"F21", XK_F21},
    {"F22", XK_F22},
    {"F23", XK_F23},
    {"F24", XK_F24},
    {"F25", XK_F25},
    {"F26", XK_F26},
    {"F27", XK_F27},
    {"F28", XK_F28},
    {"F29", XK_F29},
    {"F30", XK_F30},
    {"F31", XK_F31},
    {"F32", XK_F32},
    {"F33", XK_F33},
    {"F34", XK_F34},
    {"F35", XK_F35},
    {"BrightnessDown", XF86XK_MonBrightnessDown},
    {"BrightnessUp", XF86XK_MonBrightnessUp},
    {"DisplayToggleIntExt", XF86XK_Display},
    {"LaunchAssistant", keysym_assistant},
    {"LaunchControlPanel", keysym_control_panel},
    {"LaunchScreenSaver", XF86XK_ScreenSaver},
    {"MailForward", XF86XK_MailForward},
    {"MailReply", XF86XK_Reply},
    {"MailSend", XF86XK_Send},
    {"MediaFastForward", XF86XK_AudioForward},
    {"MediaPause", XF86XK_AudioPause},
    {"MediaPlay", XF86XK_AudioPlay},
    {"MediaRecord", XF86XK_AudioRecord},
    {"MediaRewind", XF86XK_AudioRewind},
    {"MicrophoneMuteToggle", XF86XK_AudioMicMute},
    {"PrivacyScreenToggle", keysym_privacy_screen_toggle},
    {"KeyboardBacklightToggle", XF86XK_KbdLightOnOff},
    {"ZoomToggle", XF86XK_FullScreen},
};

// A misspelt name would otherwise do no visible harm: its row would match nothing and the key
// would quietly yield 0. The test runs in one direction only, so a valid key name without a row
// passes, as the deliberately left-out keys require.
constexpr bool every_entry_names_a_key() {
    for (KeyKeysym const& entry : keysyms_by_key_name)
        if (!is_key_name(entry.key_name))
            return false;
    return true;
}
// Evaluated while compiling, so a bad row stops the build and costs nothing at run time. It also
// means is_key_name must stay constexpr.
static_assert(every_entry_names_a_key());

} // namespace

// Callers have to treat 0 as "no keysym", the value X11 itself calls NoSymbol. No row holds 0, so
// the result is unambiguous.
std::uint32_t x11_keysym(std::uint8_t key_code) {
    std::string_view const name = key_name(key_code);
    // A linear scan is enough for a table of this size, and it leaves the rows free to be grouped
    // by kind of key instead of sorted by name. For the name KeyH it passes the punctuation and
    // digit rows and returns XK_h.
    for (KeyKeysym const& entry : keysyms_by_key_name)
        if (entry.key_name == name)
            return entry.keysym;
    // Reached when the name has no row, for example IntlRo.
    return 0;
}

} // namespace mirtel::configuration
