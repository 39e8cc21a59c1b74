/*
 * Lets one touch at a time highlight and activate an item among the menu's children, and lays
 * those children out. A touch that begins on an item moves the state from WAITING to
 * TRACKING_TOUCH, moves shift the highlight, and the end or cancellation brings the state back.
 * The handlers share _selectedItem, which may be null in the middle of a touch. The layouts place
 * children in list order relative to the menu's origin and run only when called, so they must be
 * called again after items change.
 */
#include "2d/Menu.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "2d/Director.h"
#include "2d/EventDispatcher.h"
#include "base/EventListenerTouch.h"
#include "base/Touch.h"

namespace cc {

Menu* Menu::create() { return createWithArray(Vector<MenuItem*>()); }

Menu* Menu::createWithItem(MenuItem* item)
{
    Vector<MenuItem*> items;
    items.pushBack(item);
    return createWithArray(items);
}

Menu* Menu::createWithArray(const Vector<MenuItem*>& items)
{
    auto* menu = new Menu();
    menu->initWithArray(items);
    menu->autorelease();
    return menu;
}

Menu::~Menu()
{
    // Pairs with the retain in initWithArray.
    if (_touchListener)
        _touchListener->release();
}

bool Menu::init() { return initWithArray(Vector<MenuItem*>()); }

bool Menu::initWithArray(const Vector<MenuItem*>& items)
{
    Layer::init();
    _enabled = true;
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // The menu's origin goes to the middle of its own area, which is why the layouts centre on (0,
    // 0): a 960 by 640 menu sits at (480, 320).
    const Size& size = getContentSize();
    setPosition(Vec2(size.width / 2, size.height / 2));
    int z = 0;
    // Rising z orders keep the items in the order given; the third one gets 2.
    for (MenuItem* item : items)
        addChild(item, z++);
    _selectedItem = nullptr;
    _state = State::WAITING;
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);

    // The listener is made once, so a second init reuses it instead of registering another that
    // would handle each touch twice.
    if (!_touchListener) {
        _touchListener = EventListenerTouchOneByOne::create();
        _touchListener->retain();
        _touchListener->setSwallowTouches(true);
        _touchListener->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
        _touchListener->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
        _touchListener->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
        _touchListener->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
        if (_eventDispatcher)
            _eventDispatcher->addEventListenerWithSceneGraphPriority(_touchListener, this);
    }
    return true;
}

// The cast of a null child is null, so null is refused along with nodes that are not menu items.
// The addChild overloads drop such a child silently.
bool Menu::acceptsChild(Node* child) { return dynamic_cast<MenuItem*>(child) != nullptr; }

void Menu::addChild(Node* child) { addChild(child, child ? child->getLocalZOrder() : 0); }
void Menu::addChild(Node* child, int localZOrder)
{
    if (acceptsChild(child))
        Layer::addChild(child, localZOrder);
}
void Menu::addChild(Node* child, int localZOrder, int tag)
{
    if (acceptsChild(child))
        Layer::addChild(child, localZOrder, tag);
}
void Menu::addChild(Node* child, int localZOrder, const std::string& name)
{
    if (acceptsChild(child))
        Layer::addChild(child, localZOrder, name);
}

void Menu::removeChild(Node* child, bool cleanup)
{
    // Compared before the base call, which may destroy the child. The state stays TRACKING_TOUCH,
    // so the touch still runs to its end but activates nothing unless it moves onto another item.
    if (child && child == _selectedItem)
        _selectedItem = nullptr;
    Layer::removeChild(child, cleanup);
}

void Menu::onExit()
{
    // A menu that leaves in the middle of a touch may not get its end. Without this reset the
    // state would stay TRACKING_TOUCH and onTouchBegan would refuse later touches.
    if (_state == State::TRACKING_TOUCH) {
        if (_selectedItem) {
            _selectedItem->unselected();
            _selectedItem = nullptr;
        }
        _state = State::WAITING;
    }
    Layer::onExit();
}

MenuItem* Menu::getItemForTouch(Touch* touch)
{
    const Vec2 location = touch->getLocation();
    // Walks from the last child back, so where items overlap the one drawn on top wins.
    for (auto it = _children.rbegin(); it != _children.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(*it);
        if (!item || !item->isVisible() || !item->isEnabled())
            continue;
        // Testing in the item's own space makes the hit area follow its scale and rotation. The
        // edges count: a 100 by 40 item takes (100, 40) but not (101, 40).
        const Vec2 local = item->convertToNodeSpace(location);
        const Size& size = item->getContentSize();
        if (local.x >= 0 && local.y >= 0 && local.x <= size.width && local.y <= size.height)
            return item;
    }
    return nullptr;
}

bool Menu::onTouchBegan(Touch* touch, Event*)
{
    // A second finger is refused while the first is tracked, since both would share _selectedItem.
    if (_state != State::WAITING || !_visible || !_enabled)
        return false;
    // _visible is only the menu's own flag, so a hidden ancestor has to be looked for separately.
    for (Node* c = _parent; c; c = c->getParent())
        if (!c->isVisible())
            return false;
    _selectedItem = getItemForTouch(touch);
    if (!_selectedItem)
        return false;
    _state = State::TRACKING_TOUCH;
    _selectedItem->selected();
    return true;
}

void Menu::onTouchEnded(Touch*, Event*)
{
    // The callback run by activate may drop the last holder of the menu or the item, so both are
    // retained until the fields have been reset. The highlight goes first, so the callback finds
    // the item unselected.
    retain();
    if (MenuItem* item = _selectedItem) {
        item->retain();
        item->unselected();
        item->activate();
        item->release();
    }
    _selectedItem = nullptr;
    _state = State::WAITING;
    release();
}

