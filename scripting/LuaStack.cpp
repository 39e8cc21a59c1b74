// LuaStack: state start-up, pushes and protected calls into Lua.
#include "LuaStack.h"

#include "LuaErrors.h"
#include "LuaRegistrations.h"
#include "ScriptInterrupt.h"
#include "ScriptLoader.h"
#include "deprecated/Array.h"
#include "deprecated/Scalars.h"
#include "deprecated/String.h"
#include "tolua_refid.h"
#include "base/Ref.h"

#include <lua.hpp>
#include <tolua++.h>

#include <cstdio>
#include <string>

namespace {

// Joins the arguments' tostring texts with tabs; raises when tostring gives
// no string.
std::string printText(lua_State* L)
{
    // Counted before tostring is pushed, so the loop covers the arguments alone.
    const int n = lua_gettop(L);
    std::string text;
    lua_getglobal(L, "tostring");
    for (int i = 1; i <= n; ++i) {
        // The function stays on top between rounds, and a copy is consumed by each call. Arguments
        // are addressed from the bottom, so these pushes do not shift them.
        lua_pushvalue(L, -1);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        size_t length = 0;
        const char* s = lua_tolstring(L, -1, &length);
        if (!s)
            luaL_error(L, lua_texts::kPrintNeedsString);
        if (i > 1)
            text += '\t';
        // Copied before the pop, after which Lua may collect the string. The explicit length keeps
        // zero bytes in the text.
        text.append(s, length);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return text;
}

// Writes nothing, but still converts the arguments: __tostring metamethods run, and a bad one
// raises just as it does in release_print.
int lua_print(lua_State* L)
{
    printText(L);
    return 0;
}

int lua_release_print(lua_State* L)
{
    const std::string text = printText(L);
    cc::log(lua_texts::kPrintLine, text.c_str());
    return 0;
}

const luaL_Reg kGlobalFunctions[] = {
    {"print", lua_print},
    {"release_print", lua_release_print},
    {nullptr, nullptr},
};

// A handler's first result as an integer: numbers and numeric strings
// truncated, booleans 0 or 1, anything else 0.
int resultAsInt(lua_State* L, int index)
{
    // Tested first because it also accepts numeric strings: "12" gives 12, while true falls to the
    // next test and gives 1.
    if (lua_isnumber(L, index))
        return static_cast<int>(lua_tointeger(L, index));
    if (lua_isboolean(L, index))
        return lua_toboolean(L, index) ? 1 : 0;
    return 0;
}

} // namespace

// The stack is handed out autoreleased, so a caller that wants to keep it must retain it.
LuaStack* LuaStack::create(const LuaRegistration* registrations)
{
    auto* stack = new LuaStack();
    stack->init(registrations);
    stack->autorelease();
    return stack;
}

// Wraps a state that is already set up: init is not run, so no libraries are opened, no
// registrations run and no watch is started.
LuaStack* LuaStack::attachState(lua_State* L)
{
    auto* stack = new LuaStack();
    stack->_state = L;
    stack->autorelease();
    return stack;
}

LuaStack::~LuaStack()
{
    if (_state) {
        // Taken off the watch while the state is still open, since the pointer is useless after
        // lua_close.
        script_interrupt::unwatch(_state);
        lua_close(_state);
    }
}

// The order matters. The libraries come first because later steps use the package table, and the
// reference tables exist before a registration can need them. Registrations must leave the Lua
// stack as they found it, or the pop after them removes the wrong value.
bool LuaStack::init(const LuaRegistration* registrations)
{
    _state = luaL_newstate();
    luaL_openlibs(_state);
    refid_tables_open(_state);
    // Leaves _G on top while the registrations run: constants registered at
    // top level land in the globals.
    luaL_register(_state, "_G", kGlobalFunctions);
    run_registrations(registrations, _state);
    lua_pop(_state, 1);
    installModuleLoader(lua_module_loader);
    script_interrupt::watch(_state);
    // Points at a member of this stack, so the stack initialised last owns the process log.
    ScriptErrorLog::setProcessLog(&_errors);
    return true;
}

// Adds to the end, so directories already listed are searched first. A path of "./?.lua" and the
// directory "res/src" give "./?.lua;res/src/?.lua".
void LuaStack::appendScriptSearchPath(const std::string& directory)
{
    lua_getglobal(_state, "package");
    lua_getfield(_state, -1, "path");
    const char* old = lua_tostring(_state, -1);
    lua_pushfstring(_state, "%s;%s/?.lua", old ? old : "", directory.c_str());
    lua_setfield(_state, -3, "path");
    lua_pop(_state, 2);
}

// Puts the loader second in package.loaders, behind the preload searcher and ahead of Lua's own
// file searchers. A loader installed later goes ahead of one installed earlier.
void LuaStack::installModuleLoader(lua_CFunction loader)
{
    if (!loader)
        return;
    lua_getglobal(_state, "package");
    lua_getfield(_state, -1, "loaders");
    const int n = static_cast<int>(lua_objlen(_state, -1));
    // Works from the top down so that no entry is overwritten before it has moved. With four
    // loaders, 4 goes to 5, 3 to 4 and 2 to 3, which frees slot 2.
    for (int i = n + 1; i > 2; --i) {
        lua_rawgeti(_state, -1, i - 1);
        lua_rawseti(_state, -2, i);
    }
    lua_pushcfunction(_state, loader);
    lua_rawseti(_state, -2, 2);
    lua_setfield(_state, -2, "loaders");
    lua_pop(_state, 1);
}

// Clears the module's entry in package.loaded, as require would otherwise return the cached value
// without running the file. A null or empty name gives 1 and runs nothing. The chunk built here
// returns no value, so a successful reload gives 0, the same as a failed one.
int LuaStack::reloadModule(const char* moduleName)
{
    if (!moduleName || !*moduleName)
        return 1;
    lua_getglobal(_state, "package");
    lua_getfield(_state, -1, "loaded");
    lua_getfield(_state, -1, moduleName);
    if (!lua_isnil(_state, -1)) {
        lua_pushnil(_state);
        // The nil is on top, the old value below it and the loaded table third.
        lua_setfield(_state, -3, moduleName);
    }
    lua_pop(_state, 3);
    const std::string code = std::string("require '") + moduleName + "'";
    return runString(code.c_str());
}

// Must run while the object is still alive, because its script id and creation frame are read from
// it.
int LuaStack::removeScriptObject(cc::Ref* object)
{
    // When the object was made and went, for the error of a later call handed its userdata.
    const FreedFrames freed{object->_madeFrame, cc::currentFrame(), cc::isFrameEnding()};
    return refid_remove_object(_state, object->_luaID, &freed);
}

void LuaStack::releaseHandler(int handler) { refid_remove_function(_state, handler); }

// Gives the same function a further id, so two holders can each release their own. An unknown
// handler gives -1.
int LuaStack::duplicateHandler(int handler)
{
    if (!pushHandlerFunction(handler))
        return -1;
    return refid_ref_function(_state, -1);
}

// A result of 0 does not tell failure from success: a chunk that fails, returns nothing or returns
// 0 all give it.
int LuaStack::runString(const char* code)
{
    if (luaL_loadstring(_state, code) != 0) {
        // A chunk that does not compile: its message is logged, not dropped.
        dropCallError(0, LUA_ERRSYNTAX);
        return 0;
    }
    return callFunction(0);
}

int LuaStack::runGlobalFunction(const char* name)
{
    lua_getglobal(_state, name);
    if (!lua_isfunction(_state, -1)) {
        lua_pop(_state, 1);
        return 0;
    }
    return callFunction(0);
}

// Inside a C function called from Lua this clears that function's own frame only, its arguments
// included.
void LuaStack::clearStack() { lua_settop(_state, 0); }

void LuaStack::pushInteger(int value) { lua_pushinteger(_state, value); }
void LuaStack::pushFloat(float value) { lua_pushnumber(_state, static_cast<double>(value)); }
// Goes in as a Lua number, which holds every 32-bit value exactly.
void LuaStack::pushLong(int32_t value) { lua_pushnumber(_state, static_cast<double>(value)); }
void LuaStack::pushBoolean(bool value) { lua_pushboolean(_state, value); }
void LuaStack::pushStringWithLength(const char* bytes, int length) { lua_pushlstring(_state, bytes, length); }
// Reads up to the first zero byte; binary data needs pushStringWithLength.
void LuaStack::pushString(const char* text) { lua_pushstring(_state, text); }
void LuaStack::pushNil() { lua_pushnil(_state); }

// Pushes one value in either case, nil for a null object, so the argument counts of callers stay
// right. The script id is passed by address so that it can be filled in on the object.
void LuaStack::pushObject(cc::Ref* object, const char* typeName)
{
    if (!object) {
        lua_pushnil(_state);
        return;
    }
    refid_push_object(_state, object->_ID, &object->_luaID, object, typeName);
}

// Adds one value to the stack whatever the kind, which the table builders below rely on. Nested
// dictionaries and arrays recurse through here.
void LuaStack::pushScriptValue(const ScriptValue& value)
{
    switch (value.kind()) {
    case ScriptValueKind::Integer: pushInteger(value.intValue()); break;
    case ScriptValueKind::Float: pushFloat(value.floatValue()); break;
    case ScriptValueKind::Boolean: pushBoolean(value.boolValue()); break;
    case ScriptValueKind::String: pushString(value.stringValue().c_str()); break;
    case ScriptValueKind::Dict: pushScriptValueDict(value.dictValue()); break;
    case ScriptValueKind::Array: pushScriptValueArray(value.arrayValue()); break;
    case ScriptValueKind::Object: pushObject(value.objectValue(), value.typeName().c_str()); break;
    }
}

void LuaStack::pushScriptValueDict(const ScriptValueDict& dict)
{
    lua_newtable(_state);
    for (const auto& [key, value] : dict) {
        lua_pushstring(_state, key.c_str());
        pushScriptValue(value);
        // Pops the key and the value, leaving the table on top for the next pair. A null object is
        // pushed as nil, so its key is absent from the table.
        lua_rawset(_state, -3);
    }
}

void LuaStack::pushScriptValueArray(const ScriptValueArray& array)
{
    lua_newtable(_state);
    int index = 1;
    for (const auto& value : array) {
        pushScriptValue(value);
        // The index advances for a null object too: an array of 1, null, 3 fills slots 1 and 3,
        // and later values keep their places.
        lua_rawseti(_state, -2, index++);
    }
}

// On success the function is left on top; on failure the stack is as before.
bool LuaStack::pushHandlerFunction(int handler)
{
    refid_get_function(_state, handler);
    if (lua_isfunction(_state, -1))
        return true;
    lua_pop(_state, 1);
    return false;
}

// Expects the function and its arguments on top and slides the message handler beneath them. With
// f, a, b on an otherwise empty stack, the handler lands at index 1 and 1 is returned. The index
// is absolute because lua_pcall is given it after the stack was rearranged. 0 means there is no
// handler, which lua_pcall reads the same way.
int LuaStack::insertMessageHandler(int numArgs)
{
    lua_getglobal(_state, "__G__TRACKBACK__");
    if (!lua_isfunction(_state, -1)) {
        lua_pop(_state, 1);
        return 0;
    }
    pushHandlerCaller();
    const int index = -numArgs - 2;
    lua_insert(_state, index);
    return lua_gettop(_state) + index + 1;
}

namespace {

// The registry key of the caller of the last "__G__TRACKBACK__" seen.
char s_handlerCallerKey;

} // namespace

// Replaces the function on top with a C closure around it, so that callMessageHandler stands
// between Lua and the script's handler. The last closure is kept in the registry under the address
// of a static char, and is reused as long as the global still holds the same function.
void LuaStack::pushHandlerCaller()
{
    lua_pushlightuserdata(_state, &s_handlerCallerKey);
    lua_rawget(_state, LUA_REGISTRYINDEX);
    if (lua_iscfunction(_state, -1)) {
        lua_getupvalue(_state, -1, 1);
        // At this point the script's handler is third from the top, the cached closure second and
        // the function inside it first.
        const bool same = lua_rawequal(_state, -1, -3) != 0;
        lua_pop(_state, 1);
        if (same) {
            lua_remove(_state, -2);
            return;
        }
    }
    lua_pop(_state, 1);
    // Made once per handler function, not per call.
    lua_pushlightuserdata(_state, this);
    // Takes the handler and this stack as upvalues 1 and 2, the order in which callMessageHandler
    // reads them.
    lua_pushcclosure(_state, callMessageHandler, 2);
    lua_pushlightuserdata(_state, &s_handlerCallerKey);
    lua_pushvalue(_state, -2);
    lua_rawset(_state, LUA_REGISTRYINDEX);
}

// Runs as the message handler of lua_pcall with the error at index 1. Whatever it returns becomes
// the error value that protectedCall finds. When the script's handler itself fails, the original
// error is returned.
int LuaStack::callMessageHandler(lua_State* L)
{
    // A raised stop reaches the game's handler once, where it was raised first.
    const bool stop = script_interrupt::stopRaised();
    if (stop && !script_interrupt::takeStopForHandler())
        return 1;
    lua_pushvalue(L, lua_upvalueindex(1));
    // A copy is passed, so the original stays at index 1 for the report and the fallback below.
    lua_pushvalue(L, 1);
    if (lua_pcall(L, 1, 1, 0) == 0)
        return 1;
    // The handler failed: nothing else will say the error it was given, nor its
    // own (unless that is a stop raised in it, which the outermost call says).
    auto* stack = static_cast<LuaStack*>(lua_touserdata(L, lua_upvalueindex(2)));
    stack->_errors.report(errorText(L, 1));
    if (stop || !script_interrupt::stopRaised())
        stack->_errors.report(lua_texts::kHandlerFailed + errorText(L, -1));
    lua_settop(L, 1);
    return 1;
}

// An error value need not be a string: error({}) gives "table", the name of its type.
std::string LuaStack::errorText(lua_State* L, int index)
{
    const char* message = lua_tostring(L, index);
    return message ? message : lua_typename(L, lua_type(L, index));
}

void LuaStack::dropCallError(int handlerIndex, int status)
{
    // A handler sees run-time errors only: errors in it and memory errors are said here.
    if (!handlerIndex || status == LUA_ERRERR || status == LUA_ERRMEM)
        _errors.report(errorText(_state, -1));
    // The message is on top, with the message handler directly below it when there was one.
    lua_pop(_state, handlerIndex ? 2 : 1);
}

// Moves the function under its arguments, as lua_pcall wants them: a, b, f becomes f, a, b. When
// the handler is unknown, the arguments stay and the caller has to drop them.
bool LuaStack::insertHandlerFunction(int handler, int numArgs)
{
    if (!pushHandlerFunction(handler))
        return false;
    if (numArgs > 0)
        lua_insert(_state, -(numArgs + 1));
    return true;
}

// On failure the function, arguments, error and message handler are all gone from the stack. On
// success the results lie above the message handler, and the caller must pop both, using
// handlerIndex to know whether there is one.
bool LuaStack::protectedCall(int numArgs, int numResults, int* handlerIndex)
{
    *handlerIndex = insertMessageHandler(numArgs);
    ++_callDepth;
    script_interrupt::enterCall();
    const int status = lua_pcall(_state, numArgs, numResults, *handlerIndex);
    // Read before leaveCall, while this call still counts as running. A nested call sees a depth
    // above 1 and leaves the report to the outer one.
    const bool stopped = script_interrupt::stopRaised();
    // A stop is said once, by the outermost call, unless a handler took it.
    if (stopped && _callDepth == 1 && !script_interrupt::stopTakenByHandler())
        _errors.report(script_interrupt::stopMessage());
    script_interrupt::leaveCall();
    --_callDepth;
    if (status != 0) {
        if (stopped)
            lua_pop(_state, *handlerIndex ? 2 : 1);
        else
            dropCallError(*handlerIndex, status);
        return false;
    }
    return true;
}

// Gives 0 for a failed call as well as for a handler that answers 0 or nothing.
int LuaStack::callFunction(int numArgs)
{
    if (!lua_isfunction(_state, -(numArgs + 1))) {
        // Drops the arguments and the value in the function's place: with two arguments,
        // lua_settop(-4) removes three values.
        lua_settop(_state, -numArgs - 2);
        return 0;
    }
    int handlerIndex = 0;
    if (!protectedCall(numArgs, 1, &handlerIndex))
        return 0;
    const int result = resultAsInt(_state, -1);
    lua_pop(_state, handlerIndex ? 2 : 1);
    return result;
}

// Empties the whole stack, whether or not the handler exists, so the caller must not keep values
// on it across this call.
int LuaStack::callHandler(int handler, int numArgs)
{
    const int result = insertHandlerFunction(handler, numArgs) ? callFunction(numArgs) : 0;
    lua_settop(_state, 0);
    return result;
}

// Unlike callHandler, it removes only what belongs to the call, so values lower on the stack
// survive. The result says whether the handler ran, not what it answered.
int LuaStack::callHandlerWithResults(int handler, int numArgs, int numResults, const LuaResultReader& reader)
{
    if (!insertHandlerFunction(handler, numArgs)) {
        lua_pop(_state, numArgs);
        return 0;
    }
    int handlerIndex = 0;
    if (!protectedCall(numArgs, numResults, &handlerIndex))
        return 0;
    // The reader pops the results; without one they are dropped here, so
    // that the pop below takes the message handler.
    if (numResults > 0) {
        if (reader)
            reader(_state, numResults);
        else
            lua_pop(_state, numResults);
    }
    if (handlerIndex)
        lua_pop(_state, 1);
    return 1;
}

// The result is 1 after the returned values were read and also when the handler is unknown, so 1
// alone does not mean that something was added. A failed call, or a request for no results, gives
// 0.
int LuaStack::callHandlerIntoArray(int handler, int numArgs, int numResults, cc::__Array* results)
{
    // The height below the arguments; each exit returns to it, which also removes the message
    // handler.
    const int height = lua_gettop(_state) - numArgs;
    if (!insertHandlerFunction(handler, numArgs)) {
        lua_settop(_state, height);
        return 1;
    }
    int handlerIndex = 0;
    if (!protectedCall(numArgs, numResults, &handlerIndex)) {
        lua_settop(_state, height);
        return 0;
    }
    if (numResults <= 0) {
        lua_settop(_state, height);
        return 0;
    }
    // Reads from the top, so the array receives the results in reverse: a handler returning a, b
    // adds b and then a.
    for (int i = 0; i < numResults; ++i) {
        if (lua_isboolean(_state, -1)) {
            results->addObject(cc::__Bool::create(lua_toboolean(_state, -1) != 0));
        } else if (lua_type(_state, -1) == LUA_TNUMBER) {
            results->addObject(cc::__Double::create(lua_tonumber(_state, -1)));
        } else if (lua_type(_state, -1) == LUA_TSTRING) {
            size_t length = 0;
            const char* s = lua_tolstring(_state, -1, &length);
            results->addObject(cc::__String::create(std::string(s, length)));
        } else if (auto* object = static_cast<cc::Ref*>(tolua_tousertype(_state, -1, nullptr))) {
            // A userdata, or a table carrying one; values without an object
            // are left out.
            results->addObject(object);
        }
        lua_pop(_state, 1);
    }
    lua_settop(_state, height);
    return 1;
}

// Raises only inside a protected call of this stack, since without one lua_error would end in
// Lua's panic function. Control jumps back to the enclosing lua_pcall, so the last return is never
// reached.
bool LuaStack::raiseScriptAssert(const char* message)
{
    if (_callDepth == 0)
        return false;
    // The text alone, without a position.
    lua_pushfstring(_state, lua_texts::kAssertFailed, message ? message : lua_texts::kAssertUnknown);
    lua_error(_state);
    return true;
}

// All four values are needed to turn decryption on. The old pair is cleared first, so an
// incomplete call leaves no earlier key behind. Lengths are passed explicitly, so zero bytes in a
// key are kept.
void LuaStack::setScriptCipherKey(const char* key, int keyLength, const char* sign, int signLength)
{
    clearScriptCipherKey();
    if (key && keyLength > 0 && sign && signLength > 0) {
        _key.assign(key, static_cast<size_t>(keyLength));
        _sign.assign(sign, static_cast<size_t>(signLength));
        _decryptionEnabled = true;
    } else {
        _decryptionEnabled = false;
    }
}

void LuaStack::clearScriptCipherKey()
{
    _key.clear();
    _sign.clear();
}
