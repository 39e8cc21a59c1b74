// The six listener setters of sp.SkeletonAnimation. A script cannot hand
// the kit a callable through them (the listener is counted, not read), so
// each clears the node's listener of its kind, unless a Lua handler filed
// by registerSpineEventHandler owns that listener.
#include "lua_cc_spine_auto.hpp"

#include <lua.hpp>

#include "ScriptHandlerMgr.h"
#include "SkeletonRenderer.h"
#include "lua_binding_support.h"

namespace {

using Kind = ScriptHandlerMgr::HandlerKind;
using spine::SkeletonAnimation;

// The setter is a template argument, so each instance is a plain function that fits the pointer
// parameter of clearListener.
template <void (SkeletonAnimation::*setter)(const std::function<void(spine::TrackEntry*)>&)>
void clearEntryListener(SkeletonAnimation* node)
{
    (node->*setter)(nullptr);
}

// This listener takes the event as well as the track entry, so its setter does not fit the
// template above.
void clearEventListener(SkeletonAnimation* node) { node->setEventListener(nullptr); }

// The shared body of the six setters. The kind and the clear function must name the same event:
// the first decides whether a Lua handler is filed, the second empties the listener.
int clearListener(lua_State* L, const char* message, Kind kind, void (*clear)(SkeletonAnimation*))
{
    auto* self = bindings::checked_self<SkeletonAnimation>(L, "sp.SkeletonAnimation", message);
    // Index 1 is the node itself, so node:setEndListener(f) has a top of 2 and an argc of 1.
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return bindings::wrong_count(L, bindings::kWrongCountInstance, message, argc, 1);
    // A filed handler is reached through the node's C++ listener. Clearing that listener would
    // leave the handler filed but no longer called.
    if (!ScriptHandlerMgr::getInstance()->findHandler(static_cast<cc::Ref*>(self), kind))
        clear(self);
    // Drops the argument, so the node is on top and becomes the one result.
    lua_settop(L, 1);
    return 1;
}

} // namespace

int lua_cc_spine_SkeletonAnimation_setStartListener(lua_State* L)
{
    return clearListener(L, "sp.SkeletonAnimation:setStartListener", Kind::SpineEventStartHandler,
                         clearEntryListener<&SkeletonAnimation::setStartListener>);
}

int lua_cc_spine_SkeletonAnimation_setInterruptListener(lua_State* L)
{
    return clearListener(L, "sp.SkeletonAnimation:setInterruptListener", Kind::SpineEventInterruptHandler,
                         clearEntryListener<&SkeletonAnimation::setInterruptListener>);
}

int lua_cc_spine_SkeletonAnimation_setEndListener(lua_State* L)
{
    return clearListener(L, "sp.SkeletonAnimation:setEndListener", Kind::SpineEventEndHandler,
                         clearEntryListener<&SkeletonAnimation::setEndListener>);
}

int lua_cc_spine_SkeletonAnimation_setDisposeListener(lua_State* L)
{
    return clearListener(L, "sp.SkeletonAnimation:setDisposeListener", Kind::SpineEventDisposeHandler,
                         clearEntryListener<&SkeletonAnimation::setDisposeListener>);
}

int lua_cc_spine_SkeletonAnimation_setCompleteListener(lua_State* L)
{
    return clearListener(L, "sp.SkeletonAnimation:setCompleteListener", Kind::SpineEventCompleteHandler,
                         clearEntryListener<&SkeletonAnimation::setCompleteListener>);
}

int lua_cc_spine_SkeletonAnimation_setEventListener(lua_State* L)
{
    // The event kind pairs with the plain function, not with a template instance.
    return clearListener(L, "sp.SkeletonAnimation:setEventListener", Kind::SpineEventEventHandler,
                         clearEventListener);
}
