// The one Lua state of the process: start-up, script loading, pushes of
// every value kind the system hands to Lua, protected calls into Lua and the
// switch of script decryption.
#pragma once

#include "LuaRegistrations.h"
#include "ScriptErrorLog.h"
#include "ScriptValue.h"
#include "base/Ref.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

struct lua_State;
typedef int (*lua_CFunction)(lua_State*);

namespace cc {
class __Array;
}

// The searcher at entry 2 of package.loaders: walks package.path, ".luac"
// before ".lua", and returns the chunk loaded through the process's stack
// (or its load error), or nothing.
int lua_module_loader(lua_State* L);

// Reads the results of a call from the top of the stack and pops all of them.
using LuaResultReader = std::function<void(lua_State*, int resultCount)>;

class LuaStack : public cc::Ref {
public:
    // Builds the state (init) with the registrations and autoreleases.
    static LuaStack* create(const LuaRegistration* registrations);
    // Wraps an existing state without init, autoreleased; the stack owns it.
    static LuaStack* attachState(lua_State* L);

    ~LuaStack() override;

    // package.path = "<old>;<directory>/?.lua".
    virtual void appendScriptSearchPath(const std::string& directory);
    // Puts the loader at entry 2 of package.loaders; null does nothing.
    virtual void installModuleLoader(lua_CFunction loader);
    // Drops package.loaded[name] and requires it again; empty name gives 1.
    virtual int reloadModule(const char* moduleName);
    virtual int removeScriptObject(cc::Ref* object);
    virtual void releaseHandler(int handler);
    // Files the handler's function again; -1 when it holds none. The
    // function stays pushed.
    virtual int duplicateHandler(int handler);
    virtual int runString(const char* code);
    virtual int runScriptFile(const char* filename);
    virtual int runGlobalFunction(const char* name);
    virtual void clearStack();

    virtual void pushInteger(int value);
    virtual void pushFloat(float value);
    virtual void pushLong(int32_t value);
    virtual void pushBoolean(bool value);
    virtual void pushStringWithLength(const char* bytes, int length);
    virtual void pushString(const char* text);
    virtual void pushNil();
    // Pushes with a reference id under the object's registered Lua class,
    // typeName being the default; null pushes nil.
    virtual void pushObject(cc::Ref* object, const char* typeName);
    virtual void pushScriptValue(const ScriptValue& value);
    virtual void pushScriptValueDict(const ScriptValueDict& dict);
    virtual void pushScriptValueArray(const ScriptValueArray& array);
    // Pushes the function filed under the id; false (nothing left) when none.
    virtual bool pushHandlerFunction(int handler);

    // Calls the handler with numArgs pushed arguments and numResults results,
    // which the reader takes off the stack (dropped when there is no
    // reader). 1 on success; 0 on a failed call
    // or when the id holds no function (the arguments are then popped).
    virtual int callHandlerWithResults(int handler, int numArgs, int numResults, const LuaResultReader& reader);
    // Calls the function below the numArgs arguments; its first result as an
    // integer, 0 on failure. The function, arguments and result are popped.
    virtual int callFunction(int numArgs);
    // Calls the handler with the pushed arguments, then empties the stack.
    virtual int callHandler(int handler, int numArgs);
    // Calls the handler and appends its results, last first, to the array.
    virtual int callHandlerIntoArray(int handler, int numArgs, int numResults, cc::__Array* results);
    // Raises a Lua error inside a call from this stack; false outside one.
    virtual bool raiseScriptAssert(const char* message);

    // Switches decryption on when key and sign are both given.
    virtual void setScriptCipherKey(const char* key, int keyLength, const char* sign, int signLength);
    virtual void clearScriptCipherKey();

    // Opens the state, runs the registrations (a list ended by a null row, in
    // its binding order; null runs none) and installs the module loader.
    bool init(const LuaRegistration* registrations);
    lua_State* getLuaState() const { return _state; }
    bool isDecryptionEnabled() const { return _decryptionEnabled; }

    // Skips a UTF-8 byte-order mark and decrypts a signed buffer when
    // decryption is on, then luaL_loadbuffer: 0 with the chunk pushed, else
    // an error status with the message pushed.
    int loadScriptBuffer(lua_State* L, const char* bytes, size_t length, const char* chunkName);
    // Loads every script of a ZIP archive into package.preload.
    bool loadChunksFromArchive(const std::string& archiveFile);
    // Says repeats of a script error still counted (the program's end does too).
    void flushScriptErrors() { _errors.flush(); }

private:
    LuaStack() = default;
    // The message handler's index when "__G__TRACKBACK__" is a function and
    // was inserted below the function at -(numArgs + 1), else 0.
    int insertMessageHandler(int numArgs);
    // Replaces the handler function on top with the C function that calls it
    // (callMessageHandler), kept while the handler stays the same function.
    void pushHandlerCaller();
    // The message handler of every call: calls the game's handler (upvalue
    // 1) and, when that raises, logs the error it was given and its own.
    static int callMessageHandler(lua_State* L);
    static std::string errorText(lua_State* L, int index);
    // Logs the error message of a failed call no handler saw, then pops it,
    // and the handler when there is one.
    void dropCallError(int handlerIndex, int status);
    // Puts the handler's function below the numArgs arguments on top; false,
    // with nothing pushed, when no function is filed under the id.
    bool insertHandlerFunction(int handler, int numArgs);
    // Calls the function below the numArgs arguments on top, under the
    // message handler when the scripts define one (its index goes to
    // *handlerIndex, 0 when none). True with the results on top; false with
    // the function, the arguments and the handler gone.
    bool protectedCall(int numArgs, int numResults, int* handlerIndex);

    lua_State* _state = nullptr;
    int _callDepth = 0;
    // Errors of calls the scripts do not report themselves.
    ScriptErrorLog _errors;
    bool _decryptionEnabled = false;
    std::string _key;
    std::string _sign;
};
