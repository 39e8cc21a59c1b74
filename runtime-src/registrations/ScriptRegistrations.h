// The program's ordered registration lists, each ended by a row with a null
// function. A later registration extends what an earlier one declared, so
// each order is binding. This library sits above the binding modules, so
// that the scripting core below them only runs the lists it is handed.
#pragma once

#include "LuaRegistrations.h"

// The registrations of LuaStack::init.
extern const LuaRegistration kStackRegistrations[];

// The module openers (lua_module_openers.h) that the start-up runs after
// LuaStack::init, through register_script_modules.
extern const LuaRegistration kModuleOpeners[];
