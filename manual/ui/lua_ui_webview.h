// The hand-written part of ccexp.WebView: the four page callbacks as Lua
// functions. The ui module opener registers the class (bind_webview_classes,
// generated) and then these.
#pragma once

struct lua_State;

// bind_webview_callbacks for a state; 0, and nothing for a null state.
int bind_webview_extras(lua_State* L);

// setOnShouldStartLoading, setOnDidFinishLoading, setOnDidFailLoading and
// setOnJSCallback into the class ccexp.WebView; nothing when the class is
// not declared.
void bind_webview_callbacks(lua_State* L);
