// Type names, argument errors and the type tests of the binding API
// (tolua_typename, tolua_error, tolua_is*, tolua_fast_isa).
#include "tolua_internal.h"
#include "tolua_core_records.h"
#include "tolua_receiver.h"
#include "tolua_texts.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

using namespace tolua_detail;

namespace tolua_detail {

// Decides whether a Lua value is of the basic type or class that a binding expects, and names the
// types and raises the error when it is not. The registry maps a class metatable to its name, and
// the super table maps it to the set of its super class names; the class tests read both. On a
// mismatch an argument test fills a tolua_Error, which tolua_error later words as a Lua error.
// Receiver tests also remember their passes per state. A class test may replace a table in the
// caller's stack slot with its C instance, so a read after the test sees the object.
void push_registry(lua_State* L, const char* key)
{
    lua_pushstring(L, key);
    lua_rawget(L, LUA_REGISTRYINDEX);
}

// Second registry key of the "tolua_super" table: a read without hashing a name.
static char s_super_key;

// Stores one table under both keys, so entries written through the kSuper name are visible to
// push_super_table.
void create_super_table(lua_State* L)
{
    lua_newtable(L);
    lua_pushstring(L, kSuper);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(L, &s_super_key);
    // Moves the key below the table, the order lua_rawset expects; it then pops both and leaves
    // the stack as it was.
    lua_insert(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

void push_super_table(lua_State* L)
{
    lua_pushlightuserdata(L, &s_super_key);
    lua_rawget(L, LUA_REGISTRYINDEX);
}

// Null stands for a light userdata, a block too small for a pointer and a block that holds null
// alike.
void* boxed_address(lua_State* L, int i)
{
    if (lua_type(L, i) != LUA_TUSERDATA || lua_objlen(L, i) < sizeof(void*))
        return nullptr;
    return *static_cast<void**>(lua_touserdata(L, i));
}

// On success the instance overwrites slot `lo` itself; on failure the stack is unchanged. The
// lookup honours metamethods, so the instance may also come through __index.
bool push_table_instance(lua_State* L, int lo)
{
    if (!lua_istable(L, lo))
        return false;
    // A relative index such as -1 would point at the key once that is pushed.
    lo = absindex(L, lo);
    lua_pushstring(L, kCInstance);
    lua_gettable(L, lo);
    if (lua_isuserdata(L, -1)) {
        lua_replace(L, lo);
        return true;
    }
    lua_pop(L, 1);
    return false;
}

// The class's own name is compared first because its super set lists other names, not the class
// itself.
bool metatable_is_kind_of(lua_State* L, int mt, const char* type)
{
    mt = absindex(L, mt);
    lua_pushvalue(L, mt);
    lua_rawget(L, LUA_REGISTRYINDEX);
    const char* name = lua_tostring(L, -1);
    bool same = name && std::strcmp(name, type) == 0;
    lua_pop(L, 1);
    return same || metatable_derives_from(L, mt, type);
}

// One lookup covers the whole ancestry, since registration copies the base's set into the derived
// one: with C under B under A, the set of C holds both B and A. A metatable without a set derives
// from nothing.
bool metatable_derives_from(lua_State* L, int mt, const char* type)
{
    mt = absindex(L, mt);
    push_super_table(L);
    bool derived = false;
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, mt);
        lua_rawget(L, -2);
        if (lua_istable(L, -1)) {
            lua_getfield(L, -1, type);
            derived = lua_toboolean(L, -1);
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return derived;
}

bool is_usertype(lua_State* L, int lo, const char* type)
{
    lo = absindex(L, lo);
    // A table counts as the object it carries, and from here on slot `lo` holds that object
    // instead of the table.
    if (!lua_isuserdata(L, lo) && !push_table_instance(L, lo))
        return false;
    if (!lua_getmetatable(L, lo))
        return false;
    bool r = metatable_is_kind_of(L, -1, type);
    lua_pop(L, 1);
    return r;
}

// Tests for a class itself, not an object of it. Super classes are not consulted: only the exact
// name or its const form matches.
bool is_usertable(lua_State* L, int lo, const char* type)
{
    lo = absindex(L, lo);
    lua_pushvalue(L, lo);
    if (lua_istable(L, -1)) {
        lua_pushstring(L, kIsClass);
        lua_rawget(L, -2);
        bool proxy = lua_toboolean(L, -1);
        lua_pop(L, 1);
        // The registry knows the metatable, not the proxy, so the proxy's copy on the stack gives
        // way to its metatable.
        if (proxy && lua_getmetatable(L, -1))
            lua_remove(L, -2);
    }
    lua_rawget(L, LUA_REGISTRYINDEX);
    bool r = false;
    if (lua_isstring(L, -1)) {
        r = std::strcmp(lua_tostring(L, -1), type) == 0;
        if (!r) {
            // A class named "Node" also passes for the type "const Node", but "const Node" does
            // not pass for "Node". The concat leaves one string, so the single pop below fits both
            // paths.
            lua_pushstring(L, "const ");
            lua_insert(L, -2);
            lua_concat(L, 2);
            r = std::strcmp(lua_tostring(L, -1), type) == 0;
        }
    }
    lua_pop(L, 1);
    return r;
}

} // namespace tolua_detail

bool tolua_is_receiver(lua_State* L, const char* type)
{
    const int kind = lua_type(L, 1);
    // For a table, is_usertype may put the carried instance into slot 1; the receiver must be read
    // after this test.
    if (kind != LUA_TUSERDATA)
        return kind == LUA_TTABLE && is_usertype(L, 1, type);
    if (!lua_getmetatable(L, 1))
        return false;
    const void* mt = lua_topointer(L, -1);
    StateData& data = state_data(L);
    bool pass = data.knownKind(mt, type);
    if (!pass) {
        pass = metatable_is_kind_of(L, -1, type);
        // Only a pass is remembered; a failure is worked out again each time, so super classes
        // registered later still count.
        if (pass)
            data.rememberKind(mt, type);
    }
    lua_pop(L, 1);
    return pass;
}

// Ids count up from 0 in order of first request and are shared by the whole process. Equal text
// gives the same id whatever its address.
int tolua_class_id(const char* type)
{
    static std::mutex guard;
    static std::deque<std::string> names;     // the keys' storage: never moves
    static std::unordered_map<std::string_view, int> ids;
    std::lock_guard<std::mutex> lock(guard);
    const auto known = ids.find(type);
    if (known != ids.end())
        return known->second;
    const int id = static_cast<int>(names.size());
    // The key must view the stored copy, not the caller's `type`. A deque keeps its elements in
    // place when it grows at the end, so earlier keys stay valid.
    ids.emplace(names.emplace_back(type), id);
    return id;
}

// The receiver test and read for what is no userdata of a known class.
static void* general_receiver(lua_State* L, const char* type)
{
    // The test has to run first, because it may swap a table in slot 1 for the object that is then
    // read.
    return tolua_is_receiver(L, type) ? tolua_tousertype(L, 1, nullptr) : nullptr;
}

// Goes from the cheapest test to the most general one and returns the object's address, or null
// when the receiver does not fit. Null also results when the block itself holds null.
void* tolua_receiver_object(lua_State* L, int id, const char* type)
{
    // A light userdata has no block header to read, hence the exact type test.
    if (g_core_records_known && lua_type(L, 1) == LUA_TUSERDATA) {  // the common case in two calls
        void* block = lua_touserdata(L, 1);
        const UdataHead* object = udata_head(block);
        if (object->metatable && is_class_metatable(id, object->metatable) && object->length >= sizeof(void*))
            return *static_cast<void**>(block);
    }
    if (!lua_getmetatable(L, 1))              // a table may still carry an object
        return general_receiver(L, type);
    const void* mt = lua_topointer(L, -1);
    if (is_class_metatable(id, mt)) {
        lua_pop(L, 1);
        // Also true of a class proxy or a script's table under the class
        // metatable: those hold no block, and a light userdata no length.
        void* block = lua_touserdata(L, 1);
        if (block && lua_objlen(L, 1) >= sizeof(void*))
            return *static_cast<void**>(block);
        return general_receiver(L, type);
    }
    if (lua_type(L, 1) == LUA_TUSERDATA) {
        StateData& data = state_data(L);
        bool pass = data.knownKind(mt, type);
        if (!pass && metatable_is_kind_of(L, -1, type)) {
            data.rememberKind(mt, type);
            pass = true;
        }
        // Records the pass under the class id too, beside the one kept under the type name.
        if (pass)
            remember_class_pass(L, id, mt);
        lua_pop(L, 1);
        return pass ? boxed_address(L, 1) : nullptr;
    }
    lua_pop(L, 1);
    return general_receiver(L, type);
}

// Leaves exactly one string on the stack on every path. It keeps the returned pointer valid, so
// the caller must not pop it while using the name.
TOLUA_API const char* tolua_typename(lua_State* L, int lo)
{
    lo = absindex(L, lo);
    int tag = lua_type(L, lo);
    if (tag == LUA_TNONE) {
        lua_pushstring(L, "[no object]");
    } else if (tag == LUA_TUSERDATA) {
        if (!lua_getmetatable(L, lo)) {
            lua_pushstring(L, lua_typename(L, tag));
        } else {
            lua_rawget(L, LUA_REGISTRYINDEX);
            if (!lua_isstring(L, -1)) {
                lua_pop(L, 1);
                lua_pushstring(L, "[undefined]");
            }
        }
    } else if (tag == LUA_TTABLE) {
        lua_pushvalue(L, lo);
        lua_rawget(L, LUA_REGISTRYINDEX);
        if (!lua_isstring(L, -1)) {
            lua_pop(L, 1);
            lua_pushstring(L, "table");
        } else {
            lua_pushstring(L, "class ");
            lua_insert(L, -2);
            lua_concat(L, 2);
        }
    } else {
        lua_pushstring(L, lua_typename(L, tag));
    }
    return lua_tostring(L, -1);
}

// A message starting "#f" reports an argument with its index, "#v" a value without one; `msg + 2`
// drops the marker. luaL_error does not return, so the last line is reached only by other messages
// or without a record.
TOLUA_API void tolua_error(lua_State* L, const char* msg, tolua_Error* err)
{
    if (msg[0] == '#' && err && (msg[1] == 'f' || msg[1] == 'v')) {
        const char* expected = err->type;
        const char* provided = tolua_typename(L, err->index);
        if (msg[1] == 'f') {
            luaL_error(L, err->array ? tolua_text::kArgumentArray : tolua_text::kArgument, msg + 2,
                       err->index, provided, expected);
        } else {
            luaL_error(L, err->array ? tolua_text::kValueArray : tolua_text::kValue, msg + 2, provided,
                       expected);
        }
    }
    // Passing the text through "%s" keeps a percent sign in it from being read as a format.
    luaL_error(L, "%s", msg);
}

// Fills the error record; always false.
static int fail(tolua_Error* err, int lo, int array, const char* type)
{
    // The index is kept as given and `type` as a bare pointer, so the string must live until the
    // error is raised.
    err->index = lo;
    err->array = array;
    err->type = type;
    return 0;
}

// A missing argument passes when it has a default.
static bool absent_with_default(lua_State* L, int lo, int def)
{
    // With two arguments on the stack, index 3 is absent and passes if `def` is set. An explicit
    // nil in slot 3 is present and is left to the type test.
    return def && lua_gettop(L) < std::abs(lo);
}

TOLUA_API int tolua_isnoobj(lua_State* L, int lo, tolua_Error* err)
{
    // An explicit nil still occupies its slot, so it counts as an object here.
    if (lua_gettop(L) < std::abs(lo))
        return 1;
    return fail(err, lo, 0, "[no object]");
}

TOLUA_API int tolua_isvalue(lua_State* L, int lo, int def, tolua_Error* err)
{
    if (def || std::abs(lo) <= lua_gettop(L))
        return 1;
    return fail(err, lo, 0, "value");
}

// True (with the error filled) when the argument is present and nil.
TOLUA_API int tolua_isvaluenil(lua_State* L, int lo, tolua_Error* err)
{
    if (lua_gettop(L) < std::abs(lo) || !lua_isnil(L, lo))
        return 0;
    fail(err, lo, 0, "value");
    return 1;
}

TOLUA_API int tolua_isboolean(lua_State* L, int lo, int def, tolua_Error* err)
{
    // Nil passes even without a default, but a missing argument does not: Lua tells none from nil.
    if (absent_with_default(L, lo, def) || lua_isnil(L, lo) || lua_isboolean(L, lo))
        return 1;
    return fail(err, lo, 0, "boolean");
}

TOLUA_API int tolua_isnumber(lua_State* L, int lo, int def, tolua_Error* err)
{
    // Numeric strings such as "12" pass as numbers; nil fails, even with a default.
    if (absent_with_default(L, lo, def) || lua_isnumber(L, lo))
        return 1;
    return fail(err, lo, 0, "number");
}

TOLUA_API int tolua_isstring(lua_State* L, int lo, int def, tolua_Error* err)
{
    // Numbers pass too, since Lua converts them to strings.
    if (absent_with_default(L, lo, def) || lua_isnil(L, lo) || lua_isstring(L, lo))
        return 1;
    return fail(err, lo, 0, "string");
}

TOLUA_API int tolua_istable(lua_State* L, int lo, int def, tolua_Error* err)
{
    if (absent_with_default(L, lo, def) || lua_istable(L, lo))
        return 1;
    return fail(err, lo, 0, "table");
}

TOLUA_API int tolua_isusertable(lua_State* L, int lo, const char* type, int def, tolua_Error* err)
{
    if (absent_with_default(L, lo, def) || is_usertable(L, lo, type))
        return 1;
    return fail(err, lo, 0, type);
}

TOLUA_API int tolua_isuserdata(lua_State* L, int lo, int def, tolua_Error* err)
{
    if (absent_with_default(L, lo, def) || lua_isnil(L, lo) || lua_isuserdata(L, lo))
        return 1;
    return fail(err, lo, 0, "userdata");
}

TOLUA_API int tolua_isusertype(lua_State* L, int lo, const char* type, int def, tolua_Error* err)
{
    // Nil passes for any class.
    if (absent_with_default(L, lo, def) || lua_isnil(L, lo) || is_usertype(L, lo, type))
        return 1;
    return fail(err, lo, 0, type);
}

// Walks elements 1..dim of the table at `lo`; an element passes `ok`, or is
// nil with `def` set. Stack unchanged.
template <class Test>
static int check_array(lua_State* L, int lo, int dim, int def, tolua_Error* err, const char* type, Test ok)
{
    if (!tolua_istable(L, lo, def, err))
        return 0;
    // Made absolute because each round pushes a key above the table.
    lo = absindex(L, lo);
    for (int i = 0; i < dim; ++i) {
        lua_pushnumber(L, i + 1);
        lua_gettable(L, lo);
        bool pass = ok(-1) || (def && lua_isnil(L, -1));
        lua_pop(L, 1);
        if (!pass)
            return fail(err, lo, 1, type);
    }
    return 1;
}

TOLUA_API int tolua_isvaluearray(lua_State* L, int lo, int dim, int def, tolua_Error* err)
{
    // Elements may be of any type, nil included, so only the table itself is tested.
    return tolua_istable(L, lo, def, err);
}

TOLUA_API int tolua_isbooleanarray(lua_State* L, int lo, int dim, int def, tolua_Error* err)
{
    return check_array(L, lo, dim, def, err, "boolean",
                       [L](int i) { return lua_isnil(L, i) || lua_isboolean(L, i); });
}

TOLUA_API int tolua_isnumberarray(lua_State* L, int lo, int dim, int def, tolua_Error* err)
{
    return check_array(L, lo, dim, def, err, "number", [L](int i) { return lua_isnumber(L, i) != 0; });
}

TOLUA_API int tolua_isstringarray(lua_State* L, int lo, int dim, int def, tolua_Error* err)
{
    return check_array(L, lo, dim, def, err, "string",
                       [L](int i) { return lua_isnil(L, i) || lua_isstring(L, i); });
}

TOLUA_API int tolua_istablearray(lua_State* L, int lo, int dim, int def, tolua_Error* err)
{
    return check_array(L, lo, dim, def, err, "table", [L](int i) { return lua_istable(L, i); });
}

TOLUA_API int tolua_isuserdataarray(lua_State* L, int lo, int dim, int def, tolua_Error* err)
{
    return check_array(L, lo, dim, def, err, "userdata",
                       [L](int i) { return lua_isnil(L, i) || lua_isuserdata(L, i); });
}

TOLUA_API int tolua_isusertypearray(lua_State* L, int lo, const char* type, int dim, int def,
                                    tolua_Error* err)
{
    // An element that is a table with an instance is swapped only in its stack copy; the array
    // keeps the table.
    return check_array(L, lo, dim, def, err, type,
                       [L, type](int i) { return lua_isnil(L, i) || is_usertype(L, i, type); });
}

// Asks whether class a is b or derives from it, by looking up b's registered name in a's super
// set. Swapping the two asks the reverse question.
TOLUA_API int tolua_fast_isa(lua_State* L, int mt_indexa, int mt_indexb, int super_index)
{
    if (lua_rawequal(L, mt_indexa, mt_indexb))
        return 1;
    mt_indexa = absindex(L, mt_indexa);
    mt_indexb = absindex(L, mt_indexb);
    if (super_index)
        lua_pushvalue(L, super_index);
    else
        push_super_table(L);
    int result = 0;
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, mt_indexa);
        lua_rawget(L, -2);
        if (lua_istable(L, -1)) {
            lua_pushvalue(L, mt_indexb);
            lua_rawget(L, LUA_REGISTRYINDEX);
            if (lua_isstring(L, -1)) {
                // The flag takes the name's place on the stack, so one pop serves whether or not a
                // name was found.
                lua_rawget(L, -2);
                result = lua_toboolean(L, -1);
            }
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return result;
}
