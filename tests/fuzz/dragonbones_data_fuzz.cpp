// The DragonBones kit's readers: the input as texture atlas data and as
// skeleton data; each armature that reads is built and every animation of it
// played, faded and stepped, with its meshes skinned and its bounding boxes
// crossed by a segment.
#include "Factory.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const char* text = reinterpret_cast<const char*>(bytes);
    dragonBones::CCTextureAtlasData atlas;
    if (atlas.parse(text, size, 1.0f))
        for (const auto& [name, texture] : atlas.textures)
            atlas.getTexture(name);
    dragonBones::BaseFactory factory;
    // Read without the factory's log of unread keys.
    std::unique_ptr<dragonBones::DragonBonesData> data = dragonBones::DragonBonesData::parse(text, size, 1.0f);
    if (data == nullptr)
        return 0;
    factory.addDragonBonesData(data.get(), "fuzz");
    std::vector<float> vertices;
    for (const std::string& armatureName : data->getArmatureNames()) {
        dragonBones::Armature* armature = factory.buildArmature(armatureName, "fuzz");
        if (armature == nullptr)
            continue;
        dragonBones::Animation* animation = armature->getAnimation();
        for (const std::string& name : animation->getAnimationNames()) {
            animation->play(name, 0);
            armature->advanceTime(0.3f);
            animation->fadeIn(name, 0.2f, 2, 1);
            armature->advanceTime(5.0f);
            // The play count and fade time the data gives.
            animation->fadeIn(name);
            armature->advanceTime(0.1f);
            for (dragonBones::Slot* slot : armature->getSlots())
                for (int index = 0; index < slot->displayCount && index < 4; ++index) {
                    slot->setDisplayIndex(index);
                    slot->meshVertices(vertices);
                }
            dragonBones::Point a, b, normal;
            armature->intersectsSegment(-100.0f, -100.0f, 100.0f, 100.0f, &a, &b, &normal);
        }
        armature->dispose();
    }
    dragonBones::DragonBones::instance()->advanceTime(0.0f);
    return 0;
}
