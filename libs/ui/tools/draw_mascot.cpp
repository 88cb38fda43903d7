// Draws the helper's mascot and its soft drop shadow as PNG files with
// straight alpha, for the build to embed: a friendly one-eyed robot facing
// right (its pointer arm leaves the image's right edge).
//
//     mirtel_draw_mascot <body.png> <shadow.png>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <vector>

namespace {

constexpr int body_width = 548;
constexpr int body_height = 508;
constexpr int shadow_margin = 64; // 16 points at the drawing scale
// The margin is added on both sides, so the shadow image is 676 by 636 and its blur can spread
// past the body's edges.
constexpr int shadow_width = body_width + 2 * shadow_margin;
constexpr int shadow_height = body_height + 2 * shadow_margin;

// Where the overlay paints the eye's glow: 23.9 points from the right edge,
// 67.3 points from the top, at 548 / 136.8 and 508 / 126.7 pixels per point.
constexpr double eye_x = body_width - 23.9 * body_width / 136.8;
constexpr double eye_y = 67.3 * body_height / 126.7;
// The arm leaves the body at the anchor's height: 76.6 points from the top.
constexpr double arm_y = 76.6 * body_height / 126.7;

constexpr double pi = std::numbers::pi;

// Adds a rounded rectangle to the path and paints nothing. Cairo joins the four corner arcs with
// straight lines; r must not exceed half the shorter side.
void rounded_rect(cairo_t* cr, double x0, double y0, double x1, double y1, double r) {
    // Without a new sub-path cairo would draw a line from the current point to the first arc.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x1 - r, y0 + r, r, -pi / 2, 0);
    cairo_arc(cr, x1 - r, y1 - r, r, 0, pi / 2);
    cairo_arc(cr, x0 + r, y1 - r, r, pi / 2, pi);
    cairo_arc(cr, x0 + r, y0 + r, r, pi, 3 * pi / 2);
    cairo_close_path(cr);
}

// Splits 0xRRGGBB into cairo's range of 0 to 1: 0xffd60a gives 255, 214 and 10, each divided by
// 255.
void rgb(cairo_t* cr, unsigned hex, double alpha = 1.0) {
    cairo_set_source_rgba(cr, ((hex >> 16) & 0xff) / 255.0, ((hex >> 8) & 0xff) / 255.0, (hex & 0xff) / 255.0, alpha);
}

constexpr unsigned outline = 0x23262c;
constexpr unsigned amber = 0xffd60a;
constexpr double line = 10.0;

// The shapes that make the silhouette, filled in `fill` order.
void body_shape(cairo_t* cr) {
    rounded_rect(cr, 36, 84, 543, 462, 150);
}

void feet(cairo_t* cr) {
    for (double x : {150.0, 320.0}) {
        rounded_rect(cr, x, 430, x + 96, 492, 30);
        rgb(cr, 0x3a3f48);
        // Preserving the path lets the stroke below outline the same shape; a plain fill would
        // clear it.
        cairo_fill_preserve(cr);
        rgb(cr, outline);
        cairo_set_line_width(cr, line);
        cairo_stroke(cr);
    }
}

void antenna(cairo_t* cr) {
    cairo_set_line_width(cr, 12);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    rgb(cr, outline);
    // The stem starts below the body's top edge at 84, so the body, painted later, hides its lower
    // end.
    cairo_move_to(cr, 300, 92);
    cairo_curve_to(cr, 300, 60, 318, 48, 330, 40);
    cairo_stroke(cr);
    cairo_arc(cr, 336, 34, 22, 0, 2 * pi);
    rgb(cr, amber);
    cairo_fill_preserve(cr);
    rgb(cr, outline);
    cairo_set_line_width(cr, line);
    cairo_stroke(cr);
    cairo_arc(cr, 329, 27, 6, 0, 2 * pi);
    rgb(cr, 0xffffff, 0.8);
    cairo_fill(cr);
}

void ear(cairo_t* cr) {
    // The body begins at x = 36 and is painted over the ear, so only the ear's left part stays
    // visible.
    rounded_rect(cr, 14, 220, 62, 330, 20);
    rgb(cr, amber);
    cairo_fill_preserve(cr);
    rgb(cr, outline);
    cairo_set_line_width(cr, line);
    cairo_stroke(cr);
}

void body(cairo_t* cr) {
    // The right side at 543 plus half of the 10 wide outline ends at 548, exactly the image's
    // width.
    body_shape(cr);
    cairo_pattern_t* shade = cairo_pattern_create_linear(0, 84, 0, 462);
    cairo_pattern_add_color_stop_rgb(shade, 0.0, 0.99, 0.98, 0.95);
    cairo_pattern_add_color_stop_rgb(shade, 1.0, 0.84, 0.82, 0.77);
    cairo_set_source(cr, shade);
    cairo_fill_preserve(cr);
    // Gives up the reference from the creation; the context holds its own for as long as the
    // pattern is its source.
    cairo_pattern_destroy(shade);
    rgb(cr, outline);
    cairo_set_line_width(cr, line);
    cairo_stroke(cr);
    // A soft highlight on the upper left of the body.
    cairo_save(cr);
    // The scale turns the circle into an ellipse 90 wide and 49.5 high from its centre. Points are
    // transformed as they are added and the path is not part of the saved state, so the ellipse
    // outlives the restore. The colour is set after it, since the restore would bring the old
    // source back.
    cairo_translate(cr, 170, 170);
    cairo_scale(cr, 1.0, 0.55);
    cairo_arc(cr, 0, 0, 90, 0, 2 * pi);
    cairo_restore(cr);
    rgb(cr, 0xffffff, 0.55);
    cairo_fill(cr);
    // A belly plate with three amber buttons.
    rounded_rect(cr, 110, 330, 260, 410, 26);
    rgb(cr, 0xc9c4b6);
    cairo_fill(cr);
    // The centres lie at x = 140, 185 and 230, and the middle button is green.
    for (int i = 0; i < 3; ++i) {
        cairo_arc(cr, 140 + 45 * i, 370, 11, 0, 2 * pi);
        rgb(cr, i == 1 ? 0x30d158 : amber);
        cairo_fill(cr);
    }
}

void face(cairo_t* cr) {
    // The face screen, toward the pointer side.
    rounded_rect(cr, 300, 168, 530, 372, 70);
    cairo_pattern_t* glass = cairo_pattern_create_linear(0, 168, 0, 372);
    cairo_pattern_add_color_stop_rgb(glass, 0.0, 0.17, 0.19, 0.23);
    cairo_pattern_add_color_stop_rgb(glass, 1.0, 0.08, 0.09, 0.10);
    cairo_set_source(cr, glass);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(glass);
    rgb(cr, outline);
    cairo_set_line_width(cr, 8);
    cairo_stroke(cr);
    // The eye: an amber ring with a dark pupil and a glint.
    cairo_arc(cr, eye_x, eye_y, 30, 0, 2 * pi);
    rgb(cr, amber);
    cairo_fill(cr);
    cairo_arc(cr, eye_x + 3, eye_y, 15, 0, 2 * pi);
    rgb(cr, 0x14161a);
    cairo_fill(cr);
    cairo_arc(cr, eye_x - 9, eye_y - 11, 6, 0, 2 * pi);
    rgb(cr, 0xffffff, 0.9);
    cairo_fill(cr);
    // A smile below the eye.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 9);
    // Y grows downwards in cairo, so the angles from 0.2 to 0.8 pi trace the lower part of the
    // circle, which makes the mouth curve upwards at its ends.
    cairo_arc(cr, eye_x - 18, eye_y + 38, 30, 0.2 * pi, 0.8 * pi);
    rgb(cr, amber);
    cairo_stroke(cr);
    // A shoulder where the arm leaves the body.
    cairo_arc(cr, 522, arm_y, 20, 0, 2 * pi);
    rgb(cr, 0x3a3f48);
    cairo_fill_preserve(cr);
    rgb(cr, outline);
    cairo_set_line_width(cr, 8);
    cairo_stroke(cr);
    // Cheek.
    cairo_save(cr);
    cairo_translate(cr, 360, 318);
    cairo_scale(cr, 1.0, 0.6);
    cairo_arc(cr, 0, 0, 18, 0, 2 * pi);
    cairo_restore(cr);
    rgb(cr, 0xff8a80, 0.55);
    cairo_fill(cr);
}

// Later parts cover earlier ones: the body hides the tops of the feet, the inner side of the ear
// and the foot of the antenna, and the face lies on the body.
void draw_mascot(cairo_t* cr) {
    feet(cr);
    ear(cr);
    antenna(cr);
    body(cr);
    face(cr);
}

// Three box blurs of the alpha channel come close to a Gaussian.
void blur_alpha(std::vector<double>& alpha, int width, int height, int radius) {
    // A pass reads alpha and writes here, because the running sum still needs the old values of
    // pixels that it has already replaced.
    std::vector<double> scratch(alpha.size());
    auto pass = [&](bool horizontal) {
        for (int line_index = 0; line_index < (horizontal ? height : width); ++line_index) {
            int const length = horizontal ? width : height;
            auto at = [&](int i) -> double& {
                return horizontal ? alpha[static_cast<std::size_t>(line_index * width + i)]
                                  : alpha[static_cast<std::size_t>(i * width + line_index)];
            };
            auto out = [&](int i) -> double& {
                return horizontal ? scratch[static_cast<std::size_t>(line_index * width + i)]
                                  : scratch[static_cast<std::size_t>(i * width + line_index)];
            };
            double sum = 0.0;
            // The sum for pixel 0; positions outside the image count as 0.
            for (int i = -radius; i <= radius; ++i)
                sum += (i >= 0 && i < length) ? at(i) : 0.0;
            for (int i = 0; i < length; ++i) {
                // Dividing by the full window even at the borders keeps the empty surroundings in
                // the average, so the alpha fades out there.
                out(i) = sum / (2 * radius + 1);
                // Slides the window by one pixel, so the cost per pixel does not grow with the
                // radius. With radius 14, going from pixel 20 to 21 drops pixel 6 and adds pixel
                // 35.
                int const leaving = i - radius;
                int const entering = i + radius + 1;
                if (leaving >= 0)
                    sum -= at(leaving);
                if (entering < length)
                    sum += at(entering);
            }
        }
        alpha.swap(scratch);
    };
    // Blurring rows and then columns gives a square blur; three rounds smooth it.
    for (int i = 0; i < 3; ++i) {
        pass(true);
        pass(false);
    }
}

bool write_shadow(char const* path) {
    // An alpha-only surface keeps just the coverage of the drawing, so the mascot's colours do not
    // matter here.
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, shadow_width, shadow_height);
    cairo_t* cr = cairo_create(mask);
    cairo_translate(cr, shadow_margin, shadow_margin);
    draw_mascot(cr);
    cairo_destroy(cr);
    // Cairo must finish pending drawing before the bytes are read directly.
    cairo_surface_flush(mask);
    // Rows may be padded, so the bytes are addressed by the stride, while the alpha vector is
    // packed at shadow_width values per row.
    int const stride = cairo_image_surface_get_stride(mask);
    unsigned char const* bytes = cairo_image_surface_get_data(mask);
    std::vector<double> alpha(static_cast<std::size_t>(shadow_width * shadow_height));
    for (int y = 0; y < shadow_height; ++y)
        for (int x = 0; x < shadow_width; ++x)
            alpha[static_cast<std::size_t>(y * shadow_width + x)] = bytes[y * stride + x] / 255.0;
    // The bytes belong to the surface, so it can go only after they have been copied.
    cairo_surface_destroy(mask);
    // Three rounds of radius 14 reach at most 42 pixels, which stays inside the margin of 64, so
    // the shadow is not cut off.
    blur_alpha(alpha, shadow_width, shadow_height, 14);

