/*
 * Pins down how a screenshot becomes a JPEG and how the resize beneath it computes its pixels.
 * Some tests go through screenshot_jpeg and read the result back with libturbojpeg; others call
 * resize_to_rgb directly and hold it against values worked out by hand, a floating-point reference
 * or recorded hashes. One test joins the two by encoding a resized image itself and asking for
 * identical bytes. The generated pictures depend on nothing but their size, which is what makes
 * hashes and byte comparisons possible.
 */
#include "mirtel/cloud_guidance_model/screenshot_jpeg.h"

#include "triangle_resize.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <turbojpeg.h>

namespace mirtel::cloud_guidance_model {
namespace {

using session::Screenshot;

// Repeats one colour over the whole picture, so scaling leaves the colour unchanged and a test can
// look at a single pixel. A width or height of 0 gives an empty buffer that agrees with its size.
Screenshot filled_screenshot(std::uint32_t width, std::uint32_t height, double scale_factor,
                             std::array<std::uint8_t, 4> rgba = {40, 120, 200, 255}) {
    std::vector<std::uint8_t> pixels(std::size_t{width} * height * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = rgba[i % 4];
    return Screenshot{.pixels = session::share_pixels(std::move(pixels)),
                      .width = width,
                      .height = height,
                      .scale_factor = scale_factor};
}

// Uses int because libturbojpeg writes the sizes through int pointers.
struct JpegSize {
    int width = 0;
    int height = 0;

    bool operator==(JpegSize const&) const = default;
};

// Reads the JPEG's header only. A header that cannot be read fails the calling test but does not
// stop it, since a function that returns a value cannot use ASSERT_EQ.
JpegSize jpeg_size(std::string const& jpeg) {
    tjhandle const decompressor = tjInitDecompress();
    JpegSize size;
    int subsampling = 0;
    int colorspace = 0;
    EXPECT_EQ(tjDecompressHeader3(decompressor, reinterpret_cast<unsigned char const*>(jpeg.data()), jpeg.size(),
                                  &size.width, &size.height, &subsampling, &colorspace),
              0);
    tjDestroy(decompressor);
    return size;
}

// The JPEG's pixel in its middle, as RGB.
std::array<int, 3> middle_pixel(std::string const& jpeg) {
    JpegSize const size = jpeg_size(jpeg);
    std::vector<unsigned char> rgb(std::size_t(size.width) * size.height * 3);
    tjhandle const decompressor = tjInitDecompress();
    // The pitch of 0 tells libturbojpeg that the rows follow each other without padding, which the
    // index below relies on.
    EXPECT_EQ(tjDecompress2(decompressor, reinterpret_cast<unsigned char const*>(jpeg.data()), jpeg.size(), rgb.data(),
                            size.width, 0, size.height, TJPF_RGB, 0),
              0);
    tjDestroy(decompressor);
    // For 32 × 24 pixels this is (12 × 32 + 16) × 3 = 1200, the red byte of column 16 in row 12.
    std::size_t const middle = (std::size_t(size.height / 2) * size.width + size.width / 2) * 3;
    return {rgb[middle], rgb[middle + 1], rgb[middle + 2]};
}

TEST(ScreenshotJpeg, ScalesToOnePixelPerPointAndAtMost1920PixelsWide) {
    struct Case {
        std::uint32_t width;
        std::uint32_t height;
        double scale_factor;
        JpegSize expected;
    };
    // 1 / NaN is NaN again, so the smallest factor has to be chosen in a way that lets the 1920
    // rule win over it.
    double const nan = std::numeric_limits<double>::quiet_NaN();
    // The smallest of 1, 1 / scale factor and 1920 / longer side decides. For 3024 × 1964 at 2.0
    // that is 0.5, as 1920 / 3024 is about 0.63; for 3840 × 2160 at 1.0 it is 1920 / 3840 = 0.5.
    // The limit holds for the height as well: 1 × 5000 at 2.0 would still be 2500 high, so 1920 /
    // 5000 = 0.384 takes over.
    for (Case const& c : std::vector<Case>{
             {3024, 1964, 2.0, {1512, 982}},
             {3840, 2160, 1.0, {1920, 1080}},
             {1280, 800, 1.0, {1280, 800}},  // never enlarged
             {3000, 1000, 0.0, {1920, 640}}, // 1 / 0 is infinite: the 1920 rule decides
             {3000, 1000, nan, {1920, 640}},
             {1, 5000, 2.0, {1, 1920}}, // 0.384 pixels wide is raised to 1
         }) {
        auto const jpeg = screenshot_jpeg(filled_screenshot(c.width, c.height, c.scale_factor));
        ASSERT_TRUE(jpeg) << jpeg.error();
        EXPECT_EQ(jpeg_size(*jpeg), c.expected) << c.width << " × " << c.height << " at " << c.scale_factor;
    }
}

// The alpha channel is dropped, not blended: a half-transparent
// premultiplied colour keeps its colour bytes, scaled or not.
TEST(ScreenshotJpeg, KeepsTheColourBytesAndDropsAlpha) {
    // At 1.0 the 64 × 48 pixels are encoded in their own size, at 2.0 they are first resized to 32
    // × 24, so both paths have to ignore alpha.
    for (double const scale_factor : {1.0, 2.0}) {
        auto const jpeg = screenshot_jpeg(filled_screenshot(64, 48, scale_factor, {200, 100, 50, 128}));
        ASSERT_TRUE(jpeg) << jpeg.error();
        std::array<int, 3> const pixel = middle_pixel(*jpeg);
        // JPEG is lossy, hence the tolerance of 3. Blending with black at alpha 128 would halve
        // the red to about 100, far outside it.
        EXPECT_NEAR(pixel[0], 200, 3) << scale_factor;
        EXPECT_NEAR(pixel[1], 100, 3) << scale_factor;
        EXPECT_NEAR(pixel[2], 50, 3) << scale_factor;
    }
}

TEST(ScreenshotJpeg, RefusesAScreenshotWithoutItsPixels) {
    // Ends up with 399 bytes where 10 × 10 × 4 = 400 are needed, the smallest possible shortfall.
    Screenshot short_by_one_byte = filled_screenshot(10, 10, 1.0);
    std::vector<std::uint8_t> pixels(short_by_one_byte.pixels->begin(), short_by_one_byte.pixels->end());
    pixels.pop_back();
    short_by_one_byte.pixels = session::share_pixels(std::move(pixels));
    // The product must not be taken in 32 bits: there (2^32 - 1) × (2^32 - 1) wraps to 1, and 1 ×
    // 4 is just the 4 bytes this buffer has.
    Screenshot overflowing = filled_screenshot(1, 1, 1.0);
    overflowing.width = std::numeric_limits<std::uint32_t>::max();
    overflowing.height = std::numeric_limits<std::uint32_t>::max();
    Screenshot without_buffer = filled_screenshot(1, 1, 1.0);
    // The pointer has to be tested before the buffer is asked for its size.
    without_buffer.pixels = nullptr;
    for (Screenshot const& screenshot : {short_by_one_byte, overflowing, without_buffer})
        EXPECT_EQ(screenshot_jpeg(screenshot),
                  std::unexpected(std::string("the screenshot has fewer pixels than its size")));
}

// An empty buffer is large enough for 0 pixels, so the check for missing pixels does not catch
// these; they need a check and a message of their own.
TEST(ScreenshotJpeg, RefusesAnEmptyScreenshot) {
    for (Screenshot const& screenshot : {filled_screenshot(0, 10, 1.0), filled_screenshot(10, 0, 1.0)})
        EXPECT_EQ(screenshot_jpeg(screenshot),
                  std::unexpected(std::string("the screenshot has a width or height of 0")));
}

// Halving 4 pixels: each output pixel's triangle spans two source pixels
// on either side of its centre, weights 0.75, 0.75, 0.25 (over 1.75).
TEST(TriangleResize, WeighsNeighboursByDistance) {
    std::vector<std::uint8_t> const gray{0, 0, 0, 255, 100, 100, 100, 255, 200, 200, 200, 255, 50, 50, 50, 255};
    std::array<std::uint8_t, 6> rgb{};
    // The height stays 1, so only the horizontal filter has an effect. The sums come to 71.4 and
    // 121.4, which round to 71 and 121, and the source's alpha bytes have no place in the output.
    resize_to_rgb(ScreenImage{gray.data(), 4, 1}, 2, 1, rgb.data());
    // (0 × 0.75 + 100 × 0.75 + 200 × 0.25) / 1.75 and (100 × 0.25 + 200 × 0.75 + 50 × 0.75) / 1.75
    EXPECT_EQ(rgb, (std::array<std::uint8_t, 6>{71, 71, 71, 121, 121, 121}));
}

// The filter's definition in plain floating point, one axis at a time.
std::vector<double> reference_resize(std::vector<double> const& source, std::size_t source_width,
                                     std::size_t source_height, std::size_t width, std::size_t height,
                                     std::size_t channels) {
    // Gives one output pixel's weight for each source pixel along one axis. For 4 to 2 pixels,
    // output 0 has ratio 2 and centre 1.0; the source centres 0.5, 1.5, 2.5 and 3.5 get 0.75,
    // 0.75, 0.25 and 0.
    auto weights = [](std::size_t source_size, std::size_t target_size, std::size_t output) {
        double const ratio = double(source_size) / double(target_size);
        // The triangle widens with the ratio when shrinking, so that no source pixel is skipped,
        // and never gets narrower than one source pixel on either side.
        double const scale = std::max(ratio, 1.0);
        double const center = (double(output) + 0.5) * ratio;
        std::vector<double> result(source_size);
        double total = 0.0;
        for (std::size_t s = 0; s < source_size; ++s)
            total += result[s] = std::max(0.0, 1.0 - std::abs((double(s) + 0.5 - center) / scale));
        // Near an edge part of the triangle lies outside the image. Dividing by the sum makes the
        // weights add up to 1 again, so a flat colour stays flat up to the border.
        for (double& weight : result)
            weight /= total;
        return result;
    };
    // Holds the image after the horizontal pass: already the target's width, still the source's
    // height, and not rounded, so the reference loses nothing between the passes.
    std::vector<double> rows(width * source_height * channels);
    for (std::size_t x = 0; x < width; ++x) {
        std::vector<double> const w = weights(source_width, width, x);
        for (std::size_t y = 0; y < source_height; ++y)
            for (std::size_t c = 0; c < channels; ++c)
                for (std::size_t s = 0; s < source_width; ++s)
                    rows[(y * width + x) * channels + c] += w[s] * source[(y * source_width + s) * channels + c];
    }
    std::vector<double> result(width * height * channels);
    // The vertical pass mixes whole rows with the same weights, so it can run over width ×
    // channels values without telling pixels and channels apart.
    for (std::size_t y = 0; y < height; ++y) {
        std::vector<double> const w = weights(source_height, height, y);
        for (std::size_t x = 0; x < width * channels; ++x)
            for (std::size_t s = 0; s < source_height; ++s)
                result[y * width * channels + x] += w[s] * rows[s * width * channels + x];
    }
    return result;
}

// Sizes that take every path of the vector code: rows longer and shorter than
// one block, one to four pairs of taps and more, an odd last tap.
TEST(TriangleResize, MatchesTheFilterInFloatingPoint) {
    struct Case {
        std::uint32_t source_width, source_height, width, height;
    };
    // The last row keeps its size, where each pixel gets weight 1 from itself alone. {5, 5, 5, 2}
    // resizes vertically only, and {3, 90, 1, 8} has a vertical ratio of 11.25 and therefore many
    // taps for each output row.
    for (Case const& c : std::vector<Case>{
             {37, 23, 13, 9}, {100, 7, 41, 3}, {5, 5, 5, 2}, {200, 3, 20, 3}, {3, 90, 1, 8}, {64, 64, 64, 64}}) {
        std::vector<std::uint8_t> pixels(std::size_t{c.source_width} * c.source_height * 4);
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<std::uint8_t>((i * 97 + i / 7 * 13) % 256);
        std::vector<double> const source(pixels.begin(), pixels.end());
        std::vector<double> const expected =
            reference_resize(source, c.source_width, c.source_height, c.width, c.height, 4);
        std::vector<std::uint8_t> rgb(std::size_t{c.width} * c.height * 3);
        resize_to_rgb(ScreenImage{pixels.data(), c.source_width, c.source_height}, c.width, c.height, rgb.data());
        // The reference keeps all four channels and the resize writes three, hence the steps of 4
        // and 3; alpha is not compared. The tolerance of 2 leaves room for rounding to whole
        // bytes.
        for (std::size_t pixel = 0; pixel < std::size_t{c.width} * c.height; ++pixel)
            for (std::size_t channel = 0; channel < 3; ++channel)
                ASSERT_NEAR(rgb[pixel * 3 + channel], expected[pixel * 4 + channel], 2.0)
                    << c.source_width << " × " << c.source_height << " to " << c.width << " × " << c.height
                    << ", pixel " << pixel << ", channel " << channel;
    }
}

// Busy pixels, so that every rounding of the filter shows.
std::vector<std::uint8_t> busy_pixels(std::uint32_t width, std::uint32_t height) {
    // The recorded hashes in the thread test are taken over images made from this pattern, so
    // changing the formula invalidates them all.
    std::vector<std::uint8_t> pixels(std::size_t{width} * height * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint8_t>((i * 2654435761U >> 13) ^ (i / 4096));
    return pixels;
}

// 64-bit FNV-1a: XOR first, then multiply, with the unsigned product meant to wrap. The order of
// the bytes matters, so rows that change places alter the hash.
std::uint64_t fnv1a(std::vector<std::uint8_t> const& bytes) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (std::uint8_t const byte : bytes)
        hash = (hash ^ byte) * 1099511628211ULL;
    return hash;
}

// The bytes the resize made when it ran on one thread only: shared among
// threads in any way, it still makes exactly these.
TEST(TriangleResize, MakesTheSameBytesOnAnyNumberOfThreads) {
    struct Case {
        std::uint32_t source_width, source_height, width, height;
        std::uint64_t hash;
    };
    // A deliberate change to the filter or its rounding needs new hashes here, even if the
    // floating-point test still passes within its tolerance.
    for (Case const& c : std::vector<Case>{
             {1000, 700, 500, 350, 0x05477c3b0717621dULL},
             {1283, 977, 641, 488, 0x6790b0a333a9aa01ULL},
             {3024, 1964, 1512, 982, 0xe39d7c1d517be1d5ULL},
             {640, 480, 211, 97, 0x71cfa517aae0d0d4ULL},
         }) {
        std::vector<std::uint8_t> const pixels = busy_pixels(c.source_width, c.source_height);
        // None of 3, 4 and 64 divides the 350 output rows of the first case evenly, so an equal
        // split of the work is not enough to pass.
        for (unsigned const threads : {1U, 3U, 4U, 64U}) {
            std::vector<std::uint8_t> rgb(std::size_t{c.width} * c.height * 3);
            resize_to_rgb(ScreenImage{pixels.data(), c.source_width, c.source_height}, c.width, c.height, rgb.data(),
                          threads);
            EXPECT_EQ(fnv1a(rgb), c.hash) << c.source_width << " × " << c.source_height << " on " << threads;
        }
    }
}

// The encoder takes the scaled rows while they are still being made, yet
// the JPEG is byte for byte libturbojpeg's encode of the finished image.
TEST(ScreenshotJpeg, IsTheBareEncodeOfTheScaledImage) {
    struct Case {
        std::uint32_t width, height;
        double scale_factor;
    };
    // These end at 1512 × 982, at 1920 pixels wide, at a single column of 1920 rows, and at a
    // small image with odd source sides.
    for (Case const& c : std::vector<Case>{{3024, 1964, 2.0}, {2561, 1441, 1.0}, {1, 5000, 2.0}, {37, 23, 2.0}}) {
        Screenshot screenshot{.pixels = session::share_pixels(busy_pixels(c.width, c.height)),
                              .width = c.width,
                              .height = c.height,
                              .scale_factor = c.scale_factor};
        auto const jpeg = screenshot_jpeg(screenshot);
        ASSERT_TRUE(jpeg) << jpeg.error();
        // The size is taken from the JPEG and not computed again, so this test does not depend on
        // how halves such as 37 / 2 = 18.5 are rounded.
        JpegSize const size = jpeg_size(*jpeg);
        std::vector<std::uint8_t> rgb(std::size_t(size.width) * size.height * 3);
        resize_to_rgb(ScreenImage{screenshot.pixels->data(), c.width, c.height}, size.width, size.height, rgb.data(),
                      1);
        tjhandle const compressor = tjInitCompress();
        unsigned char* expected = nullptr;
        unsigned long expected_size = 0;
        // With a null buffer libturbojpeg allocates the output itself. The 4:2:0 subsampling, the
        // quality of 80 and the flags of 0 must be those screenshot_jpeg encodes with, or the
        // bytes differ.
        ASSERT_EQ(tjCompress2(compressor, rgb.data(), size.width, 0, size.height, TJPF_RGB, &expected, &expected_size,
                              TJSAMP_420, 80, 0),
                  0);
        EXPECT_EQ(*jpeg, std::string(reinterpret_cast<char const*>(expected), expected_size))
            << c.width << " × " << c.height << " at " << c.scale_factor;
        // The buffer belongs to libturbojpeg's allocator, so tjFree must release it, and only
        // after the comparison has copied it into a string.
        tjFree(expected);
        tjDestroy(compressor);
    }
}

// The same picture in the X server's own layout, with a fourth byte that
// means nothing.
Screenshot in_server_order(Screenshot const& rgba) {
    std::vector<std::uint8_t> bgrx(rgba.pixels->size());
    // Swaps red and blue and leaves green where it is: RGBA 40, 120, 200 becomes BGR 200, 120, 40.
    for (std::size_t i = 0; i + 3 < bgrx.size(); i += 4) {
        bgrx[i] = (*rgba.pixels)[i + 2];
        bgrx[i + 1] = (*rgba.pixels)[i + 1];
        bgrx[i + 2] = (*rgba.pixels)[i];
        // Varies from pixel to pixel (0, 28, 56, ...), so code that let this byte into the picture
        // would change the JPEG.
        bgrx[i + 3] = static_cast<std::uint8_t>(i * 7);
    }
    // The copy brings the size and scale factor along; only the buffer and its order are replaced,
    // and these two must change together.
    Screenshot screenshot = rgba;
    screenshot.pixels = session::share_pixels(std::move(bgrx));
    screenshot.order = session::PixelOrder::Bgrx;
    return screenshot;
}

// The service sees the same JPEG whichever layout the capturer handed over,
// scaled or encoded in place.
TEST(ScreenshotJpeg, IsTheSameForTheServersLayoutAsForRgba) {
    struct Case {
        std::uint32_t width, height;
        double scale_factor;
    };
    // Encoded in place, scaled by the scale factor, scaled to 1920 pixels.
    for (Case const& c : std::vector<Case>{{640, 400, 1.0}, {37, 23, 1.0}, {1283, 977, 2.0}, {2001, 999, 1.0}}) {
        Screenshot const rgba{.pixels = session::share_pixels(busy_pixels(c.width, c.height)),
                              .width = c.width,
                              .height = c.height,
                              .scale_factor = c.scale_factor};
        auto const from_rgba = screenshot_jpeg(rgba);
        auto const from_bgrx = screenshot_jpeg(in_server_order(rgba));
        // Both results are checked before either is dereferenced below.
        ASSERT_TRUE(from_rgba && from_bgrx);
        EXPECT_EQ(*from_bgrx, *from_rgba) << c.width << " × " << c.height << " at " << c.scale_factor;
    }
}

} // namespace
} // namespace mirtel::cloud_guidance_model
