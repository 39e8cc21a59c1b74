/*
 * Copies font records between Lua tables and engine structures, field by field under the same
 * keys. The system-font reader sets its defaults first and then overwrites them through
 * with_field, which skips nil values, so the order of defaults and reads matters. The TrueType
 * reader instead assigns its six fields on each call, using a fallback when a value has the wrong
 * kind.
 */
#include "LuaFontConversions.h"

#include <lua.hpp>
#include <tolua++.h>

#include "LuaNumberRules.h"
#include "LuaScalarConversions.h"
#include "LuaStructConversions.h"
#include "LuaTableFields.h"

using namespace conversions;

namespace {

// Runs `read` with the value under `key` on top of the stack when it is not
// nil; the value is popped afterwards. Returns whether it was there.
template <class Read>
bool with_field(lua_State* L, int table, const char* key, Read read)
{
    push_field(L, table, key);
    bool present = !lua_isnil(L, -1);
    // The callback gets an absolute index, which stays valid if it pushes values of its own. It
    // must leave the stack as it found it, because the pop below removes a single slot.
    if (present)
        read(lua_gettop(L));
    lua_pop(L, 1);
    return present;
}

// The integer of a number value, else the fallback (TrueType configuration).
int64_t integer_if_number(lua_State* L, int table, const char* key, int64_t fallback)
{
    push_field(L, table, key);
    // lua_isnumber also accepts numeric text, so "24" gives 24. Fractions are cut: 12.9 gives 12.
    int64_t value = lua_isnumber(L, -1) ? lua_number_to_int64(lua_tonumber(L, -1)) : fallback;
    lua_pop(L, 1);
    return value;
}

// The text up to its first zero byte, when the value has a text form.
std::string c_text_field(lua_State* L, int table, const char* key)
{
    push_field(L, table, key);
    // A number counts as text here, 5 giving "5". The in-place conversion touches the stack copy,
    // not the table's own value.
    std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    return text;
}

} // namespace

bool read_lua_font_definition(lua_State* L, int index, cc::FontDefinition* out, const char*)
{
    tolua_Error error;
    if (!L || !out || !tolua_istable(L, index, 0, &error))
        return false;
    // The flags are cleared first because a missing key leaves them alone and the stroke flag is
    // tested further down; a reused record would otherwise keep its old stroke.
    out->_shadow._shadowEnabled = false;
    out->_stroke._strokeEnabled = false;
    out->_fontFillColor = cc::Color3B::WHITE;

    push_field(L, index, "fontName");
    // Three cases: nil takes the default name, text or a number is copied with its full length,
    // and another kind of value, such as a table, gives an empty name.
    if (lua_isnil(L, -1)) {
        out->_fontName = "Arial";
    } else if (lua_isstring(L, -1)) {
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        out->_fontName.assign(text, length);
    } else {
        out->_fontName.clear();
    }
    lua_pop(L, 1);

    // The size is truncated to a whole number, so 18.7 gives 18.
    out->_fontSize = lua_number_to_int(number_field(L, index, "fontSize", 32));
    out->_alignment = static_cast<cc::TextHAlignment>(lua_number_to_int(number_field(L, index, "fontAlignmentH", 0)));
    out->_vertAlignment = static_cast<cc::TextVAlignment>(lua_number_to_int(number_field(L, index, "fontAlignmentV", 0)));

    with_field(L, index, "fontFillColor", [&](int at) { read_lua_color3b(L, at, &out->_fontFillColor); });
    with_field(L, index, "fontDimensions", [&](int at) { read_lua_size(L, at, &out->_dimensions); });

    cc::FontShadow& shadow = out->_shadow;
    bool shadowGiven = with_field(L, index, "shadowEnabled", [&](int at) {
        read_lua_bool(L, at, &shadow._shadowEnabled);
        // These defaults must be in place before the keys below are read, since those overwrite
        // them.
        if (shadow._shadowEnabled) {
            shadow._shadowOffset = cc::Size(5, 5);
            shadow._shadowBlur = 1;
            shadow._shadowOpacity = 1;
        }
    });
    // Depends on the key being present, not on its value: with shadowEnabled = false and
    // shadowBlur = 3, the blur is still stored, though the defaults above are not set.
    if (shadowGiven) {
        with_field(L, index, "shadowOffset", [&](int at) { read_lua_size(L, at, &shadow._shadowOffset); });
        // lua_tonumber gives 0 for a value that is no number, so a blur of "abc" becomes 0 and not
        // the default 1.
        with_field(L, index, "shadowBlur", [&](int at) { shadow._shadowBlur = lua_number_to_float(lua_tonumber(L, at)); });
        with_field(L, index, "shadowOpacity",
                   [&](int at) { shadow._shadowOpacity = lua_number_to_float(lua_tonumber(L, at)); });
    }

    cc::FontStroke& stroke = out->_stroke;
    with_field(L, index, "strokeEnabled", [&](int at) { read_lua_bool(L, at, &stroke._strokeEnabled); });
    // Tests the flag itself, unlike the shadow. With the stroke off, size and colour keep what the
    // record held before.
    if (stroke._strokeEnabled) {
        stroke._strokeSize = 1;
        stroke._strokeColor = cc::Color3B::BLUE;
        with_field(L, index, "strokeColor", [&](int at) { read_lua_color3b(L, at, &stroke._strokeColor); });
        with_field(L, index, "strokeSize", [&](int at) { stroke._strokeSize = lua_number_to_float(lua_tonumber(L, at)); });
    }
    return true;
}

