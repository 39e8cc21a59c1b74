// The older Lua interface: the global classes CCPoint, CCRect, CCSize,
// CCArray and CCString, the global matrix-stack functions, and the cast that
// also understands type names beginning with "CC".
#pragma once

struct lua_State;

// Registers the old global classes and the matrix-stack functions in the
// global table; 0.
int bind_deprecated_classes(lua_State* L);

// Runs after bind_deprecated_classes: installs deprecated_tolua_cast as
// tolua.cast (and the array forms of the class tables that exist); 0, and
// nothing for a null state.
int bind_deprecated_extras(lua_State* L);

// tolua.cast(object, type name) with the old names: "CCNode" reads as
// "Node", class names read as their Lua types. Nil when the object's own
// class is not the type or derived from it.
int deprecated_tolua_cast(lua_State* L);
