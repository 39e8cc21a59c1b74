// Reference ids of engine objects and handler ids of Lua functions: the
// "toluafix_refid_*" registry tables, the object push that records them and
// the removal that detaches a destroyed object's userdata.
#include "tolua_refid.h"
#include "tolua_internal.h"
#include "tolua_texts.h"

#include "base/Ref.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <typeinfo>

using namespace tolua_detail;

namespace {

constexpr const char* kPtrMapping = "toluafix_refid_ptr_mapping";
constexpr const char* kTypeMapping = "toluafix_refid_type_mapping";
constexpr const char* kFunctionMapping = "toluafix_refid_function_mapping";

// Last handler id handed out; ids are never reused.
int s_function_ref_id = 0;

// registry[table][key] = value at the top (raw); pops the value.
void set_entry(lua_State* L, const char* table, int key)
{
    push_registry(L, table);
    lua_pushinteger(L, key);
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
    lua_pop(L, 2);
}

// Pushes registry[table][key] (nil when the table is missing).
void get_entry(lua_State* L, const char* table, int key)
{
    push_registry(L, table);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_pushnil(L);
        return;
    }
    lua_pushinteger(L, key);
    lua_rawget(L, -2);
    lua_remove(L, -2);
}

void clear_entry(lua_State* L, const char* table, int key)
{
    lua_pushnil(L);
    set_entry(L, table, key);
}

bool has_metatable(lua_State* L, const char* type)
{
    if (!type)
        return false;
    luaL_getmetatable(L, type);
    bool found = lua_istable(L, -1);
    lua_pop(L, 1);
    return found;
}

// Pushes the userdata cache used for objects of `type`.
void push_ubox(lua_State* L, const char* type)
{
    luaL_getmetatable(L, type);
    if (lua_istable(L, -1)) {
        lua_pushstring(L, kUbox);
        lua_rawget(L, -2);
        lua_remove(L, -2);
    }
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        push_registry(L, kUbox);
    }
}

} // namespace

void refid_tables_open(lua_State* L)
{
    for (const char* key : {kPtrMapping, kTypeMapping, kFunctionMapping}) {
        lua_pushstring(L, key);
        lua_newtable(L);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
}

LuaTypeNameMap& lua_type_name_map(lua_State* L)
{
    return state_data(L).typeNames;
}

LuaTypeNameMap& lua_type_cast_map(lua_State* L)
{
    return state_data(L).castNames;
}

std::unordered_map<std::string, NativeClassTest>& lua_native_class_tests(lua_State* L)
{
    return state_data(L).nativeTests;
}

const char* lua_type_name_for_object(lua_State* L, const cc::Ref* object, const char* defaultName)
{
    if (!object)
        return nullptr;
    const LuaTypeNameMap& names = lua_type_name_map(L);
    // The key is made in kept storage: pushing an object allocates nothing.
    thread_local std::string key;
    key.assign(typeid(*object).name());
    auto it = names.find(key);
    return it != names.end() ? it->second.c_str() : defaultName;
}

int refid_push_object(lua_State* L, uint32_t id, int* luaID, cc::Ref* object, const char* type)
{
    if (!object || !luaID) {
        lua_pushnil(L);
        return -1;
    }
    const char* name = lua_type_name_for_object(L, object, type);
    if (!has_metatable(L, name)) {            // nothing to push as: nil, no records
        lua_pushnil(L);
        return 0;
    }
    void* address = object;
    if (*luaID == 0) {
        *luaID = static_cast<int>(id);
        lua_pushlightuserdata(L, address);
        set_entry(L, kPtrMapping, *luaID);
        lua_pushstring(L, name);
        set_entry(L, kTypeMapping, *luaID);
    }
    push_usertype_rooted(L, address, name);
    return 0;
}

void usertype_invalidate(lua_State* L, void* object, const char* type, const FreedFrames* freed)
{
    if (!L || !object)
        return;
    if (type)
        push_ubox(L, type);
    else
        push_registry(L, kUbox);
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, object);
        lua_rawget(L, -2);
        if (lua_isuserdata(L, -1) && !lua_islightuserdata(L, -1)) {
            *static_cast<void**>(lua_touserdata(L, -1)) = nullptr;
            if (freed && lua_objlen(L, -1) >= sizeof(UserdataBlock)) {
                auto* block = static_cast<UserdataBlock*>(lua_touserdata(L, -1));
                block->madeFrame = 0;
                block->freedFrame = (freed->freed & ~(kFreedByFramePool | kFreedPlain)) | kFreedPlain;
            }
            lua_pushlightuserdata(L, object);
            lua_pushnil(L);
            lua_rawset(L, -4);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

int refid_remove_object(lua_State* L, int refid, const FreedFrames* freed)
{
    if (refid == 0)
        return -1;
    int top = lua_gettop(L);
    get_entry(L, kPtrMapping, refid);
    if (!lua_islightuserdata(L, -1)) {
        lua_settop(L, top);
        return -2;
    }
    void* ptr = lua_touserdata(L, -1);
    lua_pop(L, 1);
    clear_entry(L, kPtrMapping, refid);

    get_entry(L, kTypeMapping, refid);
    if (!lua_isstring(L, -1)) {
        std::printf(tolua_text::kRemoveNullType, refid, ptr);
        lua_settop(L, top);
        return -1;
    }
    std::string type = lua_tostring(L, -1);
    lua_pop(L, 1);
    clear_entry(L, kTypeMapping, refid);

    push_ubox(L, type.c_str());
    value_root_remove(L, ptr);
    int result = -3;
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, ptr);
        lua_rawget(L, -2);                    // ubox ud
        if (lua_type(L, -1) == LUA_TUSERDATA) {
            lua_pushvalue(L, TOLUA_NOPEER);   // drops the peer
            lua_setfenv(L, -2);
            if (lua_objlen(L, -1) >= sizeof(void*))
                *static_cast<void**>(lua_touserdata(L, -1)) = nullptr;
            if (freed && lua_objlen(L, -1) >= sizeof(UserdataBlock)) {
                auto* block = static_cast<UserdataBlock*>(lua_touserdata(L, -1));
                block->madeFrame = freed->made;
                block->freedFrame = (freed->freed & ~kFreedByFramePool) | (freed->byFramePool ? kFreedByFramePool : 0);
            }
            lua_pushlightuserdata(L, ptr);
            lua_pushnil(L);
            lua_rawset(L, -4);
            result = 0;
        } else if (!lua_isnil(L, -1)) {
            std::printf(tolua_text::kRemoveNullUserdata, refid, ptr, type.c_str());
            result = -1;
        }
    }
    lua_settop(L, top);
    return result;
}

