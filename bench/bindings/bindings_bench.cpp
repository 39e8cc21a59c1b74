// Time per call of generated bindings from Lua against peers reached by the
// same Lua loop, all making the same engine call:
// (a) "bare": a userdata of the same object under a plain metatable whose
//     __index is a table of minimal lua_CFunctions; it pays no class lookup,
//     no receiver check, no argument-count dispatch and no argument test, so
//     the ratio shows the whole cost the binding layer adds to a call;
// (b) "floor": the same minimal functions behind a C __index that reads the
//     object's peer table first (lua_getfenv + rawget; every floor object
//     has an empty peer) and then makes one rawget in the method table: the
//     least work of a C __index that lets a peer win over class members, for
//     an object that has a peer, whatever the depth of the class chain;
// (c) "direct" (calls of a member of the object's own class): the object
//     under a stand-in metatable whose __index is the class metatable itself
//     (a table) and which the registry names as the class, so that the VM
//     finds the generated function by one raw read without calling C and the
//     function's receiver check passes: the generated function alone.
//
// Each BM_generated_* reports "ns_per_call", "vs_bare" and, for instance
// calls, "vs_floor"; a call of an own-class member also reports "vs_direct"
// (what the class __index event adds) and "direct_vs_bare" (what the
// generated function adds over the minimal one); a call reaching an
// inherited method reports "vs_own", its time over the same method called on
// an object of the class that defines it. All ratios come from alternating
// rounds in one state.
#include "lua_cc_auto.hpp"
#include "lua_ccui_auto.hpp"

#include "LuaBasicConversions.h"
#include "2d/Node.h"
#include "2d/Sprite.h"
#include "tolua_refid.h"
#include "ui/UIWidgets.h"

#include "support/LuaCallLoop.h"

#include <vector>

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

int bare_setActionTag(lua_State* L)
{
    static_cast<cc::ui::Widget*>(bare_node(L))->setActionTag(static_cast<int>(lua_tointeger(L, 2)));
    return 0;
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
    {"setActionTag", bare_setActionTag},
    {nullptr, nullptr},
};

// Peer (b)'s __index: the peer table, then the method table (upvalue 1).
int floor_index(lua_State* L)
{
    lua_getfenv(L, 1);
    lua_pushvalue(L, 2);
    lua_rawget(L, -2);
    if (!lua_isnil(L, -1))
        return 1;
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    return 1;
}

// Pushes a userdata holding `node` under the metatable at `mt`, with an
// empty peer table.
void push_peer_object(lua_State* L, cc::Node* node, int mt)
{
    *static_cast<cc::Node**>(lua_newuserdata(L, sizeof(cc::Node*))) = node;
    lua_pushvalue(L, mt);
    lua_setmetatable(L, -2);
    lua_newtable(L);
    lua_setfenv(L, -2);
}

// Pushes a userdata holding `node` under a stand-in metatable whose __index
// is the class metatable of `type` and which the registry names `type`
// (peer (c)).
void push_direct_object(lua_State* L, cc::Node* node, const char* type)
{
    *static_cast<cc::Node**>(lua_newuserdata(L, sizeof(cc::Node*))) = node;
    lua_newtable(L);
    luaL_getmetatable(L, type);
    lua_setfield(L, -2, "__index");
    lua_pushvalue(L, -1);
    lua_pushstring(L, type);
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_setmetatable(L, -2);
}

// A Lua state with modules cc and ccui and these globals: "node" (a
// cc.Node), "sprite" (cc.Sprite, one level below cc.Node), "widget" (a
// ccui.Widget) and "button" (ccui.Button: one level below ccui.Widget, four
// levels of metatables from cc.Node's). Peers (a) "bare" and "bare_button",
// (b) "floor" and "floor_button" hold the node and the button, (c) "direct"
// the node; "bare_cc" is a table whose "Node" has the bare metatable (a
// static call through cc.Node). "point" is a point table.
class Bench {
public:
    Bench() : _L(bench::newStateWithModules({lua_cc_register_module, lua_cc_ui_register_module}))
    {
        _node = cc::Node::create();
        _node->retain();
        push_lua_object<cc::Node>(_L, "cc.Node", _node);
        lua_setglobal(_L, "node");
        _sprite = new cc::Sprite;
        push_lua_object<cc::Sprite>(_L, "cc.Sprite", _sprite);
        lua_setglobal(_L, "sprite");
        _widget = new cc::ui::Widget;
        push_lua_object<cc::ui::Widget>(_L, "ccui.Widget", _widget);
        lua_setglobal(_L, "widget");
        _button = new cc::ui::Button;
        push_lua_object<cc::ui::Button>(_L, "ccui.Button", _button);
        lua_setglobal(_L, "button");

        lua_newtable(_L);                      // bare metatable
        const int bareMt = lua_gettop(_L);
        lua_newtable(_L);
        luaL_register(_L, nullptr, kBareMethods);
        lua_setfield(_L, bareMt, "__index");
        *static_cast<cc::Node**>(lua_newuserdata(_L, sizeof(cc::Node*))) = _node;
        lua_pushvalue(_L, bareMt);
        lua_setmetatable(_L, -2);
        lua_setglobal(_L, "bare");
        *static_cast<cc::Node**>(lua_newuserdata(_L, sizeof(cc::Node*))) = _button;
        lua_pushvalue(_L, bareMt);
        lua_setmetatable(_L, -2);
        lua_setglobal(_L, "bare_button");
        lua_newtable(_L);                      // bare_cc
        lua_newtable(_L);                      // bare_cc class
        lua_pushvalue(_L, bareMt);
        lua_setmetatable(_L, -2);
        lua_setfield(_L, -2, "Node");
        lua_setglobal(_L, "bare_cc");
        lua_pop(_L, 1);

        lua_newtable(_L);                      // floor metatable
        const int floorMt = lua_gettop(_L);
        lua_newtable(_L);
        luaL_register(_L, nullptr, kBareMethods);
        lua_pushcclosure(_L, floor_index, 1);
        lua_setfield(_L, floorMt, "__index");
        push_peer_object(_L, _node, floorMt);
        lua_setglobal(_L, "floor");
        push_peer_object(_L, _button, floorMt);
        lua_setglobal(_L, "floor_button");
        lua_pop(_L, 1);

        push_direct_object(_L, _node, "cc.Node");
        lua_setglobal(_L, "direct");
        bench::checkLua(_L, luaL_dostring(_L, "point = { x = 0.25, y = 0.75 }"));
    }
    ~Bench()
    {
        lua_close(_L);
        _node->release();
        _sprite->release();
        _widget->release();
        _button->release();
    }

