/*
 * Works out which characters the interface's own texts need and which baked face suits a wanted
 * size. The characters come from the texts of all three languages, so a new text widens the ranges
 * without any list to keep by hand.
 */
#include "mirtel/ui/fonts.h"

#include "mirtel/support/utf8.h"
#include "mirtel/ui/interface_texts.h"

#include <algorithm>
#include <cassert>
#include <optional>
#include <string_view>
#include <vector>

namespace mirtel::ui {

namespace {

void add_characters(std::string_view text, std::vector<char32_t>& characters) {
    for (std::size_t at = 0; at < text.size();) {
        support::DecodedScalar const decoded = support::decode_utf8(text, at);
        characters.push_back(decoded.scalar);
        at += decoded.length;
    }
}

// Gives inclusive first and last pairs, closed by a single 0.
std::vector<std::uint16_t> own_text_ranges() {
    std::vector<char32_t> characters;
    for (configuration::Language const language :
         {configuration::Language::Italian, configuration::Language::English, configuration::Language::Lithuanian})
        for (std::string_view const text : all_texts(interface_texts(language)))
            add_characters(text, characters);
    add_characters("0123456789“”", characters);
    std::ranges::sort(characters);
    std::vector<std::uint16_t> ranges;
    for (char32_t const character : characters) {
        assert(character <= 0xFFFF && "the own texts hold 16-bit characters only");
        auto const c = static_cast<std::uint16_t>(character);
        // Sorted input means a character either repeats or follows the last range's end, which
        // extends it, or opens a new range: a, b, b, d becomes {97, 98, 100, 100}.
        if (!ranges.empty() && ranges.back() + 1 >= c)
            ranges.back() = std::max(ranges.back(), c);
        else
            ranges.insert(ranges.end(), {c, c});
    }
    ranges.push_back(0);
    return ranges;
}

} // namespace

// Picks the family's smallest face of at least `size`, else its largest: with 16, 24 and 48, a
// size of 20 gives 24 and 60 gives 48.
std::size_t face_for(std::span<BakedFace const> faces, FontFamily family, float size) {
    std::optional<std::size_t> fitting;
    std::optional<std::size_t> largest;
    for (std::size_t index = 0; index < faces.size(); ++index) {
        BakedFace const& face = faces[index];
        if (face.family != family)
            continue;
        if (!largest || face.size > faces[*largest].size)
            largest = index;
        if (face.size >= size && (!fitting || face.size < faces[*fitting].size))
            fitting = index;
    }
    assert(largest && "the faces hold the family");
    return fitting.value_or(largest.value_or(0));
}

std::span<std::uint16_t const> own_text_characters() {
    // Built on the first call and kept until the program ends, so the returned span stays valid.
    static std::vector<std::uint16_t> const ranges = own_text_ranges();
    return ranges;
}

} // namespace mirtel::ui
