// The game's own Lua classes and the registration lists that the shell hands
// to the application delegate's start-up.
#pragma once

#include "AppDelegate.h"

struct lua_State;

// The game-module registrations in their fixed order, ended by a null row.
extern const LuaRegistration kGameModules[];

// Calls the game-module registrations in their fixed order; returns 0.
int registerGameModules(lua_State* L);

// The program's lists: the stack registrations and module openers
// (ScriptRegistrations.h) and the game modules.
const StartRegistrations& programRegistrations();
