// The Spine kit's readers: the input as atlas text and as skeleton data read
// with the fixture atlas; data that reads is posed, every animation played on
// two tracks with a mix, and every attachment's world vertices and the drawn
// (clipped) triangles computed.
#include "AnimationState.h"
#include "Skeleton.h"
#include "SkeletonData.h"
#include "SkeletonTriangles.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// Eight regions for a skeleton's attachments to be matched with by name, all inside the 64 by 64
// page: torso_armor, for example, covers x 32 to 48 and y 0 to 32. Only green is marked as
// rotated.
const char* const kAtlas = "hero.png\nsize: 64, 64\ntorso\n  xy: 0, 0\n  size: 16, 32\nhand\n  xy: 16, 0\n"
                           "  size: 8, 8\nfist\n  xy: 24, 0\n  size: 8, 8\ntorso_armor\n  xy: 32, 0\n  size: 16, 32\n"
                           "red\n  xy: 0, 32\n  size: 8, 8\ngreen\n  rotate: true\n  xy: 8, 32\n  size: 8, 8\n"
                           "blue\n  xy: 0, 40\n  size: 8, 8\nwhite\n  xy: 8, 40\n  size: 8, 8\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(bytes), size);
    if (auto atlas = spine::Atlas::parse(text, "")) {
        for (const spine::AtlasRegion& region : atlas->getRegions())
            atlas->findRegion(region.name);
    }
    // Parsed once and kept for the whole process; the JSON reader is handed a bare pointer to it.
    static const std::unique_ptr<spine::Atlas> fixture = spine::Atlas::parse(kAtlas, "");
    spine::SkeletonJson json(fixture.get());
    std::unique_ptr<spine::SkeletonData> data = json.readSkeletonData(text.data(), text.size());
    if (!data)
        return 0;
    // The skeleton is built on *data, so data is declared first and outlives it.
    spine::Skeleton skeleton(*data);
    std::vector<float> vertices;
    spine::SkeletonTriangles triangles;
    std::size_t drawn = 0;
    // Computes the vertices of each slot's current attachment, then walks the drawn triangles. It
    // is called again after each change of skin or pose, as both results depend on them.
    auto touchVertices = [&]() {
        for (std::size_t i = 0; i < skeleton.getSlots().size(); ++i)
            if (const spine::Attachment* attachment = skeleton.getSlots()[i].attachment)
                attachment->computeWorldVertices(skeleton, static_cast<int>(i), vertices);
        triangles.walk(skeleton, [&drawn](int, const spine::Attachment&, const float*, const float*, std::size_t count) {
            drawn += count;
        });
    };
    for (const auto& skin : data->skins) {
        skeleton.setSkin(skin->getName());
        touchVertices();
    }
    auto stateData = std::make_shared<spine::AnimationStateData>(*data);
    // From the second animation on, setAnimation replaces one already playing on track 0 and mixes
    // from it. The 0.05 step lands halfway through the 0.1 mix, and the 0.5 step goes past its
    // end.
    stateData->defaultMix = 0.1f;
    spine::AnimationState state(stateData);
    int events = 0;
    state.setListener([&events](spine::TrackEntry*, spine::EventType, spine::Event*) { ++events; });
    for (const auto& animation : data->animations) {
        state.setAnimation(0, animation->getName(), true);
        state.addAnimation(1, animation->getName(), false, 0.0f);
        for (float step : {0.05f, 0.5f, 3.0f}) {
            // The order matters: update moves the tracks' time, apply poses the bones from it, and
            // updateWorldTransform carries that pose into the world transforms that the vertices
            // are computed from.
            state.update(step);
            state.apply(skeleton);
            skeleton.updateWorldTransform();
            touchVertices();
        }
    }
    state.clearTracks();
    return events >= 0 && drawn % 3 == 0 ? 0 : 1;
}
