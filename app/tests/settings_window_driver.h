#pragma once

// Drives the settings window tool under a private X server with xdotool, as
// a user would; keeps its pictures for a person to look at.

#include "mirtel/support/argument_vector.h"
#include "private_x_server.h"
#include "subprocess.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace mirtel::app::test_support {

// Where the window's controls are, in screen pixels: the window sits at the
// screen's top-left corner, as there is no window manager.
constexpr int sidebar_x = 100;
constexpr int account_row_y = 113;
constexpr int preferences_row_y = 153;
constexpr int computer_notes_row_y = 193;
constexpr int save_x = 275;
constexpr int save_y = 608;
constexpr int sign_in_x = 300;
constexpr int sign_in_y = 166;
constexpr int field_x = 634; // the Preferences page's fields
constexpr int language_field_y = 122;
constexpr int lithuanian_choice_y = 250; // in the open language list
constexpr int shortcut_field_y = 172;

// A picture of the screen, read once, for reading many of its pixels.
class ScreenPicture {
public:
    struct Colour {
        int red, green, blue;
        bool operator==(Colour const&) const = default;
    };

    // From a binary PPM image, as ImageMagick writes it; empty when it is not one.
    explicit ScreenPicture(std::string const& ppm) {
        std::istringstream stream(ppm);
        std::string magic;
        int depth = 0;
        stream >> magic >> width_ >> height_ >> depth;
        stream.get();
        if (magic != "P6" || depth != 255 || width_ <= 0 || height_ <= 0) {
            width_ = height_ = 0;
            return;
        }
        pixels_ = ppm.substr(static_cast<std::size_t>(stream.tellg()));
        if (pixels_.size() < static_cast<std::size_t>(width_) * height_ * 3)
            width_ = height_ = 0;
    }

    int width() const { return width_; }
    int height() const { return height_; }
    // Black outside the picture.
    Colour at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width_ || y >= height_)
            return {0, 0, 0};
        auto const offset = (static_cast<std::size_t>(y) * width_ + x) * 3;
        auto channel = [&](std::size_t index) { return static_cast<unsigned char>(pixels_[offset + index]); };
        return {channel(0), channel(1), channel(2)};
    }

private:
    int width_ = 0;
    int height_ = 0;
    std::string pixels_;
};

// Waits, polling, for `condition`; false if it has not held within a limit
// far beyond what it needs (the limit only ends a broken run).
template <class Condition>
bool eventually(Condition condition, std::chrono::seconds limit = std::chrono::seconds(30)) {
    auto const give_up = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > give_up)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// Counts the frames a window draws: each one damages the window (XDamage).
// Dear ImGui reads the keys and buttons as they are at a frame, so the input
// waits for the window's frames rather than for a time, which a busy
// machine would overrun.
class FrameWatch {
public:
    explicit FrameWatch(unsigned long window) : display_(XOpenDisplay(nullptr), XCloseDisplay) {
        int error_base = 0;
        if (display_ && XDamageQueryExtension(display_.get(), &damage_event_, &error_base)) {
            damage_ = XDamageCreate(display_.get(), window, XDamageReportRawRectangles);
            XSync(display_.get(), False);
        }
    }
    FrameWatch(FrameWatch const&) = delete;
    FrameWatch& operator=(FrameWatch const&) = delete;

    // Starts counting afresh, just before an input is sent.
    void restart() {
        count_frames();
        frames_ = 0;
    }

    // Waits until the window has drawn `count` frames since restart(). An
    // input earns the window three frames, and one may come from before it
    // (the text cursor blinks, a frame was on its way): three mean that a
    // frame has read it and drawn what it did. False when no such frames
    // came within a limit that only ends a broken run.
    bool wait_for_frames(int count) {
        auto const give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (count_frames() < count) {
            if (std::chrono::steady_clock::now() > give_up || damage_ == 0)
                return false;
            pollfd wait{ConnectionNumber(display_.get()), POLLIN, 0};
            poll(&wait, 1, 50);
        }
        return true;
    }

private:
    int count_frames() {
        if (damage_ == 0)
            return frames_;
        XSync(display_.get(), False);
        while (XPending(display_.get()) > 0) {
            XEvent event;
            XNextEvent(display_.get(), &event);
            // Each frame's picture is put into the window in one request,
            // reported as rectangles of which the last says no more follow.
            if (event.type == damage_event_ + XDamageNotify && !reinterpret_cast<XDamageNotifyEvent const&>(event).more)
                ++frames_;
        }
        return frames_;
    }

    std::unique_ptr<::Display, int (*)(::Display*)> display_;
    int damage_event_ = 0;
    Damage damage_ = 0;
    int frames_ = 0;
};

// The settings window tool in a process of its own, ended with the driver.
class SettingsWindowDriver {
public:
    explicit SettingsWindowDriver(x11::test_fixtures::PrivateXServer const& x_server) : x_server_(x_server) {}
    ~SettingsWindowDriver() { close(); }
    SettingsWindowDriver(SettingsWindowDriver const&) = delete;
    SettingsWindowDriver& operator=(SettingsWindowDriver const&) = delete;

