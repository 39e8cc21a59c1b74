// The menu: a layer whose children are menu items. It claims a touch that
// begins on an enabled, visible item (the item is selected), follows the
// touch from item to item while it moves, and activates the item under the
// touch when it ends; a cancelled touch only unselects. Items are laid out
// in a column or a row around the menu's origin.
#pragma once

#include "2d/Layer.h"
#include "2d/MenuItem.h"
#include "base/Value.h"

namespace cc {

class EventListenerTouchOneByOne;
class Touch;
class Event;

class Menu : public Layer {
public:
    enum class State { WAITING, TRACKING_TOUCH };
    static constexpr float kDefaultPadding = 5.0f;

    static Menu* create();
    static Menu* createWithArray(const Vector<MenuItem*>& items);
    static Menu* createWithItem(MenuItem* item);

    ~Menu() override;
    bool init() override;
    bool initWithArray(const Vector<MenuItem*>& items);

    void alignItemsVertically() { alignItemsVerticallyWithPadding(kDefaultPadding); }
    void alignItemsVerticallyWithPadding(float padding);
    void alignItemsHorizontally() { alignItemsHorizontallyWithPadding(kDefaultPadding); }
    void alignItemsHorizontallyWithPadding(float padding);
    // Rows holding the given numbers of items, top to bottom. Items past
    // what the counts cover, and a count below 1, end the layout.
    void alignItemsInColumnsWithArray(const ValueVector& rows);
    // Columns holding the given numbers of items, left to right, with the
    // same limits.
    void alignItemsInRowsWithArray(const ValueVector& columns);

    virtual bool isEnabled() const { return _enabled; }
    virtual void setEnabled(bool enabled) { _enabled = enabled; }

    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void onExit() override;

    bool onTouchBegan(Touch* touch, Event* event);
    void onTouchEnded(Touch* touch, Event* event);
    void onTouchCancelled(Touch* touch, Event* event);
    void onTouchMoved(Touch* touch, Event* event);

    State getState() const { return _state; }
    MenuItem* getSelectedItem() const { return _selectedItem; }

protected:
    // The enabled, visible item under the touch, the topmost first.
    MenuItem* getItemForTouch(Touch* touch);
    // Only menu items join a menu.
    static bool acceptsChild(Node* child);

    bool _enabled = false;
    State _state = State::WAITING;
    MenuItem* _selectedItem = nullptr;
    EventListenerTouchOneByOne* _touchListener = nullptr;
};

} // namespace cc
