// A handler id of the engine's Lua state that a callable of the engine
// keeps: released when the last copy of the callable goes (replaced,
// cleared or with its owner), while the engine still runs that state.
#pragma once

#include "LuaEngine.h"
#include "LuaStack.h"

#include <memory>

struct lua_State;

class LuaHandlerRef {
public:
    LuaHandlerRef(lua_State* L, int handler) : _state(L), _handler(handler) {}
    ~LuaHandlerRef()
    {
        if (LuaStack* stack = stack_if_alive())
            stack->releaseHandler(_handler);
    }
    LuaHandlerRef(const LuaHandlerRef&) = delete;
    LuaHandlerRef& operator=(const LuaHandlerRef&) = delete;

    int handler() const { return _handler; }
    // The engine's stack when the handler is filed in its state, else null.
    LuaStack* stack_if_alive() const
    {
        LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
        return _handler && stack && stack->getLuaState() == _state ? stack : nullptr;
    }

    static std::shared_ptr<LuaHandlerRef> make(lua_State* L, int handler)
    {
        return std::make_shared<LuaHandlerRef>(L, handler);
    }

private:
    lua_State* _state;
    int _handler;
};
