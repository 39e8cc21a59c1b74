// cc.Label:createWithTTF in its two forms: text, font file and size with
// optional dimensions and alignments; or a TrueType configuration table and
// the text with optional alignment and line width.
#include "lua_cc_manual.h"

#include <tolua++.h>

#include <string>

#include "2d/Label.h"
#include "LuaFontConversions.h"
#include "LuaObjectConversions.h"
#include "LuaScalarConversions.h"
#include "LuaStructConversions.h"
#include "lua_binding_support.h"
#include "lua_class_extras.h"

namespace {

// Serves two C++ overloads through one Lua function by looking at the types on the stack.
// isStringForm tests the shape of the call without converting arguments; a call that fails it is
// tried as the configuration form, and only there is the count reported as wrong. Optional
// arguments get their defaults from argc, and both paths push the label under the same class name.
const char* const kLabelMessage = "cc.Label:createWithTTF";

// lua_type is used because lua_isstring also accepts numbers. A configuration table at index 2
// fails this test, which is what separates the two forms.
bool isTextOrNil(lua_State* L, int index) { return lua_isnil(L, index) || lua_type(L, index) == LUA_TSTRING; }

// Absent means past the top of the stack. An explicit nil is refused, so passing nil for an
// alignment makes the call miss the string form.
bool isNumberOrAbsent(lua_State* L, int index) { return lua_isnone(L, index) || lua_type(L, index) == LUA_TNUMBER; }

// The string form's shape: the cc.Label class, 3 to 6 arguments, two texts
// (or nil), a number, a size table or nothing, two numbers or nothing.
bool isStringForm(lua_State* L, int argc)
{
    tolua_Error error;
    return tolua_isusertable(L, 1, "cc.Label", 0, &error) && argc >= 3 && argc <= 6 && isTextOrNil(L, 2)
           && isTextOrNil(L, 3) && lua_type(L, 4) == LUA_TNUMBER && (lua_isnone(L, 5) || lua_istable(L, 5))
           && isNumberOrAbsent(L, 6) && isNumberOrAbsent(L, 7);
}

std::string textOrEmpty(lua_State* L, int index)
{
    size_t length = 0;
    // The type test comes first because lua_tolstring would turn a number into a string in place.
    // Taking the length keeps zero bytes inside the text.
    const char* text = lua_type(L, index) == LUA_TSTRING ? lua_tolstring(L, index, &length) : nullptr;
    return text ? std::string(text, length) : std::string();
}

int lua_cc_Label_createWithTTF(lua_State* L)
{
    const int argc = lua_gettop(L) - 1;
    if (isStringForm(L, argc)) {
        cc::Size dimensions = cc::Size::ZERO;
        // Argument n sits at index n + 1, so a fourth argument means that index 5 holds the size
        // table.
        if (argc >= 4)
            read_lua_size(L, 5, &dimensions, kLabelMessage);
        const int hAlignment = argc >= 5 ? lua_number_to_int(lua_tonumber(L, 6)) : 0;
        const int vAlignment = argc >= 6 ? lua_number_to_int(lua_tonumber(L, 7)) : 0;
        cc::Label* label = cc::Label::createWithTTF(
            textOrEmpty(L, 2), textOrEmpty(L, 3), static_cast<float>(lua_tonumber(L, 4)), dimensions,
            static_cast<cc::TextHAlignment>(hAlignment), static_cast<cc::TextVAlignment>(vAlignment));
        push_lua_object(L, "cc.Label", label);
        return 1;
    }
    // String calls of the wrong shape also land here: with 5 or 6 arguments they fail this count,
    // with fewer they go on to the configuration read.
    if (argc < 2 || argc > 4)
        return bindings::wrong_count(L, bindings::kWrongCountStatic, kLabelMessage, argc, 2);
    cc::TTFConfig config;
    std::string text;
    if (!read_lua_ttf_config(L, 2, &config, kLabelMessage) || !read_lua_string(L, 3, &text, kLabelMessage))
        return 0;
    // The default alignment is 1 in this form but 0 in the string form, so the two cannot share
    // one default.
    const int hAlignment = argc >= 3 ? lua_number_to_int(lua_tonumber(L, 4)) : 1;
    const int maxLineWidth = argc >= 4 ? lua_number_to_int(lua_tonumber(L, 5)) : 0;
    push_lua_object(L, "cc.Label",
                    cc::Label::createWithTTF(config, text, static_cast<cc::TextHAlignment>(hAlignment), maxLineWidth));
    return 1;
}

const luaL_Reg kLabelFunctions[] = {
    {"createWithTTF", lua_cc_Label_createWithTTF},
    {nullptr, nullptr},
};

} // namespace

void lua_cc_Label_extend(lua_State* L)
{
    bind_class_extras(L, "cc.Label", kLabelFunctions);
}