void Menu::onTouchCancelled(Touch*, Event*)
{
    if (_selectedItem)
        _selectedItem->unselected();
    _selectedItem = nullptr;
    _state = State::WAITING;
}

void Menu::onTouchMoved(Touch* touch, Event*)
{
    // Sliding off the items leaves _selectedItem null while tracking goes on, so sliding back, or
    // onto another item, highlights again and the item under the last move is the one activated.
    MenuItem* current = getItemForTouch(touch);
    if (current == _selectedItem)
        return;
    if (_selectedItem)
        _selectedItem->unselected();
    _selectedItem = current;
    if (_selectedItem)
        _selectedItem->selected();
}

namespace {

// The scaled size of a child.
Size scaledSize(Node* child)
{
    const Size& s = child->getContentSize();
    return Size(s.width * child->getScaleX(), s.height * child->getScaleY());
}

} // namespace

void Menu::alignItemsVerticallyWithPadding(float padding)
{
    // Starting at -padding leaves one gap fewer than items. Three items 20 high with padding 5
    // total 70, so y starts at 35 and the centres fall at 25, 0 and -25.
    float height = -padding;
    for (Node* child : _children)
        height += scaledSize(child).height + padding;
    float y = height / 2.0f;
    for (Node* child : _children) {
        const float h = scaledSize(child).height;
        child->setPosition(Vec2(0.0f, y - h / 2.0f));
        y -= h + padding;
    }
}

void Menu::alignItemsHorizontallyWithPadding(float padding)
{
    // Widths 30 and 50 with padding 5 total 85, so x starts at -42.5 and the centres fall at -27.5
    // and 17.5.
    float width = -padding;
    for (Node* child : _children)
        width += scaledSize(child).width + padding;
    float x = -width / 2.0f;
    for (Node* child : _children) {
        const float w = scaledSize(child).width;
        child->setPosition(Vec2(x + w / 2.0f, 0.0f));
        x += w + padding;
    }
}

namespace {

// The counts as positive integers, up to the first that is not.
std::vector<int> positiveCounts(const ValueVector& values)
{
    std::vector<int> counts;
    for (const Value& value : values) {
        // {2, 0, 3} yields {2}. The layouts can thus rely on each count being at least 1.
        const int count = value.asInt();
        if (count < 1)
            break;
        counts.push_back(count);
    }
    return counts;
}

} // namespace

void Menu::alignItemsInColumnsWithArray(const ValueVector& rows)
{
    const std::vector<int> counts = positiveCounts(rows);
    const auto& children = getChildren();
    // The menu's height: each row as tall as its tallest item, 5 apart.
    float height = -5;
    size_t row = 0;
    int inRow = 0;
    float rowHeight = 0;
    for (Node* child : children) {
        if (row >= counts.size())
            break;
        rowHeight = std::max(rowHeight, child->getContentSize().height);
        if (++inRow >= counts[row]) {
            height += rowHeight + 5;
            inRow = 0;
            rowHeight = 0;
            ++row;
        }
    }
    // A last row with too few items still adds to the height.
    if (inRow > 0)
        height += rowHeight + 5;

    const Size winSize = Director::getInstance()->getWinSize();
    row = 0;
    inRow = 0;
    rowHeight = 0;
    float w = 0, x = 0;
    float y = height / 2;
    for (Node* child : children) {
        if (row >= counts.size())
            break;
        if (inRow == 0) {
            // Spreads the row evenly over the window width: 3 items in 480 give a step of 120 and
            // centres at -120, 0 and 120 after the shift by half the width. A short last row keeps
            // the step of its full count.
            w = winSize.width / static_cast<float>(1 + counts[row]);
            x = w;
        }
        rowHeight = std::max(rowHeight, child->getContentSize().height);
        child->setPosition(x - winSize.width / 2, y - child->getContentSize().height / 2);
        x += w;
        if (++inRow >= counts[row]) {
            y -= rowHeight + 5;
            inRow = 0;
            rowHeight = 0;
            ++row;
        }
    }
}

void Menu::alignItemsInRowsWithArray(const ValueVector& columns)
{
    const std::vector<int> counts = positiveCounts(columns);
    const auto& children = getChildren();
    // Each column as wide as its widest item, 10 apart; its height the sum
    // of its items' heights, 5 apart.
    std::vector<float> widths, heights;
    float width = -10;
    size_t column = 0;
    int inColumn = 0;
    // The -5 start cancels one gap: items 20 and 30 high give 55.
    float columnWidth = 0, columnHeight = -5;
    for (Node* child : children) {
        if (column >= counts.size())
            break;
        columnWidth = std::max(columnWidth, child->getContentSize().width);
        columnHeight += child->getContentSize().height + 5;
        if (++inColumn >= counts[column]) {
            widths.push_back(columnWidth);
            heights.push_back(columnHeight);
            width += columnWidth + 10;
            inColumn = 0;
            columnWidth = 0;
            columnHeight = -5;
            ++column;
        }
    }
    // A column left short is recorded too, so the second pass finds a width and a height for each
    // column it places.
    if (inColumn > 0) {
        widths.push_back(columnWidth);
        heights.push_back(columnHeight);
        width += columnWidth + 10;
    }

    const Size winSize = Director::getInstance()->getWinSize();
    column = 0;
    inColumn = 0;
    float x = -width / 2, y = 0;
    for (Node* child : children) {
        if (column >= counts.size() || column >= widths.size())
            break;
        if (inColumn == 0)
            y = heights[column];
        child->setPosition(x + widths[column] / 2, y - winSize.height / 2);
        y -= child->getContentSize().height + 10;
        if (++inColumn >= counts[column]) {
            x += widths[column] + 5;
            inColumn = 0;
            ++column;
        }
    }
}

} // namespace cc
