// Waits for something on the X display that DISPLAY names to be there, for
// the tools that start programs and photograph them (tools/screenshots,
// tools/demo, tools/measure): a pause long enough on one machine is too
// short on a busy one.
//
//     mirtel_wait_for [--save <picture.ppm>] window <pattern>
//     mirtel_wait_for [--save <picture.ppm>] input-area <pattern>
//     mirtel_wait_for [--save <picture.ppm>] <what> [and <what>]...
//
// A window, mapped and at rest; where a window takes the pointer, at rest
// (the helper's panel); or each <what> at once:
//     compositor               a compositing manager runs
//     tray                     a system tray runs
//     colour <x> <y> <#rrggbb> the screen shows that colour there: each
//                              channel may differ from it by 2 either way
//     steady <x> <y> <width> <height>
//                              two looks at that area of the screen, a
//                              tenth of a second apart, match: each channel
//                              of each pixel may move by 2 either way
//                              between them, and nothing more
//
// A window or an input area is printed as shell assignments, as xdotool's
// getwindowgeometry --shell does. With --save, the screen is saved the
// moment it is there, as a binary PPM picture: for a phase that passes by
// itself, which a photographer started afterwards could miss. Ends with
// status 1 when what it waits for has not come within a minute.

#include "private_x_server.h"
#include "subprocess.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using mirtel::x11::test_fixtures::WindowGeometry;
constexpr auto limit = std::chrono::minutes(1);

int channel(unsigned long pixel, int shift) {
    return static_cast<int>(pixel >> shift & 0xFF);
}

// What the screen shows in an area, pixel by pixel; none when the area is
// not on the screen. With a compositing manager, the root window holds the
// composited screen.
std::optional<std::vector<unsigned long>> screen_area(::Display* display, int x, int y, int width, int height) {
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return std::nullopt;
    std::vector<unsigned long> pixels;
    pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            pixels.push_back(XGetPixel(image, column, row));
    XDestroyImage(image);
    return pixels;
}

// Each channel within 2: what the compositing manager's blending leaves.
bool alike(unsigned long pixel, unsigned long other) {
    for (int shift : {16, 8, 0})
        if (std::abs(channel(pixel, shift) - channel(other, shift)) > 2)
            return false;
    return true;
}

// One look at the display: whether something is there now.
using Look = std::function<bool(::Display*)>;

// A compositing manager owns the selection _NET_WM_CM_S<screen>, a system
// tray _NET_SYSTEM_TRAY_S<screen>: `prefix` is the part before the screen.
Look selection_owned(std::string prefix) {
    return [prefix = std::move(prefix)](::Display* display) {
        std::string const name = prefix + std::to_string(DefaultScreen(display));
        return XGetSelectionOwner(display, XInternAtom(display, name.c_str(), False)) != None;
    };
}

Look screen_shows(int x, int y, unsigned long colour) {
    return [=](::Display* display) {
        auto const pixel = screen_area(display, x, y, 1, 1);
        return pixel && alike(pixel->front(), colour);
    };
}

// The area reads alike (each channel of each pixel within 2) in two looks a
// tenth of a second apart: what fades or glides there (a text crossfading
// into the next, over half a second) has come to an end. A change of 2 or
// less in every channel, or one undone between the looks, is not seen.
Look screen_steady(int x, int y, int width, int height) {
    return [=](::Display* display) {
        auto const before = screen_area(display, x, y, width, height);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        auto const after = screen_area(display, x, y, width, height);
        return before && after && std::ranges::equal(*before, *after, alike);
    };
}

