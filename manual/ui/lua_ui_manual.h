// The hand-written part of module ccui: the widget event listeners, the
// layout parameter's margin and the focus listener's script functions. The
// ui module opener runs them right after the generated registration.
#pragma once

struct lua_State;

// Stores the hand-written functions into the ccui class tables; 0, and
// nothing for a null state.
int bind_ui_extras(lua_State* L);

// create, registerScriptHandler and clone of cc.EventListenerFocus; 0, and
// nothing for a null state.
int bind_focus_listener_extras(lua_State* L);

// setMargin and getMargin of ccui.LayoutParameter (part of bind_ui_extras).
void bind_layout_parameter_extras(lua_State* L);

// initWithXML of ccui.RichText (part of bind_ui_extras).
void bind_rich_text_extras(lua_State* L);
// The list view's model functions (setExModel and the like).
void bind_list_view_model_extras(lua_State* L);
