// Event-listener bridges: create, registerScriptHandler and clone of the
// keyboard, mouse and touch listeners, create of the acceleration and custom
// listeners. A forwarder stored in an engine callback hands each call to
// LuaEngine as a handler-kind event of its listener; the Lua functions are
// filed in ScriptHandlerMgr under (listener, kind) and leave with the listener.
#include "lua_cc_manual.h"
#include "lua_cc_listener_events.h"

#include <tolua++.h>

#include "LuaEngine.h"
#include "LuaEventRecords.h"
#include "LuaStack.h"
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
#include "base/Touch.h"
#include "lua_binding_support.h"
#include "lua_class_extras.h"
#include "tolua_refid.h"

#include <lua.hpp>

#include <string>
#include <vector>

namespace {

using Kind = ScriptHandlerMgr::HandlerKind;

// Sends one engine callback to the script handler filed for this listener and kind. The payload
// travels as void*, so its type must be the one that the kind's pusher casts back to. The record
// and most payloads live on the stack and are gone after the call.
int dispatch(cc::Ref* listener, Kind kind, void* payload)
{
    HandlerKindEventRecord record{listener, payload};
    return LuaEngine::getInstance()->dispatchHandlerKindEvent(static_cast<int>(kind), &record);
}

// One class's kinds in clone order, and the forwarder of each kind.
template <class Listener>
struct Bridge;

// The forwarder is stored inside the listener it captures. A plain pointer is enough for that,
// while a counted one would make the listener keep itself alive.
template <>
struct Bridge<cc::EventListenerKeyboard> {
    static constexpr const char* kType = "cc.EventListenerKeyboard";
    // Serves two purposes: ownKind accepts these kinds from scripts, and listener_clone walks
    // them. A kind missing here could be neither registered nor cloned.
    static constexpr Kind kKinds[] = {Kind::KeyboardPressedHandler, Kind::KeyboardReleasedHandler};
    static void forward(cc::EventListenerKeyboard* listener, Kind kind)
    {
        auto forwarder = [listener, kind](cc::EventKeyboard::KeyCode code, cc::Event* event) {
            KeyboardEventPayload payload{static_cast<int>(code), event};
            dispatch(listener, kind, &payload);
        };
        (kind == Kind::KeyboardPressedHandler ? listener->onKeyPressed : listener->onKeyReleased) = forwarder;
    }
};

template <>
struct Bridge<cc::EventListenerMouse> {
    static constexpr const char* kType = "cc.EventListenerMouse";
    static constexpr Kind kKinds[] = {Kind::MouseDownHandler, Kind::MouseMoveHandler, Kind::MouseScrollHandler,
                                      Kind::MouseUpHandler};
    static void forward(cc::EventListenerMouse* listener, Kind kind)
    {
        auto forwarder = [listener, kind](cc::EventMouse* event) {
            MouseEventPayload payload{event};
            dispatch(listener, kind, &payload);
        };
        // The default branch stands for the scroll kind. That works because forward is called with
        // kinds taken from kKinds, so a new kind added there needs its own case here.
        switch (kind) {
        case Kind::MouseDownHandler: listener->onMouseDown = forwarder; break;
        case Kind::MouseUpHandler: listener->onMouseUp = forwarder; break;
        case Kind::MouseMoveHandler: listener->onMouseMove = forwarder; break;
        default: listener->onMouseScroll = forwarder; break;
        }
    }
};

template <>
struct Bridge<cc::EventListenerTouchOneByOne> {
    static constexpr const char* kType = "cc.EventListenerTouchOneByOne";
    static constexpr Kind kKinds[] = {Kind::TouchBeganHandler, Kind::TouchMovedHandler, Kind::TouchEndedHandler,
                                      Kind::TouchCancelledHandler};
    static void forward(cc::EventListenerTouchOneByOne* listener, Kind kind)
    {
        // Began is set apart because its callback must return a bool: a nonzero script result
        // claims the touch, and 0 declines it. The other three callbacks return nothing and can
        // share one forwarder.
        if (kind == Kind::TouchBeganHandler) {
            listener->onTouchBegan = [listener](cc::Touch* touch, cc::Event* event) {
                TouchEventPayload payload{touch, event};
                return dispatch(listener, Kind::TouchBeganHandler, &payload) != 0;
            };
            return;
        }
        auto forwarder = [listener, kind](cc::Touch* touch, cc::Event* event) {
            TouchEventPayload payload{touch, event};
            dispatch(listener, kind, &payload);
        };
        switch (kind) {
        case Kind::TouchMovedHandler: listener->onTouchMoved = forwarder; break;
        case Kind::TouchEndedHandler: listener->onTouchEnded = forwarder; break;
        // Reached for the cancelled kind, the one left of the four.
        default: listener->onTouchCancelled = forwarder; break;
        }
    }
};

template <>
struct Bridge<cc::EventListenerTouchAllAtOnce> {
    static constexpr const char* kType = "cc.EventListenerTouchAllAtOnce";
    static constexpr Kind kKinds[] = {Kind::TouchesBeganHandler, Kind::TouchesMovedHandler, Kind::TouchesEndedHandler,
                                      Kind::TouchesCancelledHandler};
    static void forward(cc::EventListenerTouchAllAtOnce* listener, Kind kind)
    {
        // The payload has its own vector, so the list of pointers is copied for the call; the
        // touches themselves are not.
        auto forwarder = [listener, kind](const std::vector<cc::Touch*>& touches, cc::Event* event) {
            TouchesEventPayload payload{touches, event};
            dispatch(listener, kind, &payload);
        };
        switch (kind) {
        case Kind::TouchesBeganHandler: listener->onTouchesBegan = forwarder; break;
        case Kind::TouchesMovedHandler: listener->onTouchesMoved = forwarder; break;
        case Kind::TouchesEndedHandler: listener->onTouchesEnded = forwarder; break;
        default: listener->onTouchesCancelled = forwarder; break;
        }
    }
};

// The listener's kind with that number, or false.
template <class Listener>
bool ownKind(int number, Kind& kind)
{
    // Checks a number from a script against the class's own kinds, so a keyboard listener accepts
    // 38 and 39 but refuses the mouse kind 48. The output is left untouched when the result is
    // false.
    for (Kind own : Bridge<Listener>::kKinds)
        if (static_cast<int>(own) == number) {
            kind = own;
            return true;
        }
    return false;
}

// Copy step of clone: the source's function under a new id, and a forwarder.
template <class Listener>
void clone_listener_handler(Listener* source, Listener* copy, Kind kind)
{
    if (!source || !copy)
        return;
    // A result of 0 means that the source has no function for this kind. The copy then gets no
    // callback for it either.
    const int handler = ScriptHandlerMgr::getInstance()->findHandler(static_cast<cc::Ref*>(source), kind);
    if (handler == 0)
        return;
    // The copy needs an id of its own, because handlers leave with their listener: with a shared
    // id, the end of one listener would take the function away from the other.
    const int duplicate = LuaEngine::getInstance()->duplicateHandler(handler);
    ScriptHandlerMgr::getInstance()->registerScriptHandler(static_cast<cc::Ref*>(copy), duplicate, kind);
    // A new forwarder is built rather than the source's callback copied, as that one captures the
    // source and would report events under the wrong listener.
    Bridge<Listener>::forward(copy, kind);
}

// Builds the name used in error texts, such as cc.EventListenerMouse:clone.
std::string message(const char* type, const char* method) { return std::string(type) + ":" + method; }

// Creates a listener with no script callbacks; registerScriptHandler adds them one kind at a time.
// The count leaves out index 1, the class table of a colon call.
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

// Takes a function and a kind number. The function is referenced first, so the path that refuses
// the kind has to release it again; a refused kind returns no value and raises no error here.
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
    Kind kind{};
    if (!ownKind<Listener>(lua_number_to_int(tolua_tonumber(L, 3, 0)), kind)) {
        // Nothing would ever call it: released at once rather than kept.
        if (handler)
            LuaEngine::getInstance()->releaseHandler(handler);
        return 0;
    }
    // The function is filed before the forwarder is set, so the engine callback has a handler to
    // find from the moment it exists.
    ScriptHandlerMgr::getInstance()->registerScriptHandler(static_cast<cc::Ref*>(self), handler, kind);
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
    // The copy starts as an empty listener and is filled below, kind by kind, so it has callbacks
    // just where the source has handlers.
    Listener* copy = Listener::create();
    if (!copy)
        return 0;
    for (Kind kind : Bridge<Listener>::kKinds)
        clone_listener_handler(self, copy, kind);
    // The test is made at compile time because the swallow accessors belong to the one-by-one
    // class; with a plain if the template would not compile for the others.
    if constexpr (std::is_same_v<Listener, cc::EventListenerTouchOneByOne>)
        copy->setSwallowTouches(self->isSwallowTouches());
    // Clears the arguments so that the copy is the one value on the stack when it is returned.
    lua_settop(L, 0);
    push_lua_object<Listener>(L, type, copy);
    return 1;
}

