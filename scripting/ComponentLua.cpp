/*
 * Ties an engine component to a table returned by a Lua script. Creation adjusts the file name,
 * runs the script and files its table in the Lua registry under a number kept as text; the
 * destructor removes that entry. Each engine callback looks its function up in the filed table,
 * pushes the component as self and calls it through the LuaStack. The load flag guards all of
 * this: a component whose script failed has no key, so its callbacks return early.
 */
#include "ComponentLua.h"

#include <cstring>

#include <lua.hpp>

#include "LuaEngine.h"
#include "LuaObjectConversions.h"
#include "platform/FileUtils.h"

namespace {

// Registry key of the table of script tables, by component key.
const char* const kComponentTable = "component";
const char* const kOnEnter = "onEnter";
const char* const kOnExit = "onExit";
const char* const kUpdate = "update";
const char* const kLuaType = "cc.ComponentLua";

// Counts the script tables stored in this process; the count is each one's key.
int s_componentCount = 0;

lua_State* script_state() { return LuaEngine::getInstance()->getLuaStack()->getLuaState(); }

// Pushes registry["component"], made on first use.
void push_component_table(lua_State* L)
{
    // Leaves exactly one value on the stack on both paths, which the caller has to pop or remove.
    lua_getfield(L, LUA_REGISTRYINDEX, kComponentTable);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    lua_newtable(L);
    // setfield pops the value it stores, so a second reference is pushed first and the new table
    // stays on top for the caller.
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, kComponentTable);
}

bool ends_with(const std::string& text, const char* suffix)
{
    // The size test comes first because the subtraction is unsigned and would wrap for a text
    // shorter than the suffix.
    size_t length = std::strlen(suffix);
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

// The binding runtime's own fields of a class metatable, which a script
// table must not replace: hidden fields (".get", ".backup", ...) and the
// class events.
bool is_runtime_field(lua_State* L, int key)
{
    // The type is tested before lua_tostring, which would change a number key in place and confuse
    // the lua_next loop that is walking the table.
    if (lua_type(L, key) != LUA_TSTRING)
        return false;
    const char* name = lua_tostring(L, key);
    return name[0] == '.' || std::strcmp(name, "__index") == 0 || std::strcmp(name, "__newindex") == 0 ||
           std::strcmp(name, "__gc") == 0 || std::strcmp(name, "__call") == 0;
}

} // namespace

