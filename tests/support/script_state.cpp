// The harness's script states (see script_state.h).
#include "script_state.h"

#include "LuaEngine.h"
#include "ScriptRegistrations.h"
#include "base/ScriptSupport.h"

namespace lua_harness {

FreshStack::FreshStack() : _stack(LuaStack::create(kStackRegistrations)) { _stack->retain(); }

FreshStack::~FreshStack()
{
    // The autorelease pool holds the other reference: drop it now so the
    // state closes with the test.
    _stack->release();
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
}

lua_State* FreshStack::state() const { return _stack->getLuaState(); }

LuaEngine* scriptEngine()
{
    LuaEngine* engine = LuaEngine::getInstance(kStackRegistrations);
    cc::ScriptEngineManager* manager = cc::ScriptEngineManager::getInstance();
    if (manager->getScriptEngine() != engine)
        manager->setScriptEngine(engine);
    return engine;
}

lua_State* scriptState() { return scriptEngine()->getLuaStack()->getLuaState(); }

} // namespace lua_harness
