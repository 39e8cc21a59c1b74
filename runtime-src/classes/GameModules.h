// The game's own Lua classes, registered by the application delegate.
#pragma once

struct lua_State;

// Calls the game-module registrations in their fixed order; returns 0.
int registerGameModules(lua_State* L);
