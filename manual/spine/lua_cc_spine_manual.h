// The hand-written part of module sp.
#pragma once

struct lua_State;

namespace spine {
class SkeletonAnimation;
class TrackEntry;
class Event;
}  // namespace spine

// Adds create, registerSpineEventHandler, unregisterSpineEventHandler,
// setBlendFunc, addAnimation and setAnimation to sp.SkeletonAnimation and
// files LuaSkeletonAnimation under that Lua type. 0; nothing for a null state.
int bind_skeleton_animation_extras(lua_State* L);

// Hands one animation-state event to a Lua handler as a table (type,
// trackIndex, animation, loopCount, and eventData for user events, type 5).
// 0 without a skeleton, a handler or a Lua state; else the call's result.
int send_spine_event_to_lua(spine::SkeletonAnimation* skeleton, int handler, int scriptType,
                            spine::TrackEntry* entry, spine::Event* event);
