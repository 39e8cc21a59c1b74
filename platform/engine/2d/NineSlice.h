// Nine-slice drawing, shared by the sprite's centre rectangle and the
// nine-slice sprite: an image cut by four insets into four corners that keep
// their size, four edges that stretch along one axis and a centre that
// stretches along both. Costs nine quads built per draw; holds nothing.
#pragma once

#include <vector>

#include "base/Types.h"
#include "math/Geometry.h"

namespace cc {

// Inset extents in points: where the cuts lie in the image and how large
// the corners are drawn.
struct NineSliceInsets {
    float left = 0, right = 0, top = 0, bottom = 0;
};

// Where slice `index` (0 to 8, rows from the top, left to right) lies in
// `area`; corners that together pass the area's extent on an axis are shrunk
// in proportion. Empty for an index outside 0 to 8.
Rect nineSliceRect(const Rect& area, const NineSliceInsets& insets, int index);

// Appends the nine pieces as triangles: each shows its part of the image
// whose whole quad is `whole` (its texture corners and colour; `image` its
// size in points, which the insets refer to), placed over `area`.
void appendNineSlices(std::vector<V3F_C4B_T2F>* vertices, const V3F_C4B_T2F_Quad& whole, const Size& image,
                      const NineSliceInsets& insets, const Rect& area);

} // namespace cc
