// The harness's script states (see script_state.h).
#include "script_state.h"

#include "2d/Director.h"
#include "2d/Scene.h"
#include "LuaBasicConversions.h"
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

void setTestScene(lua_State* L)
{
    auto* director = cc::Director::getInstance();
    if (!director->getRunningScene()) {
        director->runWithScene(cc::Scene::create());
        director->mainLoop(0);
    }
    push_lua_object<cc::Scene>(L, "cc.Scene", director->getRunningScene());
    lua_setglobal(L, "test_scene");
}

} // namespace lua_harness
