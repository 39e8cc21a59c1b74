// The process's script engine: turns engine script events into calls of the
// Lua handlers filed in ScriptHandlerMgr, and forwards script running and
// handler housekeeping to its LuaStack.
#pragma once

#include "LuaEventRecords.h"
#include "LuaRegistrations.h"
#include "LuaStack.h"
#include "base/ScriptSupport.h"

class LuaEngine : public cc::ScriptEngineProtocol {
public:
    // The process's engine. The first call creates it with its LuaStack, which
    // runs the registrations (LuaStack::init); later calls return it and do not
    // read the list. Never destroyed during a run.
    static LuaEngine* getInstance(const LuaRegistration* registrations);
    // The engine made by the call above; made without registrations when
    // there is none yet.
    static LuaEngine* getInstance();

    ~LuaEngine() override;

    LuaStack* getLuaStack() const { return _stack; }
    // Makes the Lua state anew, with the registrations the engine was made
    // with: the engine objects the old state knew forget it, the references
    // its scripts retained are given back, its handlers are dropped, and the
    // old state closes. The caller opens the modules and runs the scripts.
    void restartStack();

    int getScriptKind() override { return 1; }
    void removeScriptObject(cc::Ref* object) override;
    void removePlainObject(void* object) override;
    void releaseHandler(int handler) override;
    int duplicateHandler(int handler) override;
    int runString(const char* code) override;
    int runScriptFile(const char* filename) override;
    int runGlobalFunction(const char* name) override;
    int dispatchScriptEvent(cc::ScriptEvent* event) override;
    bool raiseScriptAssert(const char* message) override;
    // Calls the global "__onParseConfig" (kind, text) when it is a function.
    bool parseConfigWithScript(ConfigType type, const std::string& text) override;
    void appendScriptSearchPath(const std::string& path) override;
    void installModuleLoader(int (*loader)(lua_State*)) override;
    int reloadModule(const char* name) override;
    int notifyObserverHandler(cc::__NotificationCenter* center, const char* name) override;
    int callHandlerWithFloat(int handler, float value, cc::Ref* object) override;
    int callHandlerWithStringAndObject(int handler, const char* name, cc::Ref* source,
                                       const char* typeName) override;
    // kind 27-29; data is a HandlerKindEventRecord with a
    // TableDataSourcePayload; callback is a const LuaResultReader*.
    int dispatchTableDataSourceEvent(int kind, void* data, int resultCount, const void* callback) override;
    // data is a HandlerKindEventRecord, whose payload the pusher filed for
    // the kind reads (LuaEventRecords.h); 0 for a kind no bridge filed.
    int dispatchHandlerKindEvent(int kind, void* data) override;

private:
    LuaEngine() = default;
    void start(const LuaRegistration* registrations);

    int dispatchNodeEvent(void* data);
    int dispatchMenuItemEvent(void* data);
    int dispatchCallFuncEvent(void* data);
    int dispatchScheduleEvent(void* data);
    int dispatchTouchEvent(void* data);
    int dispatchTouchesEvent(void* data);
    int dispatchKeypadEvent(void* data);
    int dispatchAccelerometerEvent(void* data);
    int dispatchControlEvent(void* data);
    int dispatchCommonEvent(void* data);


    // callHandler, then an empty stack.
    int call(int handler, int numArgs);

    LuaStack* _stack = nullptr;
    const LuaRegistration* _registrations = nullptr;
};