// The pushers of the listener kinds: each reads the payload its forwarder made.
int pushAcceleration(LuaStack& stack, int, cc::Ref*, void* data)
{
    // A pusher puts the handler's arguments on the Lua stack and returns how many there are.
    // Returning -1 reports an unusable payload, and the test comes before the first push so that
    // nothing is left behind on the stack.
    auto* p = static_cast<AccelerationEventPayload*>(data);
    if (!p->acceleration || !p->event)
        return -1;
    lua_State* L = stack.getLuaState();
    // The handler receives the event first, then x, y, z and the timestamp, which makes the five
    // values counted below.
    stack.pushObject(p->event, "cc.Event");
    lua_pushnumber(L, p->acceleration->x);
    lua_pushnumber(L, p->acceleration->y);
    lua_pushnumber(L, p->acceleration->z);
    lua_pushnumber(L, p->acceleration->timestamp);
    return 5;
}

int pushCustom(LuaStack& stack, int, cc::Ref*, void* data)
{
    // Here the data is the event itself with no payload struct around it, matching what the custom
    // listener's callback passes to dispatch.
    stack.pushObject(static_cast<cc::EventCustom*>(data), "cc.EventCustom");
    return 1;
}

// Serves both the pressed and the released kind: the handler gets the key code and then the event,
// and the two are told apart by the kind they were registered for.
int pushKeyboard(LuaStack& stack, int, cc::Ref*, void* data)
{
    auto* p = static_cast<KeyboardEventPayload*>(data);
    stack.pushInteger(p->keyCode);
    stack.pushObject(p->event, "cc.Event");
    return 2;
}

