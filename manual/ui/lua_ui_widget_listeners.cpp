// Widget event listeners: each files the script function under a new custom
// handler kind of the widget (released with the widget) and gives the engine
// a callback that calls it with the sender and the event code (the radio
// buttons: the button, and for a group its index). Also the edit box's
// script handler, which the edit box owns once given.
#include "lua_ui_manual.h"

#include <lua.hpp>

#include "LuaEngine.h"
#include "LuaStack.h"
#include "ScriptHandlerMgr.h"
#include "lua_binding_support.h"
#include "lua_class_extras.h"
#include "tolua_refid.h"
#include "ui/UIWidgets.h"

#include <string>

namespace {

using namespace cc::ui;

LuaStack* stack() { return LuaEngine::getInstance()->getLuaStack(); }

// The handler with (sender, code), then an empty stack.
void call_widget_event_handler(int handler, cc::Ref* sender, int code)
{
    stack()->pushObject(sender, "cc.Ref");
    stack()->pushInteger(code);
    stack()->callHandler(handler, 2);
    stack()->clearStack();
}

// The engine callback of the handler for events of (sender, event type).
template <class Sender, class EventType>
auto sender_and_code(int handler)
{
    return [handler](Sender* sender, EventType type) {
        call_widget_event_handler(handler, sender, static_cast<int>(type));
    };
}

// The receiver, the count check (one function) and the handler id filed
// under the widget; then `install` gives the engine the callback. The
// message names the function and the engine class. No result.
template <class T, class Install>
int add_listener(lua_State* L, const char* type, const char* function, const char* className, Install install)
{
    const std::string message = std::string("'") + function + "' function of " + className;
    T* self = bindings::checked_self<T>(L, type, message.c_str());
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return bindings::wrong_count(L, bindings::kWrongCountLine, message.c_str(), argc, 1);
    const int handler = refid_ref_function(L, 2);
    ScriptHandlerMgr::getInstance()->registerCustomHandler(static_cast<cc::Ref*>(self), handler);
    install(self, handler);
    return 0;
}

// addEventListener of a class whose callback gets (sender, event type).
template <class T, class Sender = cc::Ref>
int add_event_listener(lua_State* L, const char* type, const char* className)
{
    return add_listener<T>(L, type, "addEventListener", className, [](T* self, int handler) {
        self->addEventListener(sender_and_code<Sender, typename T::EventType>(handler));
    });
}

int lua_cc_ui_Widget_addTouchEventListener(lua_State* L)
{
    return add_listener<Widget>(L, "ccui.Widget", "addTouchEventListener", "Widget", [](Widget* self, int handler) {
        self->addTouchEventListener(sender_and_code<cc::Ref, Widget::TouchEventType>(handler));
    });
}

int lua_cc_ui_Widget_addClickEventListener(lua_State* L)
{
    return add_listener<Widget>(L, "ccui.Widget", "addClickEventListener", "Widget", [](Widget* self, int handler) {
        self->addClickEventListener([handler](cc::Ref* sender) {
            stack()->pushObject(sender, "cc.Ref");
            stack()->callHandler(handler, 1);
            stack()->clearStack();
        });
    });
}

int lua_cc_ui_CheckBox_addEventListener(lua_State* L)
{
    return add_event_listener<CheckBox>(L, "ccui.CheckBox", "CheckBox");
}

int lua_cc_ui_RadioButton_addEventListener(lua_State* L)
{
    return add_listener<RadioButton>(L, "ccui.RadioButton", "addEventListener", "RadioButton",
                                     [](RadioButton* self, int handler) {
                                         self->addEventListener([handler](RadioButton* button, RadioButton::EventType type) {
                                             stack()->pushObject(button, "ccui.RadioButton");
                                             stack()->pushInteger(static_cast<int>(type));
                                             stack()->callHandler(handler, 2);
                                             stack()->clearStack();
                                         });
                                     });
}

int lua_cc_ui_RadioButtonGroup_addEventListener(lua_State* L)
{
    return add_listener<RadioButtonGroup>(
        L, "ccui.RadioButtonGroup", "addEventListener", "RadioButtonGroup", [](RadioButtonGroup* self, int handler) {
            self->addEventListener([handler](RadioButton* button, int index, RadioButtonGroup::EventType type) {
                stack()->pushObject(button, "ccui.RadioButton");
                stack()->pushInteger(index);
                stack()->pushInteger(static_cast<int>(type));
                stack()->callHandler(handler, 3);
                stack()->clearStack();
            });
        });
}

int lua_cc_ui_Slider_addEventListener(lua_State* L) { return add_event_listener<Slider>(L, "ccui.Slider", "Slider"); }

int lua_cc_ui_TextField_addEventListener(lua_State* L)
{
    return add_event_listener<TextField>(L, "ccui.TextField", "TextField");
}

int lua_cc_ui_PageView_addEventListener(lua_State* L)
{
    return add_event_listener<PageView>(L, "ccui.PageView", "PageView");
}

int lua_cc_ui_ScrollView_addEventListener(lua_State* L)
{
    return add_event_listener<ScrollView>(L, "ccui.ScrollView", "ScrollView");
}

int lua_cc_ui_ListView_addEventListener(lua_State* L)
{
    return add_event_listener<ListView>(L, "ccui.ListView", "ListView");
}

// The tab control's listener gets (tab index, event code); it is installed,
// unlike the generated form, which only cleared the callback. Otherwise the
// generated member's contract: its count message, a value that is not a
// function clears the callback, and the control is the result.
int lua_cc_ui_TabControl_setTabChangedEventListener(lua_State* L)
{
    const char* const message = "ccui.TabControl:setTabChangedEventListener";
    auto* self = bindings::checked_self<TabControl>(L, "ccui.TabControl", message);
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return bindings::wrong_count(L, bindings::kWrongCountInstance, message, argc, 1);
    const int handler = refid_ref_function(L, 2);
    if (handler == 0) {
        self->setTabChangedEventListener(nullptr);
    } else {
        ScriptHandlerMgr::getInstance()->registerCustomHandler(self, handler);
        self->setTabChangedEventListener([handler](int index, TabControl::EventType type) {
            stack()->pushInteger(index);
            stack()->pushInteger(static_cast<int>(type));
            stack()->callHandler(handler, 2);
            stack()->clearStack();
        });
    }
    lua_settop(L, 1);
    return 1;
}

// The list view's scroll events, through the scroll view's listener.
int lua_cc_ui_ListView_addScrollViewEventListener(lua_State* L)
{
    return add_listener<ListView>(L, "ccui.ListView", "addScrollViewEventListener", "ListView",
                                  [](ListView* self, int handler) {
                                      self->addEventListener(sender_and_code<cc::Ref, ScrollView::EventType>(handler));
                                  });
}

EditBox* edit_box_self(lua_State* L, const char* message, int expected)
{
    auto* self = bindings::checked_self<EditBox>(L, "ccui.EditBox", message);
    const int argc = lua_gettop(L) - 1;
    if (argc != expected)
        bindings::wrong_count(L, bindings::kWrongCountEditBox, message, argc, expected);
    return self;
}

int lua_cc_ui_EditBox_registerScriptEditBoxHandler(lua_State* L)
{
    EditBox* self = edit_box_self(L, "ccui.EditBox:registerScriptEditBoxHandler", 1);
    self->registerScriptEditBoxHandler(refid_ref_function(L, 2));
    return 0;
}

int lua_cc_ui_EditBox_unregisterScriptEditBoxHandler(lua_State* L)
{
    edit_box_self(L, "ccui.EditBox:unregisterScriptEditBoxHandler", 0)->unregisterScriptEditBoxHandler();
    return 0;
}

void bind(lua_State* L, const char* type, const char* name, lua_CFunction function)
{
    const luaL_Reg functions[] = {{name, function}, {nullptr, nullptr}};
    bind_class_extras(L, type, functions);
}

} // namespace

