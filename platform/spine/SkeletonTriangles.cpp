// The skeleton's drawn triangles in draw order, clipped where a clipping
// attachment says so.
#include "SkeletonTriangles.h"

namespace spine {

const std::vector<unsigned>& SkeletonTriangles::clipTriangles(const Skeleton& skeleton, int slotIndex,
                                                             const Attachment& clip)
{
    if (_cutClips.size() < skeleton.getSlots().size())
        _cutClips.resize(skeleton.getSlots().size());
    CutClip& cut = _cutClips[slotIndex];
    // A clip on one bone is cut from its own vertices (with the slot's
    // deform): the bone moves them all alike, which keeps its triangles. A
    // weighted one is cut from its world vertices.
    const std::vector<float>& deform = skeleton.getSlots()[slotIndex].deform;
    if (!clip.isWeighted() && clip.vertices.size() == _world.size()) {
        _shape = clip.vertices;
        if (deform.size() == _shape.size())
            for (std::size_t i = 0; i < _shape.size(); ++i)
                _shape[i] += deform[i];
    } else {
        _shape = _world;
    }
    if (cut.vertices != _shape) {
        cut.vertices.swap(_shape);
        cut.triangles = Clipper::cut(cut.vertices);
    }
    return cut.triangles;
}

void SkeletonTriangles::walk(const Skeleton& skeleton, const DrawnSlot& each)
{
    _clipper.end();
    int clipSlot = -1;
    for (int index : skeleton.getDrawOrder()) {
        const Slot& slot = skeleton.getSlots()[index];
        // Slots of bones the skin leaves inactive are not drawn.
        const Attachment* attachment = skeleton.getBones()[slot.data->bone].active ? slot.attachment : nullptr;
        if (attachment && attachment->type == AttachmentType::Clipping) {
            // One polygon clips at a time; a second one met while clipping is passed over.
            if (!_clipper.isClipping()) {
                attachment->computeWorldVertices(skeleton, index, _world);
                _clipper.start(_world, clipTriangles(skeleton, index, *attachment), attachment->endSlot);
                clipSlot = index;
            }
        } else if (attachment && (attachment->type == AttachmentType::Region ||
                                  attachment->type == AttachmentType::Mesh ||
                                  attachment->type == AttachmentType::LinkedMesh)) {
            attachment->computeWorldVertices(skeleton, index, _world);
            const std::size_t vertexCount = _world.size() / 2;
            static const unsigned short quad[6] = {0, 1, 2, 2, 3, 0};
            const bool region = attachment->type == AttachmentType::Region;
            const unsigned short* indexes = region ? quad : attachment->triangles.data();
            const std::size_t indexCount = region ? 6 : attachment->triangles.size() / 3 * 3;
            _points.clear();
            _uvs.clear();
            if (attachment->uvs.size() >= vertexCount * 2) {
                for (std::size_t i = 0; i < indexCount; ++i) {
                    const std::size_t v = indexes[i];
                    if (v >= vertexCount) {
                        // A triangle naming no vertex is dropped whole.
                        _points.resize(i / 3 * 6);
                        _uvs.resize(i / 3 * 6);
                        i = i / 3 * 3 + 2;
                        continue;
                    }
                    _points.insert(_points.end(), {_world[v * 2], _world[v * 2 + 1]});
                    _uvs.insert(_uvs.end(), {attachment->uvs[v * 2], attachment->uvs[v * 2 + 1]});
                }
            }
            const std::vector<float>* points = &_points;
            const std::vector<float>* uvs = &_uvs;
            if (_clipper.isClipping()) {
                _clippedPoints.clear();
                _clippedUVs.clear();
                for (std::size_t i = 0; i + 5 < _points.size(); i += 6)
                    _clipper.clipTriangle(&_points[i], &_uvs[i], _clippedPoints, _clippedUVs);
                points = &_clippedPoints;
                uvs = &_clippedUVs;
            }
            if (!points->empty())
                each(index, *attachment, points->data(), uvs->data(), points->size() / 2);
        }
        // A clip whose end is its own slot (as the editor writes it when no
        // end is chosen) runs on.
        if (_clipper.isClipping() && _clipper.getEndSlot() == index && index != clipSlot)
            _clipper.end();
    }
    _clipper.end();
}

}  // namespace spine
