// sp.SkeletonAnimation functions written by hand: creation from files, Lua
// handlers of the animation state's events, the two-number blend function
// and the track functions.
#include "lua_cc_spine_manual.h"

#include <cmath>
#include <typeinfo>

#include <lua.hpp>
#include <tolua++.h>

#include "LuaEngine.h"
#include "LuaScalarConversions.h"
#include "LuaSkeletonAnimation.h"
#include "LuaStack.h"
#include "ScriptHandlerMgr.h"
#include "ScriptValue.h"
#include "lua_binding_support.h"
#include "lua_cc_spine_auto.hpp"
#include "lua_class_extras.h"
#include "tolua_refid.h"

// The generated binding of the table form of SkeletonRenderer:setBlendFunc.
int lua_cc_spine_SkeletonRenderer_setBlendFunc(lua_State* L);

namespace {

using Kind = ScriptHandlerMgr::HandlerKind;
using spine::SkeletonAnimation;

// The one name under which nodes are checked, pushed and given their extra functions.
const char* const kSpineType = "sp.SkeletonAnimation";

// Script types 0 to 5 in order: the handler kind and the "type" text.
struct SpineEventKind {
    Kind kind;
    const char* text;
};
// The index is the script type, so the order is part of the script interface. It must agree with
// the switch in set_listener: complete is 3 and dispose is 4.
const SpineEventKind kEventKinds[] = {
    {Kind::SpineEventStartHandler, "start"},       {Kind::SpineEventInterruptHandler, "interrupt"},
    {Kind::SpineEventEndHandler, "end"},           {Kind::SpineEventCompleteHandler, "complete"},
    {Kind::SpineEventDisposeHandler, "dispose"},   {Kind::SpineEventEventHandler, "event"},
};
// Must equal the number of rows above, since it is the bound checked before a script type is used
// as an index.
constexpr int kEventKindCount = 6;

// The skeleton at index 1 (nil, or an object that is no skeleton, gives null).
SkeletonAnimation* to_skeleton(lua_State* L)
{
    // The stored pointer is first taken as a cc::Ref, because dynamic_cast needs a polymorphic
    // class to start from. The cast then turns any other class into null.
    auto* object = static_cast<cc::Ref*>(refid_live_usertype(L, 1));
    return dynamic_cast<SkeletonAnimation*>(object);
}

SkeletonAnimation* checked_skeleton(lua_State* L, const char* message)
{
    return bindings::checked_self<SkeletonAnimation>(L, kSpineType, message);
}

// A string argument as its text; anything else reads as the empty text.
const char* text_at(lua_State* L, int index)
{
    // lua_isstring also accepts numbers, so 12 reads as "12".
    return lua_isstring(L, index) ? lua_tostring(L, index) : "";
}

// sp.SkeletonAnimation:create(skeletonDataFile, atlasFile[, scale = 1])
int lua_spine_create(lua_State* L)
{
    const int argc = lua_gettop(L) - 1;
    if (argc != 2 && argc != 3)
        return bindings::wrong_count(L, bindings::kWrongCountCreateWithFile, "createWithFile", argc, 2);
    // Index 1 is the class, so the scale is at index 4. A value there that is no number gives 1
    // and raises no error.
    const float scale = argc == 3 && lua_isnumber(L, 4) ? static_cast<float>(lua_tonumber(L, 4)) : 1.0f;
    LuaSkeletonAnimation* node = LuaSkeletonAnimation::createWithFile(text_at(L, 2), text_at(L, 3), scale);
    // Files that do not load give the script nil, which it can test for.
    if (!node) {
        lua_pushnil(L);
        return 1;
    }
    refid_push_ref(L, node, kSpineType);
    return 1;
}

// Points the node's listener for this type at a Lua handler. The caller has already checked the
// type to be 0 to 5, so the default branch stands for 5. The lambdas hold the node as a bare
// pointer, without a reference: a counted one would make the node keep itself alive through its
// own listener.
void set_listener(SkeletonAnimation* node, int handler, int type)
{
    // Types 0 to 4 carry no user event, hence the null.
    auto forward = [node, handler, type](spine::TrackEntry* entry) {
        send_spine_event_to_lua(node, handler, type, entry, nullptr);
    };
    switch (type) {
    case 0:
        node->setStartListener(forward);
        break;
    case 1:
        node->setInterruptListener(forward);
        break;
    case 2:
        node->setEndListener(forward);
        break;
    case 3:
        node->setCompleteListener(forward);
        break;
    case 4:
        node->setDisposeListener(forward);
        break;
    default:
        node->setEventListener([node, handler](spine::TrackEntry* entry, spine::Event* event) {
            send_spine_event_to_lua(node, handler, 5, entry, event);
        });
        break;
    }
}

// skeleton:registerSpineEventHandler(function, type)
int lua_spine_registerSpineEventHandler(lua_State* L)
{
    tolua_Error err;
    // The last test refuses a fourth argument, so the call takes exactly a function and a type.
    if (!tolua_isusertype(L, 1, kSpineType, 0, &err) || !is_lua_function(L, 2, "LUA_FUNCTION", 0, &err) ||
        !tolua_isnumber(L, 3, 0, &err) || !tolua_isnoobj(L, 4, &err))
        return bindings::error_in_function(L, "registerSpineEventHandler", &err);
    SkeletonAnimation* node = to_skeleton(L);
    if (!node)
        return 0;
    // The function is referenced before the type is checked, so each path below has to either file
    // the id or release it.
    const int handler = refid_ref_function(L, 2);
    // The fraction is cut towards zero: 2.9 is type 2, and -0.5 becomes -0, which passes the test
    // below as type 0.
    const double number = std::trunc(lua_tonumber(L, 3));
    // The range test is written as a negation so that NaN, which fails both comparisons, is
    // refused too. It also has to precede the cast to int, which is undefined for values int
    // cannot hold.
    if (!(number >= 0 && number < kEventKindCount)) {
        // Nothing files this handler: it is released at once, and the first
        // such type is logged (the handler-kind table's 64 to 69 are not types).
        LuaEngine::getInstance()->releaseHandler(handler);
        // One flag for the whole process, so a script that repeats the mistake each frame does not
        // flood the log.
        static bool logged = false;
        if (!logged) {
            logged = true;
            cc::log("sp.SkeletonAnimation:registerSpineEventHandler: type %g is not one of its types 0 to %d: the "
                    "function is not filed",
                    number, kEventKindCount - 1);
        }
        return 0;
    }
    const int type = static_cast<int>(number);
    set_listener(node, handler, type);
    // Filing the id under the node ties it to the node's life: the destructor of
    // LuaSkeletonAnimation removes it. It is also what the listener setters look up before they
    // clear a listener.
    ScriptHandlerMgr::getInstance()->registerScriptHandler(static_cast<cc::Ref*>(node), handler,
                                                           kEventKinds[type].kind);
    return 0;
}

// skeleton:unregisterSpineEventHandler(type); any other type is the start kind.
int lua_spine_unregisterSpineEventHandler(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertype(L, 1, kSpineType, 0, &err) || !tolua_isnumber(L, 2, 0, &err) || !tolua_isnoobj(L, 3, &err))
        return bindings::error_in_function(L, "unregisterSpineEventHandler", &err);
    SkeletonAnimation* node = to_skeleton(L);
    if (!node)
        return 0;
    const double number = std::trunc(lua_tonumber(L, 2));
    // The range is tested on the double, before the cast. With -1, 6 or NaN the test fails and the
    // start handler is the one removed.
    const Kind kind = number >= 0 && number < kEventKindCount ? kEventKinds[static_cast<int>(number)].kind
                                                              : Kind::SpineEventStartHandler;
    ScriptHandlerMgr::getInstance()->unregisterScriptHandler(static_cast<cc::Ref*>(node), kind);
    return 0;
}