namespace cc {

ComponentLua* ComponentLua::create(const std::string& scriptFileName)
{
    lua_State* L = script_state();
    push_component_table(L);
    // The push is made only for its side effect, that the registry table exists before the script
    // runs.
    lua_pop(L, 1);
    std::string fileName = scriptFileName;
    fixScriptExtension(fileName);
    auto* component = new ComponentLua(fileName);
    component->autorelease();
    return component;
}

ComponentLua::ComponentLua(const std::string& scriptFileName) : _scriptFileName(scriptFileName)
{
    _succeedLoadingScript = loadAndExecuteScript();
}

ComponentLua::~ComponentLua()
{
    // A component that did not load never received a key, so there is no entry to remove.
    if (!_succeedLoadingScript)
        return;
    lua_State* L = script_state();
    push_component_table(L);
    lua_pushstring(L, _strIndex.c_str());
    // Storing nil under the key deletes the entry, which lets Lua collect the script's table once
    // nothing else refers to it.
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

void ComponentLua::fixScriptExtension(std::string& fileName)
{
    if (FileUtils::getInstance()->isFileExist(fileName))
        return;
    // A missing "hero.lua" becomes "hero.luac", and the other way round. The new name is not
    // checked here; if it is missing too, loading fails later.
    if (ends_with(fileName, ".lua"))
        fileName += "c";
    else if (ends_with(fileName, ".luac"))
        fileName.pop_back();
}

bool ComponentLua::loadAndExecuteScript()
{
    LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
    lua_State* L = stack->getLuaState();
    std::string fullPath = FileUtils::getInstance()->fullPathForFilename(_scriptFileName);
    std::string script = fullPath.empty() ? std::string() : FileUtils::getInstance()->getStringFromFile(fullPath);
    // A missing file and an empty one end alike: the component exists but is not loaded.
    if (script.empty())
        return false;
    if (stack->loadScriptBuffer(L, script.data(), script.size(), fullPath.c_str()) != 0) {
        lua_pop(L, 1);
        return false;
    }
    // Runs the chunk with no arguments and asks for one result. On failure the single value left
    // is the error, popped so that the stack is as it was before.
    if (lua_pcall(L, 0, 1, 0) != 0) {
        lua_pop(L, 1);
        return false;
    }
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    // The checked table must be on top at this point, since storeScriptTable takes it from there
    // and pops it.
    storeScriptTable();
    return true;
}

// Stores the table on top (popped) under the next key and copies its fields
// into the class metatable.
void ComponentLua::storeScriptTable()
{
    lua_State* L = script_state();
    int table = lua_gettop(L);
    // The count is raised before use and never lowered, so the first key is "1" and a destroyed
    // component's key is not given out again.
    _strIndex = std::to_string(++s_componentCount);
    push_component_table(L);
    lua_pushstring(L, _strIndex.c_str());
    lua_pushvalue(L, table);
    lua_rawset(L, -3);
    lua_pop(L, 1);

    push_lua_object(L, kLuaType, this);
    // The fields go into the metatable of the whole class, so a later script's field replaces an
    // earlier one of the same name. The engine callbacks are not affected, because they read each
    // component's own filed table.
    if (lua_getmetatable(L, -1)) {
        int metatable = lua_gettop(L);
        lua_pushnil(L);
        while (lua_next(L, table)) {
            if (!is_runtime_field(L, -2)) {
                // Turns key, value into key, key, value. rawset then consumes the upper pair and
                // leaves one key, which lua_next needs to go on.
                lua_pushvalue(L, -2);
                lua_insert(L, -2);
                lua_rawset(L, metatable);
            } else {
                lua_pop(L, 1);
            }
        }
    }
    // Drops the script table and everything above it at once, whether or not a metatable was
    // found.
    lua_settop(L, table - 1);
}

bool ComponentLua::pushScriptFunction(const char* name) const
{
    if (!_succeedLoadingScript)
        return false;
    lua_State* L = script_state();
    push_component_table(L);
    lua_getfield(L, -1, _strIndex.c_str());
    // Removes the component table from below the result, so that a single value remains to be
    // tested, returned or popped.
    lua_remove(L, -2);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_getfield(L, -1, name);
    lua_remove(L, -2);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    return true;
}

void* ComponentLua::getScriptObject() const
{
    lua_State* L = script_state();
    if (!_succeedLoadingScript) {
        // A value is pushed on this path too, so the binding can return one result in either case.
        lua_pushnil(L);
        return nullptr;
    }
    push_component_table(L);
    lua_getfield(L, -1, _strIndex.c_str());
    lua_remove(L, -2);
    return nullptr;
}

void ComponentLua::onEnter()
{
    if (!pushScriptFunction(kOnEnter))
        return;
    // The function is already on the stack and its arguments go above it; the component is the
    // self of a script function declared with a colon.
    push_lua_object(script_state(), kLuaType, this);
    LuaEngine::getInstance()->getLuaStack()->callFunction(1);
}

void ComponentLua::onExit()
{
    if (!pushScriptFunction(kOnExit))
        return;
    push_lua_object(script_state(), kLuaType, this);
    LuaEngine::getInstance()->getLuaStack()->callFunction(1);
}

void ComponentLua::update(float delta)
{
    if (!pushScriptFunction(kUpdate))
        return;
    lua_State* L = script_state();
    push_lua_object(L, kLuaType, this);
    lua_pushnumber(L, delta);
    // The 2 covers self and delta, and has to change along with the pushes above.
    LuaEngine::getInstance()->getLuaStack()->callFunction(2);
}

} // namespace cc
