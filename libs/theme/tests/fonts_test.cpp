/*
 * Makes sure that each accessor gives the font it is named for, by reading the names out of the
 * embedded bytes themselves. font_name() goes from the table directory to the "name" table, from
 * there to a matching record, and from the record to its text.
 */
#include "mirtel/theme/fonts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>

namespace mirtel::theme {
namespace {

std::uint32_t big_endian_32(std::span<unsigned char const> bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
           bytes[at + 3];
}

// Name `name_id` of a TrueType file (1 family, 2 subfamily), read from its
// "name" table's Windows Unicode records.
std::string font_name(std::span<unsigned char const> font, unsigned name_id) {
    auto const u16 = [&](std::size_t at) { return static_cast<unsigned>(font[at] << 8 | font[at + 1]); };
    unsigned const tables = u16(4);
    for (unsigned table = 0; table < tables; ++table) {
        // The directory follows a 12-byte header, with 16 bytes for each table; a table's offset
        // from the start of the file is at byte 8 of its entry.
        std::size_t const record = 12 + 16 * std::size_t{table};
        if (big_endian_32(font, record) != 0x6E616D65) // "name"
            continue;
        std::size_t const name_table = big_endian_32(font, record + 8);
        unsigned const count = u16(name_table + 2);
        // The texts' offset counts from the start of the name table, not of the file.
        std::size_t const strings = name_table + u16(name_table + 4);
        for (unsigned index = 0; index < count; ++index) {
            std::size_t const entry = name_table + 6 + 12 * std::size_t{index};
            // Platform 3 is Windows. The first record with the wanted name wins, whatever its
            // language.
            if (u16(entry) != 3 || u16(entry + 6) != name_id)
                continue;
            std::string name;
            std::size_t const start = strings + u16(entry + 10);
            // The text is big-endian UTF-16 and its length counts bytes. Keeping only the low byte
            // of each unit is enough for the plain Latin names expected here.
            for (std::size_t at = start; at < start + u16(entry + 8); at += 2)
                name += static_cast<char>(font[at + 1]);
            return name;
        }
    }
    return {};
}

TEST(Fonts, EmbeddedFilesAreTheNamedTrueTypeFaces) {
    struct Case {
        std::span<unsigned char const> font;
        char const* family;
        char const* subfamily;
    };
    Case const cases[] = {
        {atkinson_hyperlegible_regular(), "Atkinson Hyperlegible", "Regular"},
        {atkinson_hyperlegible_bold(), "Atkinson Hyperlegible", "Bold"},
        {dejavu_sans(), "DejaVu Sans", "Book"},
    };
    for (Case const& c : cases) {
        // Must stop the test on failure, since the reads below need at least the header.
        ASSERT_GT(c.font.size(), 12u) << c.family;
        EXPECT_EQ(big_endian_32(c.font, 0), 0x00010000u) << c.family; // TrueType outlines
        EXPECT_EQ(font_name(c.font, 1), c.family);
        EXPECT_EQ(font_name(c.font, 2), c.subfamily) << c.family;
    }
}

} // namespace
} // namespace mirtel::theme
