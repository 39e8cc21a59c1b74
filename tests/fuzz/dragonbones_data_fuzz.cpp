// The DragonBones kit's readers: the input as texture atlas data and as
// skeleton data; each armature that reads is built and every animation of it
// played, faded and stepped.
#include "Factory.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const char* text = reinterpret_cast<const char*>(bytes);
    dragonBones::CCTextureAtlasData atlas;
    if (atlas.parse(text, size, 1.0f))
        for (const auto& [name, texture] : atlas.textures)
            atlas.getTexture(name);
    dragonBones::BaseFactory factory;
    dragonBones::DragonBonesData* data = factory.parseDragonBonesData(text, size, "fuzz", 1.0f);
    if (data == nullptr)
        return 0;
    for (const std::string& armatureName : data->getArmatureNames()) {
        dragonBones::Armature* armature = factory.buildArmature(armatureName, "fuzz");
        if (armature == nullptr)
            continue;
        dragonBones::Animation* animation = armature->getAnimation();
        for (const std::string& name : animation->getAnimationNames()) {
            animation->play(name, 0);
            animation->advanceTime(0.3f);
            animation->fadeIn(name, 0.2f, 2, 1);
            animation->advanceTime(5.0f);
        }
        armature->dispose();
    }
    dragonBones::DragonBones::instance()->advanceTime(0.0f);
    return 0;
}
