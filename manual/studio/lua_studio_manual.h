// The hand-written parts of the studio module: the callback setters of the
// timeline classes, the timeline cache's instance and ccs.CustomGUIReader.
#pragma once

struct lua_State;

// Installs the studio extras into the declared ccs classes; 0 (nothing for
// a null state).
int bind_studio_extras(lua_State* L);
// Declares ccs.CustomGUIReader with its "create"; 1.
int bind_custom_gui_reader_class(lua_State* L);
