// LuaCallFunc: execution through its callback and cloning with a new
// handler id for the same Lua function.
#include "LuaCallFunc.h"

#include "ScriptHandlerMgr.h"
#include "base/ScriptSupport.h"

// Without this, the handler manager would keep entries under the address of a destroyed action.
LuaCallFunc::~LuaCallFunc() { ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(static_cast<cc::Ref*>(this)); }

bool LuaCallFunc::initWithCallback(const Callback& callback)
{
    _callback = callback;
    return true;
}

void LuaCallFunc::execute()
{
    // A stored callback replaces the base class's execution entirely; the base runs only when none
    // is set.
    if (_callback)
        _callback(this, _target);
    else
        cc::CallFuncN::execute();
}

LuaCallFunc* LuaCallFunc::clone() const
{
    auto* self = const_cast<LuaCallFunc*>(this);
    // The lookup comes before the allocation, so that returning null leaves no action behind.
    const int handler =
        ScriptHandlerMgr::getInstance()->findHandler(self, ScriptHandlerMgr::HandlerKind::CallFuncHandler);
    cc::ScriptEngineProtocol* engine = cc::ScriptEngineManager::getInstance()->getScriptEngine();
    if (handler == 0 || !engine)
        return nullptr;
    auto* action = new LuaCallFunc();
    if (_callback)
        action->initWithCallback(_callback);
    action->autorelease();
    // The clone gets its own id for the same function. If the original holds 7 and the copy is 9,
    // destroying the original drops 7 and leaves the clone's 9 usable.
    const int copy = engine->duplicateHandler(handler);
    ScriptHandlerMgr::getInstance()->registerScriptHandler(action, copy,
                                                           ScriptHandlerMgr::HandlerKind::CallFuncHandler);
    return action;
}
