// Time per call of generated cc.Node bindings from Lua against the bare
// form: a userdata holding the same node under a plain metatable whose
// __index is a table of minimal lua_CFunctions making the same engine call,
// reached by the same Lua loop. The bare form pays no class lookup, no
// receiver check and no argument-count dispatch, so the ratio shows the
// whole cost the binding layer adds to a call.
//
// Each BM_generated_* reports "ns_per_call" and "vs_bare": its time per call
// over the bare form's, both measured in alternating rounds in one state.
#include "lua_cc_auto.hpp"

#include "LuaBasicConversions.h"
#include "2d/Node.h"
#include "2d/Sprite.h"
#include "tolua_refid.h"

#include "support/LuaCallLoop.h"

namespace {

cc::Node* bare_node(lua_State* L)
{
    return *static_cast<cc::Node**>(lua_touserdata(L, 1));
}

int bare_setTag(lua_State* L)
{
    bare_node(L)->setTag(static_cast<int>(lua_tointeger(L, 2)));
    return 0;
}

int bare_getTag(lua_State* L)
{
    lua_pushinteger(L, bare_node(L)->getTag());
    return 1;
}

int bare_getAttachedNodeCount(lua_State* L)
{
    lua_pushinteger(L, cc::Node::getAttachedNodeCount());
    return 1;
}

int bare_setNormalizedPosition(lua_State* L)
{
    lua_getfield(L, 2, "x");
    lua_getfield(L, 2, "y");
    const cc::Vec2 point(static_cast<float>(lua_tonumber(L, -2)), static_cast<float>(lua_tonumber(L, -1)));
    bare_node(L)->setNormalizedPosition(point);
    return 0;
}

int bare_getAnchorPoint(lua_State* L)
{
    const cc::Vec2& point = bare_node(L)->getAnchorPoint();
    lua_createtable(L, 0, 2);
    lua_pushnumber(L, point.x);
    lua_setfield(L, -2, "x");
    lua_pushnumber(L, point.y);
    lua_setfield(L, -2, "y");
    return 1;
}

const luaL_Reg kBareMethods[] = {
    {"setTag", bare_setTag},
    {"getTag", bare_getTag},
    {"getAttachedNodeCount", bare_getAttachedNodeCount},
    {"setNormalizedPosition", bare_setNormalizedPosition},
    {"getAnchorPoint", bare_getAnchorPoint},
    {nullptr, nullptr},
};

// A Lua state with module cc, a node in the global "node" and a sprite (a
// class derived from cc.Node) in "sprite"; the global
// "bare" is a userdata of the same node whose metatable's __index is
// kBareMethods, and "bare_cc.Node" an empty table with the same metatable
// (the peer of a static call through cc.Node). "point" is a point table.
class Bench {
public:
    Bench() : _L(bench::newStateWithModules({lua_cc_register_module}))
    {
        _node = cc::Node::create();
        _node->retain();
        push_lua_object<cc::Node>(_L, "cc.Node", _node);
        lua_setglobal(_L, "node");
        _sprite = new cc::Sprite;
        push_lua_object<cc::Sprite>(_L, "cc.Sprite", _sprite);
        lua_setglobal(_L, "sprite");

        *static_cast<cc::Node**>(lua_newuserdata(_L, sizeof(cc::Node*))) = _node;
        lua_newtable(_L);                      // bare metatable
        lua_newtable(_L);
        luaL_register(_L, nullptr, kBareMethods);
        lua_setfield(_L, -2, "__index");
        lua_pushvalue(_L, -1);
        lua_setmetatable(_L, -3);
        lua_newtable(_L);                      // ud mt bare_cc
        lua_newtable(_L);                      // ud mt bare_cc class
        lua_pushvalue(_L, -3);
        lua_setmetatable(_L, -2);
        lua_setfield(_L, -2, "Node");
        lua_setglobal(_L, "bare_cc");
        lua_pop(_L, 1);
        lua_setglobal(_L, "bare");
        bench::checkLua(_L, luaL_dostring(_L, "point = { x = 0.25, y = 0.75 }"));
    }
    ~Bench()
    {
        lua_close(_L);
        _node->release();
        _sprite->release();
    }

    lua_State* state() const { return _L; }

private:
    lua_State* _L;
    cc::Node* _node;
    cc::Sprite* _sprite;
};

// `call` uses "$" for the receiver: "node" / "bare" for instance calls,
// "cc" / "bare_cc" for static ones (`bareReceiver` names the bare one).
void measure(benchmark::State& state, const char* call, const char* receiver, const char* bareReceiver,
             bool generated)
{
    Bench bench;
    bench::measureCalls(state, bench.state(), call, receiver, bareReceiver, generated);
    state.SetItemsProcessed(state.iterations() * bench::kCallsPerRun);
}

#define BINDING_BENCH(name, call, receiver, bareReceiver)                                                      \
    void BM_generated_##name(benchmark::State& state) { measure(state, call, receiver, bareReceiver, true); } \
    void BM_bare_##name(benchmark::State& state) { measure(state, call, receiver, bareReceiver, false); }     \
    BENCHMARK(BM_generated_##name);                                                                             \
    BENCHMARK(BM_bare_##name)

BINDING_BENCH(setTag, "$:setTag(i)", "node", "bare");
BINDING_BENCH(getTag, "local t = $:getTag()", "node", "bare");
BINDING_BENCH(inherited_setTag, "$:setTag(i)", "sprite", "bare");
BINDING_BENCH(static_getAttachedNodeCount, "local c = $.Node:getAttachedNodeCount()", "cc", "bare_cc");
BINDING_BENCH(setNormalizedPosition, "$:setNormalizedPosition(point)", "node", "bare");
BINDING_BENCH(getAnchorPoint, "local p = $:getAnchorPoint()", "node", "bare");

} // namespace
