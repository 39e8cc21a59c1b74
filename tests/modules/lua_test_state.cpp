// Harness of the Lua module tests.
#include "lua_test_state.h"

#include "lua_cmodules.h"

namespace {

// Owns one Lua state and runs test scripts in it. The constructor opens the libraries, files the
// modules and points the search path at the scripts' folder; globals and extra openers can then be
// added before a script runs. A run reports load errors, runtime errors, a missing end marker and
// a changed stack height as separate failures.
const char* const kScriptDir = DORVANE_SOURCE_DIR "/tests/modules/lua/";
const char* const kEndMarker = "END OF TESTS";

} // namespace

LuaTestState::LuaTestState() : L_(luaL_newstate())
{
    luaL_openlibs(L_);
    preloadLuaCModules(L_);
    preload("pack", luaopen_pack);  // filed by the start-up in the program
    lua_getglobal(L_, "package");
    // The path is replaced rather than extended, so require finds Lua files in the scripts' folder
    // only.
    lua_pushstring(L_, (std::string(kScriptDir) + "?.lua").c_str());
    lua_setfield(L_, -2, "path");
    lua_pop(L_, 1);
}

LuaTestState::~LuaTestState()
{
    lua_close(L_);
}

void LuaTestState::setGlobal(const char* name, const std::string& value)
{
    lua_pushlstring(L_, value.data(), value.size());
    lua_setglobal(L_, name);
}

void LuaTestState::setGlobal(const char* name, double value)
{
    lua_pushnumber(L_, value);
    lua_setglobal(L_, name);
}

void LuaTestState::preload(const char* name, lua_CFunction opener)
{
    lua_getglobal(L_, "package");
    lua_getfield(L_, -1, "preload");
    lua_pushcfunction(L_, opener);
    lua_setfield(L_, -2, name);
    lua_pop(L_, 2);
}

::testing::AssertionResult LuaTestState::run(const std::string& file)
{
    // The traceback function lands at index top + 1, which is the handler index the protected call
    // is given.
    int top = lua_gettop(L_);
    lua_getglobal(L_, "debug");
    lua_getfield(L_, -1, "traceback");
    lua_remove(L_, -2);
    std::string path = kScriptDir + file;
    if (luaL_loadfile(L_, path.c_str()) != 0 || lua_pcall(L_, 0, 1, top + 1) != 0) {
        // An error value that is neither string nor number gives null here. The text is copied
        // before the stack is cut, as Lua owns the original.
        std::string message = lua_tostring(L_, -1) ? lua_tostring(L_, -1) : "(no message)";
        lua_settop(L_, top);
        return ::testing::AssertionFailure() << file << " failed:\n" << message;
    }
    const char* result = lua_tostring(L_, -1);
    bool finished = result && std::string(result) == kEndMarker;
    lua_pop(L_, 2);
    if (!finished)
        return ::testing::AssertionFailure() << file << " stopped before its end marker";
    if (lua_gettop(L_) != top)
        return ::testing::AssertionFailure() << file << " changed the stack: " << top << " -> " << lua_gettop(L_);
    return ::testing::AssertionSuccess();
}
