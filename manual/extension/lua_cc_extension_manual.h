// The hand-written part of the extension module: the bridges through which
// controls, scroll and table views and the single-package updater call Lua
// handlers, and the functions that attach those handlers.
#pragma once

struct lua_State;

// Installs the functions on cc.Control, cc.AssetsManager, cc.ScrollView,
// cc.TableView, cc.EventListenerAssetsManagerEx and cc.ParticleSystem3D
// (classes the generated registration declared); returns 0.
int bind_extension_extras(lua_State* L);