int bind_ui_extras(lua_State* L)
{
    if (!L)
        return 0;
    bind(L, "ccui.Widget", "addTouchEventListener", lua_cc_ui_Widget_addTouchEventListener);
    bind(L, "ccui.Widget", "addClickEventListener", lua_cc_ui_Widget_addClickEventListener);
    bind(L, "ccui.CheckBox", "addEventListener", lua_cc_ui_CheckBox_addEventListener);
    bind(L, "ccui.RadioButton", "addEventListener", lua_cc_ui_RadioButton_addEventListener);
    bind(L, "ccui.RadioButtonGroup", "addEventListener", lua_cc_ui_RadioButtonGroup_addEventListener);
    bind(L, "ccui.Slider", "addEventListener", lua_cc_ui_Slider_addEventListener);
    bind(L, "ccui.TextField", "addEventListener", lua_cc_ui_TextField_addEventListener);
    bind(L, "ccui.PageView", "addEventListener", lua_cc_ui_PageView_addEventListener);
    bind(L, "ccui.ScrollView", "addEventListener", lua_cc_ui_ScrollView_addEventListener);
    bind(L, "ccui.ListView", "addEventListener", lua_cc_ui_ListView_addEventListener);
    bind(L, "ccui.ListView", "addScrollViewEventListener", lua_cc_ui_ListView_addScrollViewEventListener);
    bind(L, "ccui.TabControl", "setTabChangedEventListener", lua_cc_ui_TabControl_setTabChangedEventListener);
    bind_layout_parameter_extras(L);
    bind_rich_text_extras(L);
    bind_list_view_model_extras(L);
    bind(L, "ccui.EditBox", "registerScriptEditBoxHandler", lua_cc_ui_EditBox_registerScriptEditBoxHandler);
    bind(L, "ccui.EditBox", "unregisterScriptEditBoxHandler", lua_cc_ui_EditBox_unregisterScriptEditBoxHandler);
    return 0;
}
