// Menu items. MenuItem itself: enabled and selected state, and activation,
// which calls the item's callback and then the script's tap handler (a menu
// item script event). The label, font, sprite, image and toggle items are
// shells so far; the menu's touch routing is the menu's.
#pragma once

#include <functional>

#include "2d/Node.h"
#include "base/Field.h"

namespace cc {

using ccMenuCallback = std::function<void(Ref*)>;

class MenuItem : public Node {
public:
    static MenuItem* create();
    static MenuItem* create(const ccMenuCallback& callback);
    bool initWithCallback(const ccMenuCallback& callback);

    // When enabled: the callback with the item, then the script event.
    virtual void activate();
    virtual void selected() { _selected = true; }
    virtual void unselected() { _selected = false; }
    virtual bool isSelected() const { return _selected; }
    virtual void setEnabled(bool enabled) { _enabled = enabled; }
    virtual bool isEnabled() const { return _enabled; }
    void setCallback(const ccMenuCallback& callback) { _callback = callback; }

protected:
    ccMenuCallback _callback;
    bool _selected = false;
    bool _enabled = true;
};

class MenuItemLabel : public MenuItem {};
class MenuItemAtlasFont : public MenuItemLabel {};
class MenuItemFont : public MenuItemLabel {};
class MenuItemSprite : public MenuItem {};
class MenuItemImage : public MenuItemSprite {};
class MenuItemToggle : public MenuItem {};

} // namespace cc
