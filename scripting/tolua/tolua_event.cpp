// Metamethods of class metatables and module tables.
//
// On a userdata: index reads the peer table, then walks the metatable chain
// (".geti" for numbers, raw members, ".get" accessors and arrays), which
// each class remembers per name (tolua_member_cache.h); newindex
// calls ".seti"/".set" setters or stores into the peer table.
// On a table (a class proxy or a class metatable): index walks the chain of
// metatables; newindex calls a ".set" setter or stores the value in the
// table's metatable, saving an overridden member once in ".backup"; call
// reaches the metatable's ".call".
#include "tolua_internal.h"
#include "tolua_member_cache.h"
#include "tolua_texts.h"

#include <new>

using namespace tolua_detail;

namespace {

// True when `text` starts with the lower-case letters of `prefix` in either case.
bool starts_without_case(const char* text, const char* prefix)
{
    for (; *prefix; ++text, ++prefix)
        if ((*text | 0x20) != *prefix)
            return false;
    return true;
}

// True when the key at `i` reads as a number: a number, or a string that
// converts to one. A name starting with a letter or '_' converts only when
// it spells an infinity or a NaN, so most member names skip the conversion.
bool is_numeric_key(lua_State* L, int i)
{
    const int type = lua_type(L, i);
    if (type != LUA_TSTRING)
        return type == LUA_TNUMBER;
    const char* key = lua_tostring(L, i);
    const char c = key[0];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    if (letter && !starts_without_case(key, "inf") && !starts_without_case(key, "nan"))
        return false;
    return lua_isnumber(L, i) != 0;
}

// obj key mt: a key that reads as a number, looked up only through the
// ".geti" functions along the chain from the metatable at `mt`.
int numeric_index(lua_State* L, int mt)
{
    for (;;) {
        lua_pushvalue(L, lua_upvalueindex(2));
        lua_rawget(L, mt);
        if (lua_isfunction(L, -1)) {
            lua_pushvalue(L, 1);
            lua_pushvalue(L, 2);
            lua_call(L, 2, 1);
            return 1;
        }
        lua_settop(L, mt);
        if (!lua_getmetatable(L, mt))
            break;
        lua_replace(L, mt);
    }
    lua_pushnil(L);
    return 1;
}

// What the walk along the class chain found for a key that is no number.
enum class Found { member, getter, array, nothing };

// obj key [peer] mt: walks the chain from the metatable at `mt` (the top,
// which the walk replaces by the level it reached). Leaves on top the
// member, the ".get" function or the ".get" array; nothing for Found::nothing.
Found walk_class_chain(lua_State* L, int mt)
{
    for (;;) {
        lua_pushvalue(L, 2);
        lua_rawget(L, mt);
        if (!lua_isnil(L, -1))
            return Found::member;
        lua_pop(L, 1);
        lua_pushvalue(L, lua_upvalueindex(1));
        lua_rawget(L, mt);                    // obj key mt get
        if (lua_istable(L, -1)) {
            lua_pushvalue(L, 2);
            lua_rawget(L, -2);
            if (lua_iscfunction(L, -1))
                return Found::getter;
            if (lua_istable(L, -1))
                return Found::array;
        }
        lua_settop(L, mt);
        if (!lua_getmetatable(L, mt))
            return Found::nothing;
        lua_replace(L, mt);
    }
}

// The value of obj[key] from what the walk found (on top, but for nothing):
// a ".get" function is called with (obj, key); an array becomes a view bound
// to the object.
int push_found(lua_State* L, Found found)
{
    switch (found) {
    case Found::member:
        break;
    case Found::getter:
        lua_pushvalue(L, 1);
        lua_pushvalue(L, 2);
        lua_call(L, 2, 1);
        break;
    case Found::array:
        lua_newtable(L);                      // ... array view
        lua_pushstring(L, kSelf);
        lua_pushlightuserdata(L, boxed_address(L, 1));
        lua_rawset(L, -3);
        lua_insert(L, -2);
        lua_setmetatable(L, -2);
        break;
    case Found::nothing:
        lua_pushnil(L);
        break;
    }
    return 1;
}

// In a cache's accessor table: no level holds the key.
char s_absent;

// Stores what the walk found for the key at 2 (on top, but for nothing) in
// the cache of the running event.
void remember(lua_State* L, MemberCache& cache, int mt, Found found)
{
    if (cache.entries >= MemberCache::kMaxEntries && !member_cache_start_over(L, cache, mt))
        return;
    ++cache.entries;
    lua_pushvalue(L, 2);
    if (found == Found::nothing)
        lua_pushlightuserdata(L, &s_absent);
    else
        lua_pushvalue(L, -2);
    lua_rawset(L, lua_upvalueindex(found == Found::member ? 4 : 5));
}

// obj key [peer] mt, with the cache of the class at `mt` current: what the
// cache holds for the key, else the walk, remembered.
int cached_index(lua_State* L, MemberCache& cache, int mt)
{
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(4));
    if (!lua_isnil(L, -1))
        return 1;
    lua_pop(L, 1);
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(5));
    switch (lua_type(L, -1)) {
    case LUA_TFUNCTION:
        return push_found(L, Found::getter);
    case LUA_TTABLE:
        return push_found(L, Found::array);
    case LUA_TLIGHTUSERDATA:
        lua_pushnil(L);
        return 1;
    default:
        lua_pop(L, 1);
        break;
    }
    if (is_numeric_key(L, 2))
        return numeric_index(L, mt);
    lua_pushvalue(L, mt);                     // the walk moves along from a copy
    const Found found = walk_class_chain(L, mt + 1);
    if (lua_type(L, 2) == LUA_TSTRING)        // names only: other keys would keep
        remember(L, cache, mt, found);        // tables and userdata alive
    return push_found(L, found);
}

