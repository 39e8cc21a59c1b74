#include "2d/Menu.h"

#include <algorithm>

#include "base/EventDispatcher.h"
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
    const Size& size = getContentSize();
    setPosition(Vec2(size.width / 2, size.height / 2));
    int z = 0;
    for (MenuItem* item : items)
        addChild(item, z++);
    _selectedItem = nullptr;
    _state = State::WAITING;
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);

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
    if (child && child == _selectedItem)
        _selectedItem = nullptr;
    Layer::removeChild(child, cleanup);
}

void Menu::onExit()
{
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
    for (auto it = _children.rbegin(); it != _children.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(*it);
        if (!item || !item->isVisible() || !item->isEnabled())
            continue;
        const Vec2 local = item->convertToNodeSpace(location);
        const Size& size = item->getContentSize();
        if (local.x >= 0 && local.y >= 0 && local.x <= size.width && local.y <= size.height)
            return item;
    }
    return nullptr;
}

bool Menu::onTouchBegan(Touch* touch, Event*)
{
    if (_state != State::WAITING || !_visible || !_enabled)
        return false;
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

void Menu::alignItemsInColumnsWithArray(const std::vector<int>& rows)
{
    // Rows of items, each row as tall as its tallest item plus padding.
    std::vector<float> rowHeights;
    std::vector<std::vector<Node*>> grid;
    size_t next = 0;
    for (int count : rows) {
        std::vector<Node*> row;
        float h = 0.0f;
        for (int k = 0; k < count && next < _children.getData().size(); ++k, ++next) {
            row.push_back(_children.at(static_cast<ssize_t>(next)));
            h = std::max(h, scaledSize(row.back()).height);
        }
        if (row.empty())
            break;
        grid.push_back(row);
        rowHeights.push_back(h + kDefaultPadding);
    }
    float total = 0.0f;
    for (float h : rowHeights)
        total += h;
    total -= kDefaultPadding;
    const Size& win = getContentSize();
    float y = total / 2.0f;
    for (size_t r = 0; r < grid.size(); ++r) {
        const float w = win.width / static_cast<float>(grid[r].size() + 1);
        for (size_t c = 0; c < grid[r].size(); ++c)
            grid[r][c]->setPosition(Vec2(w * static_cast<float>(c + 1) - win.width / 2.0f,
                                         y - rowHeights[r] / 2.0f + kDefaultPadding / 2.0f));
        y -= rowHeights[r];
    }
}

void Menu::alignItemsInRowsWithArray(const std::vector<int>& columns)
{
    std::vector<float> columnWidths;
    std::vector<std::vector<Node*>> grid;
    size_t next = 0;
    for (int count : columns) {
        std::vector<Node*> column;
        float w = 0.0f;
        for (int k = 0; k < count && next < _children.getData().size(); ++k, ++next) {
            column.push_back(_children.at(static_cast<ssize_t>(next)));
            w = std::max(w, scaledSize(column.back()).width);
        }
        if (column.empty())
            break;
        grid.push_back(column);
        columnWidths.push_back(w + kDefaultPadding);
    }
    float total = 0.0f;
    for (float w : columnWidths)
        total += w;
    total -= kDefaultPadding;
    const Size& win = getContentSize();
    float x = -total / 2.0f;
    for (size_t c = 0; c < grid.size(); ++c) {
        const float h = win.height / static_cast<float>(grid[c].size() + 1);
        for (size_t r = 0; r < grid[c].size(); ++r)
            grid[c][r]->setPosition(Vec2(x + columnWidths[c] / 2.0f - kDefaultPadding / 2.0f,
                                         win.height / 2.0f - h * static_cast<float>(r + 1)));
        x += columnWidths[c];
    }
}

} // namespace cc
