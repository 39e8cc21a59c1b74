/*
 * Runs the slower path of the argument tests and turns failed GL checks into Lua errors. The walk
 * over the arguments ends at the first bad one, since tolua_error does not return. The raisers
 * format their text into a local buffer first and then pass it on as plain data.
 */
#include "lua_gl_args.h"

#include <cstdio>

#include "lua_binding_support.h"

namespace glbind {

void check_args_with_tolua(lua_State* L, const char* kinds, const char* message)
{
    tolua_Error err;
    int position = 1;
    for (const char* kind = kinds; *kind; ++kind, ++position) {
        int ok = 0;
        switch (*kind) {
        case 'n': ok = tolua_isnumber(L, position, 0, &err); break;
        case 's': ok = tolua_isstring(L, position, 0, &err); break;
        case 't': ok = tolua_istable(L, position, 0, &err); break;
        case 'b': ok = tolua_isboolean(L, position, 0, &err); break;
        default: ok = 0; err = {position, 0, "?"}; break;
        }
        if (!ok)
            tolua_error(L, message, &err);
    }
    // position is now one past the last kind: with nnt it is 4, so a fourth argument fails here.
    if (!tolua_isnoobj(L, position, &err))
        tolua_error(L, message, &err);
}

namespace {

[[noreturn]] void raise_text(lua_State* L, const char* text)
{
    luaL_error(L, "%s", text);
    __builtin_unreachable(); // luaL_error does not return
}

} // namespace

void raise_count_too_small(lua_State* L, const char* message, int argument, long long given, long long needed)
{
    char text[512];
    // message + 2 skips the #f that only tolua_error reads; snprintf cuts longer text to 511
    // characters.
    std::snprintf(text, sizeof text, bindings::kCountTooSmall, message + 2, argument, given, needed);
    raise_text(L, text);
}

void raise_unknown_pixel_layout(lua_State* L, const char* message, uint32_t format, uint32_t type)
{
    char text[512];
    std::snprintf(text, sizeof text, bindings::kUnknownPixelLayout, message + 2, format, type);
    raise_text(L, text);
}

void raise_no_buffer_bound(lua_State* L, const char* message, uint32_t target)
{
    char text[512];
    std::snprintf(text, sizeof text, bindings::kNoBufferBound, message + 2, target);
    raise_text(L, text);
}

} // namespace glbind
