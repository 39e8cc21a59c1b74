// cc.EventListenerFocus from scripts: one handler (kind 57) per listener,
// called with the widget that lost the focus and the one that got it. A
// clone owns a duplicate of the handler, so either listener can go first.
#include "lua_ui_manual.h"

#include <lua.hpp>

#include "LuaEngine.h"
#include "LuaStack.h"
#include "ScriptHandlerMgr.h"
#include "base/EventListenerFocus.h"
#include "lua_binding_support.h"
#include "lua_class_extras.h"
#include "tolua_refid.h"
#include "ui/UIWidget.h"

namespace {

constexpr const char* kFocusListenerType = "cc.EventListenerFocus";
// Used both to file a handler and to find it again in clone; the two must agree, or a clone would
// come out without a handler.
constexpr auto kFocusKind = ScriptHandlerMgr::HandlerKind::FocusHandler;

// Pushes exactly one value in either case. A missing widget becomes nil, so the handler's two
// arguments keep their places when the focus comes from or goes to nothing.
void push_widget(lua_State* L, cc::ui::Widget* widget)
{
    if (widget)
        refid_push_object(L, widget->_ID, &widget->_luaID, widget, "ccui.Widget");
    else
        lua_pushnil(L);
}

// Files the handler and points the listener's callback at it.
void attach(cc::EventListenerFocus* listener, int handler)
{
    ScriptHandlerMgr::getInstance()->registerScriptHandler(static_cast<cc::Ref*>(listener), handler, kFocusKind);
    // The callback holds only the id, not the listener or the Lua state that registered it. It
    // pushes both widgets on the engine's own state, the lost one first, and the count 2 covers
    // the nils as well. Attaching again overwrites this callback, so the newest handler is the one
    // called.
    listener->onFocusChanged = [handler](cc::ui::Widget* lost, cc::ui::Widget* got) {
        LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
        push_widget(stack->getLuaState(), lost);
        push_widget(stack->getLuaState(), got);
        stack->callHandler(handler, 2);
    };
}

int lua_cc_EventListenerFocus_create(lua_State* L)
{
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return bindings::wrong_count(L, bindings::kWrongCountLine, "cc.EventListenerFocus:create", argc, 0);
    cc::EventListenerFocus* listener = cc::EventListenerFocus::create();
    if (!listener)
        return 0;
    push_lua_object<cc::EventListenerFocus>(L, kFocusListenerType, listener);
    return 1;
}

int lua_cc_EventListenerFocus_registerScriptHandler(lua_State* L)
{
    const char* name = "cc.EventListenerFocus:registerScriptHandler";
    auto* self = bindings::checked_self<cc::EventListenerFocus>(L, kFocusListenerType, name);
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return bindings::wrong_count(L, bindings::kWrongCountLine, name, argc, 1);
    // The function is referenced only after the receiver and the count have been checked, so a
    // wrong count returns with nothing filed.
    attach(self, refid_ref_function(L, 2));
    return 0;
}

int lua_cc_EventListenerFocus_clone(lua_State* L)
{
    const char* name = "cc.EventListenerFocus:clone";
    auto* self = bindings::checked_self<cc::EventListenerFocus>(L, kFocusListenerType, name);
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return bindings::wrong_count(L, bindings::kWrongCountLine, name, argc, 0);
    cc::EventListenerFocus* copy = cc::EventListenerFocus::create();
    if (!copy)
        return 0;
    // The id is looked up instead of copying onFocusChanged, since a copied callback would carry
    // the original's id and depend on that listener's entry. If the original has id 7 and the
    // duplicate is 9, the clone files 9 and its callback calls 9.
    const int handler = ScriptHandlerMgr::getInstance()->findHandler(static_cast<cc::Ref*>(self), kFocusKind);
    // A listener that never got a handler yields a clone without a callback; a script can still
    // register one on it later.
    if (handler != 0)
        attach(copy, LuaEngine::getInstance()->duplicateHandler(handler));
    push_lua_object<cc::EventListenerFocus>(L, kFocusListenerType, copy);
    return 1;
}

} // namespace

int bind_focus_listener_extras(lua_State* L)
{
    if (!L)
        return 0;
    const luaL_Reg functions[] = {
        {"create", lua_cc_EventListenerFocus_create},
        {"registerScriptHandler", lua_cc_EventListenerFocus_registerScriptHandler},
        {"clone", lua_cc_EventListenerFocus_clone},
        {nullptr, nullptr},
    };
    bind_class_extras(L, kFocusListenerType, functions);
    return 0;
}
