// LuaEngine: the instance, forwarding to the LuaStack, and the calls that
// take plain values.
#include "LuaEngine.h"

#include "ScriptHandlerMgr.h"
#include "tolua_refid.h"
#include "2d/Director.h"
#include "2d/EventDispatcher.h"
#include "base/EventListener.h"
#include "base/Ref.h"
#include "base/RefPtr.h"
#include "base/ScriptReferences.h"
#include "deprecated/NotificationCenter.h"

#include <lua.hpp>

#include <vector>

namespace {

// The one engine; set by getInstance and cleared by the destructor.
LuaEngine* s_engine = nullptr;

} // namespace

// The list counts only on the call that creates the engine; later calls ignore it. The start-up
// must therefore pass its list before anything calls the version without arguments, which would
// create the engine with a null list.
LuaEngine* LuaEngine::getInstance(const LuaRegistration* registrations)
{
    if (!s_engine) {
        // The pointer is set before start, so a registration that asks for the engine while the
        // stack is being built gets this one instead of starting a second. The engine has no stack
        // yet at that moment.
        s_engine = new LuaEngine();
        s_engine->start(registrations);
    }
    return s_engine;
}

LuaEngine* LuaEngine::getInstance() { return getInstance(nullptr); }

void LuaEngine::start(const LuaRegistration* registrations)
{
    // Kept because restartStack builds the next stack from the same list.
    _registrations = registrations;
    _stack = LuaStack::create(registrations);
    // This reference is given back by the destructor or by restartStack.
    _stack->retain();
}