// Arguments 2 and 3 as a blend function of the node at index 1.
int set_blend_func_pair(lua_State* L, const char* className)
{
    // Kept in a named string because the c_str() pointers below must stay valid until the last
    // read.
    const std::string function = std::string(className) + ":setBlendFunc";
    // A cast across to the blend interface. It gives null for a null node, and then nothing is
    // set.
    auto* blend = dynamic_cast<cc::BlendProtocol*>(checked_skeleton(L, function.c_str()));
    int source = 0, destination = 0;
    // Both numbers are read before the node is touched, so a bad second argument does not leave a
    // half-changed blend function.
    if (blend && read_lua_int32(L, 2, &source, function.c_str()) &&
        read_lua_int32(L, 3, &destination, function.c_str()))
        blend->setBlendFunc(cc::BlendFunc{static_cast<unsigned>(source), static_cast<unsigned>(destination)});
    return 0;
}

// skeleton:setBlendFunc(source, destination), or the table form.
int lua_spine_setBlendFunc(lua_State* L)
{
    // Only the argument count picks the form: two arguments are the number pair, and any other
    // count goes to the generated binding.
    if (lua_gettop(L) - 1 == 2)
        return set_blend_func_pair(L, kSpineType);
    return lua_cc_spine_SkeletonRenderer_setBlendFunc(L);
}

