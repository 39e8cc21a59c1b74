// LuaEngine: the script events of the engine and the handler-kind events of
// the bridges, each turned into a call of the handler filed for its object.
#include "LuaEngine.h"

#include "ScriptHandlerMgr.h"
#include "2d/Node.h"
#include "base/Event.h"
#include "base/EventCustom.h"
#include "base/EventAcceleration.h"
#include "base/Touch.h"
#include "tolua_refid.h"

#include <lua.hpp>

#include <vector>

namespace {

using Kind = ScriptHandlerMgr::HandlerKind;

// A handler id of 0 stands for no handler filed, and the callers below test for it before they
// push anything. The int form serves kinds that arrive as plain numbers or come from arithmetic on
// the enumeration.
int find(void* object, Kind kind) { return ScriptHandlerMgr::getInstance()->findHandler(object, kind); }
int find(void* object, int kind) { return find(object, static_cast<Kind>(kind)); }

// Whether kind lies in first..last of the enumeration.
bool within(int kind, Kind first, Kind last)
{
    return kind >= static_cast<int>(first) && kind <= static_cast<int>(last);
}

// Indexed by the action number of the event, so the order is fixed: action 2 gives
// "enterTransitionFinish". The range test in dispatchNodeEvent must follow the length of this
// array.
const char* const kNodeEventNames[] = {"enter", "exit", "enterTransitionFinish", "exitTransitionStart", "cleanup"};
// Shared by the single and the multi-touch dispatch, which both test for 0..3 before they index
// it.
const char* const kTouchEventNames[] = {"began", "moved", "ended", "cancelled"};

constexpr int kKeyBack = 6;
constexpr int kKeyMenu = 18;

// The location in view, converted by the director to GL coordinates.
cc::Vec2 glLocation(cc::Touch* touch) { return touch->getLocation(); }

// Script events carry the object as the Ref pointer it was pushed as.
cc::Ref* asRef(void* object) { return static_cast<cc::Ref*>(object); }

} // namespace

// Data is known to be non-null once past the first test, so the methods below cast and read it
// without testing it again. The type alone decides which record the pointer is cast to; a type
// with no case gives 0.
int LuaEngine::dispatchScriptEvent(cc::ScriptEvent* event)
{
    if (!event || !event->data)
        return 0;
    switch (event->type) {
    case cc::ScriptEventKind::NodeEvent: return dispatchNodeEvent(event->data);
    case cc::ScriptEventKind::MenuItemEvent: return dispatchMenuItemEvent(event->data);
    case cc::ScriptEventKind::CallFuncEvent: return dispatchCallFuncEvent(event->data);
    case cc::ScriptEventKind::ScheduleEvent: return dispatchScheduleEvent(event->data);
    case cc::ScriptEventKind::TouchEvent: return dispatchTouchEvent(event->data);
    case cc::ScriptEventKind::TouchesEvent: return dispatchTouchesEvent(event->data);
    case cc::ScriptEventKind::KeypadEvent: return dispatchKeypadEvent(event->data);
    case cc::ScriptEventKind::AccelerometerEvent: return dispatchAccelerometerEvent(event->data);
    case cc::ScriptEventKind::ControlEvent: return dispatchControlEvent(event->data);
    case cc::ScriptEventKind::CommonEvent: return dispatchCommonEvent(event->data);
    }
    return 0;
}

int LuaEngine::dispatchNodeEvent(void* data)
{
    auto* basic = static_cast<cc::BasicScriptData*>(data);
    auto* action = static_cast<int*>(basic->value);
    const int handler = find(basic->nativeObject, Kind::NodeHandler);
    // Tested before the first push: only the call empties the stack, so a return after a push
    // would leave the value behind.
    if (!handler || !action || *action < 0 || *action > 4)
        return 0;
    _stack->pushString(kNodeEventNames[*action]);
    return call(handler, 1);
}

int LuaEngine::dispatchMenuItemEvent(void* data)
{
    auto* basic = static_cast<cc::BasicScriptData*>(data);
    const int handler = find(basic->nativeObject, Kind::MenuTapHandler);
    // The void pointer must go back to the Ref type it was stored as before dynamic_cast can look
    // at the real class. A null object, or one that is no Node, ends with a null item and no call.
    auto* item = dynamic_cast<cc::Node*>(asRef(basic->nativeObject));
    if (!handler || !item)
        return 0;
    _stack->pushInteger(item->getTag());
    _stack->pushObject(item, "cc.MenuItem");
    return call(handler, 2);
}

int LuaEngine::dispatchCallFuncEvent(void* data)
{
    auto* basic = static_cast<cc::BasicScriptData*>(data);
    const int handler = find(basic->nativeObject, Kind::CallFuncHandler);
    if (!handler)
        return 0;
    // The value is optional here: when there is one, it is the node handed to the handler,
    // otherwise the handler runs without arguments.
    if (basic->value) {
        _stack->pushObject(asRef(basic->value), "cc.Node");
        return call(handler, 1);
    }
    return call(handler, 0);
}

