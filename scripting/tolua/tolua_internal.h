// Shared internals of the binding runtime: registry keys, the class and
// module events, and the type tests that several files use.
#pragma once

#include <cstdint>

#include "tolua_refid.h"

#include <tolua++.h>

#include <array>
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

namespace tolua_detail {

// What the runtime keeps per Lua state outside Lua: the type-name maps and
// the receiver checks that passed.
struct StateData {
    std::unordered_map<std::string, std::string> typeNames;  // run-time type name -> Lua type
    std::unordered_map<std::string, std::string> castNames;  // class name -> Lua type
    std::unordered_map<std::string, NativeClassTest> nativeTests;  // Lua type -> its native class's test
    bool closing = false;                                    // the stand-in of a closing state

    // "Class metatable `mt` is `type` or derives from it": a pass never turns
    // into a failure (the registry keeps class metatables and their names
    // while the state lives, super tables only grow). Direct-mapped on the
    // metatable and the text's address; a hit compares the text itself.
    bool knownKind(const void* mt, const char* type) const;
    void rememberKind(const void* mt, const char* type);

private:
    static constexpr size_t kKindSlots = 256;
    struct KindEntry {
        const void* mt = nullptr;
        const char* address = nullptr;  // of the text passed in
        std::string type;               // its copy: a reused address holding another text misses
    };
    static size_t slot(const void* mt, const char* type);
    std::array<KindEntry, kKindSlots> kinds;
};

// The state's block, made on first use and freed when the state closes.
StateData& state_data(lua_State* L);

// Per class number (tolua_class_id): the metatables that passed as the
// class, its own and derived ones, compared by address. Process-wide, so a
// check needs no state lookup: the addresses stay valid while their state
// lives (the registry keeps class metatables), and a state's closing
// forgets every entry (the collector of the state's block, which the first
// class metatable makes, does it; a closing state remembers nothing). Like the other caches of the runtime, it serves one thread at
// a time.
struct ClassPasses {
    static constexpr size_t kSlots = 6;
    std::array<const void*, kSlots> metatables{};
    size_t next = 0;                          // the slot the next pass replaces
};
extern std::vector<ClassPasses> g_class_passes;

inline bool is_class_metatable(int id, const void* mt)
{
    if (static_cast<size_t>(id) >= g_class_passes.size())
        return false;
    for (const void* known : g_class_passes[static_cast<size_t>(id)].metatables) {
        if (known == mt)
            return true;
    }
    return false;
}
void remember_class_pass(lua_State* L, int id, const void* mt);

// Registry keys.
constexpr const char* kOpened = "tolua_opened";
constexpr const char* kUbox = "tolua_ubox";
constexpr const char* kSuper = "tolua_super";
constexpr const char* kGc = "tolua_gc";
constexpr const char* kGcEvent = "tolua_gc_event";
// Class metatable -> the collector of its objects. Kept out of the metatable,
// where scripts can write.
constexpr const char* kCollectors = "tolua_collectors";
constexpr const char* kCommonClass = "tolua_commonclass";
constexpr const char* kValueRoot = "tolua_value_root";

// Hidden fields of class and module tables.
constexpr const char* kIsClass = ".isclass";
constexpr const char* kClassName = ".classname";
constexpr const char* kBackup = ".backup";
constexpr const char* kGet = ".get";
constexpr const char* kSet = ".set";
constexpr const char* kGeti = ".geti";
constexpr const char* kSeti = ".seti";
constexpr const char* kCall = ".call";
constexpr const char* kCollector = ".collector";
constexpr const char* kCInstance = ".c_instance";
constexpr const char* kSelf = ".self";

// Absolute form of a stack index (pseudo-indices unchanged).
// The block of an object's userdata: the object's address, then the frames
// it was made and freed in, written when the engine object goes (freed stays
// 0 while it lives; its top bit says the frame's autorelease pool let it go).
struct UserdataBlock {
    void* object;
    uint32_t madeFrame;
    uint32_t freedFrame;
};
constexpr uint32_t kFreedByFramePool = 0x80000000u;
// A plain object (no Ref) the engine freed: no made frame.
constexpr uint32_t kFreedPlain = 0x40000000u;

inline int absindex(lua_State* L, int i)
{
    return (i < 0 && i > LUA_REGISTRYINDEX) ? lua_gettop(L) + i + 1 : i;
}

// Pushes registry[key] (raw).
void push_registry(lua_State* L, const char* key);

// Creates the "tolua_super" registry table (class metatable -> set of the
// names of its super classes), also kept under a key that needs no hashing,
// which push_super_table reads.
void create_super_table(lua_State* L);
void push_super_table(lua_State* L);

// The object address boxed in a full userdata at `i`; null for any other
// value, including light userdata and blocks too small to hold a pointer.
void* boxed_address(lua_State* L, int i);

// Creates the metatable `name` when missing (recording its name in the
// registry and installing the class events) and sets its ".classname".
// Leaves nothing on the stack; true when it was new.
bool tolua_newmetatable(lua_State* L, const char* name);

// Installs the class events on the table at the top (a class metatable:
// its __index event keeps a cache of the members found along its chain).
void install_class_events(lua_State* L);
// Installs the module events on the table at the top.
void install_module_events(lua_State* L);
// True when the table at the top has a module metatable.
bool has_module_metatable(lua_State* L);

// When the table at `lo` carries ".c_instance" (tolua.inherit), replaces it
// on the stack by that userdata and returns true.
bool push_table_instance(lua_State* L, int lo);
// True when the metatable at `mt` is registered as `type` or lists it in its
// "tolua_super" entry. Stack unchanged.
bool metatable_is_kind_of(lua_State* L, int mt, const char* type);
// True when the "tolua_super" entry of the metatable at `mt` lists `type`.
// Stack unchanged.
bool metatable_derives_from(lua_State* L, int mt, const char* type);
// The usertype test: the value at `lo` (or its ".c_instance") has the type
// `type` or derives from it.
bool is_usertype(lua_State* L, int lo, const char* type);
// The class-table test: the table at `lo` (a class proxy is replaced by its
// metatable) is registered as `type` or as its non-const form.
bool is_usertable(lua_State* L, int lo, const char* type);

} // namespace tolua_detail
