// Lua class Dorvane (no base) in the global table: the shell functions of the
// scripts (run the main game script, leave and tell the launcher, command
// line, application path, window, close veto, message box, clipboard) and the
// entry points of an outside login and payment kit, which do nothing here.
#pragma once

struct lua_State;

int lua_Dorvane_register(lua_State* L);
int lua_Dorvane_register_module(lua_State* L);
