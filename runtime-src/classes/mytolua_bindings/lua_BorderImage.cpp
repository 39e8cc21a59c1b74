// Lua binding of BorderImage: new, addPieceImage and getTexture. Allowed
// dependencies: the class, the conversions, the script engine, the shared
// binding helpers.
#include "lua_BorderImage.h"

#include <cstdint>
#include <new>
#include <typeinfo>
#include <vector>

#include "BorderImage.h"
#include "LuaBasicConversions.h"
#include "LuaEngine.h"
#include "base/ScriptReferences.h"
#include "lua_binding_support.h"
#include "renderer/Texture2D.h"
#include "tolua_refid.h"

namespace {

constexpr const char* kBorderImageClass = "BorderImage";
constexpr const char* kTextureClass = "cc.Texture2D";

// Objects handed to the script as its own (a composer from `new`, a texture
// given to a handler): the creation reference becomes a reference the script
// holds, so its `release` gives it back. Their userdata is not rooted: once
// the script drops every value of it, Lua collects it and a token tied to it
// gives back that reference, if the script still holds one.
constexpr const char* kOwnedTokens = "BorderImage.ownedTokens"; // userdata -> token, weak keys
constexpr const char* kTokenMetatable = "BorderImage.ownedToken";
constexpr const char* kObjectIds = "toluafix_refid_ptr_mapping"; // id -> address, while the object lives

struct OwnedReference {
    cc::Ref* object;
    uint32_t id;
};

// True while the object of the id is alive and known to this state: the
// engine clears the id's entry when it frees the object.
bool isLive(lua_State* L, const OwnedReference& owned)
{
    lua_getfield(L, LUA_REGISTRYINDEX, kObjectIds);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_rawgeti(L, -1, static_cast<int>(owned.id));
    const bool live = lua_touserdata(L, -1) == static_cast<void*>(owned.object);
    lua_pop(L, 2);
    return live;
}

int giveBackOwned(lua_State* L)
{
    auto* owned = static_cast<OwnedReference*>(lua_touserdata(L, 1));
    if (owned && owned->object && isLive(L, *owned) && cc::scriptReferenceCount(owned->object) > 0)
        cc::scriptRelease(owned->object);
    if (owned)
        owned->object = nullptr;
    return 0;
}

// Pushes a new object (holding only its creation reference) as the script's own.
void pushOwned(lua_State* L, cc::Ref* object, const char* type)
{
    cc::scriptRetain(object);
    object->release();
    refid_push_ref(L, object, type);
    if (lua_isnil(L, -1))
        return;
    value_root_remove(L, object);

    lua_getfield(L, LUA_REGISTRYINDEX, kOwnedTokens);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_newtable(L);
        lua_pushstring(L, "k");
        lua_setfield(L, -2, "__mode");
        lua_setmetatable(L, -2);
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, kOwnedTokens);
    }
    lua_pushvalue(L, -2);                     // ud tokens ud
    new (lua_newuserdata(L, sizeof(OwnedReference))) OwnedReference{object, object->_ID};
    if (luaL_newmetatable(L, kTokenMetatable)) {
        lua_pushcfunction(L, giveBackOwned);
        lua_setfield(L, -2, "__gc");
    }
    lua_setmetatable(L, -2);
    lua_rawset(L, -3);                        // tokens[ud] = token
    lua_pop(L, 1);
}

// Reads one field of the table on top of the stack with a reader; the
// field's value is popped again.
template <class T>
bool readField(lua_State* L, const char* key, T* out, bool (*reader)(lua_State*, int, T*, const char*))
{
    lua_getfield(L, -1, key);
    const bool ok = reader(L, -1, out, "lua_get_pieceSet");
    lua_pop(L, 1);
    return ok;
}

// The array of piece tables at index: {path = string, pos = {x =, y =}, id =}.
// Indexing an element or a pos that is no table raises Lua's own error.
bool lua_get_pieceSet(lua_State* L, int index, std::vector<PieceInfo>* pieces)
{
    tolua_Error error;
    if (!tolua_istable(L, index, 0, &error))
        return false;
    const size_t count = lua_objlen(L, index);
    for (size_t i = 1; i <= count; ++i) {
        lua_pushnumber(L, static_cast<lua_Number>(i));
        lua_gettable(L, index);
        PieceInfo piece;
        int x = 0;
        int y = 0;
        bool ok = readField(L, "path", &piece.path, read_lua_string);
        if (ok) {
            lua_getfield(L, -1, "pos");
            ok = readField(L, "x", &x, read_lua_int32) && readField(L, "y", &y, read_lua_int32);
            lua_pop(L, 1);
        }
        ok = ok && readField(L, "id", &piece.id, read_lua_int32);
        lua_pop(L, 1);
        if (!ok)
            return false;
        piece.pos = cc::Vec2(static_cast<float>(x), static_cast<float>(y));
        pieces->push_back(std::move(piece));
    }
    return true;
}

// Not autoreleased: the script owns the composer.
int lua_BorderImage_BorderImage_constructor(lua_State* L)
{
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return bindings::wrong_count(L, bindings::kWrongCountInstance, "BorderImage", argc, 0);
    pushOwned(L, new BorderImage(), kBorderImageClass);
    return 1;
}

int lua_BorderImage_addPieceImage(lua_State* L)
{
    auto* self = bindings::checked_self<BorderImage>(L, kBorderImageClass, "BorderImage:addPieceImage");
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return bindings::wrong_count(L, bindings::kWrongCountInstance, "BorderImage:addPieceImage", argc, 1);
    std::vector<PieceInfo> pieces;
    if (!lua_get_pieceSet(L, 2, &pieces))
        return bindings::invalid_arguments(L, "lua_BorderImage_addPieceImage");
    tolua_pushboolean(L, self->addPieceImage(pieces));
    return 1;
}

// The texture reaches the script through the handler; the call returns nothing.
int lua_BorderImage_getTexture(lua_State* L)
{
    auto* self = bindings::checked_self<BorderImage>(L, kBorderImageClass, "BorderImage:getTexture");
    const int argc = lua_gettop(L) - 1;
    if (argc != 2)
        return bindings::wrong_count(L, bindings::kWrongCountInstance, "BorderImage:getTexture", argc, 2);
    std::vector<int> ids;
    if (!read_lua_int_vector(L, 2, &ids, "lua_BorderImage_getTexture"))
        return bindings::invalid_arguments(L, "lua_BorderImage_getTexture");
    const int handler = refid_ref_function(L, 3);
    if (handler == 0)
        return 0;
    // The handler receives the texture as the script's own.
    self->getTexture(ids, [handler](cc::Texture2D* texture, float x, float y) {
        LuaEngine* engine = LuaEngine::getInstance();
        LuaStack* stack = engine->getLuaStack();
        pushOwned(stack->getLuaState(), texture, kTextureClass);
        stack->pushFloat(x);
        stack->pushFloat(y);
        stack->callHandler(handler, 3);
        engine->releaseHandler(handler);
    });
    return 0;
}

const luaL_Reg kBorderImageFunctions[] = {
    {"new", lua_BorderImage_BorderImage_constructor},
    {"addPieceImage", lua_BorderImage_addPieceImage},
    {"getTexture", lua_BorderImage_getTexture},
    {nullptr, nullptr},
};

} // namespace

int lua_BorderImage_register(lua_State* L)
{
    tolua_open(L);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    bindings::register_guarded_class(L, kBorderImageClass, kBorderImageClass, "cc.Ref", typeid(BorderImage).name(), kBorderImageFunctions, nullptr);
    tolua_endmodule(L);
    return 1;
}
