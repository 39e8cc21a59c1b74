// db.CCArmatureDisplay functions written by hand: dispose (nil as self does
// nothing), and addDBEventListener and removeDBEventListener (the kit's
// events call Lua functions).
#include "lua_dragonbones_auto.hpp"

#include <lua.hpp>

#include <memory>
#include <string>

#include "Factory.h"
#include "LuaEngine.h"
#include "LuaScalarConversions.h"
#include "LuaStack.h"
#include "ScriptHandlerMgr.h"
#include "ScriptValue.h"
#include "base/ScriptSupport.h"
#include "lua_binding_support.h"
#include "tolua_refid.h"

namespace {

// Reads an optional boolean at index (nil or absent is the fallback).
bool read_flag(lua_State* L, int index, bool fallback, bool& out)
{
    if (lua_isnoneornil(L, index)) {
        out = lua_isnone(L, index) ? fallback : false;
        return true;
    }
    if (!lua_isboolean(L, index))
        return false;
    out = lua_toboolean(L, index) != 0;
    return true;
}

using dragonBones::CCArmatureDisplay;
using dragonBones::EventObject;
using Kind = ScriptHandlerMgr::HandlerKind;

const char* const kArmatureDisplayType = "db.CCArmatureDisplay";

// A Lua function filed for a display under a kind of its own. It is released
// when the kit lets the listener go (removeDBEventListener, or the display's
// dispatcher going with the display); the display's going releases every
// function filed for it as well.
class FiledFunction {
public:
    FiledFunction(CCArmatureDisplay* display, Kind kind) : _display(display), _kind(kind) {}
    FiledFunction(const FiledFunction&) = delete;
    FiledFunction& operator=(const FiledFunction&) = delete;
    ~FiledFunction()
    {
        if (cc::ScriptEngineManager::getInstance()->getScriptEngine() != nullptr)
            ScriptHandlerMgr::getInstance()->unregisterScriptHandler(static_cast<cc::Ref*>(_display), _kind);
    }
    // Calls the function with one table {type, name, animationName}; an error
    // in it is logged as any callback's is.
    void call(const std::string& type, const EventObject* event) const
    {
        const int handler = ScriptHandlerMgr::getInstance()->findHandler(static_cast<cc::Ref*>(_display), _kind);
        LuaStack* stack = handler != 0 ? LuaEngine::getInstance()->getLuaStack() : nullptr;
        if (stack == nullptr || stack->getLuaState() == nullptr)
            return;
        ScriptValueDict table;
        table["type"] = ScriptValue::fromString(event != nullptr ? event->type : type);
        table["name"] = ScriptValue::fromString(event != nullptr ? event->name : std::string());
        table["animationName"] = ScriptValue::fromString(event != nullptr ? event->animationName : std::string());
        stack->pushScriptValueDict(table);
        stack->callHandlerWithResults(handler, 1, 0, nullptr);
    }

private:
    CCArmatureDisplay* _display;
    Kind _kind;
};

// The event type at index 2, after the count of arguments (2) is checked.
bool read_type(lua_State* L, const char* message, std::string& type)
{
    const int argc = lua_gettop(L) - 1;
    if (argc != 2)
        bindings::wrong_count(L, bindings::kWrongCountInstance, message, argc, 2);  // does not return
    return read_lua_string(L, 2, &type, message);
}

} // namespace

// display:dispose([disposeProxy = true]); nil as self does nothing.
int lua_dragonbones_CCArmatureDisplay_dispose(lua_State* L)
{
    if (lua_isnil(L, 1))
        return 0;
    const char* message = "db.CCArmatureDisplay:dispose";
    auto* self = bindings::checked_self<dragonBones::CCArmatureDisplay>(L, "db.CCArmatureDisplay", message);
    const int argc = lua_gettop(L) - 1;
    if (argc > 1)
        return bindings::wrong_count(L, bindings::kWrongCountInstance, message, argc, 0);
    bool disposeProxy = true;
    if (!read_flag(L, 2, true, disposeProxy))
        return bindings::invalid_arguments(L, "lua_dragonbones_CCArmatureDisplay_dispose");
    static_cast<dragonBones::IArmatureProxy*>(self)->dispose(disposeProxy);
    lua_settop(L, 1);
    return 1;
}

// display:addDBEventListener(type, f) -> display: f is called with a table
// {type, name, animationName} for each event of that type the display gets;
// several functions may listen to one type. A value that is no function
// registers nothing.
int lua_dragonbones_CCArmatureDisplay_addDBEventListener(lua_State* L)
{
    const char* message = "db.CCArmatureDisplay:addDBEventListener";
    auto* self = bindings::checked_self<CCArmatureDisplay>(L, kArmatureDisplayType, message);
    std::string type;
    if (!read_type(L, message, type))
        return bindings::invalid_arguments(L, "lua_dragonbones_CCArmatureDisplay_addDBEventListener");
    if (lua_isfunction(L, 3)) {
        const int handler = refid_ref_function(L, 3);
        const Kind kind = ScriptHandlerMgr::getInstance()->registerCustomHandler(static_cast<cc::Ref*>(self), handler);
        auto function = std::make_shared<const FiledFunction>(self, kind);
        self->addDBEventListener(type, [function, type](EventObject* event) { function->call(type, event); });
    }
    lua_settop(L, 1);
    return 1;
}

// display:removeDBEventListener(type, f) -> display: every listener of that
// type goes (the kit does not look at the function), and its functions are
// released.
int lua_dragonbones_CCArmatureDisplay_removeDBEventListener(lua_State* L)
{
    const char* message = "db.CCArmatureDisplay:removeDBEventListener";
    auto* self = bindings::checked_self<CCArmatureDisplay>(L, kArmatureDisplayType, message);
    std::string type;
    if (!read_type(L, message, type))
        return bindings::invalid_arguments(L, "lua_dragonbones_CCArmatureDisplay_removeDBEventListener");
    self->removeDBEventListener(type, nullptr);
    lua_settop(L, 1);
    return 1;
}