bool refid_freed_note(lua_State* L, int index, std::string* type, std::string* freed)
{
    if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) < sizeof(UserdataBlock))
        return false;
    const auto* block = static_cast<const UserdataBlock*>(lua_touserdata(L, index));
    if (block->object || block->freedFrame == 0 || !lua_getmetatable(L, index))
        return false;
    lua_rawget(L, LUA_REGISTRYINDEX);  // the class the object was pushed as: its own
    // Another library's userdata (its metatable names no class of ours) is
    // no freed object, whatever its bytes hold.
    if (lua_type(L, -1) != LUA_TSTRING) {
        lua_pop(L, 1);
        return false;
    }
    type->assign(lua_tostring(L, -1));
    lua_pop(L, 1);
    const uint32_t made = block->madeFrame;
    const uint32_t gone = block->freedFrame & ~(kFreedByFramePool | kFreedPlain);
    char text[192];
    if (block->freedFrame & kFreedPlain)
        std::snprintf(text, sizeof text,
                      "it was freed in frame %u by the engine or its kit, disposed or let go by its owner", gone);
    else if ((block->freedFrame & kFreedByFramePool) && made == gone)
        std::snprintf(text, sizeof text,
                      "it was freed at the end of the frame it was made in, frame %u: add it to a parent or retain() it",
                      gone);
    else if (block->freedFrame & kFreedByFramePool)
        std::snprintf(text, sizeof text,
                      "it was made in frame %u and freed at the end of frame %u by the frame's autorelease pool: add "
                      "it to a parent or retain() it",
                      made, gone);
    else
        std::snprintf(text, sizeof text,
                      "it was made in frame %u and freed in frame %u when its last holder let it go: keep it in a "
                      "parent or retain() it",
                      made, gone);
    freed->assign(text);
    return true;
}

namespace {

// "<class>:<key>" when the class table on top holds the function at
// `function` under a text key, else "".
std::string key_in_class(lua_State* L, int function)
{
    std::string name;
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        if (lua_type(L, -2) == LUA_TSTRING && lua_rawequal(L, -1, function)) {
            lua_pushvalue(L, -3);
            lua_rawget(L, LUA_REGISTRYINDEX);
            if (lua_isstring(L, -1))
                name = std::string(lua_tostring(L, -1)) + ":" + lua_tostring(L, -3);
            lua_pop(L, 3);
            return name;
        }
        lua_pop(L, 1);
    }
    return name;
}

