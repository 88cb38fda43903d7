#include "mirtel/ui/fonts.h"

#include <cassert>
#include <optional>

namespace mirtel::ui {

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

} // namespace mirtel::ui
