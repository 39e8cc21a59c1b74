// ccui.RichText:initWithXML(xml, defaults [, f]): the rich text's elements
// from the XML text; f, when given, gets each link's address as the link
// handler (filed under the rich text, released with it). Returns the
// boolean result.
#include "lua_ui_manual.h"

#include <lua.hpp>

#include "LuaEngine.h"
#include "LuaStack.h"
#include "LuaValueConversions.h"
#include "ScriptHandlerMgr.h"
#include "lua_binding_support.h"
#include "lua_binding_traits.h"
#include "lua_class_extras.h"
#include "tolua_refid.h"
#include "ui/UIRichText.h"

#include <string>

namespace {

namespace bt = bindings::traits;

// Builds a rich text from Lua arguments: the XML string and the defaults table are read from slots
// 2 and 3, and either failing ends the call before a handler is filed. An optional function in
// slot 4 becomes an integer id, which a C++ callback uses to reach the script when a link is
// opened.
int lua_cc_ui_RichText_initWithXML(lua_State* L)
{
    auto* self = bindings::checked_self<cc::ui::RichText>(L, "ccui.RichText", "ccui.RichText:initWithXML");
    const int argc = lua_gettop(L) - 1;
    if (argc != 2 && argc != 3)
        return bindings::wrong_count(L, bindings::kWrongCountInstance, "ccui.RichText:initWithXML", argc, 2);
    std::string xml;
    cc::ValueMap defaults;
    const bool readText = bt::String::read(L, 2, xml);
    const bool readDefaults = bt::ValueMap::read(L, 3, defaults);
    if (!readText || !readDefaults)
        return bindings::invalid_arguments(L, "lua_cc_ui_RichText_initWithXML");
    // Stays empty when only two arguments are given, and is passed on that way.
    cc::ui::RichText::OpenUrlHandler handler;
    if (argc == 3) {
        const int id = refid_ref_function(L, 4);
        ScriptHandlerMgr::getInstance()->registerCustomHandler(static_cast<cc::Ref*>(self), id);
        // Captures the id alone, since the Lua stack slots of this call are gone by the time a
        // link is opened later; the engine's stack is fetched anew each time.
        handler = [id](const std::string& url) {
            LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
            stack->pushString(url.c_str());
            // The 1 is the number of arguments pushed, here the address.
            stack->callHandler(id, 1);
            stack->clearStack();
        };
    }
    lua_pushboolean(L, self->initWithXML(xml, defaults, handler));
    return 1;
}

} // namespace

void bind_rich_text_extras(lua_State* L)
{
    static const luaL_Reg functions[] = {
        {"initWithXML", lua_cc_ui_RichText_initWithXML},
        {nullptr, nullptr},
    };
    bind_class_extras(L, "ccui.RichText", functions);
}
