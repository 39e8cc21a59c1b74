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
