// Module "hook": a call profiler for scripts.
//
// hook.new(profiler) returns a function to install with debug.sethook for
// call and return events. It names each function entered or left, keeps the
// start times of the calls in progress per name, and when the outermost call
// of a name returns hands name, start and end time to profiler.save. With
// profiler.config.verbose set it reports every event through profiler.log.
//
// Times are seconds with millisecond steps on a monotonic clock counted from
// the start of the process.
#include "lua_cmodules.h"

#include <chrono>
#include <string>

namespace {

// Upvalues of the hook closure.
constexpr int kProfiler = 1;
constexpr int kNames = 2;   // function -> name
constexpr int kCalls = 3;   // name -> start times of the calls in progress
constexpr int kConfig = 4;  // profiler.config as it was at hook.new

const auto kProcessStart = std::chrono::steady_clock::now();

double now()
{
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - kProcessStart);
    return static_cast<double>(ms.count()) / 1000.0;
}

// Pushes the name of the function of activation record ar (cached per function).
void pushFunctionName(lua_State* L, lua_Debug* ar)
{
    lua_getinfo(L, "f", ar);
    lua_pushvalue(L, -1);
    lua_rawget(L, lua_upvalueindex(kNames));
    if (lua_toboolean(L, -1)) {
        lua_remove(L, -2);
        return;
    }
    lua_pop(L, 1);
    lua_getinfo(L, "Sn", ar);
    if (ar->what[0] == 'C')
        lua_pushfstring(L, "<Builtin> %s", ar->name);
    else if (ar->namewhat[0] != '\0')
        lua_pushfstring(L, "<%s:%d> %s", ar->source, ar->linedefined, ar->name);
    else
        lua_pushfstring(L, "<%s:%d> ::UNKNOWN::", ar->source, ar->linedefined);
    lua_pushvalue(L, -2);
    lua_pushvalue(L, -2);
    lua_rawset(L, lua_upvalueindex(kNames));  // names[function] = name
    lua_remove(L, -2);
}

// Pushes field `key` of the profiler object.
void pushProfilerField(lua_State* L, const char* key)
{
    lua_getfield(L, lua_upvalueindex(kProfiler), key);
}

// The hook: (event [, line]). Stack during the work: name.
int hook_event(lua_State* L)
{
    std::string event = luaL_optstring(L, 1, "");
    lua_settop(L, 0);
    lua_Debug ar;
    if (!lua_getstack(L, 1, &ar))
        return 0;
    pushFunctionName(L, &ar);

    lua_getfield(L, lua_upvalueindex(kConfig), "verbose");
    bool verbose = lua_toboolean(L, -1);
    lua_pop(L, 1);
    if (verbose) {
        pushProfilerField(L, "log");
        lua_pushfstring(L, "%s: %s", lua_tostring(L, 1), event.c_str());
        lua_call(L, 1, 0);
    }

    char kind = event.empty() ? '\0' : event[0];
    if (kind == 'c') {
        lua_pushvalue(L, 1);
        lua_rawget(L, lua_upvalueindex(kCalls));
        if (!lua_toboolean(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushvalue(L, 1);
            lua_pushvalue(L, -2);
            lua_rawset(L, lua_upvalueindex(kCalls));
        }
        lua_pushnumber(L, now());
        lua_rawseti(L, -2, static_cast<int>(lua_objlen(L, -2)) + 1);
    } else if (kind == 'r') {
        lua_pushvalue(L, 1);
        lua_rawget(L, lua_upvalueindex(kCalls));
        if (lua_isnil(L, -1))
            return 0;
        int n = static_cast<int>(lua_objlen(L, -1));
        if (n == 1) {
            pushProfilerField(L, "save");
            lua_pushvalue(L, 1);
            lua_rawgeti(L, -3, 1);
            lua_pushnumber(L, now());
            lua_call(L, 3, 0);
        }
        lua_pushnil(L);
        lua_rawseti(L, -2, n);
    }
    return 0;
}

// hook.new(profiler) -> hook function
int hook_new(lua_State* L)
{
    lua_settop(L, 1);
    lua_newtable(L);  // names
    lua_newtable(L);  // calls
    lua_getfield(L, 1, "config");
    lua_pushcclosure(L, hook_event, 4);
    return 1;
}

const luaL_Reg hook_functions[] = {
    {"new", hook_new},
    {nullptr, nullptr},
};

} // namespace

extern "C" int luaopen_hook(lua_State* L)
{
    lua_newtable(L);
    luaL_register(L, nullptr, hook_functions);
    return 1;
}
