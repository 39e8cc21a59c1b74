/*
 * Loads a skeleton node for scripts from its two files and, when the node dies, takes its Lua
 * handlers out of the handler manager.
 */
#include "LuaSkeletonAnimation.h"

#include <new>

#include "ScriptHandlerMgr.h"

LuaSkeletonAnimation* LuaSkeletonAnimation::createWithFile(const char* skeletonDataFile, const char* atlasFile,
                                                           float scale)
{
    auto* node = new (std::nothrow) LuaSkeletonAnimation();
    if (!node)
        return nullptr;
    if (!node->initWithJsonFile(skeletonDataFile ? skeletonDataFile : "", atlasFile ? atlasFile : "", scale)) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

LuaSkeletonAnimation::~LuaSkeletonAnimation()
{
    // Handlers are filed under the node's cc::Ref pointer, so the same cast is needed here.
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(static_cast<cc::Ref*>(this));
}
