// The hand-written armature functions of module ccs: the animation's
// movement and frame event setters, the data manager's asynchronous load
// and the bone's ignore-movement flag.
#pragma once

struct lua_State;

// Installs them into the declared classes; 0 (nothing for a null state).
int bind_armature_extras(lua_State* L);
