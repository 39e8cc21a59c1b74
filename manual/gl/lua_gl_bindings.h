// The GL registrations of the Lua stack's start: the class cc.GLNode, the
// table cc.DrawPrimitives and the global module gl.
#pragma once

struct lua_State;

// Declares cc.GLNode (create, setShaderProgram), cc.DrawPrimitives and the
// module gl in the state; returns 1.
int bind_gl_modules(lua_State* L);
// Adds registerScriptDrawHandler and unregisterScriptDrawHandler to the
// class cc.GLNode; 0 for a null state, else 1. The stack is kept.
int bind_glnode_draw_handlers(lua_State* L);

// Parts of bind_gl_modules: the functions of cc.DrawPrimitives and of gl,
// registered into the module that is open.
void register_draw_primitives_functions(lua_State* L);
void register_gl_module_functions(lua_State* L);