    cairo_surface_t* shadow = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, shadow_width, shadow_height);
    cairo_surface_flush(shadow);
    unsigned char* out = cairo_image_surface_get_data(shadow);
    int const out_stride = cairo_image_surface_get_stride(shadow);
    for (int y = 0; y < shadow_height; ++y)
        for (int x = 0; x < shadow_width; ++x) {
            // The shadow is at most 45 percent opaque: full coverage gives 0.45 * 255 = 114.75,
            // rounded to 115.
            double const a = 0.45 * alpha[static_cast<std::size_t>(y * shadow_width + x)];
            auto const value = static_cast<std::uint32_t>(std::lround(std::clamp(a, 0.0, 1.0) * 255.0));
            // Black: premultiplied colour channels stay 0.
            *reinterpret_cast<std::uint32_t*>(out + y * out_stride + x * 4) = value << 24;
        }
    // Tells cairo that the pixels were changed behind its back, before it reads them for the PNG.
    cairo_surface_mark_dirty(shadow);
    bool const written = cairo_surface_write_to_png(shadow, path) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(shadow);
    return written;
}

bool write_body(char const* path) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, body_width, body_height);
    cairo_t* cr = cairo_create(surface);
    draw_mascot(cr);
    cairo_destroy(cr);
    // cairo writes PNG with straight alpha.
    bool const written = cairo_surface_write_to_png(surface, path) == CAIRO_STATUS_SUCCESS;
    // The surface is released whether or not the writing succeeded; the result was kept above.
    cairo_surface_destroy(surface);
    return written;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <body.png> <shadow.png>\n", argv[0]);
        return 2;
    }
    // The shadow is not tried when the body fails. When only the shadow fails, the body's file has
    // already been written, yet the exit code is 1; wrong usage gives 2.
    if (!write_body(argv[1]) || !write_shadow(argv[2])) {
        std::fprintf(stderr, "mirtel_draw_mascot: cannot write the images\n");
        return 1;
    }
    return 0;
}
