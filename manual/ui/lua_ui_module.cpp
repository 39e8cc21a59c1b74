// The opener of module "ui" (the order of the modules: lua_module_openers.h).
#include "lua_module_openers.h"

#include "lua_ccexp_webview_auto.hpp"
#include "lua_ccui_auto.hpp"
#include "ui/lua_ui_manual.h"
#include "ui/lua_ui_webview.h"

// Module ccui, its extras, ccexp.WebView, then the focus listener's functions.
int bind_ui_module(lua_State* L)
{
    return openModule(L, {[](lua_State* L) { lua_cc_ui_register_module(L); }, [](lua_State* L) { bind_ui_extras(L); },
                          [](lua_State* L) { bind_webview_classes(L); }, [](lua_State* L) { bind_webview_extras(L); },
                          [](lua_State* L) { bind_focus_listener_extras(L); }});
}
