// Readers and writers of the font records: the system-font definition (with
// its own defaults) and the TrueType configuration.
#pragma once

#include "records/FontDefinition.h"
#include "records/TTFConfig.h"

struct lua_State;

// Before reading: no shadow, no stroke, white fill. Missing keys: name
// "Arial", size 32, both alignments 0; missing dimensions are left as they were.
bool read_lua_font_definition(lua_State* L, int index, cc::FontDefinition* out, const char* functionName = "");
// Fields other than the six in the Lua form are left as they were.
bool read_lua_ttf_config(lua_State* L, int index, cc::TTFConfig* out, const char* functionName = "");

void push_lua_font_definition(lua_State* L, const cc::FontDefinition& value);
void push_lua_ttf_config(lua_State* L, const cc::TTFConfig& value);
