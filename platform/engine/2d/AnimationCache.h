// The animation cache of the engine stand-in: animations by name, filled by
// scripts or from animation files (plist dictionaries, format 1 or 2,
// docs/animation-files.md) whose frames come from the sprite-frame cache.
#pragma once

#include "base/Map.h"
#include "base/Value.h"

#include <string>

namespace cc {

class Animation;

class AnimationCache : public Ref {
public:
    static AnimationCache* getInstance();
    static void destroyInstance();
    AnimationCache();
    ~AnimationCache() override;
    bool init();

    void addAnimation(Animation* animation, const std::string& name);
    void removeAnimation(const std::string& name);
    // Null for an unknown name.
    Animation* getAnimation(const std::string& name);
    // The animations of a dictionary; `plist` names the file it came from
    // (its sprite sheets are found beside it).
    void addAnimationsWithDictionary(const ValueMap& dictionary, const std::string& plist);
    void addAnimationsWithFile(const std::string& plist);
    // Drops every animation.
    void removeAllAnimation();

private:
    void parseVersion1(const ValueMap& animations);
    void parseVersion2(const ValueMap& animations);

    Map<std::string, Animation*> _animations;
};

} // namespace cc