// skeleton:addAnimation(track, name, loop[, delay = 0]) -> skeleton
int lua_spine_addAnimation(lua_State* L)
{
    const char* function = "sp.SkeletonAnimation:addAnimation";
    SkeletonAnimation* node = checked_skeleton(L, function);
    const int argc = lua_gettop(L) - 1;
    if (argc != 3 && argc != 4)
        return bindings::wrong_count(L, bindings::kWrongCountInstance, "addAnimation", argc, 3);
    int track = 0;
    std::string name;
    bool loop = false;
    double delay = 0;
    // The delay is read only when a fifth stack slot exists; otherwise it stays 0. The reads stop
    // at the first that fails, and the call then returns no value with no animation queued.
    if (!read_lua_int32(L, 2, &track, function) || !read_lua_string(L, 3, &name, function) ||
        !read_lua_bool(L, 4, &loop, function) || (argc == 4 && !read_lua_number(L, 5, &delay, function)))
        return 0;
    node->addAnimation(track, name, loop, static_cast<float>(delay));
    // Cuts the stack back to the node, which is returned so that calls can be chained.
    lua_settop(L, 1);
    return 1;
}

// skeleton:setAnimation(track, name, loop) -> skeleton
int lua_spine_setAnimation(lua_State* L)
{
    const char* function = "sp.SkeletonAnimation:setAnimation";
    SkeletonAnimation* node = checked_skeleton(L, function);
    const int argc = lua_gettop(L) - 1;
    // Unlike addAnimation, this takes no delay, so a fourth argument is an error.
    if (argc != 3)
        return bindings::wrong_count(L, bindings::kWrongCountInstance, "setAnimation", argc, 3);
    int track = 0;
    std::string name;
    bool loop = false;
    // As in addAnimation, the node is changed only after all three values have been read.
    if (!read_lua_int32(L, 2, &track, function) || !read_lua_string(L, 3, &name, function) ||
        !read_lua_bool(L, 4, &loop, function))
        return 0;
    node->setAnimation(track, name, loop);
    lua_settop(L, 1);
    return 1;
}

// The null pair ends the list, so new functions go above it.
const luaL_Reg kSpineExtras[] = {
    {"create", lua_spine_create},
    {"registerSpineEventHandler", lua_spine_registerSpineEventHandler},
    {"unregisterSpineEventHandler", lua_spine_unregisterSpineEventHandler},
    {"setBlendFunc", lua_spine_setBlendFunc},
    {"addAnimation", lua_spine_addAnimation},
    {"setAnimation", lua_spine_setAnimation},
    {nullptr, nullptr},
};

} // namespace

// Builds the event table, pushes it and calls the handler with it. The listeners made by
// set_listener end here, with the handler id they captured.
int send_spine_event_to_lua(SkeletonAnimation* skeleton, int handler, int scriptType, spine::TrackEntry* entry,
                            spine::Event* event)
{
    // The bounds check protects the index into kEventKinds below.
    if (!skeleton || handler == 0 || !entry || scriptType < 0 || scriptType >= kEventKindCount)
        return 0;
    LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
    if (!stack || !stack->getLuaState())
        return 0;
    // The loop count is the track time divided by the animation's end, rounded down: an end of 2
    // and a track time of 5 give 2.5, so 2 loops. The test on end also avoids a division by zero.
    const float end = entry->getAnimationEnd();
    // An animation of no length has played no whole loop.
    const double loops = end > 0 ? std::floor(entry->getTrackTime() / end) : 0.0;
    ScriptValueDict table;
    table["type"] = ScriptValue::fromString(kEventKinds[scriptType].text);
    table["trackIndex"] = ScriptValue::fromInt(entry->getTrackIndex());
    // An entry without an animation gives an empty name, so the key is still present.
    table["animation"] = ScriptValue::fromString(entry->getAnimation() ? entry->getAnimation()->getName() : "");
    // Capped at the largest int before the cast, because converting a larger double to int is
    // undefined.
    table["loopCount"] = ScriptValue::fromInt(loops < 2147483647.0 ? static_cast<int>(loops) : 2147483647);
    // Only user events have this nested table; for other types the script finds eventData to be
    // nil.
    if (scriptType == 5 && event) {
        ScriptValueDict data;
        data["name"] = ScriptValue::fromString(event->getData().name);
        data["intValue"] = ScriptValue::fromInt(event->intValue);
        data["floatValue"] = ScriptValue::fromFloat(event->floatValue);
        data["stringValue"] = ScriptValue::fromString(event->stringValue);
        table["eventData"] = ScriptValue::fromDict(data);
    }
    stack->pushScriptValueDict(table);
    // The table is the handler's single argument, hence the 1.
    return stack->callHandler(handler, 1);
}

int bind_skeleton_animation_extras(lua_State* L)
{
    if (!L)
        return 0;
    bind_class_extras(L, kSpineType, kSpineExtras);
    // Keyed by the C++ runtime type name, so a LuaSkeletonAnimation is known to Lua as
    // sp.SkeletonAnimation and gets that class's methods.
    lua_type_name_map(L)[typeid(LuaSkeletonAnimation).name()] = kSpineType;
    lua_type_cast_map(L)["SkeletonAnimation"] = kSpineType;
    return 0;
}