// obj key -> value: the peer first, then the members of the class chain.
// Without a peer (the object's environment is the shared empty one) the
// chain starts at once. Upvalues: ".get", ".geti", then the member cache of
// the class metatable whose event this is (tolua_member_cache.h).
int userdata_index(lua_State* L)
{
    if (lua_gettop(L) != 2)                   // called by a script with more or less
        lua_settop(L, 2);
    auto& cache = *static_cast<MemberCache*>(lua_touserdata(L, lua_upvalueindex(3)));
    if (cache.owner) {                        // an object of the class without a peer:
        const UdataHead* object = udata_head(lua_touserdata(L, 1));  // the remembered member
        if (object->metatable == cache.owner && object->env == cache.noPeer && member_cache_current(cache)) {
            lua_pushvalue(L, 2);
            lua_rawget(L, lua_upvalueindex(4));
            if (!lua_isnil(L, -1))
                return 1;
            lua_pop(L, 1);
        }
    }
    lua_getfenv(L, 1);                        // obj key peer
    if (!lua_rawequal(L, 3, TOLUA_NOPEER) && lua_istable(L, 3)) {
        lua_pushvalue(L, 2);
        lua_gettable(L, 3);
        if (!lua_isnil(L, -1))
            return 1;
        lua_settop(L, 3);
    }
    if (!lua_getmetatable(L, 1)) {
        lua_pushnil(L);
        return 1;
    }
    // The owner test keeps the cache to the class it describes when the
    // event is called on another object.
    if (cache.owner == table_head(L, 4) && (member_cache_current(cache) || member_cache_start_over(L, cache, 4)))
        return cached_index(L, cache, 4);
    if (is_numeric_key(L, 2))
        return numeric_index(L, 4);
    return push_found(L, walk_class_chain(L, 4));
}

// t key -> value along the metatables of t. Runs inside class_index_event
// (its upvalues are in reach).
int table_index(lua_State* L)
{
    if (!lua_getmetatable(L, 1)) {
        lua_pushnil(L);
        return 1;
    }
    for (;;) {                                // t key level
        lua_pushvalue(L, 2);
        lua_rawget(L, -2);
        if (!lua_isnil(L, -1))
            return 1;
        lua_pop(L, 1);
        lua_pushvalue(L, lua_upvalueindex(1));
        lua_rawget(L, -2);                    // t key level get
        if (!lua_istable(L, -1))
            break;
        lua_pushvalue(L, 2);
        lua_rawget(L, -2);
        if (lua_iscfunction(L, -1)) {
            lua_call(L, 0, 1);
            return 1;
        }
        if (lua_istable(L, -1))
            return 1;
        lua_pop(L, 2);
        if (!lua_getmetatable(L, -1))
            break;
        lua_remove(L, -2);
    }
    lua_pushnil(L);
    return 1;
}

