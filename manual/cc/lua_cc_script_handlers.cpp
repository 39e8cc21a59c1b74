// Script handlers of nodes, menu items and call-func actions. Handlers filed in ScriptHandlerMgr leave with their object;
// one-shot handlers are released after their call.
#include "lua_cc_manual.h"

#include <tolua++.h>

#include "LuaCallFunc.h"
#include "LuaEngine.h"
#include "ScriptHandlerMgr.h"
#include "2d/MenuItem.h"
#include "2d/Node.h"
#include "lua_binding_support.h"
#include "lua_class_extras.h"
#include "tolua_refid.h"

#include <memory>
#include <string>

namespace {

using Kind = ScriptHandlerMgr::HandlerKind;

// Callbacks run on the engine's stack and not on the lua_State that registered them, which may be
// a coroutine that has ended by the time the handler is called.
LuaStack* mainStack() { return LuaEngine::getInstance()->getLuaStack(); }

using bindings::text_or_empty;

// Self is left out of the count: node:registerScriptHandler(f) has a top of 2, so argc is 1 and
// matches an expected 1.
int check_count(lua_State* L, const char* form, const char* name, int expected)
{
    const int argc = lua_gettop(L) - 1;
    if (argc != expected)
        bindings::wrong_count(L, form, name, argc, expected);
    return argc;
}

// cc.Node ----------------------------------------------------------------

cc::Node* node_self(lua_State* L, const char* name) { return bindings::checked_self<cc::Node>(L, "cc.Node", name); }

int lua_cc_Node_registerScriptHandler(lua_State* L)
{
    auto* node = node_self(L, "cc.Node:registerScriptHandler");
    check_count(L, bindings::kWrongCountLine, "cc.Node:registerScriptHandler", 1);
    // The function at index 2 is turned into an integer handler id and filed under the node and
    // the kind NodeHandler. Unregistering needs the same pair, not the function.
    ScriptHandlerMgr::getInstance()->registerScriptHandler(node, refid_ref_function(L, 2), Kind::NodeHandler);
    return 0;
}

int lua_cc_Node_unregisterScriptHandler(lua_State* L)
{
    auto* node = node_self(L, "cc.Node:unregisterScriptHandler");
    check_count(L, bindings::kWrongCountLine, "cc.Node:unregisterScriptHandler", 0);
    ScriptHandlerMgr::getInstance()->unregisterScriptHandler(node, Kind::NodeHandler);
    return 0;
}

int lua_cc_Node_scheduleUpdateWithPriorityLua(lua_State* L)
{
    auto* node = node_self(L, "cc.Node:scheduleUpdateWithPriorityLua");
    check_count(L, bindings::kWrongCountLine, "cc.Node:scheduleUpdateWithPriorityLua", 2);
    // The reference is taken before the priority is read, so this function has to give it back
    // when that read fails. On success the node receives the handler id and nothing is released
    // here.
    const int handler = refid_ref_function(L, 2);
    int priority = 0;
    if (read_lua_int32(L, 3, &priority, "cc.Node:scheduleUpdateWithPriorityLua"))
        node->scheduleUpdateWithPriorityLua(handler, priority);
    else if (handler)
        LuaEngine::getInstance()->releaseHandler(handler); // nothing holds it
    return 0;
}

int lua_cc_Node_unscheduleUpdate(lua_State* L)
{
    auto* node = node_self(L, "cc.Node:unscheduleUpdate");
    check_count(L, bindings::kWrongCountLine, "cc.Node:unscheduleUpdate", 0);
    node->unscheduleUpdate();
    return 0;
}

int lua_cc_Node_enumerateChildren(lua_State* L)
{
    // The C++ pointer is kept because the userdata at index 1 is gone by the time the node is
    // returned.
    auto* node = node_self(L, "enumerateChildren");
    check_count(L, bindings::kWrongCountInstance, "enumerateChildren", 2);
    const std::string name = text_or_empty(L, 2);
    // The handler serves this one enumeration: the same id is used for all children visited and
    // released once the walk has returned. Releasing it inside the callback would leave later
    // children with a dead id.
    const int handler = refid_ref_function(L, 3);
    node->enumerateChildren(name, [handler](cc::Node* child) {
        LuaStack* stack = mainStack();
        stack->pushObject(child, "cc.Node");
        // A nonzero handler result is given to the walk as true and zero as false.
        return stack->callHandler(handler, 1) != 0;
    });
    LuaEngine::getInstance()->releaseHandler(handler);
    // The handler calls emptied this call's stack: push the node again.
    lua_settop(L, 0);
    push_lua_object<cc::Node>(L, "cc.Node", node);
    return 1;
}

// cc.MenuItem ------------------------------------------------------------

int lua_cc_MenuItem_registerScriptTapHandler(lua_State* L)
{
    auto* item = bindings::checked_self<cc::MenuItem>(L, "cc.MenuItem", "cc.MenuItem:registerScriptTapHandler");
    check_count(L, bindings::kWrongCountLine, "cc.MenuItem:registerScriptTapHandler", 1);
    // The kind MenuTapHandler keeps this entry apart from a NodeHandler filed for the same object,
    // so removing one leaves the other in place.
    ScriptHandlerMgr::getInstance()->registerScriptHandler(item, refid_ref_function(L, 2), Kind::MenuTapHandler);
    return 0;
}

int lua_cc_MenuItem_unregisterScriptTapHandler(lua_State* L)
{
    auto* item = bindings::checked_self<cc::MenuItem>(L, "cc.MenuItem", "cc.MenuItem:unregisterScriptTapHandler");
    check_count(L, bindings::kWrongCountLine, "cc.MenuItem:unregisterScriptTapHandler", 0);
    ScriptHandlerMgr::getInstance()->unregisterScriptHandler(item, Kind::MenuTapHandler);
    return 0;
}

// cc.CallFunc ------------------------------------------------------------

// The extra value of a call-func: one registry reference shared by the
// action's callable and the callables of its clones, released when the last
// of them goes, so every call of a repeated or cloned action can pass it.
class ExtraValue {
public:
    // luaL_ref pops what it stores, so a copy is pushed first and the argument stays at its index.
    // A nil value gets the special id LUA_REFNIL, which reads back as nil and is ignored by
    // luaL_unref.
    ExtraValue(lua_State* L, int index) : _L(L)
    {
        lua_pushvalue(L, index);
        _ref = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    // The stored state must still be open when the last owner goes, since the registry slot is
    // freed through it.
    ~ExtraValue() { luaL_unref(_L, LUA_REGISTRYINDEX, _ref); }
    // A copy would free the same registry slot a second time, perhaps after Lua had given it to
    // another value. Sharing goes through shared_ptr instead.
    ExtraValue(const ExtraValue&) = delete;
    ExtraValue& operator=(const ExtraValue&) = delete;

    // Takes the state to push on, as the caller runs on the main stack. The registry is common to
    // all threads of a Lua state, so the id is valid there too.
    void push(lua_State* L) const { lua_rawgeti(L, LUA_REGISTRYINDEX, _ref); }

private:
    lua_State* _L;
    int _ref;
};

void call_func(const std::shared_ptr<ExtraValue>& extra, void* action, cc::Node* target)
{
    // The handler is looked up at call time under the action that is running. The void pointer
    // must hold the address of the cc::Ref part, because a cast from void* adjusts nothing.
    const int handler =
        ScriptHandlerMgr::getInstance()->findHandler(static_cast<cc::Ref*>(action), Kind::CallFuncHandler);
    if (handler == 0)
        return;
    LuaStack* stack = mainStack();
    lua_State* L = stack->getLuaState();
    // A missing target is passed as nil, so that the extra value, if any, remains the second
    // argument.
    if (target)
        stack->pushObject(target, "cc.Node");
    else
        stack->pushNil();
    int argc = 1;
    if (extra) {
        extra->push(L);
        // Of the extra values, tables alone are passed on. create(f, {5}) leads to f(node, {5}),
        // while create(f, 5) leads to f(node): the 5 is popped so that the values pushed match
        // argc.
        if (lua_istable(L, -1))
            argc = 2;
        else
            lua_pop(L, 1);
    }
    stack->callHandler(handler, argc);
    // Drops whatever the handler call left, so repeated actions do not make the main stack grow.
    stack->clearStack();
}

int lua_cc_CallFunc_create(lua_State* L)
{
    const int argc = lua_gettop(L) - 1;
    if (argc != 1 && argc != 2)
        return bindings::wrong_count(L, bindings::kWrongCountLine, "cc.CallFunc:create", argc, 1);
    const int handler = refid_ref_function(L, 2);
    // Stays empty in the one-argument form, and call_func then passes just the target.
    std::shared_ptr<ExtraValue> extra;
    if (argc == 2)
        extra = std::make_shared<ExtraValue>(L, 3);
    auto* action = new LuaCallFunc();
    // The lambda holds the shared_ptr by value, so copies of the callable share one registry
    // reference. The action is not captured but arrives as self.
    action->initWithCallback([extra](void* self, cc::Node* target) { call_func(extra, self, target); });
    // Gives the reference from new to the autorelease pool; this function keeps none of its own.
    action->autorelease();
    // Filed under the action's cc::Ref address, the key call_func searches with. This has to
    // happen before the action runs, or the lookup gives 0 and nothing is called.
    ScriptHandlerMgr::getInstance()->registerScriptHandler(static_cast<cc::Ref*>(action), handler,
                                                           Kind::CallFuncHandler);
    refid_push_ref(L, action, "cc.CallFunc");
    return 1;
}

} // namespace

void lua_cc_Node_extend(lua_State* L)
{
    // The array is local, so bind_class_extras must be done with it when it returns; the names are
    // literals and outlive it.
    const luaL_Reg functions[] = {
        {"registerScriptHandler", lua_cc_Node_registerScriptHandler},
        {"unregisterScriptHandler", lua_cc_Node_unregisterScriptHandler},
        {"scheduleUpdateWithPriorityLua", lua_cc_Node_scheduleUpdateWithPriorityLua},
        {"unscheduleUpdate", lua_cc_Node_unscheduleUpdate},
        {"enumerateChildren", lua_cc_Node_enumerateChildren},
        {nullptr, nullptr},
    };
    bind_class_extras(L, "cc.Node", functions);
}

void lua_cc_MenuItem_extend(lua_State* L)
{
    const luaL_Reg functions[] = {
        {"registerScriptTapHandler", lua_cc_MenuItem_registerScriptTapHandler},
        {"unregisterScriptTapHandler", lua_cc_MenuItem_unregisterScriptTapHandler},
        {nullptr, nullptr},
    };
    bind_class_extras(L, "cc.MenuItem", functions);
}

void lua_cc_CallFunc_extend(lua_State* L)
{
    // Binding create under the class table makes scripts get a LuaCallFunc with a filed handler
    // from cc.CallFunc:create.
    const luaL_Reg functions[] = {{"create", lua_cc_CallFunc_create}, {nullptr, nullptr}};
    bind_class_extras(L, "cc.CallFunc", functions);
}
