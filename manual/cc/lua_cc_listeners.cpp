// Event-listener bridges: create, registerScriptHandler and clone of the
// keyboard, mouse and touch listeners, create of the acceleration and custom
// listeners. A forwarder stored in an engine callback hands each call to
// LuaEngine as a handler-kind event of its listener; the Lua functions are
// filed in ScriptHandlerMgr under (listener, kind) and leave with the listener.
#include "lua_cc_manual.h"

#include <tolua++.h>

#include "LuaEngine.h"
#include "LuaEventRecords.h"
#include "LuaNumberRules.h"
#include "ScriptHandlerMgr.h"
#include "base/EventAcceleration.h"
#include "base/EventCustom.h"
#include "base/EventListenerAcceleration.h"
#include "base/EventListenerCustom.h"
#include "base/EventListenerKeyboard.h"
#include "base/EventListenerMouse.h"
#include "base/EventListenerTouch.h"
#include "base/EventMouse.h"
#include "lua_binding_support.h"
#include "lua_class_extras.h"
#include "tolua_refid.h"

#include <string>
#include <vector>

namespace {

using Kind = ScriptHandlerMgr::HandlerKind;

int dispatch(cc::Ref* listener, int kind, void* payload)
{
    HandlerKindEventRecord record{listener, payload};
    return LuaEngine::getInstance()->dispatchHandlerKindEvent(kind, &record);
}

// One class's kinds in clone order, and the forwarder of each kind.
template <class Listener>
struct Bridge;

template <>
struct Bridge<cc::EventListenerKeyboard> {
    static constexpr const char* kType = "cc.EventListenerKeyboard";
    static constexpr int kKinds[] = {38, 39};
    static void forward(cc::EventListenerKeyboard* listener, int kind)
    {
        auto forwarder = [listener, kind](cc::EventKeyboard::KeyCode code, cc::Event* event) {
            KeyboardEventPayload payload{static_cast<int>(code), event};
            dispatch(listener, kind, &payload);
        };
        (kind == 38 ? listener->onKeyPressed : listener->onKeyReleased) = forwarder;
    }
};

template <>
struct Bridge<cc::EventListenerMouse> {
    static constexpr const char* kType = "cc.EventListenerMouse";
    static constexpr int kKinds[] = {48, 50, 51, 49};
    static void forward(cc::EventListenerMouse* listener, int kind)
    {
        auto forwarder = [listener, kind](cc::EventMouse* event) {
            MouseEventPayload payload{event};
            dispatch(listener, kind, &payload);
        };
        std::function<void(cc::EventMouse*)>* slots[] = {&listener->onMouseDown, &listener->onMouseUp,
                                                        &listener->onMouseMove, &listener->onMouseScroll};
        *slots[kind - 48] = forwarder;
    }
};

template <>
struct Bridge<cc::EventListenerTouchOneByOne> {
    static constexpr const char* kType = "cc.EventListenerTouchOneByOne";
    static constexpr int kKinds[] = {40, 41, 42, 43};
    static void forward(cc::EventListenerTouchOneByOne* listener, int kind)
    {
        if (kind == 40) {
            listener->onTouchBegan = [listener](cc::Touch* touch, cc::Event* event) {
                TouchEventPayload payload{touch, event};
                return dispatch(listener, 40, &payload) != 0;
            };
            return;
        }
        auto forwarder = [listener, kind](cc::Touch* touch, cc::Event* event) {
            TouchEventPayload payload{touch, event};
            dispatch(listener, kind, &payload);
        };
        std::function<void(cc::Touch*, cc::Event*)>* slots[] = {&listener->onTouchMoved, &listener->onTouchEnded,
                                                               &listener->onTouchCancelled};
        *slots[kind - 41] = forwarder;
    }
};

template <>
struct Bridge<cc::EventListenerTouchAllAtOnce> {
    static constexpr const char* kType = "cc.EventListenerTouchAllAtOnce";
    static constexpr int kKinds[] = {44, 45, 46, 47};
    static void forward(cc::EventListenerTouchAllAtOnce* listener, int kind)
    {
        auto forwarder = [listener, kind](const std::vector<cc::Touch*>& touches, cc::Event* event) {
            TouchesEventPayload payload{touches, event};
            dispatch(listener, kind, &payload);
        };
        std::function<void(const std::vector<cc::Touch*>&, cc::Event*)>* slots[] = {
            &listener->onTouchesBegan, &listener->onTouchesMoved, &listener->onTouchesEnded,
            &listener->onTouchesCancelled};
        *slots[kind - 44] = forwarder;
    }
};

template <class Listener>
bool usesKind(int kind)
{
    for (int own : Bridge<Listener>::kKinds)
        if (own == kind)
            return true;
    return false;
}

// Copy step of clone: the source's function under a new id, and a forwarder.
template <class Listener>
void clone_listener_handler(Listener* source, Listener* copy, int kind)
{
    if (!source || !copy)
        return;
    const int handler = ScriptHandlerMgr::getInstance()->findHandler(static_cast<cc::Ref*>(source), Kind(kind));
    if (handler == 0)
        return;
    const int duplicate = LuaEngine::getInstance()->duplicateHandler(handler);
    ScriptHandlerMgr::getInstance()->registerScriptHandler(static_cast<cc::Ref*>(copy), duplicate, Kind(kind));
    Bridge<Listener>::forward(copy, kind);
}

std::string message(const char* type, const char* method) { return std::string(type) + ":" + method; }

template <class Listener>
int listener_create(lua_State* L)
{
    const char* type = Bridge<Listener>::kType;
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return bindings::wrong_count(L, bindings::kWrongCountLine, message(type, "create").c_str(), argc, 0);
    Listener* listener = Listener::create();
    if (!listener)
        return 0;
    push_lua_object<Listener>(L, type, listener);
    return 1;
}

template <class Listener>
int listener_registerScriptHandler(lua_State* L)
{
    const char* type = Bridge<Listener>::kType;
    const std::string name = message(type, "registerScriptHandler");
    auto* self = bindings::checked_self<Listener>(L, type, name.c_str());
    const int argc = lua_gettop(L) - 1;
    if (argc != 2)
        return bindings::wrong_count(L, bindings::kWrongCountLine, name.c_str(), argc, 2);
    const int handler = refid_ref_function(L, 2);
    const int kind = lua_number_to_int(tolua_tonumber(L, 3, 0));
    if (!usesKind<Listener>(kind)) {
        // Nothing would ever call it: released at once rather than kept.
        if (handler)
            LuaEngine::getInstance()->releaseHandler(handler);
        return 0;
    }
    ScriptHandlerMgr::getInstance()->registerScriptHandler(static_cast<cc::Ref*>(self), handler, Kind(kind));
    Bridge<Listener>::forward(self, kind);
    return 0;
}

template <class Listener>
int listener_clone(lua_State* L)
{
    const char* type = Bridge<Listener>::kType;
    const std::string name = message(type, "clone");
    auto* self = bindings::checked_self<Listener>(L, type, name.c_str());
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return bindings::wrong_count(L, bindings::kWrongCountLine, name.c_str(), argc, 0);
    Listener* copy = Listener::create();
    if (!copy)
        return 0;
    for (int kind : Bridge<Listener>::kKinds)
        clone_listener_handler(self, copy, kind);
    if constexpr (std::is_same_v<Listener, cc::EventListenerTouchOneByOne>)
        copy->setSwallowTouches(self->isSwallowTouches());
    lua_settop(L, 0);
    push_lua_object<Listener>(L, type, copy);
    return 1;
}

template <class Listener>
void extend(lua_State* L)
{
    const luaL_Reg functions[] = {
        {"create", listener_create<Listener>},
        {"registerScriptHandler", listener_registerScriptHandler<Listener>},
        {"clone", listener_clone<Listener>},
        {nullptr, nullptr},
    };
    bind_class_extras(L, Bridge<Listener>::kType, functions);
}

// Creation steps of the two listeners whose callback is given at creation.
cc::EventListenerAcceleration* create_acceleration_listener()
{
    auto* listener = new cc::EventListenerAcceleration();
    const bool ok = listener->init([listener](cc::Acceleration* acceleration, cc::Event* event) {
        AccelerationEventPayload payload{acceleration, event};
        dispatch(listener, 36, &payload);
    });
    if (!ok) {
        delete listener;
        return nullptr;
    }
    listener->autorelease();
    return listener;
}

cc::EventListenerCustom* create_custom_listener(const std::string& eventName)
{
    auto* listener = new cc::EventListenerCustom();
    const bool ok = listener->init(eventName, [listener](cc::EventCustom* event) { dispatch(listener, 37, event); });
    if (!ok) {
        delete listener;
        return nullptr;
    }
    listener->autorelease();
    return listener;
}

// A listener that could not be made keeps no handler.
void file_or_release(cc::Ref* listener, int handler, int kind)
{
    if (listener)
        ScriptHandlerMgr::getInstance()->registerScriptHandler(listener, handler, Kind(kind));
    else if (handler)
        LuaEngine::getInstance()->releaseHandler(handler);
}

int lua_cc_EventListenerAcceleration_create(lua_State* L)
{
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return bindings::wrong_count(L, bindings::kWrongCountLine, "cc.EventListenerAcceleration:create", argc, 1);
    const int handler = refid_ref_function(L, 2);
    auto* listener = create_acceleration_listener();
    file_or_release(listener, handler, 36);
    push_lua_object<cc::EventListenerAcceleration>(L, "cc.EventListenerAcceleration", listener);
    return 1;
}

int lua_cc_EventListenerCustom_create(lua_State* L)
{
    const int argc = lua_gettop(L) - 1;
    if (argc != 2)
        return bindings::wrong_count(L, bindings::kWrongCountLine, "cc.EventListenerCustom:create", argc, 2);
    std::string eventName;
    const int nameType = lua_type(L, 2);
    if (nameType == LUA_TSTRING || nameType == LUA_TNUMBER) {
        size_t length = 0;
        const char* text = lua_tolstring(L, 2, &length);
        eventName.assign(text, length);
    }
    const int handler = refid_ref_function(L, 3);
    auto* listener = create_custom_listener(eventName);
    file_or_release(listener, handler, 37);
    push_lua_object<cc::EventListenerCustom>(L, "cc.EventListenerCustom", listener);
    return 1;
}

} // namespace

void lua_cc_EventListenerKeyboard_extend(lua_State* L) { extend<cc::EventListenerKeyboard>(L); }

void lua_cc_EventListenerTouchOneByOne_extend(lua_State* L) { extend<cc::EventListenerTouchOneByOne>(L); }

void lua_cc_EventListenerTouchAllAtOnce_extend(lua_State* L) { extend<cc::EventListenerTouchAllAtOnce>(L); }

void lua_cc_EventListenerMouse_extend(lua_State* L) { extend<cc::EventListenerMouse>(L); }

void lua_cc_EventListenerCustom_extend(lua_State* L)
{
    const luaL_Reg functions[] = {{"create", lua_cc_EventListenerCustom_create}, {nullptr, nullptr}};
    bind_class_extras(L, "cc.EventListenerCustom", functions);
}

void lua_cc_EventListenerAcceleration_extend(lua_State* L)
{
    const luaL_Reg functions[] = {{"create", lua_cc_EventListenerAcceleration_create}, {nullptr, nullptr}};
    bind_class_extras(L, "cc.EventListenerAcceleration", functions);
}
