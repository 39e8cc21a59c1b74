// The hand-written part of module cc: extend functions that add methods to
// the class tables the generated registration declared, or replace generated
// ones of the same name.
#pragma once

struct lua_State;

// Runs the extend functions in their fixed order; 0, and nothing for a null
// state.
int lua_cc_manual_register_module(lua_State* L);

void lua_cc_Scheduler_extend(lua_State* L);

