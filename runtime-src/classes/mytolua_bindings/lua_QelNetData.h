// Lua classes QelNetDataSend and QelNetDataReceive (base cc.Ref) in the
// global table.
#pragma once

struct lua_State;

int lua_QelNetData_register_module(lua_State* L);
