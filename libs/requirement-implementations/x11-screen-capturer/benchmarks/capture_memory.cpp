// What the screen capture keeps in memory, at 1920 × 1080 and 7680 × 4320,
// each on an X server of its own: before any capture, after a request (two
// captures, the first still held while the second is taken, as the settle
// watch holds its last picture, both read through as the JPEG encoder reads
// them, then both dropped), and at rest once the helper has let go. Resident
// memory and what of it lies in shared segments, from /proc/self/smaps. For
// tools/measure.

#include "mirtel/x11_screen_capturer/x11_screen_capturer.h"

#include "private_x_server.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using mirtel::x11::test_fixtures::PrivateXServer;

struct Memory {
    double resident_mb = 0;
    double shared_mb = 0; // resident in System V shared memory segments
    int segments = 0;
};

// The kB figure after `field` in a line of /proc/self/smaps or smaps_rollup,
// which count the page tables as they are (the counters of
// /proc/self/status may lag behind for a thread's pages).
double megabytes(std::string const& line, std::string_view field) {
    return line.starts_with(field) ? std::stod(line.substr(field.size())) / 1024 : 0;
}

Memory memory_now() {
    Memory memory;
    std::ifstream rollup("/proc/self/smaps_rollup");
    for (std::string line; std::getline(rollup, line);)
        memory.resident_mb += megabytes(line, "Rss:");
    std::ifstream smaps("/proc/self/smaps");
    bool in_segment = false;
    for (std::string line; std::getline(smaps, line);) {
        if (line.find(" /SYSV") != std::string::npos) {
            in_segment = true;
            ++memory.segments;
        } else if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) &&
                   line.find('-') < line.find(' ')) {
            in_segment = false; // the next mapping's first line
        } else if (in_segment) {
            memory.shared_mb += megabytes(line, "Rss:");
        }
    }
    return memory;
}

std::string shown(Memory const& memory) {
    char text[128];
    std::snprintf(text, sizeof text, "resident %.1f MB, in shared segments %.1f MB (%d)", memory.resident_mb,
                  memory.shared_mb, memory.segments);
    return text;
}

unsigned volatile read_sum = 0;

// Every byte read once, as the JPEG encoder and the settle watch read a
// screenshot: its pages then count as this process's.
unsigned read_through(mirtel::session::Screenshot const& screenshot) {
    unsigned sum = 0;
    for (std::uint8_t const byte : *screenshot.pixels)
        sum += byte;
    return sum;
}

bool measure(int width, int height) {
    auto server = PrivateXServer::start({.width = width, .height = height, .compositing = false});
    if (!server) {
        std::fprintf(stderr, "mirtel_capture_memory: %s\n", server.error().c_str());
        return false;
    }
    Memory const before = memory_now();
    mirtel::x11_screen_capturer::X11ScreenCapturer capturer;
    unsigned sum = 0;
    {
        auto first = capturer.capture();
        auto second = capturer.capture();
        if (!first || !second) {
            std::fprintf(stderr, "mirtel_capture_memory: %s\n", (first ? second : first).error().message.c_str());
            return false;
        }
        sum += read_through(*first) + read_through(*second);
    }
    Memory const kept = memory_now();
    capturer.releaser()();
    auto const give_up = std::chrono::steady_clock::now() + 30s;
    while (memory_now().segments > 0 && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(10ms);
    Memory const at_rest = memory_now();
    std::printf("screen capture at %d × %d: before any capture %s; after a request %s; at rest %s\n", width, height,
                shown(before).c_str(), shown(kept).c_str(), shown(at_rest).c_str());
    read_sum = sum;
    return true;
}

} // namespace

int main() {
    bool const measured = measure(1920, 1080) && measure(7680, 4320);
    return measured ? 0 : 1;
}
