// ccui.ListView bodies of their own. clearExModel, refreshAllExModelItem
// and resetExModelPos:
// they read nothing, so they examine no argument count; whatever follows
// the list view is ignored.
#include "lua_ccui_auto.hpp"

#include "lua_binding_support.h"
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

// ccui.ListView:addEventListener(callback): counts its argument, reads
// none, and hands the list view's own slot an empty callable (the
// hand-written ui bindings replace it with one that keeps the function).
int lua_cc_ui_ListView_addEventListener(lua_State* L)
{
    const char* name = "ccui.ListView:addEventListener";
    auto* self = bindings::checked_self<cc::ui::ListView>(L, "ccui.ListView", name);
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return bindings::wrong_count(L, bindings::kWrongCountInstance, name, argc, 1);
    self->addEventListener(cc::ui::ListView::ccListViewCallback());
    lua_settop(L, 1);
    return 1;
}