// The looks that `words` name, joined by "and"; none when they name
// something unknown.
std::optional<std::vector<Look>> looks_named(std::span<char* const> words) {
    std::vector<Look> looks;
    while (!words.empty()) {
        std::string_view const kind = words[0];
        auto const rest = std::ranges::find(words, std::string_view("and"));
        std::size_t const count = static_cast<std::size_t>(rest - words.begin());
        bool const joined = rest != words.end();
        if (count == 1 && kind == "compositor")
            looks.push_back(selection_owned("_NET_WM_CM_S"));
        else if (count == 1 && kind == "tray")
            looks.push_back(selection_owned("_NET_SYSTEM_TRAY_S"));
        else if (count == 4 && kind == "colour" && words[3][0] == '#')
            looks.push_back(
                screen_shows(std::atoi(words[1]), std::atoi(words[2]), std::strtoul(words[3] + 1, nullptr, 16)));
        else if (count == 5 && kind == "steady")
            looks.push_back(
                screen_steady(std::atoi(words[1]), std::atoi(words[2]), std::atoi(words[3]), std::atoi(words[4])));
        else
            return std::nullopt;
        words = words.subspan(joined ? count + 1 : count);
        if (joined && words.empty())
            return std::nullopt; // a trailing "and"
    }
    return looks.empty() ? std::nullopt : std::optional(std::move(looks));
}

bool save_screen(::Display* display, std::string const& path) {
    int const width = DisplayWidth(display, DefaultScreen(display));
    int const height = DisplayHeight(display, DefaultScreen(display));
    auto const pixels = screen_area(display, 0, 0, width, height);
    if (!pixels)
        return false;
    std::string bytes;
    bytes.reserve(pixels->size() * 3);
    for (unsigned long const pixel : *pixels)
        for (int shift : {16, 8, 0})
            bytes.push_back(static_cast<char>(channel(pixel, shift)));
    std::ofstream picture(path, std::ios::binary);
    picture << "P6\n" << width << " " << height << "\n255\n" << bytes;
    return static_cast<bool>(picture.flush());
}

int usage(char const* program) {
    std::fprintf(stderr,
                 "usage: %s [--save <picture.ppm>] window <name pattern> | input-area <name pattern>\n"
                 "       %s [--save <picture.ppm>] <what> [and <what>]...\n"
                 "  <what>: compositor | tray | colour <x> <y> <#rrggbb> | steady <x> <y> <width> <height>\n"
                 "  colour: each channel within 2 of <#rrggbb>; steady: two looks 0.1 s apart, each channel\n"
                 "  of each pixel within 2 of the first look's\n",
                 program, program);
    return 2;
}

int not_there(std::span<char* const> words) {
    std::fprintf(stderr, "mirtel_wait_for:");
    for (char const* word : words)
        std::fprintf(stderr, " %s", word);
    std::fprintf(stderr, ": not there within a minute\n");
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    std::span<char* const> words(argv + 1, static_cast<std::size_t>(argc - 1));
    std::optional<std::string> picture;
    if (words.size() > 2 && std::string_view(words[0]) == "--save") {
        picture = words[1];
        words = words.subspan(2);
    }
    std::optional<WindowGeometry> found;
    auto const resting = [&](std::optional<WindowGeometry> (*at_rest)(std::string const&)) {
        return std::vector<Look>{[&found, at_rest, pattern = std::string(words[1])](::Display*) {
            return (found = at_rest(pattern)).has_value();
        }};
    };
    std::optional<std::vector<Look>> looks;
    if (words.size() == 2 && std::string_view(words[0]) == "window")
        looks = resting(mirtel::x11::test_fixtures::resting_window);
    else if (words.size() == 2 && std::string_view(words[0]) == "input-area")
        looks = resting(mirtel::x11::test_fixtures::resting_input_area);
    else
        looks = looks_named(words);
    if (!looks)
        return usage(argv[0]);

    ::Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "mirtel_wait_for: cannot open the display\n");
        return 1;
    }
    // An area not wholly on the screen is refused (BadMatch): a look that
    // finds nothing, rather than the end of the program.
    XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
    // Saved the moment everything is there.
    bool const there = mirtel::support::test_fixtures::eventually(
        [&] { return std::ranges::all_of(*looks, [&](Look const& look) { return look(display); }); }, limit);
    bool const saved = !there || !picture || save_screen(display, *picture);
    XCloseDisplay(display);
    if (!there)
        return not_there(words);
    if (!saved) {
        std::fprintf(stderr, "mirtel_wait_for: cannot save the screen as %s\n", picture->c_str());
        return 1;
    }
    if (found)
        std::printf("X=%d\nY=%d\nWIDTH=%d\nHEIGHT=%d\n", found->x, found->y, found->width, found->height);
    return 0;
}