    // Starts the tool with this process's environment and `variables`
    // ("NAME=value") in place of the ones of the same names. True once it runs.
    bool open(std::vector<std::string> variables) {
        std::vector<std::string> names;
        for (std::string const& variable : variables)
            names.push_back(variable.substr(0, variable.find('=') + 1));
        for (char** entry = environ; *entry; ++entry) {
            std::string_view const variable = *entry;
            bool replaced = false;
            for (std::string const& name : names)
                replaced = replaced || variable.starts_with(name);
            if (!replaced)
                variables.emplace_back(variable);
        }
        support::ArgumentVector const environment(std::move(variables));
        char const* tool = MIRTEL_SETTINGS_WINDOW_TOOL;
        support::ArgumentVector const arguments({tool});
        frames_.reset();
        return posix_spawn(&process_, tool, nullptr, nullptr, arguments.data(), environment.data()) == 0;
    }

    // The tool's process, while it runs.
    pid_t pid() const { return process_; }

    void close() {
        frames_.reset();
        if (process_ <= 0)
            return;
        kill(process_, SIGTERM);
        waitpid(process_, nullptr, 0);
        process_ = 0;
    }

    // True once a window titled exactly `title` is on the screen. A window
    // just opened is then given the keyboard, as a window manager would
    // (Dear ImGui follows the pointer only in a focused window), and its
    // frames are counted from then on.
    bool shows_title(std::string const& title) {
        std::string id;
        // A minute, as for a server: the sanitizers' build on a busy machine
        // takes most of half a minute to open the window.
        bool const shown = eventually(
            [&] {
                id = support::test_fixtures::output_of("xdotool search --onlyvisible --name '^" + title +
                                                       "$' 2>/dev/null");
                return !id.empty();
            },
            std::chrono::seconds(60));
        if (shown && !frames_) {
            x_server_.run("xdotool windowfocus --sync " + std::to_string(std::stoul(id)));
            frames_ = std::make_unique<FrameWatch>(std::stoul(id));
            // The pointer comes to rest where it hovers over nothing (from
            // next to it, so that it moves): the frames this earns show the
            // window as it opened.
            send("mousemove 869 629 mousemove 870 630");
        }
        return shown;
    }

    void click(int x, int y) {
        // A button counts a click only if the pointer is still on it in the
        // frame of the release: each step waits for a frame that read it.
        // The pointer then leaves, so that no control shows its hover look.
        send("mousemove " + std::to_string(x) + " " + std::to_string(y) + " mousedown 1");
        send("mouseup 1");
        send("mousemove 870 630");
    }

    // Types `text` with xdotool into the field that has the keyboard, and
    // waits for a frame that took the characters in: a click in the same
    // frame as the last of them would leave the field before it has them.
    void type(std::string const& text) { send("type --delay 20 '" + text + "'"); }
    // Holds `first` and `second` down together until a frame has read them,
    // as a person does (key() sends a chord's presses and releases back to
    // back, as input tools do).
    void chord(std::string const& first, std::string const& second) {
        send("keydown " + first + " keydown " + second);
        send("keyup " + second + " keyup " + first);
    }

    // The screen's pixel at (x, y) as ImageMagick writes it, "srgb(r,g,b)".
    std::string pixel(int x, int y) const {
        std::string const path = private_path("probe");
        std::filesystem::create_directories(MIRTEL_SCREENSHOT_DIR);
        x_server_.run("import -window root " + path);
        std::string const command =
            "convert " + path + " -format '%[pixel:p{" + std::to_string(x) + "," + std::to_string(y) + "}]' info:";
        std::string answer;
        if (FILE* output = popen(command.c_str(), "r")) {
            char buffer[128];
            while (fgets(buffer, sizeof buffer, output))
                answer += buffer;
            pclose(output);
        }
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        return answer;
    }

    // Presses and releases a key (an xdotool key name such as "Tab" or
    // "shift+Tab") at once, as a quick typist does, and waits for a frame
    // that has read it.
    void key(std::string const& name) { send("key " + name); }

    // Waits for the window to show what the last input did (the frames it
    // earned).
    void settle() {
        if (frames_)
            frames_->wait_for_frames(3);
    }

    // The whole screen once the window shows what the last input did
    // (DISPLAY names the test's X server).
    ScreenPicture picture() {
        settle();
        std::string ppm;
        if (FILE* output = popen("import -window root -depth 8 ppm:-", "r")) {
            char buffer[65536];
            while (std::size_t const read = fread(buffer, 1, sizeof buffer, output))
                ppm.append(buffer, read);
            pclose(output);
        }
        return ScreenPicture(ppm);
    }

    // Saves the screen as <name>.png among the window tests' pictures, once
    // the window shows what the last input did.
    bool screenshot(std::string const& name) {
        std::filesystem::create_directories(MIRTEL_SCREENSHOT_DIR);
        settle();
        std::string const path = std::string(MIRTEL_SCREENSHOT_DIR) + "/" + name + ".png";
        return x_server_.run("import -window root " + path) == 0;
    }

private:
    // A file of this process's own among the pictures: window tests run
    // side by side.
    static std::string private_path(std::string const& name) {
        return (std::filesystem::path(MIRTEL_SCREENSHOT_DIR) / ("." + name + "-" + std::to_string(getpid()) + ".png"))
            .string();
    }

    // Sends one xdotool input and waits for a frame that has read it.
    void send(std::string const& xdotool_arguments) {
        if (frames_)
            frames_->restart();
        x_server_.run("xdotool " + xdotool_arguments);
        if (frames_ && !frames_->wait_for_frames(3))
            ADD_FAILURE() << "the window drew no frame after xdotool " << xdotool_arguments;
    }

    x11::test_fixtures::PrivateXServer const& x_server_;
    pid_t process_ = 0;
    std::unique_ptr<FrameWatch> frames_;
};

} // namespace mirtel::app::test_support
