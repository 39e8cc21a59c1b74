// ccexp.WebView:setAppLoginData(f): the view hands its login data to f as a
// string. The function is filed under the view, so it goes with the view.
#include "lua_ccexp_webview_auto.hpp"

#include <lua.hpp>

#include "LuaEngine.h"
#include "LuaStack.h"
#include "ScriptHandlerMgr.h"
#include "lua_binding_support.h"
#include "tolua_refid.h"
#include "ui/UIWebView.h"

#include <string>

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
