// Stand-in types of the engine: Coloured and multiplexing layers, menus and menu items.
// Each class exists with its engine base so that registrations, type maps and
// bindings can name it; members are added as their bindings are built.
#pragma once

#include "2d/Layer.h"

namespace cc {

class MenuItem : public Node {};
class MenuItemSprite : public MenuItem {};
class MenuItemImage : public MenuItemSprite {};
class LayerMultiplex : public Layer {};
class MenuItemLabel : public MenuItem {};
class LayerColor : public Layer {};
class LayerGradient : public LayerColor {};
class Menu : public Layer {};
class MenuItemAtlasFont : public MenuItemLabel {};
class MenuItemFont : public MenuItemLabel {};
class LayerRadialGradient : public Layer {};
class MenuItemToggle : public MenuItem {};

} // namespace cc
