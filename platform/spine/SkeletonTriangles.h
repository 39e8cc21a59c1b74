// The triangles a skeleton draws: its region and mesh attachments in draw
// order, in world space with their texture coordinates, clipped by the
// clipping attachments met on the way. Shared by the renderer and by the
// tests and fuzzing, which need no GL.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "Clipper.h"
#include "Skeleton.h"

namespace spine {

// Per drawn slot: its index, its attachment and its triangles (three x, y
// points and three u, v pairs each, `count` points in all). Slots whose
// triangles are all clipped away are not given.
using DrawnSlot = std::function<void(int slotIndex, const Attachment& attachment, const float* points,
                                     const float* uvs, std::size_t count)>;

class SkeletonTriangles {
public:
    void walk(const Skeleton& skeleton, const DrawnSlot& each);

private:
    Clipper _clipper;
    std::vector<float> _world, _points, _uvs, _clippedPoints, _clippedUVs;
};

}  // namespace spine
