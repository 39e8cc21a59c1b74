// The opener of module "experimental_audio" (the order of the modules: lua_module_openers.h).
#include "lua_module_openers.h"

#include "audioengine/lua_ccexp_audio_extras.h"
#include "lua_cc_audioengine_auto.hpp"

int bind_experimental_audio_module(lua_State* L)
{
    return openModule(L, {[](lua_State* L) { lua_cc_audioengine_register_module(L); }, bind_audio_engine_extras});
}