// Replaces the Lua state with a fresh one. The order matters: handlers go first, then the objects'
// ties to the old state, then the state itself, and only then is the new stack created.
void LuaEngine::restartStack()
{
    lua_State* L = _stack->getLuaState();
    ScriptHandlerMgr::destroyInstance();

    // The live objects the state pushed (id -> address), held while they
    // forget it; the table is emptied so nothing the closing runs finds them.
    std::vector<cc::RefPtr<cc::Ref>> known;
    lua_getfield(L, LUA_REGISTRYINDEX, "toluafix_refid_ptr_mapping");
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        while (lua_next(L, -2)) {
            if (lua_islightuserdata(L, -1))
                known.emplace_back(static_cast<cc::Ref*>(lua_touserdata(L, -1)));
            // Pops the value and leaves the key, from which lua_next continues.
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    lua_newtable(L);
    lua_setfield(L, LUA_REGISTRYINDEX, "toluafix_refid_ptr_mapping");
    cc::EventDispatcher* dispatcher = cc::Director::getInstance()->getEventDispatcher();
    for (const auto& object : known) {
        // Clears the object's script id, so that it no longer carries one issued by the old state.
        object->_luaID = 0;
        // A listener the scripts made calls into the old state: it goes.
        if (auto* listener = dynamic_cast<cc::EventListener*>(object.get()); listener && dispatcher)
            dispatcher->removeEventListener(listener);
    }
    // Gives back the references scripts still hold, one at a time until the count is 0. The RefPtr
    // in `known` keeps the object alive through the loop, so reading the count after a release is
    // valid.
    for (const auto& object : known)
        while (cc::scriptReferenceCount(object.get()) > 0)
            cc::scriptRelease(object.get());
    // Objects held by nothing else are destroyed here, while the old stack is still in place for
    // removeScriptObject to use.
    known.clear();

    LuaStack* old = _stack;
    // Set to null before the release, so that objects dying while the old state closes find no
    // stack, and removeScriptObject, removePlainObject and releaseHandler return at once.
    _stack = nullptr;
    old->release();
    _stack = LuaStack::create(_registrations);
    _stack->retain();
}

LuaEngine::~LuaEngine()
{
    if (_stack)
        _stack->release();
    // Cleared so that a later getInstance creates a new engine instead of returning a dead
    // pointer.
    if (s_engine == this)
        s_engine = nullptr;
}

void LuaEngine::removeScriptObject(cc::Ref* object)
{
    if (!_stack)
        return;
    // Both places are cleaned: the Lua state's record of the object and the handlers filed for it.
    _stack->removeScriptObject(object);
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(object);
}

// For an object that is not a cc::Ref: the state's userdata for this address is invalidated, and
// the handler manager is left alone.
void LuaEngine::removePlainObject(void* object)
{
    if (!_stack)
        return;
    const FreedFrames freed{0, cc::currentFrame(), false};
    usertype_invalidate(_stack->getLuaState(), object, nullptr, &freed);
}

void LuaEngine::releaseHandler(int handler)
{
    if (_stack)
        _stack->releaseHandler(handler);
}

int LuaEngine::duplicateHandler(int handler)
{
    // The new id is held in a local because the stack is cleared before it is returned; the run
    // functions below do the same with their results.
    const int copy = _stack->duplicateHandler(handler);
    _stack->clearStack();
    return copy;
}

int LuaEngine::runString(const char* code)
{
    const int result = _stack->runString(code);
    _stack->clearStack();
    return result;
}

int LuaEngine::runScriptFile(const char* filename)
{
    const int result = _stack->runScriptFile(filename);
    _stack->clearStack();
    return result;
}

int LuaEngine::runGlobalFunction(const char* name)
{
    const int result = _stack->runGlobalFunction(name);
    _stack->clearStack();
    return result;
}

bool LuaEngine::raiseScriptAssert(const char* message)
{
    const bool raised = _stack->raiseScriptAssert(message);
    _stack->clearStack();
    return raised;
}

bool LuaEngine::parseConfigWithScript(ConfigType type, const std::string& text)
{
    lua_State* L = _stack->getLuaState();
    lua_getglobal(L, "__onParseConfig");
    // A script that defines no such global makes this return false with the stack unchanged.
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_pushinteger(L, static_cast<int>(type));
    // The length is passed, so text with embedded zero bytes arrives whole.
    lua_pushlstring(L, text.data(), text.size());
    return _stack->callFunction(2) != 0;
}

void LuaEngine::appendScriptSearchPath(const std::string& path) { _stack->appendScriptSearchPath(path); }

void LuaEngine::installModuleLoader(int (*loader)(lua_State*)) { _stack->installModuleLoader(loader); }

int LuaEngine::reloadModule(const char* name) { return _stack->reloadModule(name); }

// The caller must already have pushed exactly numArgs values. The stack is cleared afterwards, so
// nothing left on it can be read once this returns.
int LuaEngine::call(int handler, int numArgs)
{
    const int result = _stack->callHandler(handler, numArgs);
    _stack->clearStack();
    return result;
}

int LuaEngine::notifyObserverHandler(cc::__NotificationCenter* center, const char* name)
{
    if (!center || !name)
        return 0;
    // The handler is looked up before anything is pushed, so the early returns leave no stray
    // argument on the stack.
    int handler = center->getObserverHandlerByName(name);
    if (handler == 0)
        return 0;
    _stack->pushString(name);
    return call(handler, 1);
}

int LuaEngine::callHandlerWithFloat(int handler, float value, cc::Ref* /*object*/)
{
    // Handler 0 stands for none and gives 0 without touching the stack. The object argument is not
    // used.
    if (handler == 0)
        return 0;
    _stack->pushFloat(value);
    return call(handler, 1);
}

int LuaEngine::callHandlerWithStringAndObject(int handler, const char* name, cc::Ref* source, const char* typeName)
{
    _stack->pushString(name);
    if (source) {
        // The handler receives the name and then the object, under the given type name or "cc.Ref"
        // when that is null. Without a source it gets the name alone, so the count falls from 2 to
        // 1.
        _stack->pushObject(source, typeName ? typeName : "cc.Ref");
        return call(handler, 2);
    }
    return call(handler, 1);
}
