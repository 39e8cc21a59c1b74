// The opener of module "studio" (the order of the modules: lua_module_openers.h).
#include "lua_module_openers.h"

#include "lua_cc_csloader_auto.hpp"
#include "lua_cc_studio_auto.hpp"
#include "studio/lua_cc_csloader_manual.h"
#include "studio/lua_studio_manual.h"

// Module ccs, the loader's entry in module cc, the studio extras, the
// loader's hand-written functions, then ccs.CustomGUIReader.
int bind_studio_module(lua_State* L)
{
    return openModule(L, {[](lua_State* S) { lua_cc_studio_register_module(S); },
                          [](lua_State* S) { lua_cc_csloader_register_module(S); },
                          [](lua_State* S) { bind_studio_extras(S); },
                          [](lua_State* S) { lua_cc_csloader_CSLoader_extend(S); },
                          [](lua_State* S) { bind_custom_gui_reader_class(S); }});
}