// The record brings the handler id itself, so no object is looked up. An id that names no function
// is harmless: callHandler then gives 0 and still clears the pushed time.
int LuaEngine::dispatchScheduleEvent(void* data)
{
    auto* schedule = static_cast<cc::SchedulerScriptData*>(data);
    _stack->pushFloat(schedule->elapse);
    return call(schedule->handler, 1);
}

int LuaEngine::dispatchTouchEvent(void* data)
{
    auto* touchData = static_cast<cc::TouchScriptData*>(data);
    if (!touchData->nativeObject || !touchData->touch)
        return 0;
    const int handler = find(touchData->nativeObject, Kind::LayerTouchHandler);
    const int action = touchData->actionType;
    if (!handler || action < 0 || action > 3)
        return 0;
    // The handler receives three arguments, for example ("began", 120, 80), with the location
    // already in GL coordinates.
    _stack->pushString(kTouchEventNames[action]);
    const cc::Vec2 location = glLocation(touchData->touch);
    _stack->pushFloat(location.x);
    _stack->pushFloat(location.y);
    return call(handler, 3);
}

// Uses the same handler kind as a single touch, but the arguments differ: the action name and one
// flat table in place of two coordinates.
int LuaEngine::dispatchTouchesEvent(void* data)
{
    auto* touchesData = static_cast<cc::TouchesScriptData*>(data);
    if (!touchesData->nativeObject || !touchesData->touches || touchesData->touches->empty())
        return 0;
    const int handler = find(touchesData->nativeObject, Kind::LayerTouchHandler);
    const int action = touchesData->actionType;
    if (!handler || action < 0 || action > 3)
        return 0;
    _stack->pushString(kTouchEventNames[action]);
    lua_State* L = _stack->getLuaState();
    // Each touch takes three consecutive slots: x, y and id. Two touches fill 1 to 6, with the
    // second touch's id at 6, so a script walks the table in steps of three. Each lua_rawseti pops
    // its value, which brings the table back to the top.
    lua_newtable(L);
    int index = 1;
    for (cc::Touch* touch : *touchesData->touches) {
        const cc::Vec2 location = glLocation(touch);
        lua_pushnumber(L, location.x);
        lua_rawseti(L, -2, index++);
        lua_pushnumber(L, location.y);
        lua_rawseti(L, -2, index++);
        lua_pushinteger(L, touch->getId());
        lua_rawseti(L, -2, index++);
    }
    return call(handler, 2);
}

int LuaEngine::dispatchKeypadEvent(void* data)
{
    auto* keypad = static_cast<cc::KeypadScriptData*>(data);
    const int handler = find(keypad->nativeObject, Kind::KeypadHandler);
    // Only the back and menu keys have a name to pass; others call nothing.
    if (!handler || (keypad->keyCode != kKeyBack && keypad->keyCode != kKeyMenu))
        return 0;
    // Just two codes pass the test above, so whatever is not the back key is the menu key here.
    _stack->pushString(keypad->keyCode == kKeyBack ? "backClicked" : "menuClicked");
    return call(handler, 1);
}

int LuaEngine::dispatchAccelerometerEvent(void* data)
{
    auto* accData = static_cast<cc::AccelerometerScriptData*>(data);
    if (!accData->nativeObject || !accData->acc)
        return 0;
    const int handler = find(accData->nativeObject, Kind::AccelerometerHandler);
    if (!handler)
        return 0;
    _stack->pushFloat(static_cast<float>(accData->acc->x));
    _stack->pushFloat(static_cast<float>(accData->acc->y));
    _stack->pushFloat(static_cast<float>(accData->acc->z));
    _stack->pushFloat(static_cast<float>(accData->acc->timestamp));
    return call(handler, 4);
}

// One event can reach several handlers, since each of the bits 0..8 of the mask has a handler kind
// of its own, counted up from ControlEventHandler. With mask 5, bits 0 and 2 are set, and the
// handlers of kinds +0 and +2 run in that order, both given the whole mask 5. The result is the
// answer of the last handler called, or 0 when none was.
int LuaEngine::dispatchControlEvent(void* data)
{
    auto* basic = static_cast<cc::BasicScriptData*>(data);
    auto* mask = static_cast<int*>(basic->value);
    if (!basic->nativeObject || !mask)
        return 0;
    int result = 0;
    for (int bit = 0; bit <= 8; ++bit) {
        if (!(*mask & (1 << bit)))
            continue;
        const int handler = find(basic->nativeObject, Kind::ControlEventHandler + bit);
        if (!handler)
            continue;
        // Pushed again for each bit, because the call before it emptied the stack.
        _stack->pushObject(asRef(basic->nativeObject), "cc.Ref");
        _stack->pushInteger(*mask);
        result = call(handler, 2);
    }
    return result;
}