// The method the function on top is of the receiver (argument 1: an object,
// or a class table), named after the first class up its chain that holds it;
// "" when none does. Pops the function.
std::string method_of_receiver(lua_State* L)
{
    const int function = lua_gettop(L);
    std::string name;
    // The class of an object is its metatable; a class table is its own class.
    if (function > 1 && (lua_istable(L, 1) ? (lua_pushvalue(L, 1), true) : lua_getmetatable(L, 1) != 0)) {
        for (int depth = 0; depth < 64 && lua_istable(L, -1); ++depth) {
            name = key_in_class(L, function);
            if (!name.empty() || !lua_getmetatable(L, -1))
                break;
            lua_remove(L, -2);
        }
    }
    lua_settop(L, function - 1);
    return name;
}

// The name of the running C function: the method it is of the receiver's
// class, however it was called (obj:method(), pcall(obj.method, obj)); else
// the name it was called by, or "".
std::string running_function_name(lua_State* L)
{
    // A binding may reach the reader through a C function it calls itself:
    // the nearest C function the script called names the call.
    lua_Debug ar;
    for (int level = 0; level < 4 && lua_getstack(L, level, &ar); ++level) {
        lua_getinfo(L, "nSf", &ar);
        if (*ar.what != 'C') {
            lua_pop(L, 1);
            break;
        }
        const std::string method = method_of_receiver(L);
        if (!method.empty())
            return method;
        if (ar.name)
            return ar.name;
    }
    return std::string();
}

} // namespace

void refid_check_freed_argument(lua_State* L, int index) { refid_check_freed_element(L, index, index, 0); }

void refid_check_freed_element(lua_State* L, int index, int argument, int element)
{
    index = absindex(L, index);
    std::string type, freed;
    if (!refid_freed_note(L, index, &type, &freed))
        return;
    const std::string function = running_function_name(L);
    // Where the script made the call, however deep in C the reader runs.
    lua_Debug ar;
    bool placed = false;
    for (int level = 1; !placed && level < 8 && lua_getstack(L, level, &ar); ++level) {
        lua_getinfo(L, "Sl", &ar);
        if (ar.currentline > 0) {
            lua_pushfstring(L, "%s:%d: ", ar.short_src, ar.currentline);
            placed = true;
        }
    }
    if (!placed)
        lua_pushliteral(L, "");
    if (element > 0)
        lua_pushfstring(L, "element #%d of argument #%d", element, argument);
    else if (argument == 1 && !function.empty())  // a receiver read as the first argument
        lua_pushfstring(L, "%s: self", function.c_str());
    else
        lua_pushfstring(L, "argument #%d", argument);
    if (!function.empty() && (element > 0 || argument != 1))
        lua_pushfstring(L, " of %s", function.c_str());
    else
        lua_pushliteral(L, "");
    lua_pushfstring(L, " is not a valid %s object (%s)", type.c_str(), freed.c_str());
    lua_concat(L, 4);
    lua_error(L);
}

int refid_ref_function(lua_State* L, int lo)
{
    if (!lua_isfunction(L, lo))
        return 0;
    lo = absindex(L, lo);
    push_registry(L, kFunctionMapping);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return 0;
    }
    lua_pop(L, 1);
    ++s_function_ref_id;
    lua_pushvalue(L, lo);
    set_entry(L, kFunctionMapping, s_function_ref_id);
    return s_function_ref_id;
}

void refid_get_function(lua_State* L, int refid)
{
    get_entry(L, kFunctionMapping, refid);
}

void refid_remove_function(lua_State* L, int refid)
{
    push_registry(L, kFunctionMapping);
    if (lua_istable(L, -1)) {
        lua_pushinteger(L, refid);
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

bool is_lua_function(lua_State* L, int lo, const char* type, int def, tolua_Error* err)
{
    if (lua_gettop(L) >= std::abs(lo) && lua_isfunction(L, lo))
        return true;
    err->index = lo;
    err->array = 0;
    err->type = "[not function]";
    return false;
}

bool is_lua_table(lua_State* L, int lo, const char* type, int def, tolua_Error* err)
{
    return tolua_istable(L, lo, def, err);
}

void lua_stack_dump(lua_State* L, const char* label)
{
    int top = lua_gettop(L);
    std::printf(tolua_text::kDumpHead, top, label ? label : "");
    for (int i = -1; i >= -top; --i) {
        switch (lua_type(L, i)) {
        case LUA_TBOOLEAN:
            std::printf(tolua_text::kDumpBoolean, i, lua_toboolean(L, i) ? "true" : "false");
            break;
        case LUA_TNUMBER:
            std::printf(tolua_text::kDumpNumber, i, lua_tonumber(L, i));
            break;
        case LUA_TSTRING:
            std::printf(tolua_text::kDumpString, i, lua_tostring(L, i));
            break;
        default:
            std::printf(tolua_text::kDumpOther, i, lua_typename(L, lua_type(L, i)));
            break;
        }
    }
    std::printf("\n");
}
