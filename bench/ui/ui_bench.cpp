// Time per call of generated ccui.Widget bindings from Lua against the bare
// form: a userdata holding the same widget under a plain metatable whose
// __index is a table of minimal lua_CFunctions making the same engine call.
// Each BM_generated_* reports "ns_per_call" and "vs_bare" (its time per call
// over the bare form's, measured in alternating rounds in one state).
#include "lua_cc_auto.hpp"
#include "lua_ccui_auto.hpp"

#include "LuaBasicConversions.h"
#include "tolua_refid.h"
#include "ui/UIWidgets.h"

#include "support/LuaCallLoop.h"

namespace {

cc::ui::Widget* bare_widget(lua_State* L)
{
    return *static_cast<cc::ui::Widget**>(lua_touserdata(L, 1));
}

int bare_setActionTag(lua_State* L)
{
    bare_widget(L)->setActionTag(static_cast<int>(lua_tointeger(L, 2)));
    return 0;
}

int bare_isEnabled(lua_State* L)
{
    lua_pushboolean(L, bare_widget(L)->isEnabled());
    return 1;
}

const luaL_Reg kBareMethods[] = {
    {"setActionTag", bare_setActionTag},
    {"isEnabled", bare_isEnabled},
    {nullptr, nullptr},
};

// Modules cc and ccui, a button (a class derived from ccui.Widget) in the
// global "widget" and its bare peer in "bare".
class Bench {
public:
    Bench() : _L(bench::newStateWithModules({lua_cc_register_module, lua_cc_ui_register_module}))
    {
        _widget = new cc::ui::Button;
        push_lua_object<cc::ui::Widget>(_L, "ccui.Button", _widget);
        lua_setglobal(_L, "widget");
        *static_cast<cc::ui::Widget**>(lua_newuserdata(_L, sizeof(cc::ui::Widget*))) = _widget;
        lua_newtable(_L);
        lua_newtable(_L);
        luaL_register(_L, nullptr, kBareMethods);
        lua_setfield(_L, -2, "__index");
        lua_setmetatable(_L, -2);
        lua_setglobal(_L, "bare");
    }
    ~Bench()
    {
        lua_close(_L);
        _widget->release();
    }

    lua_State* state() const { return _L; }

private:
    lua_State* _L;
    cc::ui::Widget* _widget;
};

void measure(benchmark::State& state, const char* call, bool generated)
{
    Bench bench;
    bench::measureCalls(state, bench.state(), call, "widget", "bare", generated);
}

#define UI_BENCH(name, call)                                                                    \
    void BM_generated_##name(benchmark::State& state) { measure(state, call, true); }         \
    void BM_bare_##name(benchmark::State& state) { measure(state, call, false); }             \
    BENCHMARK(BM_generated_##name);                                                           \
    BENCHMARK(BM_bare_##name)

UI_BENCH(setActionTag, "$:setActionTag(i)");
UI_BENCH(isEnabled, "local e = $:isEnabled()");

} // namespace
