// The engine's interface to a script engine, the script event records it
// dispatches, and the manager that holds the one script engine.
#pragma once

#include <string>
#include <vector>

struct lua_State;

namespace cc {

class Ref;
class Node;
class Touch;
class Layer;
class Acceleration;
class __NotificationCenter;

enum class ScriptEventKind {
    NodeEvent = 0,
    MenuItemEvent,
    CallFuncEvent,
    ScheduleEvent,
    TouchEvent,
    TouchesEvent,
    KeypadEvent,
    AccelerometerEvent,
    ControlEvent,
    CommonEvent,
};

// Node event action codes carried by a NodeEvent.
enum {
    kNodeOnEnter = 0,
    kNodeOnExit,
    kNodeOnEnterTransitionDidFinish,
    kNodeOnExitTransitionDidStart,
    kNodeOnCleanup,
};

struct ScriptEvent {
    ScriptEventKind type;
    void* data;
    ScriptEvent(ScriptEventKind type, void* data) : type(type), data(data) {}
};

// NodeEvent: (node, int* action); MenuItemEvent: (item, null);
// CallFuncEvent: (action, target node or null); ControlEvent: (control, int* mask).
struct BasicScriptData {
    void* nativeObject;
    void* value;
    explicit BasicScriptData(void* object, void* value = nullptr) : nativeObject(object), value(value) {}
};

struct SchedulerScriptData {
    int handler;
    float elapse;
    SchedulerScriptData(int handler, float elapse) : handler(handler), elapse(elapse) {}
};

struct TouchScriptData {
    int actionType;
    void* nativeObject;
    Touch* touch;
    TouchScriptData(int action, void* object, Touch* touch) : actionType(action), nativeObject(object), touch(touch) {}
};

struct TouchesScriptData {
    int actionType;
    void* nativeObject;
    const std::vector<Touch*>* touches;
    TouchesScriptData(int action, void* object, const std::vector<Touch*>* touches)
        : actionType(action), nativeObject(object), touches(touches) {}
};

struct KeypadScriptData {
    int keyCode;
    void* nativeObject;
    KeypadScriptData(int keyCode, void* object) : keyCode(keyCode), nativeObject(object) {}
};

struct AccelerometerScriptData {
    void* nativeObject;
    const Acceleration* acc;
    AccelerometerScriptData(void* object, const Acceleration* acc) : nativeObject(object), acc(acc) {}
};

// The record of a CommonEvent. Texts are cut to 63 characters and zero-filled.
struct HandlerEventData {
    int handler;
    char eventName[64];
    Ref* eventSource;
    char eventSourceClassName[64];
    HandlerEventData(int handler, const char* name, Ref* source = nullptr, const char* sourceClassName = nullptr);
};

class ScriptEngineProtocol {
public:
    enum class ConfigType { NONE, STUDIO };

    virtual ~ScriptEngineProtocol() = default;
    virtual int getScriptKind() { return 0; }
    virtual void retainScriptObject(Ref* /*owner*/, Ref* /*target*/) {}
    virtual void rootScriptObject(Ref* /*target*/) {}
    virtual void releaseScriptObject(Ref* /*owner*/, Ref* /*target*/) {}
    virtual void unrootScriptObject(Ref* /*target*/) {}
    virtual void releaseAllChildrenRecursive(Node* /*node*/) {}
    virtual void releaseAllNativeRefs(Ref* /*owner*/) {}
    virtual void removeScriptObject(Ref* /*object*/) {}
    // An object outside reference counting that scripts may hold is being freed.
    virtual void removePlainObject(void* /*object*/) {}
    virtual void releaseHandler(int /*handler*/) {}
    virtual int duplicateHandler(int /*handler*/) { return 0; }
    virtual int runString(const char* /*code*/) { return 0; }
    virtual int runScriptFile(const char* /*filename*/) { return 0; }
    virtual int runGlobalFunction(const char* /*name*/) { return 0; }
    virtual int dispatchScriptEvent(ScriptEvent* /*event*/) { return 0; }
    virtual bool raiseScriptAssert(const char* /*message*/) { return false; }
    virtual void setCalledFromScript(bool called) { _calledFromScript = called; }
    virtual bool isCalledFromScript() { return _calledFromScript; }
    virtual bool parseConfigWithScript(ConfigType /*type*/, const std::string& /*text*/) { return false; }
    virtual void rootObject(Ref* /*object*/) {}
    virtual void unrootObject(Ref* /*object*/) {}
    virtual void removeObjectProxy(Ref* /*object*/) {}
    virtual void garbageCollect() {}
    virtual void appendScriptSearchPath(const std::string& /*path*/) {}
    virtual void installModuleLoader(int (* /*loader*/)(lua_State*)) {}
    virtual int reloadModule(const char* /*name*/) { return 0; }
    virtual int executeNodeEvent(Node* /*node*/, int /*action*/) { return 0; }
    virtual int executeMenuItemEvent(Ref* /*item*/) { return 0; }
    virtual int notifyObserverHandler(__NotificationCenter* /*center*/, const char* /*name*/) { return 0; }
    virtual int executeCallFuncActionEvent(Ref* /*action*/, Ref* /*target*/) { return 0; }
    virtual int callHandlerWithFloat(int /*handler*/, float /*value*/, Ref* /*object*/) { return 0; }
    virtual int executeLayerTouchesEvent(Layer* /*layer*/, int /*action*/, const std::vector<Touch*>* /*touches*/) { return 0; }
    virtual int executeLayerTouchEvent(Layer* /*layer*/, int /*action*/, Touch* /*touch*/) { return 0; }
    virtual int executeLayerKeypadEvent(Layer* /*layer*/, int /*keyCode*/) { return 0; }
    virtual int executeAccelerometerEvent(Layer* /*layer*/, Acceleration* /*acc*/) { return 0; }
    virtual int callHandlerWithStringAndObject(int /*handler*/, const char* /*name*/, Ref* /*object*/,
                                               const char* /*typeName*/) { return 0; }
    virtual int dispatchTableDataSourceEvent(int /*kind*/, void* /*data*/, int /*resultCount*/,
                                             const void* /*callback*/) { return 0; }
    virtual int dispatchHandlerKindEvent(int /*kind*/, void* /*data*/) { return 0; }

private:
    bool _calledFromScript = false;
};

class ScriptEngineManager {
public:
    static ScriptEngineManager* getInstance();
    static void destroyInstance();

    ScriptEngineProtocol* getScriptEngine() const { return _scriptEngine; }
    // Takes ownership; a previous engine is deleted.
    void setScriptEngine(ScriptEngineProtocol* engine);
    void removeScriptEngine();

    // Dispatches a NodeEvent with the action code when a script engine is set.
    static void sendNodeEventToLua(Node* node, int action);

private:
    ScriptEngineManager() = default;
    ~ScriptEngineManager();
    ScriptEngineProtocol* _scriptEngine = nullptr;
};

} // namespace cc
