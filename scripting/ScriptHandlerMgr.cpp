// ScriptHandlerMgr: filing, finding and releasing handlers per object.
#include "ScriptHandlerMgr.h"

#include "LuaEngine.h"

#include <algorithm>

namespace {

ScriptHandlerMgr* s_instance = nullptr;

uintptr_t key(void* object) { return reinterpret_cast<uintptr_t>(object); }

} // namespace

ScriptHandlerMgr* ScriptHandlerMgr::getInstance()
{
    if (!s_instance)
        s_instance = new ScriptHandlerMgr();
    return s_instance;
}

// Releases no Lua function; the pairs just go with the map. A later getInstance builds a new,
// empty registry.
void ScriptHandlerMgr::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

void ScriptHandlerMgr::registerScriptHandler(void* object, int handler, HandlerKind kind)
{
    if (!object)
        return;
    // Keeps at most one pair per kind. The old id is released here, before the new one is filed,
    // so the two must differ.
    unregisterScriptHandler(object, kind);
    _handlers[key(object)].emplace_back(kind, handler);
}

ScriptHandlerMgr::HandlerKind ScriptHandlerMgr::registerCustomHandler(void* object, int handler)
{
    // One above the object's highest custom kind: never a fixed kind, never
    // a custom kind it already holds.
    Pairs& pairs = _handlers[key(object)];
    // Fixed kinds never raise the start value: 57 + 1 is below 10000. An object holding 10000 and
    // 10002 gets 10003. A number is given out again once the highest custom kind has been removed.
    int kind = static_cast<int>(HandlerKind::CustomHandler);
    for (const auto& pair : pairs)
        kind = std::max(kind, static_cast<int>(pair.first) + 1);
    pairs.emplace_back(static_cast<HandlerKind>(kind), handler);
    return static_cast<HandlerKind>(kind);
}

void ScriptHandlerMgr::unregisterScriptHandler(void* object, HandlerKind kind)
{
    auto it = _handlers.find(key(object));
    if (!object || it == _handlers.end())
        return;
    Pairs& pairs = it->second;
    auto pair = std::find_if(pairs.begin(), pairs.end(), [kind](const auto& p) { return p.first == kind; });
    if (pair == pairs.end())
        return;
    // Copied first, because erasing the pair invalidates the iterator. The pair is gone from the
    // registry by the time its function is released.
    const int handler = pair->second;
    pairs.erase(pair);
    LuaEngine::getInstance()->releaseHandler(handler);
}

void ScriptHandlerMgr::removeObjectAllHandlers(void* object)
{
    auto it = _handlers.find(key(object));
    if (!object || it == _handlers.end())
        return;
    // The list is taken out and the map entry erased before any release, so the loop walks a local
    // copy that changes to the registry can't touch.
    const Pairs pairs = std::move(it->second);
    _handlers.erase(it);
    for (const auto& pair : pairs)
        LuaEngine::getInstance()->releaseHandler(pair.second);
}

int ScriptHandlerMgr::findHandler(void* object, HandlerKind kind) const
{
    auto it = _handlers.find(key(object));
    if (!object || it == _handlers.end())
        return 0;
    for (const auto& pair : it->second)
        if (pair.first == kind)
            return pair.second;
    return 0;
}
