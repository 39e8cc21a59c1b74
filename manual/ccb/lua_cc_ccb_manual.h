// The hand-written part of the builder-file bindings: class cc.CCBProxy,
// cc.CCBReader:load and cc.CCBAnimationManager:setCallFuncForLuaCallbackNamed.
#pragma once

#include <lua.hpp>

// Runs after the generated registration of the builder-file classes.
int bind_ccb_extras(lua_State* L);
