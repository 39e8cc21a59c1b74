// ccui.ListView, all that is written by hand. clearExModel,
// refreshAllExModelItem and resetExModelPos read nothing, so they examine no
// argument count; whatever follows the list view is ignored. The model
// functions: each files the script function under a new custom handler kind
// of the list view (released with it) and gives the list view a callback
// that calls it with (list view, row); the position-end function's handler
// is called without arguments.
#include "lua_ccui_auto.hpp"
#include "lua_ui_manual.h"

#include <lua.hpp>
#include <string>

#include "LuaEngine.h"
#include "LuaObjectConversions.h"
#include "LuaScalarConversions.h"
#include "LuaStack.h"
#include "ScriptHandlerMgr.h"
#include "lua_binding_support.h"
#include "lua_class_extras.h"
#include "tolua_refid.h"
#include "ui/UIListView.h"

namespace {

template <void (cc::ui::ListView::*Operation)()>
int call_without_arguments(lua_State* L, const char* name)
{
    auto* self = bindings::checked_self<cc::ui::ListView>(L, "ccui.ListView", name);
    (self->*Operation)();
    lua_settop(L, 1);
    return 1;
}

} // namespace

int lua_cc_ui_ListView_clearExModel(lua_State* L)
{
    return call_without_arguments<&cc::ui::ListView::clearExModel>(L, "ccui.ListView:clearExModel");
}

int lua_cc_ui_ListView_refreshAllExModelItem(lua_State* L)
{
    return call_without_arguments<&cc::ui::ListView::refreshAllExModelItem>(L, "ccui.ListView:refreshAllExModelItem");
}

int lua_cc_ui_ListView_resetExModelPos(lua_State* L)
{
    return call_without_arguments<&cc::ui::ListView::resetExModelPos>(L, "ccui.ListView:resetExModelPos");
}

namespace {

using cc::ui::ListView;
using cc::ui::Widget;

LuaStack* stack() { return LuaEngine::getInstance()->getLuaStack(); }

ListView::ccExModelCallback row_callback(int handler)
{
    return [handler](cc::Ref* sender, int row) {
        stack()->pushObject(sender, "cc.Ref");
        stack()->pushInteger(row);
        stack()->callHandler(handler, 2);
        stack()->clearStack();
    };
}

// The receiver and the count check ("'<function>' function of ListView").
ListView* list_self(lua_State* L, const char* function, int expected)
{
    const std::string message = std::string("'") + function + "' function of ListView";
    auto* self = bindings::checked_self<ListView>(L, "ccui.ListView", message.c_str());
    const int argc = lua_gettop(L) - 1;
    if (argc != expected)
        bindings::wrong_count(L, bindings::kWrongCountLine, message.c_str(), argc, expected);
    return self;
}

// A widget argument; nil is a null widget.
bool read_widget(lua_State* L, int index, const char* function, Widget** out)
{
    *out = nullptr;
    if (lua_isnil(L, index))
        return true;
    const std::string name = std::string("ccui.ListView:") + function;
    return read_lua_object(L, index, "ccui.Widget", out, name.c_str());
}

// The handler of the function at `index`, filed under the list view.
int filed_handler(lua_State* L, ListView* self, int index)
{
    const int handler = refid_ref_function(L, index);
    ScriptHandlerMgr::getInstance()->registerCustomHandler(static_cast<cc::Ref*>(self), handler);
    return handler;
}

int lua_cc_ListView_setExModel(lua_State* L)
{
    ListView* self = list_self(L, "setExModel", 3);
    Widget* model = nullptr;
    int kind = 0;
    if (!read_widget(L, 2, "setExModel", &model) || !read_lua_int32(L, 3, &kind, "ccui.ListView:setExModel"))
        return bindings::invalid_input(L, "lua_cc_ListView_setExModel");
    self->setExModel(model, kind, row_callback(filed_handler(L, self, 4)));
    return 0;
}

int lua_cc_ListView_addExModelInfo(lua_State* L)
{
    ListView* self = list_self(L, "addExModelInfo", 2);
    Widget* model = nullptr;
    if (!read_widget(L, 2, "addExModelInfo", &model))
        return bindings::invalid_input(L, "lua_cc_ListView_addExModelInfo");
    const int handler = filed_handler(L, self, 3);
    lua_pushinteger(L, self->addExModelInfo(model, row_callback(handler)));
    return 1;
}

// Nil entries are skipped: only widgets reach the list view.
int lua_cc_ListView_addExModelPreload(lua_State* L)
{
    ListView* self = list_self(L, "addExModelPreload", 2);
    if (!lua_istable(L, 2))
        return bindings::invalid_input(L, "lua_cc_ListView_addExModelPreload");
    cc::Vector<Widget*> widgets;
    const int length = static_cast<int>(lua_objlen(L, 2));
    for (int i = 1; i <= length; ++i) {
        lua_rawgeti(L, 2, i);
        refid_check_freed_element(L, lua_gettop(L), 2, i);
        Widget* widget = nullptr;
        const bool ok = read_widget(L, lua_gettop(L), "addExModelPreload", &widget);
        lua_pop(L, 1);
        if (!ok)
            return bindings::invalid_input(L, "lua_cc_ListView_addExModelPreload");
        if (widget)
            widgets.pushBack(widget);
    }
    const int handler = filed_handler(L, self, 3);
    lua_pushinteger(L, self->addExModelPreload(widgets, row_callback(handler)));
    return 1;
}

int lua_cc_ListView_setExModelPosEndFunc(lua_State* L)
{
    ListView* self = list_self(L, "setExModelPosEndFunc", 1);
    const int handler = refid_ref_function(L, 2);
    self->setExModelPosEndFunc([handler] {
        stack()->callHandler(handler, 0);
        stack()->clearStack();
    });
    return 0;
}

} // namespace

void bind_list_view_model_extras(lua_State* L)
{
    const luaL_Reg functions[] = {
        {"setExModel", lua_cc_ListView_setExModel},
        {"addExModelInfo", lua_cc_ListView_addExModelInfo},
        {"addExModelPreload", lua_cc_ListView_addExModelPreload},
        {"setExModelPosEndFunc", lua_cc_ListView_setExModelPosEndFunc},
        {nullptr, nullptr},
    };
    bind_class_extras(L, "ccui.ListView", functions);
}
