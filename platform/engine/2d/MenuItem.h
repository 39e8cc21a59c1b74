// Stand-in types of the engine: Menu items: label, font, sprite, image and toggle items.
// Each class exists with its engine base so that registrations, type maps and
// bindings can name it; members are added as their bindings are built.
#pragma once

#include "2d/Node.h"

namespace cc {

class MenuItem : public Node {};
class MenuItemLabel : public MenuItem {};
class MenuItemAtlasFont : public MenuItemLabel {};
class MenuItemFont : public MenuItemLabel {};
class MenuItemSprite : public MenuItem {};
class MenuItemImage : public MenuItemSprite {};
class MenuItemToggle : public MenuItem {};

} // namespace cc
