// Lua table MyLua with GaussianBlur, the blurred screenshot.
#pragma once

struct lua_State;

namespace cc {
class Image;
}

int lua_MyLua_register_module(lua_State* L);

// Calls the handler with (flag, image or nil) on the engine's Lua stack and
// releases it.
void sendBlurResultToLua(int handler, bool flag, cc::Image* image);
