// The opener of module "simple_audio" (the order of the modules: lua_module_openers.h).
#include "lua_module_openers.h"

#include "lua_cc_simpleaudio_auto.hpp"

int bind_simple_audio_module(lua_State* L)
{
    return openModule(L, {[](lua_State* L) { lua_cc_simpleaudio_register_module(L); }});
}
