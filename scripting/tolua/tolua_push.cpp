// Pushers of the binding API (tolua_push*), the usertype push with its
// userdata cache and type upgrade, and the value root that keeps the
// userdata of live engine objects.
#include "tolua_internal.h"

#include <new>
#include "tolua_refid.h"

using namespace tolua_detail;

// Puts native values on the Lua stack, or into a table field, for the binding code. Object pushes
// end in push_usertype_with_root_flag, which looks the address up in a userdata cache, makes or
// retypes the userdata and leaves one value. Rooted pushes also file that userdata in the value
// root, where it stays until value_root_remove, which refid_remove_object calls. A type's
// metatable must be registered before the push, or nil comes out.
void value_root_add(lua_State* L, void* object)
{
    push_registry(L, kValueRoot);            // value root
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, object);
        lua_pushvalue(L, -3);
        lua_rawset(L, -3);
    }
    // Pops the value along with the root, even when the root is no table, so the caller's stack
    // balance never varies.
    lua_pop(L, 2);
}

void value_root_remove(lua_State* L, void* object)
{
    push_registry(L, kValueRoot);
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, object);
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

void push_usertype_with_root_flag(lua_State* L, void* object, const char* type, bool root)
{
    if (!object) {
        lua_pushnil(L);
        return;
    }
    luaL_getmetatable(L, type);
    if (lua_isnil(L, -1))                     // unregistered type: the nil stays
        return;
    int mt = lua_gettop(L);
    lua_pushstring(L, kUbox);
    lua_rawget(L, mt);
    // A class without its own cache table shares the registry's. push_ubox chooses the same way,
    // and the two must agree or a removal would miss the entry made here.
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        push_registry(L, kUbox);
    }
    int ubox = lua_gettop(L);
    lua_pushlightuserdata(L, object);
    lua_rawget(L, ubox);                      // mt ubox cached
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        // A zero freedFrame means not freed: refid_freed_note reports nothing for such a block.
        new (lua_newuserdata(L, sizeof(UserdataBlock))) UserdataBlock{object, 0, 0};
        lua_pushlightuserdata(L, object);
        lua_pushvalue(L, -2);
        lua_rawset(L, ubox);
        lua_pushvalue(L, mt);
        lua_setmetatable(L, -2);
        lua_pushvalue(L, TOLUA_NOPEER);
        lua_setfenv(L, -2);
    } else {
        // Looks for super[current metatable][type]. A userdata cached as a Sprite and pushed as
        // its base Node keeps the Sprite metatable; one cached as a Node and pushed as a Sprite is
        // not listed and takes the Sprite metatable below.
        bool derived = false;
        if (lua_getmetatable(L, -1)) {        // mt ubox ud current
            push_super_table(L);
            lua_insert(L, -2);
            lua_rawget(L, -2);                // mt ubox ud super super[current]
            if (lua_istable(L, -1)) {
                lua_pushstring(L, type);
                lua_rawget(L, -2);
                derived = lua_toboolean(L, -1);
                lua_pop(L, 1);
            }
            lua_pop(L, 2);
        }
        if (derived) {                        // already of a type derived from `type`
            // Moves the userdata into the metatable's slot, then cuts off what lies above, so one
            // value remains.
            lua_replace(L, mt);
            lua_settop(L, mt);
            return;
        }
        lua_pushvalue(L, mt);
        lua_setmetatable(L, -2);
    }
    lua_replace(L, mt);
    lua_settop(L, mt);                        // ud
    if (root) {
        // value_root_add pops what it stores, so it gets a copy and the result stays on the stack.
        lua_pushvalue(L, -1);
        value_root_add(L, object);
    }
}

void push_usertype_rooted(lua_State* L, void* object, const char* type)
{
    push_usertype_with_root_flag(L, object, type, true);
}

TOLUA_API void tolua_pushvalue(lua_State* L, int lo)
{
    lua_pushvalue(L, lo);
}

TOLUA_API void tolua_pushboolean(lua_State* L, int value)
{
    lua_pushboolean(L, value);
}

TOLUA_API void tolua_pushnumber(lua_State* L, lua_Number value)
{
    lua_pushnumber(L, value);
}

TOLUA_API void tolua_pushstring(lua_State* L, const char* value)
{
    if (value)
        lua_pushstring(L, value);
    else
        lua_pushnil(L);
}

TOLUA_API void tolua_pushuserdata(lua_State* L, void* value)
{
    if (value)
        lua_pushlightuserdata(L, value);
    else
        lua_pushnil(L);
}

TOLUA_API void tolua_pushusertype(lua_State* L, void* value, const char* type)
{
    push_usertype_with_root_flag(L, value, type, false);
}

TOLUA_API void tolua_pushusertype_and_takeownership(lua_State* L, void* value, const char* type)
{
    tolua_pushusertype(L, value, type);
    tolua_register_gc(L, lua_gettop(L));
}

// Each field writer stores t[index] = v in the table at `lo`.
TOLUA_API void tolua_pushfieldvalue(lua_State* L, int lo, int index, int v)
{
    // Made absolute before the pushes below: with the table on top at slot 3, -1 becomes 3, while
    // a kept -1 would name the key.
    lo = absindex(L, lo);
    lua_pushnumber(L, index);
    lua_pushvalue(L, v);
    // Not a raw write: a __newindex metamethod of the table can run.
    lua_settable(L, lo);
}

// Here v is the boolean itself, not a stack index as in tolua_pushfieldvalue.
TOLUA_API void tolua_pushfieldboolean(lua_State* L, int lo, int index, int v)
{
    lo = absindex(L, lo);
    lua_pushnumber(L, index);
    lua_pushboolean(L, v);
    lua_settable(L, lo);
}

TOLUA_API void tolua_pushfieldnumber(lua_State* L, int lo, int index, lua_Number v)
{
    lo = absindex(L, lo);
    lua_pushnumber(L, index);
    tolua_pushnumber(L, v);
    lua_settable(L, lo);
}

TOLUA_API void tolua_pushfieldstring(lua_State* L, int lo, int index, const char* v)
{
    lo = absindex(L, lo);
    lua_pushnumber(L, index);
    // A null string arrives as nil, so the store clears the field.
    tolua_pushstring(L, v);
    lua_settable(L, lo);
}

TOLUA_API void tolua_pushfielduserdata(lua_State* L, int lo, int index, void* v)
{
    lo = absindex(L, lo);
    lua_pushnumber(L, index);
    tolua_pushuserdata(L, v);
    lua_settable(L, lo);
}

TOLUA_API void tolua_pushfieldusertype(lua_State* L, int lo, int index, void* v, const char* type)
{
    lo = absindex(L, lo);
    lua_pushnumber(L, index);
    tolua_pushusertype(L, v, type);
    lua_settable(L, lo);
}

TOLUA_API void tolua_pushfieldusertype_and_takeownership(lua_State* L, int lo, int index, void* v,
                                                         const char* type)
{
    lo = absindex(L, lo);
    lua_pushnumber(L, index);
    // Ownership is registered while the userdata is still on top, before the store pops it.
    tolua_pushusertype_and_takeownership(L, v, type);
    lua_settable(L, lo);
}
