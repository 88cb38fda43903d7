#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>

namespace mirtel::x11 {

// The X server's time of an event, in milliseconds; it wraps after 49.7
// days, so times compare by their difference.
using ServerTime = std::uint32_t;

// The helper's tray icon and its menu, as the pointer observer must know
// them to leave the presses on them out of a step, as it leaves out those
// on the helper's panel: the icon's window, and the stretches of server
// time during which the open menu held the pointer, so that every press
// went to it (choosing an item, or closing the menu by a click elsewhere).
// A press is judged later than it happens, on another connection, so the
// menu's times stay known after it closed. Written on the main thread (the
// tray), read on the session thread (the pointer observer).
class HelperTray {
public:
    // The icon's window (0 when there is none).
    void set_icon(unsigned long window);
    unsigned long icon() const;

    // The menu took the pointer at `time`.
    void menu_opened(ServerTime time);
    // The menu let the pointer go at `time`; nothing when it was not open.
    void menu_closed(ServerTime time);

    // Whether a press at `time` went to the menu: it was open then, from its
    // opening to its closing time, both included.
    bool menu_held_pointer_at(ServerTime time) const;

private:
    struct Stretch {
        ServerTime opened = 0;
        std::optional<ServerTime> closed; // none while the menu is open
    };

    // A reading comes every 15 ms, a menu stays open for a second or more:
    // the last few times the menu was open are more than enough.
    static constexpr std::size_t kept = 4;

    mutable std::mutex mutex_;
    unsigned long icon_ = 0;
    // The latest last, once `count_` stretches have been kept.
    std::array<Stretch, kept> stretches_{};
    std::size_t count_ = 0;
};

} // namespace mirtel::x11