int pushTouch(LuaStack& stack, int, cc::Ref*, void* data)
{
    auto* p = static_cast<TouchEventPayload*>(data);
    if (!p->touch || !p->event)
        return -1;
    stack.pushObject(p->touch, "cc.Touch");
    stack.pushObject(p->event, "cc.Event");
    return 2;
}

int pushTouches(LuaStack& stack, int, cc::Ref*, void* data)
{
    // An event with no touches is turned away like one without an event, so a handler that is
    // called can rely on a first element in its table.
    auto* p = static_cast<TouchesEventPayload*>(data);
    if (p->touches.empty() || !p->event)
        return -1;
    lua_State* L = stack.getLuaState();
    lua_newtable(L);
    // Lua arrays start at 1, so three touches land at 1, 2 and 3. The touch is on top of the stack
    // with the table below it at -2, and lua_rawseti pops the touch again.
    int index = 1;
    for (cc::Touch* touch : p->touches) {
        stack.pushObject(touch, "cc.Touch");
        lua_rawseti(L, -2, index++);
    }
    stack.pushObject(p->event, "cc.Event");
    return 2;
}

int pushMouse(LuaStack& stack, int, cc::Ref*, void* data)
{
    auto* p = static_cast<MouseEventPayload*>(data);
    if (!p->event)
        return -1;
    stack.pushObject(p->event, "cc.Event");
    return 1;
}

