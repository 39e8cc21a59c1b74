// The skeleton node that scripts create: a kit skeleton animation whose Lua
// handlers go away with it.
#pragma once

#include "SkeletonRenderer.h"

class LuaSkeletonAnimation : public spine::SkeletonAnimation {
public:
    // A node with the atlas of atlasFile and the skeleton data of
    // skeletonDataFile read at that scale; null when either does not read.
    static LuaSkeletonAnimation* createWithFile(const char* skeletonDataFile, const char* atlasFile, float scale = 1);

    LuaSkeletonAnimation() = default;
    ~LuaSkeletonAnimation() override;
};
