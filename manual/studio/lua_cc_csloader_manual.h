// The hand-written parts of the scene loader's entry in module cc.
#pragma once

struct lua_State;

// cc.CSLoader.createNode and createTimeline, stored into the class's
// metatable; always 0.
int lua_cc_csloader_CSLoader_extend(lua_State* L);
int lua_cc_csloader_CSLoader_createNode(lua_State* L);
int lua_cc_csloader_CSLoader_createTimeline(lua_State* L);
