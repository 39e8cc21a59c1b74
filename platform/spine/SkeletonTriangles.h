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

// A clipping attachment clips the slots drawn after its own, up to its end
// slot when that is drawn after it, else to the end of the draw order.
class SkeletonTriangles {
public:
    void walk(const Skeleton& skeleton, const DrawnSlot& each);

private:
    // The triangles of the clip the slot shows, cut again only when its
    // vertices change (_world holds its world vertices).
    const std::vector<unsigned>& clipTriangles(const Skeleton& skeleton, int slotIndex, const Attachment& clip);

    // Per slot: the vertices its clip was last cut from, and the triangles.
    struct CutClip {
        std::vector<float> vertices;
        std::vector<unsigned> triangles;
    };
    std::vector<CutClip> _cutClips;
    Clipper _clipper;
    std::vector<float> _world, _shape, _points, _uvs, _clippedPoints, _clippedUVs;
};

}  // namespace spine
