/*
 * Builds the triangles of a colour gradient made of rings round one centre. One pass over the
 * rings makes the vertices, then a second joins each ring to the next with a band of triangles.
 * The passes share `first`, which turns a ring and a corner number into a vertex index.
 */
#include "mirtel/ui/painter.h"

#include <cmath>
#include <numbers>

namespace mirtel::ui {

namespace {

bool is_point(RingGradient::Ring const& ring) {
    return ring.radii.x == 0.0f && ring.radii.y == 0.0f;
}

} // namespace

Mesh ring_gradient_mesh(RingGradient const& gradient) {
    std::uint32_t const segments = gradient.segments;
    Mesh mesh;
    // Where each ring's points start; a point's one vertex stands for all
    // of its corners.
    std::vector<std::uint32_t> first;
    for (RingGradient::Ring const& ring : gradient.rings) {
        first.push_back(static_cast<std::uint32_t>(mesh.vertices.size()));
        if (is_point(ring)) {
            mesh.vertices.push_back({gradient.centre, {}, ring.colour});
            continue;
        }
        for (std::uint32_t k = 0; k < segments; ++k) {
            float const a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(k) / static_cast<float>(segments);
            mesh.vertices.push_back(
                {{gradient.centre.x + std::cos(a) * ring.radii.x, gradient.centre.y + std::sin(a) * ring.radii.y},
                 {},
                 ring.colour});
        }
    }
    auto const corner = [&](std::size_t ring, std::uint32_t k) {
        // The remainder closes the ring: with 8 segments, corner 8 is corner 0 again.
        return is_point(gradient.rings[ring]) ? first[ring] : first[ring] + k % segments;
    };
    for (std::size_t m = 0; m + 1 < gradient.rings.size(); ++m)
        for (std::uint32_t k = 0; k < segments; ++k) {
            std::uint32_t const inner = corner(m, k);
            std::uint32_t const outer = corner(m + 1, k);
            std::uint32_t const outer_next = corner(m + 1, k + 1);
            std::uint32_t const inner_next = corner(m, k + 1);
            // A ring that is a point gives the same index twice, so this triangle would have no
            // area; a point followed by a full ring thus becomes a plain fan.
            if (outer != outer_next)
                mesh.indices.insert(mesh.indices.end(), {inner, outer, outer_next});
            if (inner != inner_next)
                mesh.indices.insert(mesh.indices.end(), {inner, outer_next, inner_next});
        }
    return mesh;
}

} // namespace mirtel::ui