// Shared by the four classes that have a Bridge. Each class extension files the pushers again, so
// they are in place whichever class is set up first; a repeat files the same functions for the
// same kinds.
template <class Listener>
void extend(lua_State* L)
{
    registerListenerEventKinds();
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
    // Made with new and init rather than the static create, because the callback has to capture
    // the listener's address, which must exist before the callback is passed in.
    auto* listener = new cc::EventListenerAcceleration();
    const bool ok = listener->init([listener](cc::Acceleration* acceleration, cc::Event* event) {
        AccelerationEventPayload payload{acceleration, event};
        dispatch(listener, Kind::AccelerationListenerHandler, &payload);
    });
    if (!ok) {
        // Nothing else holds the listener yet, so it is deleted directly. On success the reference
        // from new is handed to the autorelease pool instead.
        delete listener;
        return nullptr;
    }
    listener->autorelease();
    return listener;
}

cc::EventListenerCustom* create_custom_listener(const std::string& eventName)
{
    auto* listener = new cc::EventListenerCustom();
    // Follows the same two steps as the acceleration listener, but passes the event on as the
    // payload, as pushCustom expects.
    const bool ok = listener->init(eventName, [listener](cc::EventCustom* event) {
        dispatch(listener, Kind::CustomListenerHandler, event);
    });
    if (!ok) {
        delete listener;
        return nullptr;
    }
    listener->autorelease();
    return listener;
}

// A listener that could not be made keeps no handler.
void file_or_release(cc::Ref* listener, int handler, Kind kind)
{
    // Takes over the handler id in both cases, so callers must not release it themselves. An id of
    // 0 means that there was no function to release.
    if (listener)
        ScriptHandlerMgr::getInstance()->registerScriptHandler(listener, handler, kind);
    else if (handler)
        LuaEngine::getInstance()->releaseHandler(handler);
}

int lua_cc_EventListenerAcceleration_create(lua_State* L)
{
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return bindings::wrong_count(L, bindings::kWrongCountLine, "cc.EventListenerAcceleration:create", argc, 1);
    // The function is referenced before the listener exists, but can be filed only afterwards,
    // since the listener's address is part of the key.
    const int handler = refid_ref_function(L, 2);
    auto* listener = create_acceleration_listener();
    file_or_release(listener, handler, Kind::AccelerationListenerHandler);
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
    // A number is accepted as a name too: lua_tolstring turns 42 into the text 42, in place on the
    // stack. Other types leave the name empty.
    if (nameType == LUA_TSTRING || nameType == LUA_TNUMBER) {
        size_t length = 0;
        const char* text = lua_tolstring(L, 2, &length);
        // Assigning with the length keeps names that contain zero bytes whole.
        eventName.assign(text, length);
    }
    const int handler = refid_ref_function(L, 3);
    auto* listener = create_custom_listener(eventName);
    file_or_release(listener, handler, Kind::CustomListenerHandler);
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
    registerListenerEventKinds();
    // Offers create alone: the function is given at creation, so there is no kind to choose later
    // and no Bridge for this class.
    const luaL_Reg functions[] = {{"create", lua_cc_EventListenerCustom_create}, {nullptr, nullptr}};
    bind_class_extras(L, "cc.EventListenerCustom", functions);
}

void lua_cc_EventListenerAcceleration_extend(lua_State* L)
{
    registerListenerEventKinds();
    const luaL_Reg functions[] = {{"create", lua_cc_EventListenerAcceleration_create}, {nullptr, nullptr}};
    bind_class_extras(L, "cc.EventListenerAcceleration", functions);
}

// Ties each kind to its pusher. The two bounds are inclusive, as the single-kind entries show by
// naming the same kind twice. A range must cover just kinds whose forwarders build the payload
// type that its pusher reads, for instance 44 to 47 for TouchesEventPayload.
void registerListenerEventKinds()
{
    registerHandlerKinds(Kind::AccelerationListenerHandler, Kind::AccelerationListenerHandler, pushAcceleration);
    registerHandlerKinds(Kind::CustomListenerHandler, Kind::CustomListenerHandler, pushCustom);
    registerHandlerKinds(Kind::KeyboardPressedHandler, Kind::KeyboardReleasedHandler, pushKeyboard);
    registerHandlerKinds(Kind::TouchBeganHandler, Kind::TouchCancelledHandler, pushTouch);
    registerHandlerKinds(Kind::TouchesBeganHandler, Kind::TouchesCancelledHandler, pushTouches);
    registerHandlerKinds(Kind::MouseDownHandler, Kind::MouseScrollHandler, pushMouse);
}
