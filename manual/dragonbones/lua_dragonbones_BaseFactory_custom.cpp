// db.BaseFactory:parseDragonBonesData, written by hand: the raw skeleton
// data is read with its length.
#include "lua_dragonbones_auto.hpp"

#include <lua.hpp>

#include <string>

#include "Factory.h"
#include "lua_binding_support.h"
#include "lua_binding_traits.h"

namespace {

namespace names {
constexpr char db_DragonBonesData[] = "db.DragonBonesData";
}

} // namespace

// factory:parseDragonBonesData(rawData [, name [, scale]]) -> data or nil;
// the data is handed over with its length, zero bytes and all.
int lua_dragonbones_BaseFactory_parseDragonBonesData(lua_State* L)
{
    const char* message = "db.BaseFactory:parseDragonBonesData";
    auto* self = bindings::checked_self<dragonBones::BaseFactory>(L, "db.BaseFactory", message);
    const int argc = lua_gettop(L) - 1;
    if (argc < 1 || argc > 3)
        return bindings::wrong_count(L, bindings::kWrongCountInstance, message, argc, 1);
    // A string or a number gives its bytes; nil is the empty text, as for any string argument.
    size_t length = 0;
    const char* raw = nullptr;
    if (lua_type(L, 2) == LUA_TSTRING || lua_type(L, 2) == LUA_TNUMBER)
        raw = lua_tolstring(L, 2, &length);
    else if (lua_isnil(L, 2))
        raw = "";
    size_t nameLength = 0;
    const char* name = argc >= 2 ? lua_tolstring(L, 3, &nameLength) : "";
    const bool nameRead = argc < 2 || name != nullptr || lua_isnil(L, 3);
    const bool scaleRead = argc < 3 || lua_isnumber(L, 4);
    if (raw == nullptr || !nameRead || !scaleRead)
        return bindings::invalid_arguments(L, "lua_dragonbones_BaseFactory_parseDragonBonesData");
    const float scale = argc >= 3 ? static_cast<float>(lua_tonumber(L, 4)) : 1.0f;
    dragonBones::DragonBonesData* data =
        self->parseDragonBonesData(raw, length, name != nullptr ? std::string(name, nameLength) : std::string(), scale);
    bindings::traits::Object<dragonBones::DragonBonesData, names::db_DragonBonesData>::push(L, data);
    return 1;
}