bool read_lua_ttf_config(lua_State* L, int index, cc::TTFConfig* out, const char*)
{
    tolua_Error error;
    if (!L || !out || !tolua_istable(L, index, 0, &error))
        return false;
    out->fontFilePath = c_text_field(L, index, "fontFilePath");
    // The size goes through an integer before it becomes a float: 12.5 gives 12.
    out->fontSize = static_cast<float>(integer_if_number(L, index, "fontSize", 0));
    out->glyphs = static_cast<cc::GlyphCollection>(static_cast<int>(integer_if_number(L, index, "glyphs", 1)));
    out->customGlyphs = c_text_field(L, index, "customGlyphs");
    push_field(L, index, "distanceFieldEnabled");
    // Only a real true enables it; 1 or "true" gives false.
    out->distanceFieldEnabled = lua_isboolean(L, -1) && lua_toboolean(L, -1);
    lua_pop(L, 1);
    out->outlineSize = static_cast<int>(integer_if_number(L, index, "outlineSize", 0));
    return true;
}

void push_lua_font_definition(lua_State* L, const cc::FontDefinition& value)
{
    if (!L)
        return;
    lua_createtable(L, 0, 0);
    // Just the pointer is passed, so a name is written up to its first zero byte, although the
    // reader keeps such bytes.
    set_string(L, "fontName", value._fontName.c_str());
    set_number(L, "fontSize", value._fontSize);
    set_number(L, "fontAlignmentH", static_cast<int>(value._alignment));
    set_number(L, "fontAlignmentV", static_cast<int>(value._vertAlignment));
    // The key goes first, then the helper must push exactly one value, so that lua_rawset finds
    // the table at -3.
    lua_pushstring(L, "fontFillColor");
    push_lua_color3b(L, value._fontFillColor);
    lua_rawset(L, -3);
    lua_pushstring(L, "fontDimensions");
    push_lua_size(L, value._dimensions);
    lua_rawset(L, -3);
    // Shadow and stroke details are written even when switched off. Read back, a disabled shadow's
    // details are restored because its key is present, but a disabled stroke's are ignored.
    set_boolean(L, "shadowEnabled", value._shadow._shadowEnabled);
    lua_pushstring(L, "shadowOffset");
    push_lua_size(L, value._shadow._shadowOffset);
    lua_rawset(L, -3);
    set_number(L, "shadowBlur", value._shadow._shadowBlur);
    set_number(L, "shadowOpacity", value._shadow._shadowOpacity);
    set_boolean(L, "strokeEnabled", value._stroke._strokeEnabled);
    lua_pushstring(L, "strokeColor");
    push_lua_color3b(L, value._stroke._strokeColor);
    lua_rawset(L, -3);
    set_number(L, "strokeSize", value._stroke._strokeSize);
}

void push_lua_ttf_config(lua_State* L, const cc::TTFConfig& value)
{
    if (!L)
        return;
    lua_createtable(L, 0, 0);
    set_string(L, "fontFilePath", value.fontFilePath.c_str());
    // Written with its fraction, which read_lua_ttf_config cuts off again.
    set_number(L, "fontSize", value.fontSize);
    set_number(L, "glyphs", static_cast<int>(value.glyphs));
    set_string(L, "customGlyphs", value.customGlyphs.c_str());
    set_boolean(L, "distanceFieldEnabled", value.distanceFieldEnabled);
    set_number(L, "outlineSize", value.outlineSize);
}
