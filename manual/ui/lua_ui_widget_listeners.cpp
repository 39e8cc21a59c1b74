// Widget event listeners: each files the script function under a new custom
// handler kind of the widget (released with the widget) and gives the engine
// a callback that calls it with the sender and the event code.
#include "lua_ui_manual.h"

#include <lua.hpp>

#include "LuaEngine.h"
#include "LuaStack.h"
#include "ScriptHandlerMgr.h"
#include "lua_binding_support.h"
#include "lua_class_extras.h"
#include "tolua_refid.h"
#include "ui/UISlider.h"
#include "ui/UIWidget.h"

#include <string>

namespace {

// The handler with (sender, code), then an empty stack.
void call_widget_event_handler(int handler, cc::Ref* sender, int code)
{
    LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
    stack->pushObject(sender, "cc.Ref");
    stack->pushInteger(code);
    stack->callHandler(handler, 2);
    stack->clearStack();
}

// The receiver, the count check (one function) and the handler id, filed
// under the widget. The message names the function and the engine class.
template <class T>
int listener_handler(lua_State* L, const char* type, const char* function, const char* className, T** self)
{
    const std::string message = std::string("'") + function + "' function of " + className;
    *self = bindings::checked_self<T>(L, type, message.c_str());
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        bindings::wrong_count(L, bindings::kWrongCountLine, message.c_str(), argc, 1);
    const int handler = refid_ref_function(L, 2);
    ScriptHandlerMgr::getInstance()->registerCustomHandler(static_cast<cc::Ref*>(*self), handler);
    return handler;
}

int lua_cc_ui_Widget_addTouchEventListener(lua_State* L)
{
    cc::ui::Widget* self = nullptr;
    const int handler = listener_handler(L, "ccui.Widget", "addTouchEventListener", "Widget", &self);
    self->addTouchEventListener([handler](cc::Ref* sender, cc::ui::Widget::TouchEventType type) {
        call_widget_event_handler(handler, sender, static_cast<int>(type));
    });
    return 0;
}

int lua_cc_ui_Widget_addClickEventListener(lua_State* L)
{
    cc::ui::Widget* self = nullptr;
    const int handler = listener_handler(L, "ccui.Widget", "addClickEventListener", "Widget", &self);
    self->addClickEventListener([handler](cc::Ref* sender) {
        LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
        stack->pushObject(sender, "cc.Ref");
        stack->callHandler(handler, 1);
        stack->clearStack();
    });
    return 0;
}

int lua_cc_ui_Slider_addEventListener(lua_State* L)
{
    cc::ui::Slider* self = nullptr;
    const int handler = listener_handler(L, "ccui.Slider", "addEventListener", "Slider", &self);
    self->addEventListener([handler](cc::Ref* sender, cc::ui::Slider::EventType type) {
        call_widget_event_handler(handler, sender, static_cast<int>(type));
    });
    return 0;
}

} // namespace

int bind_ui_extras(lua_State* L)
{
    if (!L)
        return 0;
    const luaL_Reg widget[] = {
        {"addTouchEventListener", lua_cc_ui_Widget_addTouchEventListener},
        {"addClickEventListener", lua_cc_ui_Widget_addClickEventListener},
        {nullptr, nullptr},
    };
    bind_class_extras(L, "ccui.Widget", widget);
    const luaL_Reg slider[] = {{"addEventListener", lua_cc_ui_Slider_addEventListener}, {nullptr, nullptr}};
    bind_class_extras(L, "ccui.Slider", slider);
    bind_layout_parameter_extras(L);
    return 0;
}
