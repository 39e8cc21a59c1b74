// Calling the Lua handlers of the studio callbacks. A handler is pushed and
// called on the script engine's main state, also when a coroutine of it
// made the call that filed it.
#pragma once

#include <lua.hpp>

#include "LuaEngine.h"

namespace studio_handlers {

// The script engine's stack when L is its state or a coroutine of it; null
// for a state of its own.
inline LuaStack* mainStack(lua_State* L)
{
    LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
    if (!stack || !L)
        return nullptr;
    lua_State* main = stack->getLuaState();
    return lua_topointer(L, LUA_REGISTRYINDEX) == lua_topointer(main, LUA_REGISTRYINDEX) ? stack : nullptr;
}

// Pushes the arguments with `push` (given the stack) and calls the handler
// with them. Called from the main thread, the call empties the main stack
// afterwards (the engine's handler call); from a coroutine (`caller` is not
// the main state), the main stack is left as it was, since the main thread
// is inside the resume.
template <class Push>
void call(LuaStack* stack, lua_State* caller, int handler, int numArgs, Push push)
{
    if (!stack || handler == 0)
        return;
    push(stack);
    if (caller && caller != stack->getLuaState())
        stack->callHandlerWithResults(handler, numArgs, 0, nullptr);
    else
        stack->callHandler(handler, numArgs);
}

// A handler id owned by the callbacks that share it: released when the
// last of them goes (replaced, cleared, or with the engine object holding
// them).
struct FiledHandler {
    explicit FiledHandler(int handlerId) : id(handlerId) {}
    ~FiledHandler()
    {
        if (id)
            LuaEngine::getInstance()->releaseHandler(id);
    }
    FiledHandler(const FiledHandler&) = delete;
    FiledHandler& operator=(const FiledHandler&) = delete;
    const int id;
};

} // namespace studio_handlers