// obj key value
int userdata_newindex(lua_State* L)
{
    lua_settop(L, 3);
    const bool numeric = is_numeric_key(L, 2);
    lua_pushvalue(L, 1);
    while (lua_getmetatable(L, -1)) {
        lua_remove(L, -2);                    // obj key value mt
        lua_pushstring(L, numeric ? kSeti : kSet);
        lua_rawget(L, -2);
        if (numeric && lua_isfunction(L, -1)) {
            lua_pushvalue(L, 1);
            lua_pushvalue(L, 2);
            lua_pushvalue(L, 3);
            lua_call(L, 3, 0);
            return 0;
        }
        if (!numeric && lua_istable(L, -1)) {
            lua_pushvalue(L, 2);
            lua_rawget(L, -2);
            if (lua_iscfunction(L, -1)) {
                lua_pushvalue(L, 1);
                lua_pushvalue(L, 3);
                lua_call(L, 2, 0);
                return 0;
            }
        }
        lua_settop(L, 4);
    }
    lua_settop(L, 3);
    lua_getfenv(L, 1);                        // the peer, made on the first store
    if (lua_rawequal(L, -1, TOLUA_NOPEER) || !lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setfenv(L, 1);
    }
    lua_insert(L, 2);
    lua_settable(L, 2);
    return 0;
}

// Saves the value that an assignment to `key` overrides, once, at the
// level of the chain from `mt` that defines it. Stack unchanged.
void backup_overridden(lua_State* L, int mt, int key)
{
    int top = lua_gettop(L);
    lua_pushvalue(L, mt);
    for (;;) {                                // level
        lua_pushstring(L, kBackup);
        lua_rawget(L, -2);                    // level backup
        if (lua_istable(L, -1)) {
            lua_pushvalue(L, key);
            lua_rawget(L, -2);
            bool saved = !lua_isnil(L, -1);
            lua_pop(L, 1);
            if (saved)
                break;
        }
        lua_pushvalue(L, key);
        lua_rawget(L, -3);                    // level backup value
        if (!lua_isnil(L, -1)) {
            if (!lua_istable(L, -2)) {
                lua_newtable(L);
                lua_pushstring(L, kBackup);
                lua_pushvalue(L, -2);
                lua_rawset(L, -6);
                lua_replace(L, -3);
            }
            lua_pushvalue(L, key);
            lua_insert(L, -2);
            lua_rawset(L, -3);
            break;
        }
        lua_pop(L, 2);
        if (!lua_getmetatable(L, -1))
            break;
        lua_remove(L, -2);
    }
    lua_settop(L, top);
}

// t key value
int table_newindex(lua_State* L)
{
    lua_settop(L, 3);
    if (!lua_getmetatable(L, 1)) {
        lua_rawset(L, 1);
        return 0;
    }
    int mt = 4;
    lua_pushstring(L, kSet);
    lua_rawget(L, mt);
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, 2);
        lua_rawget(L, -2);
        if (lua_iscfunction(L, -1)) {
            lua_pushvalue(L, 1);
            lua_pushvalue(L, 3);
            lua_call(L, 2, 0);
            return 0;
        }
    }
    lua_settop(L, mt);
    lua_pushvalue(L, mt);
    lua_replace(L, 1);                        // mt key value mt
    lua_settop(L, 3);
    backup_overridden(L, 1, 2);
    lua_rawset(L, 1);
    return 0;
}

// Upvalues: the strings ".get" and ".geti" (made once: no hashing per
// level), then the class's member cache (see userdata_index).
int class_index_event(lua_State* L)
{
    int t = lua_type(L, 1);
    if (t == LUA_TUSERDATA)
        return userdata_index(L);
    if (t == LUA_TTABLE)
        return table_index(L);
    lua_pushnil(L);
    return 1;
}

int class_newindex_event(lua_State* L)
{
    int t = lua_type(L, 1);
    if (t == LUA_TUSERDATA)
        return userdata_newindex(L);
    if (t == LUA_TTABLE)
        return table_newindex(L);
    return 0;
}

// A class table called like a function: metatable[".call"](metatable, ...).
int class_call_event(lua_State* L)
{
    if (lua_istable(L, 1) && lua_getmetatable(L, 1)) {
        lua_replace(L, 1);
        lua_pushstring(L, kCall);
        lua_rawget(L, 1);
        if (lua_isfunction(L, -1)) {
            lua_insert(L, 1);
            lua_call(L, lua_gettop(L) - 1, 1);
            return 1;
        }
    }
    tolua_error(L, tolua_text::kNotCallable, nullptr);
    return 0;
}

// Looks the operator up along the metatables of operand 1 and calls it with
// both operands; pushes the result and returns true when found.
bool call_operator(lua_State* L, const char* op)
{
    if (!lua_isuserdata(L, 1))
        return false;
    lua_settop(L, 2);
    lua_pushvalue(L, 1);
    while (lua_getmetatable(L, -1)) {
        lua_remove(L, -2);                    // op1 op2 mt
        lua_pushstring(L, op);
        lua_rawget(L, -2);
        if (lua_isfunction(L, -1)) {
            lua_pushvalue(L, 1);
            lua_pushvalue(L, 2);
            lua_call(L, 2, 1);
            return true;
        }
        lua_settop(L, 3);
    }
    return false;
}

