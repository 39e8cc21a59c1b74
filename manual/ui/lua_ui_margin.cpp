// The layout parameter's margin as a table {left, top, right, bottom}.
#include "lua_ui_manual.h"

#include <lua.hpp>

#include "lua_binding_support.h"
#include "lua_class_extras.h"
#include "ui/UILayoutParameter.h"

namespace {

// Gives Lua the margin of a layout parameter as a plain table and takes it back the same way. Both
// functions get their receiver and argument count checked by margin_self, then walk kSides to pair
// table keys with the four floats.
constexpr const char* kMarginType = "ccui.LayoutParameter";
// The order must match both the values array in getMargin and the argument order of the Margin
// constructor in setMargin, or sides get swapped.
constexpr const char* kSides[] = {"left", "top", "right", "bottom"};

cc::ui::LayoutParameter* margin_self(lua_State* L, const char* message, int expected)
{
    auto* self = bindings::checked_self<cc::ui::LayoutParameter>(L, kMarginType, message);
    // The receiver fills slot 1 and is not counted: a call with one table has a top of 2, so argc
    // is 1.
    const int argc = lua_gettop(L) - 1;
    if (argc != expected)
        bindings::wrong_count(L, bindings::kWrongCountLine, message, argc, expected);
    return self;
}

int lua_cc_ui_LayoutParameter_getMargin(lua_State* L)
{
    cc::ui::LayoutParameter* self = margin_self(L, "'getMargin' function of LayoutParameter", 0);
    const cc::ui::Margin& margin = self->getMargin();
    const float values[] = {margin.left, margin.top, margin.right, margin.bottom};
    lua_createtable(L, 0, 4);
    for (int i = 0; i < 4; ++i) {
        lua_pushnumber(L, values[i]);
        lua_setfield(L, -2, kSides[i]);
    }
    return 1;
}

// A side the table leaves out (or gives as no number) is 0. A value that is
// not a table is refused.
int lua_cc_ui_LayoutParameter_setMargin(lua_State* L)
{
    cc::ui::LayoutParameter* self = margin_self(L, "'setMargin' function of LayoutParameter", 1);
    if (!lua_istable(L, 2))
        return bindings::invalid_arguments(L, "lua_cc_ui_LayoutParameter_setMargin");
    float values[4];
    for (int i = 0; i < 4; ++i) {
        lua_getfield(L, 2, kSides[i]);
        // A numeric string converts too, so "12" gives 12.
        values[i] = static_cast<float>(lua_tonumber(L, -1));
        // Drops the field just read, so the stack stays level through the loop.
        lua_pop(L, 1);
    }
    self->setMargin(cc::ui::Margin(values[0], values[1], values[2], values[3]));
    return 0;
}

} // namespace

void bind_layout_parameter_extras(lua_State* L)
{
    const luaL_Reg functions[] = {
        {"setMargin", lua_cc_ui_LayoutParameter_setMargin},
        {"getMargin", lua_cc_ui_LayoutParameter_getMargin},
        {nullptr, nullptr},
    };
    bind_class_extras(L, kMarginType, functions);
}
