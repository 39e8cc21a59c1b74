// The module openers: each opens one binding module that LuaStack::init does
// not, first the generated registration of its classes, then the hand-written
// part that extends them. Each is one record in its module's folder of
// manual/ (lua_<name>_module.cpp); the list below names each once, in the
// order the program registers them (kModuleOpeners, ScriptRegistrations.h),
// and declares them.
//
// Every opener takes the Lua state, returns 1 and leaves the stack as it found
// it; it registers nothing when the global "_G" is not a table.
#pragma once

#include <initializer_list>

struct lua_State;

// X(name, opener) for each module, in registration order.
#define DORVANE_MODULE_OPENERS(X)                          \
    X("simple_audio", bind_simple_audio_module)             \
    X("network", bind_network_module)                       \
    X("ccb", bind_ccb_module)                               \
    X("studio", bind_studio_module)                         \
    X("ui", bind_ui_module)                                 \
    X("extension", bind_extension_module)                   \
    X("spine", bind_spine_module)                           \
    X("3d", bind_3d_module)                                 \
    X("experimental_audio", bind_experimental_audio_module) \
    X("physics3d", bind_physics3d_module)                   \
    X("navmesh", bind_navmesh_module)

#define DORVANE_DECLARE_MODULE_OPENER(name, opener) int opener(lua_State* L);
DORVANE_MODULE_OPENERS(DORVANE_DECLARE_MODULE_OPENER)
#undef DORVANE_DECLARE_MODULE_OPENER

// One step of an opener.
using ModuleStep = void (*)(lua_State*);

// Pushes the global "_G"; only when it is a table runs the steps in order;
// pops it. Leaves the stack as it found it and returns 1.
int openModule(lua_State* L, std::initializer_list<ModuleStep> steps);