int do_operator(lua_State* L, const char* op)
{
    if (!call_operator(L, op))
        tolua_error(L, tolua_text::kInvalidOperand, nullptr);
    return 1;
}

int class_add_event(lua_State* L) { return do_operator(L, ".add"); }
int class_sub_event(lua_State* L) { return do_operator(L, ".sub"); }
int class_mul_event(lua_State* L) { return do_operator(L, ".mul"); }
int class_div_event(lua_State* L) { return do_operator(L, ".div"); }
int class_lt_event(lua_State* L) { return do_operator(L, ".lt"); }
int class_le_event(lua_State* L) { return do_operator(L, ".le"); }

// Two distinct objects without an ".eq" operator are unequal.
int class_eq_event(lua_State* L)
{
    if (!call_operator(L, ".eq"))
        lua_pushboolean(L, 0);
    return 1;
}

// t key: the module's ".get" accessors, then the old metatable's __index.
int module_index_event(lua_State* L)
{
    lua_settop(L, 2);
    lua_pushstring(L, kGet);
    lua_rawget(L, 1);
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, 2);
        lua_rawget(L, -2);
        if (lua_iscfunction(L, -1)) {
            lua_call(L, 0, 1);
            return 1;
        }
        if (lua_istable(L, -1))
            return 1;
    }
    lua_settop(L, 2);
    if (lua_getmetatable(L, 1) && lua_getmetatable(L, -1)) {
        lua_pushstring(L, "__index");
        lua_rawget(L, -2);
        if (lua_isfunction(L, -1)) {
            lua_pushvalue(L, 1);
            lua_pushvalue(L, 2);
            lua_call(L, 2, 1);
            return 1;
        }
        if (lua_istable(L, -1)) {
            lua_pushvalue(L, 2);
            lua_gettable(L, -2);
            return 1;
        }
    }
    lua_pushnil(L);
    return 1;
}

// t key value: a ".set" setter of the module, else a raw store.
int module_newindex_event(lua_State* L)
{
    lua_settop(L, 3);
    lua_pushstring(L, kSet);
    lua_rawget(L, 1);
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, 2);
        lua_rawget(L, -2);
        if (lua_iscfunction(L, -1)) {
            lua_pushvalue(L, 1);
            lua_pushvalue(L, 3);
            lua_call(L, 2, 0);
            return 0;
        }
    }
    lua_settop(L, 3);
    lua_rawset(L, 1);
    return 0;
}

void set_field(lua_State* L, const char* name, lua_CFunction f)
{
    lua_pushstring(L, name);
    lua_pushcfunction(L, f);
    lua_rawset(L, -3);
}

} // namespace

namespace tolua_detail {

void install_class_events(lua_State* L)
{
    const TableHead* owner = table_head(L, -1);
    lua_pushstring(L, "__index");
    lua_pushstring(L, kGet);
    lua_pushstring(L, kGeti);
    auto* cache = new (lua_newuserdata(L, sizeof(MemberCache))) MemberCache;
    if (core_records_known(L)) {              // else nothing is remembered
        cache->owner = owner;
        cache->noPeer = table_head(L, TOLUA_NOPEER);
    }
    lua_newtable(L);                          // members
    lua_newtable(L);                          // accessors and absent names
    lua_newtable(L);                          // the chain's tables
    lua_pushcclosure(L, class_index_event, 6);
    lua_rawset(L, -3);
    set_field(L, "__newindex", class_newindex_event);
    set_field(L, "__add", class_add_event);
    set_field(L, "__sub", class_sub_event);
    set_field(L, "__mul", class_mul_event);
    set_field(L, "__div", class_div_event);
    set_field(L, "__lt", class_lt_event);
    set_field(L, "__le", class_le_event);
    set_field(L, "__eq", class_eq_event);
    set_field(L, "__call", class_call_event);
    lua_pushstring(L, "__gc");
    push_registry(L, kGcEvent);
    lua_rawset(L, -3);
}

void install_module_events(lua_State* L)
{
    set_field(L, "__index", module_index_event);
    set_field(L, "__newindex", module_newindex_event);
}

bool has_module_metatable(lua_State* L)
{
    if (!lua_getmetatable(L, -1))
        return false;
    lua_pushstring(L, "__index");
    lua_rawget(L, -2);
    bool r = lua_tocfunction(L, -1) == module_index_event;
    lua_pop(L, 2);
    return r;
}

} // namespace tolua_detail