    lua_State* state() const { return _L; }

private:
    lua_State* _L;
    cc::Node* _node;
    cc::Sprite* _sprite;
    cc::ui::Widget* _widget;
    cc::ui::Button* _button;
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

// An instance call on `receiver` against peers (a) and (b) ("bare"/"floor"
// with `peerSuffix`) and, when `own` is given (an inherited member), against
// the same call on `own`, else against peer (c). The stand-in metatable of
// (c) serves own-class members only: for an inherited one the VM would ask
// the class metatable's own __index, which answers as for the class table.
struct InstanceCall {
    const char* call;
    const char* receiver;
    const char* peerSuffix;
    const char* own;
};

enum class Form { generated, bare, floor };

void measureInstance(benchmark::State& state, const InstanceCall& c, Form form)
{
    Bench bench;
    lua_State* L = bench.state();
    const std::string suffix = c.peerSuffix;
    const int generated = bench::compileCallLoop(L, c.call, c.receiver);
    const int bare = bench::compileCallLoop(L, c.call, "bare" + suffix);
    const int floor = bench::compileCallLoop(L, c.call, "floor" + suffix);
    const int timed = form == Form::generated ? generated : form == Form::bare ? bare : floor;
    for (auto _ : state)
        bench::runCallLoop(L, timed);
    bench::reportNsPerCall(state);
    state.SetItemsProcessed(state.iterations() * bench::kCallsPerRun);
    if (form != Form::generated)
        return;
    std::vector<int> loops{generated, bare, floor};
    loops.push_back(bench::compileCallLoop(L, c.call, c.own ? c.own : "direct"));
    const std::vector<double> seconds = bench::interleavedSecondsPerCall(L, loops);
    state.counters["vs_bare"] = seconds[0] / seconds[1];
    state.counters["vs_floor"] = seconds[0] / seconds[2];
    if (c.own) {
        state.counters["vs_own"] = seconds[0] / seconds[3];
    } else {
        state.counters["vs_direct"] = seconds[0] / seconds[3];
        state.counters["direct_vs_bare"] = seconds[3] / seconds[1];
    }
}

#define INSTANCE_BENCH(name, ...)                                                                   \
    const InstanceCall k_##name{__VA_ARGS__};                                                      \
    void BM_generated_##name(benchmark::State& state) { measureInstance(state, k_##name, Form::generated); } \
    void BM_bare_##name(benchmark::State& state) { measureInstance(state, k_##name, Form::bare); }  \
    void BM_floor_##name(benchmark::State& state) { measureInstance(state, k_##name, Form::floor); } \
    BENCHMARK(BM_generated_##name);                                                                \
    BENCHMARK(BM_bare_##name);                                                                     \
    BENCHMARK(BM_floor_##name)

INSTANCE_BENCH(setTag, "$:setTag(i)", "node", "", nullptr);
INSTANCE_BENCH(getTag, "local t = $:getTag()", "node", "", nullptr);
INSTANCE_BENCH(inherited_setTag, "$:setTag(i)", "sprite", "", "node");
INSTANCE_BENCH(inherited_setActionTag, "$:setActionTag(i)", "button", "_button", "widget");
INSTANCE_BENCH(inherited4_setTag, "$:setTag(i)", "button", "_button", "node");
INSTANCE_BENCH(setNormalizedPosition, "$:setNormalizedPosition(point)", "node", "", nullptr);
INSTANCE_BENCH(getAnchorPoint, "local p = $:getAnchorPoint()", "node", "", nullptr);
BINDING_BENCH(static_getAttachedNodeCount, "local c = $.Node:getAttachedNodeCount()", "cc", "bare_cc");

} // namespace
