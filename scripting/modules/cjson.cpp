// Module "cjson": JSON encoding and decoding for scripts. This file holds the
// module tables, their settings and the protected flavour; the converters are
// in cjson_encode.cpp and cjson_decode.cpp.
//
// Every function of a module table is a C closure whose only upvalue is the
// table's configuration, a userdata whose __gc releases the kept buffer.
#include "lua_cmodules.h"

#include <new>

#include "cjson_config.h"

namespace cjson {

namespace {

constexpr const char* kConfigMetatable = "dorvane.cjson.configuration";
constexpr int kIntegerMax = INT_MAX;

// Checks that at most `count` arguments were given and pads the rest with nil.
void settingArguments(lua_State* L, int count)
{
    luaL_argcheck(L, lua_gettop(L) <= count, count + 1, text::kTooManyArguments);
    lua_settop(L, count);
}

// Sets *value from a boolean or "off"/"on" at arg unless it is nil.
void optFlag(lua_State* L, int arg, bool* value)
{
    static const char* const options[] = {"off", "on", nullptr};
    if (lua_isnil(L, arg))
        return;
    if (lua_isboolean(L, arg))
        *value = lua_toboolean(L, arg) != 0;
    else
        *value = luaL_checkoption(L, arg, nullptr, options) == 1;
}

// Sets *value from the integer at arg unless it is nil; raises outside [min, max].
void optInteger(lua_State* L, int arg, int* value, int min, int max)
{
    if (lua_isnil(L, arg))
        return;
    lua_Integer n = luaL_checkinteger(L, arg);
    if (n < min || n > max)
        luaL_argerror(L, arg, lua_pushfstring(L, text::kIntegerRange, min, max));
    *value = static_cast<int>(n);
}

int json_encode_sparse_array(lua_State* L)
{
    JsonConfig* cfg = fetchConfig(L);
    settingArguments(L, 3);
    optFlag(L, 1, &cfg->encodeSparseConvert);
    optInteger(L, 2, &cfg->encodeSparseRatio, 0, kIntegerMax);
    optInteger(L, 3, &cfg->encodeSparseSafe, 0, kIntegerMax);
    lua_pushboolean(L, cfg->encodeSparseConvert);
    lua_pushinteger(L, cfg->encodeSparseRatio);
    lua_pushinteger(L, cfg->encodeSparseSafe);
    return 3;
}

int json_encode_max_depth(lua_State* L)
{
    JsonConfig* cfg = fetchConfig(L);
    settingArguments(L, 1);
    optInteger(L, 1, &cfg->encodeMaxDepth, 1, kIntegerMax);
    lua_pushinteger(L, cfg->encodeMaxDepth);
    return 1;
}

int json_decode_max_depth(lua_State* L)
{
    JsonConfig* cfg = fetchConfig(L);
    settingArguments(L, 1);
    optInteger(L, 1, &cfg->decodeMaxDepth, 1, kIntegerMax);
    lua_pushinteger(L, cfg->decodeMaxDepth);
    return 1;
}

int json_encode_number_precision(lua_State* L)
{
    JsonConfig* cfg = fetchConfig(L);
    settingArguments(L, 1);
    optInteger(L, 1, &cfg->encodeNumberPrecision, 1, 14);
    lua_pushinteger(L, cfg->encodeNumberPrecision);
    return 1;
}

int json_encode_keep_buffer(lua_State* L)
{
    JsonConfig* cfg = fetchConfig(L);
    settingArguments(L, 1);
    bool keep = cfg->encodeBuffer != nullptr;
    optFlag(L, 1, &keep);
    if (keep && !cfg->encodeBuffer)
        cfg->encodeBuffer = std::make_unique<JsonBuffer>();
    else if (!keep)
        cfg->encodeBuffer.reset();
    lua_pushboolean(L, keep);
    return 1;
}

int json_encode_invalid_numbers(lua_State* L)
{
    static const char* const options[] = {"off", "on", "null", nullptr};
    static const InvalidNumbers values[] = {InvalidNumbers::Off, InvalidNumbers::On, InvalidNumbers::Null};
    JsonConfig* cfg = fetchConfig(L);
    settingArguments(L, 1);
    if (lua_isboolean(L, 1))
        cfg->encodeInvalidNumbers = lua_toboolean(L, 1) ? InvalidNumbers::On : InvalidNumbers::Off;
    else if (!lua_isnil(L, 1))
        cfg->encodeInvalidNumbers = values[luaL_checkoption(L, 1, nullptr, options)];
    if (cfg->encodeInvalidNumbers == InvalidNumbers::Null)
        lua_pushliteral(L, "null");
    else
        lua_pushboolean(L, cfg->encodeInvalidNumbers == InvalidNumbers::On);
    return 1;
}

int json_decode_invalid_numbers(lua_State* L)
{
    JsonConfig* cfg = fetchConfig(L);
    settingArguments(L, 1);
    optFlag(L, 1, &cfg->decodeInvalidNumbers);
    lua_pushboolean(L, cfg->decodeInvalidNumbers);
    return 1;
}

int json_decode_lua_nil(lua_State* L)
{
    JsonConfig* cfg = fetchConfig(L);
    settingArguments(L, 1);
    optFlag(L, 1, &cfg->decodeLuaNil);
    lua_pushboolean(L, cfg->decodeLuaNil);
    return 1;
}

// Runs the plain converter `f` over the arguments in a protected call: its
// results, or nil and the message of a Lua error.
int protectedCall(lua_State* L, lua_CFunction f)
{
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushcclosure(L, f, 1);
    lua_insert(L, 1);
    int status = lua_pcall(L, lua_gettop(L) - 1, LUA_MULTRET, 0);
    if (status == 0)
        return lua_gettop(L);
    if (status != LUA_ERRRUN)
        return luaL_error(L, text::kProtectedCall);
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

int json_protected_encode(lua_State* L) { return protectedCall(L, json_encode); }
int json_protected_decode(lua_State* L) { return protectedCall(L, json_decode); }

int config_gc(lua_State* L)
{
    static_cast<JsonConfig*>(luaL_checkudata(L, 1, kConfigMetatable))->~JsonConfig();
    return 0;
}

int json_new(lua_State* L);
int json_protected_new(lua_State* L);

const luaL_Reg plain_functions[] = {
    {"encode", json_encode},
    {"decode", json_decode},
    {"encode_sparse_array", json_encode_sparse_array},
    {"encode_max_depth", json_encode_max_depth},
    {"decode_max_depth", json_decode_max_depth},
    {"encode_number_precision", json_encode_number_precision},
    {"encode_keep_buffer", json_encode_keep_buffer},
    {"encode_invalid_numbers", json_encode_invalid_numbers},
    {"decode_invalid_numbers", json_decode_invalid_numbers},
    {"decode_lua_nil", json_decode_lua_nil},
    {"new", json_new},
    {nullptr, nullptr},
};

const luaL_Reg protected_functions[] = {
    {"encode", json_protected_encode},
    {"decode", json_protected_decode},
    {"new", json_protected_new},
    {nullptr, nullptr},
};

// Sets the functions of `functions` into the table at -2 as closures over the
// configuration at -1.
void setClosures(lua_State* L, const luaL_Reg* functions)
{
    for (; functions->name; ++functions) {
        lua_pushvalue(L, -1);
        lua_pushcclosure(L, functions->func, 1);
        lua_setfield(L, -3, functions->name);
    }
}

// Pushes a new module table with default settings.
int pushModule(lua_State* L, bool protectedFlavour)
{
    lua_newtable(L);
    void* block = lua_newuserdata(L, sizeof(JsonConfig));
    new (block) JsonConfig();
    if (luaL_newmetatable(L, kConfigMetatable)) {
        lua_pushcfunction(L, config_gc);
        lua_setfield(L, -2, "__gc");
    }
    lua_setmetatable(L, -2);
    setClosures(L, plain_functions);
    if (protectedFlavour)
        setClosures(L, protected_functions);
    lua_pop(L, 1);

    lua_pushlightuserdata(L, nullptr);
    lua_setfield(L, -2, "null");
    lua_pushliteral(L, "cjson");
    lua_setfield(L, -2, "_NAME");
    lua_pushliteral(L, "2.1devel");
    lua_setfield(L, -2, "_VERSION");
    return 1;
}

int json_new(lua_State* L) { return pushModule(L, false); }
int json_protected_new(lua_State* L) { return pushModule(L, true); }

} // namespace

} // namespace cjson

extern "C" int luaopen_cjson(lua_State* L)
{
    return cjson::pushModule(L, false);
}

extern "C" int luaopen_cjson_safe(lua_State* L)
{
    return cjson::pushModule(L, true);
}
