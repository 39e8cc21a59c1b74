/*
 * Ties a node's placement to its parent in two directions. takePlacement reads the owner's
 * position, size and anchor into margins and percents; refreshLayout turns the stored values back
 * into a position and size, then reads them again so both sides agree. Setters change the owner or
 * a stored value and end in one of these two paths. Helper::doLayout runs the refresh for a node's
 * children. Without an owner there is nothing to read or move, and a refresh also needs a parent.
 */
#include "ui/UILayoutComponent.h"

#include "2d/Node.h"
#include "base/Autoreleased.h"
#include "ui/UIWidget.h"

#include <algorithm>

namespace cc {
namespace ui {

const char* const LayoutComponent::kName = "__ui_layout";

LayoutComponent::LayoutComponent() { _name = kName; }

bool LayoutComponent::init()
{
    _name = kName;
    return Component::init();
}

LayoutComponent* LayoutComponent::create()
{
    auto* component = new LayoutComponent();
    return autoreleasedIf(component, component->init());
}

LayoutComponent* LayoutComponent::bindLayoutComponent(Node* node)
{
    if (!node)
        return nullptr;
    // The lookup goes by name, so the cast decides whether what was found is really a layout
    // component; if not, a new one is made.
    if (auto* existing = dynamic_cast<LayoutComponent*>(node->getComponent(kName)))
        return existing;
    LayoutComponent* component = create();
    if (!component || !node->addComponent(component))
        return nullptr;
    return component;
}

void LayoutComponent::setOwner(Node* owner)
{
    // A refused owner leaves the current owner, margins and percents as they were.
    if (!acceptsOwner(owner))
        return;
    Component::setOwner(owner);
    // This must follow the base call, because takePlacement reads _owner.
    takePlacement();
}

Size LayoutComponent::parentSize() const
{
    Node* parent = _owner ? _owner->getParent() : nullptr;
    return parent ? parent->getContentSize() : Size();
}

Vec2 LayoutComponent::getAnchorPosition() const { return _owner ? _owner->getAnchorPoint() : Vec2(); }
Vec2 LayoutComponent::getPosition() const { return _owner ? _owner->getPosition() : Vec2(); }
Size LayoutComponent::getSize() const { return _owner ? _owner->getContentSize() : Size(); }

void LayoutComponent::setAnchorPosition(const Vec2& point)
{
    if (!_owner)
        return;
    _owner->setAnchorPoint(point);
    // A new anchor leaves the position number alone but shifts the edges. With width 100 at x 50
    // and anchor 0, the left margin is 50; anchor 0.5 would put the left edge at 0, so with the
    // left edge kept the owner moves to x 100.
    replace();
}

void LayoutComponent::setPosition(const Vec2& position)
{
    if (!_owner)
        return;
    _owner->setPosition(position);
    // Margins are taken anew even when an edge is kept, so the new place is what later refreshes
    // hold on to.
    takePlacement();
}

// The new size also sets the percents; the owner keeps its edge's margin.
void LayoutComponent::setSize(const Size& size)
{
    if (!_owner)
        return;
    _owner->setContentSize(size);
    const Size parent = parentSize();
    // The percents must be updated before replace: with percent size on, refreshLayout would
    // otherwise compute the extent from the old percent and undo the new size. Width 50 in a
    // parent of 200 gives 0.25. A parent without width keeps the old percent and avoids a division
    // by zero.
    if (parent.width > 0)
        _percentWidth = size.width / parent.width;
    if (parent.height > 0)
        _percentHeight = size.height / parent.height;
    replace();
}

void LayoutComponent::replace()
{
    const bool edged = _horizontalEdge != HorizontalEdge::None || _verticalEdge != VerticalEdge::None;
    // refreshLayout returns early without a parent or while inactive, which would leave the
    // margins stale, so those cases read the placement instead.
    if (edged && _actived && _owner && _owner->getParent())
        refreshLayout();
    else
        takePlacement();
}

void LayoutComponent::takePlacement()
{
    if (!_owner)
        return;
    const Size parent = parentSize();
    const Size& size = _owner->getContentSize();
    const Vec2& ap = _owner->getAnchorPoint();
    const Vec2& position = _owner->getPosition();
    // For width 50, anchor 0.5 and x 60 in a parent of width 200, the left margin is 60 - 25 = 35,
    // the right 200 - 85 = 115, and the percents are 0.3 for position and 0.25 for width.
    _leftMargin = position.x - ap.x * size.width;
    _bottomMargin = position.y - ap.y * size.height;
    _rightMargin = parent.width - (_leftMargin + size.width);
    _topMargin = parent.height - (_bottomMargin + size.height);
    if (parent.width > 0) {
        _positionPercentX = position.x / parent.width;
        _percentWidth = size.width / parent.width;
    }
    if (parent.height > 0) {
        _positionPercentY = position.y / parent.height;
        _percentHeight = size.height / parent.height;
    }
}

// The margin setters move the owner when they name the edge it keeps.

void LayoutComponent::setLeftMargin(float margin)
{
    _leftMargin = margin;
    // When another edge is kept the value is only stored: place uses it for stretching, and the
    // next takePlacement overwrites it.
    if (_horizontalEdge == HorizontalEdge::Left)
        refreshLayout();
}

void LayoutComponent::setRightMargin(float margin)
{
    _rightMargin = margin;
    if (_horizontalEdge == HorizontalEdge::Right)
        refreshLayout();
}

void LayoutComponent::setTopMargin(float margin)
{
    _topMargin = margin;
    if (_verticalEdge == VerticalEdge::Top)
        refreshLayout();
}

void LayoutComponent::setBottomMargin(float margin)
{
    _bottomMargin = margin;
    if (_verticalEdge == VerticalEdge::Bottom)
        refreshLayout();
}

void LayoutComponent::setPositionPercentX(float percent)
{
    _positionPercentX = percent;
    if (_owner && (_usingPositionPercentX || _horizontalEdge == HorizontalEdge::Center))
        setPosition(Vec2(parentSize().width * percent, _owner->getPositionY()));
}

void LayoutComponent::setPositionPercentY(float percent)
{
    _positionPercentY = percent;
    if (_owner && (_usingPositionPercentY || _verticalEdge == VerticalEdge::Center))
        setPosition(Vec2(_owner->getPositionX(), parentSize().height * percent));
}

void LayoutComponent::setPercentWidth(float percent)
{
    _percentWidth = percent;
    // The percent is stored either way; only with the switch on does it resize the owner, through
    // setSize, which also places it again by its kept edge.
    if (_owner && _usingPercentWidth)
        setSize(Size(parentSize().width * percent, getSize().height));
}

void LayoutComponent::setPercentHeight(float percent)
{
    _percentHeight = percent;
    if (_owner && _usingPercentHeight)
        setSize(Size(getSize().width, parentSize().height * percent));
}

void LayoutComponent::setPercentContentSize(const Vec2& percent)
{
    setPercentWidth(percent.x);
    setPercentHeight(percent.y);
}

void LayoutComponent::setUsingPercentContentSize(bool enabled)
{
    // Only the switches change here; the owner keeps its size until a refresh or a setter uses
    // them.
    _usingPercentWidth = enabled;
    _usingPercentHeight = enabled;
}

void LayoutComponent::setPercentOnlyEnabled(bool enabled)
{
    _usingPercentWidth = _usingPercentHeight = enabled;
    _usingPositionPercentX = _usingPositionPercentY = enabled;
}

namespace {

// One axis: the owner's extent and position from the switches.
struct Axis {
    // Extent and position come in as the owner's current values and leave as the results; anchor
    // is a ratio of the extent.
    float parent, extent, anchor, position;
    float low, high;        // margins at the low and high edge
    float percentPosition, percentExtent;
    bool usePercentPosition, usePercentExtent, stretch;
    // Filled by casting HorizontalEdge or VerticalEdge, so these numbers depend on the order in
    // which both enums are declared.
    int edge;               // 0 none, 1 low, 2 high, 3 centre
};

void place(Axis& a)
{
    // The extent is settled first because the positions below depend on it. Stretch comes second
    // and overrides a percent: in a parent of 200, percent 0.5 gives 100, but stretching between
    // margins 20 and 30 gives 150. Margins wider than the parent give 0, not a negative extent.
    if (a.usePercentExtent)
        a.extent = a.parent * a.percentExtent;
    if (a.stretch)
        a.extent = std::max(0.0f, a.parent - a.low - a.high);
    switch (a.edge) {
    case 1: a.position = a.low + a.anchor * a.extent; break;
    // With parent 200, high margin 10, extent 50 and anchor 0.5 the position is 200 - 10 - 25 =
    // 165, so the far edge lies at 190.
    case 2: a.position = a.parent - a.high - (1 - a.anchor) * a.extent; break;
    case 3:
        // The percent places the anchor point, while plain centring places the middle: extent 50
        // with anchor 0 in a parent of 200 goes to 75 and spans 75 to 125.
        a.position = a.usePercentPosition ? a.parent * a.percentPosition : a.parent / 2 - (0.5f - a.anchor) * a.extent;
        break;
    default:
        // With no edge kept and neither switch on, the position stays as it came in.
        if (a.usePercentPosition)
            a.position = a.parent * a.percentPosition;
        else if (a.stretch)
            a.position = a.low + a.anchor * a.extent;
        break;
    }
}

} // namespace

void LayoutComponent::refreshLayout()
{
    if (!_actived || !_owner || !_owner->getParent())
        return;
    const Size parent = parentSize();
    const Size size = _owner->getContentSize();
    const Vec2& ap = _owner->getAnchorPoint();
    const Vec2 position = _owner->getPosition();
    Axis x{parent.width, size.width, ap.x, position.x, _leftMargin, _rightMargin, _positionPercentX, _percentWidth,
           _usingPositionPercentX, _usingPercentWidth, _usingStretchWidth, static_cast<int>(_horizontalEdge)};
    Axis y{parent.height, size.height, ap.y, position.y, _bottomMargin, _topMargin, _positionPercentY, _percentHeight,
           _usingPositionPercentY, _usingPercentHeight, _usingStretchHeight, static_cast<int>(_verticalEdge)};
    place(x);
    place(y);
    _owner->setContentSize(Size(x.extent, y.extent));
    _owner->setPosition(Vec2(x.position, y.position));
    // The edge not kept has a new margin now: if the parent grows from 200 to 300 around a width
    // of 50 with left margin 20, the right margin goes from 130 to 230.
    takePlacement();
}

// Helper's pass over the layout components of a node's children.
void Helper::doLayout(Node* rootNode)
{
    if (!rootNode || !isLayoutSystemActive())
        return;
    // Only direct children are visited, and those without a layout component are passed over.
    for (Node* child : rootNode->getChildren())
        if (auto* component = dynamic_cast<LayoutComponent*>(child->getComponent(LayoutComponent::kName)))
            component->refreshLayout();
}

} // namespace ui
} // namespace cc
