// The opener of module "ccb" (the order of the modules: lua_module_openers.h).
#include "lua_module_openers.h"

#include "ccb/lua_cc_ccb_manual.h"
#include "lua_cc_ccb_auto.hpp"

int bind_ccb_module(lua_State* L) { return openModule(L, {[](lua_State* S) { lua_cc_ccb_register_module(S); }, [](lua_State* S) { bind_ccb_extras(S); }}); }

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
