// ccexp.WebView, all that is written by hand. setAppLoginData(f): the view
// hands its login data to f as a string. The four page callbacks: each
// setter files the Lua function under the web view (released with it) and
// gives the view a callback that calls it with (view, text); the
// should-start callback answers true when the function's result is not 0 (a
// number, a numeric string or true).
#include "lua_ccexp_webview_auto.hpp"
#include "lua_ui_webview.h"

#include <lua.hpp>
#include <string>

#include "LuaEngine.h"
#include "LuaStack.h"
#include "ScriptHandlerMgr.h"
#include "lua_binding_support.h"
#include "lua_class_extras.h"
#include "tolua_refid.h"
#include "ui/UIWebView.h"

int lua_cc_experimental_webview_WebView_setAppLoginData(lua_State* L)
{
    auto* self = bindings::checked_self<cc::experimental::ui::WebView>(L, "ccexp.WebView", "Dorvane:setAppLoginData");
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return bindings::wrong_count(L, bindings::kWrongCountStatic, "Dorvane:setAppLoginData", argc, 1);
    const int handler = refid_ref_function(L, 2);
    ScriptHandlerMgr::getInstance()->registerCustomHandler(static_cast<cc::Ref*>(self), handler);
    self->setAppLoginData([handler](const std::string& data) {
        LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
        stack->pushString(data.c_str());
        stack->callHandler(handler, 1);
        stack->clearStack();
    });
    return 1; // the function given, still on top
}

namespace {

using cc::experimental::ui::WebView;

// The handler with (view, text); its result.
int call_with_view(int handler, WebView* view, const std::string& text)
{
    LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
    stack->pushObject(view, "ccexp.WebView");
    stack->pushString(text.c_str());
    const int result = stack->callHandler(handler, 2);
    stack->clearStack();
    return result;
}

// The receiver, the count check and the filed handler; then `install`.
// No result.
template <class Install>
int set_callback(lua_State* L, const char* message, Install install)
{
    auto* self = bindings::checked_self<WebView>(L, "ccexp.WebView", message);
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return bindings::wrong_count(L, bindings::kWrongCountStatic, message, argc, 1);
    const int handler = refid_ref_function(L, 2);
    ScriptHandlerMgr::getInstance()->registerCustomHandler(static_cast<cc::Ref*>(self), handler);
    install(self, handler);
    return 0;
}

// A setter of a callback whose answer is not used.
template <void (WebView::*Setter)(const WebView::ccWebViewCallback&)>
int set_event_callback(lua_State* L, const char* message)
{
    return set_callback(L, message, [](WebView* self, int handler) {
        (self->*Setter)([handler](WebView* view, const std::string& text) { call_with_view(handler, view, text); });
    });
}

int lua_cc_experimental_webview_WebView_setOnShouldStartLoading(lua_State* L)
{
    return set_callback(L, "ccexp.WebView:setOnShouldStartLoading", [](WebView* self, int handler) {
        self->setOnShouldStartLoading(
            [handler](WebView* view, const std::string& url) { return call_with_view(handler, view, url) != 0; });
    });
}

int lua_cc_experimental_webview_WebView_setOnDidFinishLoading(lua_State* L)
{
    return set_event_callback<&WebView::setOnDidFinishLoading>(L, "ccexp.WebView:setOnDidFinishLoading");
}

int lua_cc_experimental_webview_WebView_setOnDidFailLoading(lua_State* L)
{
    return set_event_callback<&WebView::setOnDidFailLoading>(L, "ccexp.WebView:setOnDidFailLoading");
}

int lua_cc_experimental_webview_WebView_setOnJSCallback(lua_State* L)
{
    return set_event_callback<&WebView::setOnJSCallback>(L, "ccexp.WebView:setOnJSCallback");
}

} // namespace

void bind_webview_callbacks(lua_State* L)
{
    static const luaL_Reg functions[] = {
        {"setOnShouldStartLoading", lua_cc_experimental_webview_WebView_setOnShouldStartLoading},
        {"setOnDidFinishLoading", lua_cc_experimental_webview_WebView_setOnDidFinishLoading},
        {"setOnDidFailLoading", lua_cc_experimental_webview_WebView_setOnDidFailLoading},
        {"setOnJSCallback", lua_cc_experimental_webview_WebView_setOnJSCallback},
        {nullptr, nullptr},
    };
    bind_class_extras(L, "ccexp.WebView", functions);
}

int bind_webview_extras(lua_State* L)
{
    if (L)
        bind_webview_callbacks(L);
    return 0;
}
