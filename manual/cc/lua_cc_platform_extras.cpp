// Hand-written extras of cc.GLView (its touches) and cc.Application (the two
// platform queries that are always false here).
#include "lua_cc_manual.h"

#include <tolua++.h>

#include "2d/Application.h"
#include "2d/GLView.h"
#include "LuaObjectConversions.h"
#include "base/Touch.h"
#include "lua_binding_support.h"
#include "lua_class_extras.h"

namespace {

// view:getAllTouches() -> array of cc.Touch
int lua_cc_GLView_getAllTouches(lua_State* L)
{
    auto* self = bindings::checked_self<cc::GLView>(L, "cc.GLView", "cc.GLView:getAllTouches");
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return bindings::wrong_count(L, bindings::kWrongCountInstance, "cc.GLView:getAllTouches", argc, 0);
    lua_newtable(L);
    int key = 1;
    for (cc::Touch* touch : self->getAllTouches()) {
        if (!touch)
            continue;
        push_lua_object(L, "cc.Touch", touch);
        lua_rawseti(L, -2, key++);
    }
    return 1;
}

// Asks the application for its platform, as the engine's form does, and
// answers false: this is no 64-bit iOS device.
int answerNotIOS64(lua_State* L, const char* message)
{
    auto* self = bindings::checked_self<cc::Application>(L, "cc.Application", message);
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return bindings::wrong_count(L, bindings::kWrongCountInstance, message, argc, 0);
    (void)self->getTargetPlatform();
    lua_pushboolean(L, 0);
    return 1;
}

int lua_cc_Application_isIOS64bit(lua_State* L) { return answerNotIOS64(L, "cc.Application:isIOS64bit"); }

int lua_cc_Application_is64BitIOSDevice(lua_State* L) { return answerNotIOS64(L, "cc.Application:is64BitIOSDevice"); }

const luaL_Reg kGLViewExtras[] = {
    {"getAllTouches", lua_cc_GLView_getAllTouches},
    {nullptr, nullptr},
};

const luaL_Reg kApplicationExtras[] = {
    {"isIOS64bit", lua_cc_Application_isIOS64bit},
    {"is64BitIOSDevice", lua_cc_Application_is64BitIOSDevice},
    {nullptr, nullptr},
};

} // namespace

void lua_cc_Application_extend(lua_State* L)
{
    bind_class_extras(L, "cc.Application", kApplicationExtras);
}

void lua_cc_GLView_extend(lua_State* L)
{
    bind_class_extras(L, "cc.GLView", kGLViewExtras);
}
