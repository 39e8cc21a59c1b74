// The runtime's per-state block: a full userdata in the registry whose
// collector frees it when the state closes.
#include "tolua_internal.h"

#include <cstdint>
#include <cstring>

namespace {

// Registry key of the state's block (a full userdata holding its address).
char s_state_key;

// The block of the state used last, keyed by its registry table: every push
// of an object reads it, and the registry lives exactly as long as the state
// (the block's collector drops the entry when the state closes).
const void* s_last_registry = nullptr;
tolua_detail::StateData* s_last_data = nullptr;

int collect_state_data(lua_State* L)
{
    auto* box = static_cast<tolua_detail::StateData**>(lua_touserdata(L, 1));
    if (*box == s_last_data) {
        s_last_registry = nullptr;
        s_last_data = nullptr;
    }
    delete *box;
    *box = nullptr;
    tolua_detail::g_class_passes.clear();  // their addresses are about to be freed
    return 0;
}

} // namespace

namespace tolua_detail {

StateData& state_data(lua_State* L)
{
    const void* registry = lua_topointer(L, LUA_REGISTRYINDEX);
    if (registry == s_last_registry)
        return *s_last_data;
    lua_pushlightuserdata(L, &s_state_key);
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* box = static_cast<StateData**>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (box && !*box) {                       // collected: the state is closing
        static StateData closing;
        closing = StateData();
        closing.closing = true;
        return closing;
    }
    if (!box) {
        box = static_cast<StateData**>(lua_newuserdata(L, sizeof(StateData*)));
        *box = new StateData;
        lua_createtable(L, 0, 1);
        lua_pushcfunction(L, collect_state_data);
        lua_setfield(L, -2, "__gc");
        lua_setmetatable(L, -2);
        lua_pushlightuserdata(L, &s_state_key);
        lua_insert(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    s_last_registry = registry;
    s_last_data = *box;
    return **box;
}

size_t StateData::slot(const void* mt, const char* type)
{
    const auto bits = reinterpret_cast<uintptr_t>(mt) * 31 + reinterpret_cast<uintptr_t>(type);
    return static_cast<size_t>((static_cast<uint64_t>(bits) * 0x9E3779B97F4A7C15ull) >> 56) % kKindSlots;
}

bool StateData::knownKind(const void* mt, const char* type) const
{
    const KindEntry& entry = kinds[slot(mt, type)];
    return entry.mt == mt && entry.address == type && std::strcmp(entry.type.c_str(), type) == 0;
}

void StateData::rememberKind(const void* mt, const char* type)
{
    KindEntry& entry = kinds[slot(mt, type)];
    entry.mt = mt;
    entry.address = type;
    entry.type = type;
}

std::vector<ClassPasses> g_class_passes;

void remember_class_pass(lua_State* L, int id, const void* mt)
{
    if (state_data(L).closing)                // its collector forgot the passes already
        return;                               // (the block exists: class metatables make it)
    if (static_cast<size_t>(id) >= g_class_passes.size())
        g_class_passes.resize(static_cast<size_t>(id) + 1);
    ClassPasses& entry = g_class_passes[static_cast<size_t>(id)];
    entry.metatables[entry.next] = mt;
    entry.next = (entry.next + 1) % ClassPasses::kSlots;
}

} // namespace tolua_detail