// Like the schedule event, this carries its handler id. The source is a second argument only when
// there is one.
int LuaEngine::dispatchCommonEvent(void* data)
{
    auto* record = static_cast<cc::HandlerEventData*>(data);
    if (record->handler == 0)
        return 0;
    _stack->pushString(record->eventName);
    if (record->eventSource) {
        // Without a class name the source is pushed under the base type, so the script still gets
        // an object.
        const char* type = record->eventSourceClassName[0] ? record->eventSourceClassName : "cc.Ref";
        _stack->pushObject(record->eventSource, type);
        return call(record->handler, 2);
    }
    return call(record->handler, 1);
}

namespace {

// An entry whose push is null marks a kind that nobody filed, which is how the gaps left by a
// resize are told apart.
struct HandlerKindEntry {
    HandlerKindPusher push = nullptr;
    HandlerKindAnswer answer = HandlerKindAnswer::Handler;
};

// Built on first use, so a bridge can file its kinds at any moment of start-up. The kind number is
// the index.
std::vector<HandlerKindEntry>& handlerKindEntries()
{
    static std::vector<HandlerKindEntry> entries;
    return entries;
}

} // namespace

// Both ends are included. Filing kinds 30 to 32 into an empty table grows it to 33 entries; those
// below 30 keep a null pusher and dispatch to nothing.
void registerHandlerKinds(Kind first, Kind last, HandlerKindPusher pusher, HandlerKindAnswer answer)
{
    auto& entries = handlerKindEntries();
    for (int kind = static_cast<int>(first); kind <= static_cast<int>(last); ++kind) {
        // A negative kind would turn into a huge index once cast to size_t.
        if (kind < 0)
            continue;
        if (static_cast<size_t>(kind) >= entries.size())
            entries.resize(static_cast<size_t>(kind) + 1);
        entries[static_cast<size_t>(kind)] = {pusher, answer};
    }
}

// The pusher runs last, after the record, the kind and the handler have been found good, so the
// early returns leave the stack untouched. The pusher's count must equal what it pushed, since it
// tells the call where the arguments begin.
int LuaEngine::dispatchHandlerKindEvent(int kind, void* data)
{
    auto* record = static_cast<HandlerKindEventRecord*>(data);
    if (!record || !record->source || !record->payload)
        return 0;
    const auto& entries = handlerKindEntries();
    if (kind < 0 || static_cast<size_t>(kind) >= entries.size() || !entries[static_cast<size_t>(kind)].push)
        return 0;
    const HandlerKindEntry& entry = entries[static_cast<size_t>(kind)];
    const int handler = find(record->source, kind);
    if (!handler)
        return 0;
    const int count = entry.push(*_stack, kind, record->source, record->payload);
    // The pusher may have pushed some arguments before it gave up, so they are cleared here.
    if (count < 0) {
        _stack->clearStack();
        return 0;
    }
    const int result = call(handler, count);
    // For a Zero kind the handler still runs; just its answer is withheld from the caller.
    return entry.answer == HandlerKindAnswer::Zero ? 0 : result;
}

// The return value is 1 when the handler ran and 0 when it did not; what the handler answered goes
// to the reader. The kind decides how many results are asked for: two for a cell size, one
// otherwise. resultCount only has to be positive.
int LuaEngine::dispatchTableDataSourceEvent(int kind, void* data, int resultCount, const void* callback)
{
    auto* record = static_cast<HandlerKindEventRecord*>(data);
    if (!within(kind, Kind::TableCellSizeHandler, Kind::TableCellCountHandler) || resultCount <= 0 || !record ||
        !record->source || !record->payload)
        return 0;
    const bool count = kind == static_cast<int>(Kind::TableCellCountHandler);
    auto* payload = static_cast<TableDataSourcePayload*>(record->payload);
    const int handler = find(record->source, kind);
    // The count question is about the whole table, so it alone may come without an index.
    if (!handler || (!count && !payload->index))
        return 0;
    // An empty reader makes callHandlerWithResults drop the results itself.
    const LuaResultReader empty;
    const LuaResultReader& reader = callback ? *static_cast<const LuaResultReader*>(callback) : empty;
    _stack->pushObject(record->source, "cc.TableView");
    if (count)
        return _stack->callHandlerWithResults(handler, 1, 1, reader);
    _stack->pushLong(static_cast<int32_t>(*payload->index));
    const bool size = kind == static_cast<int>(Kind::TableCellSizeHandler);
    return _stack->callHandlerWithResults(handler, 2, size ? 2 : 1, reader);
}
