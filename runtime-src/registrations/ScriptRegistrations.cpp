// The registration lists of the program's Lua state. They hold the
// registrations that are built; the comments give the full order.
#include "ScriptRegistrations.h"

#include "lua_cc_auto.hpp"
#include "lua_cc_physics_auto.hpp"
#include "physics/lua_cc_physics_manual.h"
#include "lua_ccexp_auto.hpp"
#include "lua_cc_experimental_manual.h"
#include "gl/lua_gl_bindings.h"
#include "lua_cc_deprecated.h"
#include "lua_cc_manual.h"
#include "lua_module_openers.h"

// Full order: lua_cc_register_module, bind_gl_modules,
// lua_cc_manual_register_module, bind_cc_utils, bind_math_helpers,
// lua_cc_experimental_register_module,
// lua_cc_experimental_manual_register_module, bind_glnode_draw_handlers,
// lua_cc_physics_register_module, lua_cc_physics_manual_register_module,
// bind_deprecated_classes, bind_deprecated_extras,
// register_script_handler_mgr.
const LuaRegistration kStackRegistrations[] = {
    {"cc", lua_cc_register_module},
    {"gl", bind_gl_modules},
    {"cc manual", lua_cc_manual_register_module},
    {"cc.utils", bind_cc_utils},
    {"math helpers", bind_math_helpers},
    {"ccexp", lua_cc_experimental_register_module},
    {"ccexp manual", lua_cc_experimental_manual_register_module},
    {"GLNode draw handlers", bind_glnode_draw_handlers},
    {"physics", lua_cc_physics_register_module},
    {"physics manual", lua_cc_physics_manual_register_module},
    {"deprecated classes", bind_deprecated_classes},
    {"deprecated extras", bind_deprecated_extras},
    {"ScriptHandlerMgr", register_script_handler_mgr},
    {nullptr, nullptr},
};

#define DORVANE_MODULE_OPENER_ENTRY(name, opener) {name, opener},
const LuaRegistration kModuleOpeners[] = {
    DORVANE_MODULE_OPENERS(DORVANE_MODULE_OPENER_ENTRY)
    {nullptr, nullptr},
};
#undef DORVANE_MODULE_OPENER_ENTRY
