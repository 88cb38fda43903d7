// Prints where a window takes the pointer (the bounding box of its input
// shape) as shell assignments, as xdotool's getwindowgeometry --shell does:
// for tools/demo, which finds the helper's speech panel this way.
//
//     mirtel_input_area <window name pattern>

#include "private_x_server.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <window name pattern>\n", argv[0]);
        return 2;
    }
    std::optional<mirtel::x11::test_fixtures::WindowGeometry> const area =
        mirtel::x11::test_fixtures::input_area(argv[1]);
    if (!area)
        return 1;
    std::printf("X=%d\nY=%d\nWIDTH=%d\nHEIGHT=%d\n", area->x, area->y, area->width, area->height);
    return 0;
}
