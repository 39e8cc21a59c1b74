/*
 * Turns a list view into pages that fill the view, with an optional row or column of index nodes
 * marking the current one. _currentPageIndex is the shared state: doLayout keeps it valid, jumps
 * and scrolls set it, and refreshIndicator passes it to the indicator. A released drag goes
 * through settleAfterDrag to scrollToPage, which raises _turnPending; autoScrollEnded lowers it
 * and calls the listener. Indicator settings are stored in the page view and handed to the
 * indicator whenever one is made.
 */
#include "ui/UIPageView.h"

#include "ui/UIImageLoad.h"

#include <algorithm>
#include <cmath>

namespace cc {
namespace ui {

namespace {

// The plain index node: a square of this side.
constexpr float kIndexNodeSide = 10.0f;
// A drag further than this share of the view turns one page.
constexpr float kTurnShare = 0.2f;
// The indicator draws above the pages.
constexpr int kIndicatorZOrder = 10000;
// How long a page turn takes unless a time is given.
constexpr float kPageTurnTime = 0.3f;

// Serves as both view ratio and item anchor in positionFor, so a page's centre lands on the view's
// centre.
const Vec2 kMiddle(0.5f, 0.5f);

} // namespace

// ---- Indicator

PageViewIndicator* PageViewIndicator::create()
{
    auto* indicator = new PageViewIndicator();
    indicator->autorelease();
    return indicator;
}

void PageViewIndicator::setDirection(ScrollView::Direction direction)
{
    _vertical = direction == ScrollView::Direction::VERTICAL;
    arrange();
}

Sprite* PageViewIndicator::makeIndexNode() const
{
    Sprite* node = Sprite::create();
    // An empty name skips the load; an image that fails to load falls back to the plain square as
    // well.
    if (_style.texture.empty() || !loadImage(node, _style.texture, _style.textureKind))
        node->setTextureRect(Rect(0, 0, kIndexNodeSide, kIndexNodeSide));
    return node;
}

void PageViewIndicator::reset(ssize_t pageCount, ssize_t current)
{
    pageCount = std::max<ssize_t>(pageCount, 0);
    // Nodes are added or dropped at the end, so those that stay are reused; arrange then marks the
    // right one again.
    while (_indexNodes.size() > pageCount) {
        removeProtectedChild(_indexNodes.back());
        _indexNodes.popBack();
    }
    while (_indexNodes.size() < pageCount) {
        Sprite* node = makeIndexNode();
        _indexNodes.pushBack(node);
        addProtectedChild(node);
    }
    _current = current;
    arrange();
}

// A new image makes the nodes again.
void PageViewIndicator::setStyle(const Style& style)
{
    const bool newImage = style.texture != _style.texture || style.textureKind != _style.textureKind;
    _style = style;
    if (newImage) {
        const ssize_t count = _indexNodes.size();
        // Emptying the list first forces reset to build each node anew, since it would otherwise
        // keep the old ones. _style must already hold the new image, because makeIndexNode reads
        // it.
        reset(0, _current);
        reset(count, _current);
    }
    arrange();
}

// Centred on the indicator's position, in page order: left to right, or
// top to bottom; the current page's node marked.
void PageViewIndicator::arrange()
{
    // Three nodes with a space of 23 start at -23 and stand at -23, 0 and 23. In a column the
    // offset is negated, as y grows upwards and the first page belongs on top.
    const float first = -_style.space * static_cast<float>(_indexNodes.size() - 1) / 2.0f;
    for (ssize_t i = 0; i < _indexNodes.size(); ++i) {
        Sprite* node = _indexNodes.at(i);
        const float offset = first + _style.space * static_cast<float>(i);
        node->setPosition(_vertical ? Vec2(0, -offset) : Vec2(offset, 0));
        node->setScale(_style.scale);
        node->setColor(i == _current ? _style.selectedColor : _style.nodesColor);
        node->setOpacity(i == _current ? _style.selectedOpacity : _style.nodesOpacity);
    }
}

// ---- Page view

PageView* PageView::create() { return make<PageView>(); }

Ref* PageView::createInstance() { return create(); }

PageView::PageView()
{
    ScrollView::setDirection(Direction::HORIZONTAL);
    setScrollDuration(kPageTurnTime);
    setInertiaScrollEnabled(false);
}

void PageView::setDirection(Direction direction)
{
    ListView::setDirection(direction);
    if (_indicator)
        _indicator->setDirection(direction);
    doLayout();
}

// Pages take the view's size; the view then shows the
// current page (unless a scroll or a drag is under way).
void PageView::doLayout()
{
    const Size view = getContentSize();
    // Pages are sized before the list view places them, because their places depend on their
    // sizes.
    for (Widget* page : getItems())
        if (!page->getContentSize().equals(view))
            page->setContentSize(view);
    ListView::doLayout();
    const ssize_t count = getItems().size();
    if (!validPage(_currentPageIndex))
        _currentPageIndex = count > 0 ? (_currentPageIndex < 0 ? 0 : count - 1) : -1;
    if (_currentPageIndex >= 0 && !isAutoScrolling() && !isScrolling())
        setInnerContainerPosition(positionFor(_currentPageIndex, kMiddle, kMiddle));
    refreshIndicator();
}

void PageView::onSizeChanged()
{
    ListView::onSizeChanged();
    placeIndicator();
}

void PageView::setCurrentPageIndex(ssize_t index)
{
    if (!validPage(index))
        return;
    stopAutoScroll();
    // Drops the turn of a scroll cut short here, so a later autoScrollEnded doesn't report it.
    _turnPending = false;
    _currentPageIndex = index;
    setInnerContainerPosition(positionFor(index, kMiddle, kMiddle));
    refreshIndicator();
}

void PageView::scrollToPage(ssize_t index) { scrollToPage(index, getScrollDuration()); }

void PageView::scrollToPage(ssize_t index, float timeInSec)
{
    if (!validPage(index))
        return;
    // The target counts as current from the start of the scroll, so the indicator marks it before
    // the page arrives.
    _currentPageIndex = index;
    _turnPending = true;
    startAutoScroll(positionFor(index, kMiddle, kMiddle), timeInSec, true);
    refreshIndicator();
}

// The page nearest the middle, or the current page's neighbour in the
// drag's direction when the drag went far enough from the current page.
void PageView::settleAfterDrag()
{
    if (_currentPageIndex < 0) {
        ListView::settleAfterDrag();
        return;
    }
    ssize_t target = getIndex(getCenterItemInCurrentView());
    if (target == _currentPageIndex) {
        const bool column = getDirection() == Direction::VERTICAL;
        // How far the container stands from its resting place for the current page. In a view 400
        // wide, page 1 rests at -400 without margins or padding; released at -500 it has moved
        // -100, past the threshold of 80, so page 2 is next.
        const Vec2 moved = getInnerContainerPosition() - positionFor(_currentPageIndex, kMiddle, kMiddle);
        const float distance = column ? moved.y : moved.x;
        const float length = column ? getContentSize().height : getContentSize().width;
        // Pages run left to right and top to bottom: moving the container
        // left or up brings the next page.
        const bool forward = column ? distance > 0 : distance < 0;
        if (std::abs(distance) > length * kTurnShare)
            target += forward ? 1 : -1;
        // Past the first or last page there is no neighbour, so the view scrolls back to the end
        // page.
        target = std::clamp<ssize_t>(target, 0, getItems().size() - 1);
    }
    scrollToPage(target);
}

void PageView::autoScrollEnded()
{
    // The listener may drop the last reference to this page view; the local one keeps it alive
    // until the method returns.
    RefPtr<PageView> keep(this);
    ListView::autoScrollEnded();
    if (!_turnPending)
        return;
    // Cleared before the call, so a scrollToPage made by the listener can raise it again for its
    // own turn.
    _turnPending = false;
    if (_pageViewEventCallback)
        _pageViewEventCallback(this, EventType::TURNING);
}

// ---- Indicator

void PageView::setIndicatorEnabled(bool enabled)
{
    if (enabled == getIndicatorEnabled())
        return;
    if (!enabled) {
        removeProtectedChild(_indicator);
        _indicator = nullptr;
        return;
    }
    _indicator = PageViewIndicator::create();
    _indicator->setDirection(getDirection());
    // Handed over before refreshIndicator creates the nodes, so they are made once, with the right
    // image.
    _indicator->setStyle(_indicatorStyle);
    addProtectedChild(_indicator, kIndicatorZOrder);
    placeIndicator();
    refreshIndicator();
}

void PageView::refreshIndicator()
{
    if (_indicator)
        _indicator->reset(getItems().size(), _currentPageIndex);
}

void PageView::placeIndicator()
{
    const Size view = getContentSize();
    _indicatorPosition = Vec2(view.width * _indicatorPositionAsAnchorPoint.x,
                              view.height * _indicatorPositionAsAnchorPoint.y);
    if (_indicator)
        _indicator->setPosition(_indicatorPosition);
}

void PageView::setIndicatorPosition(const Vec2& position)
{
    const Size view = getContentSize();
    // The share is what placeIndicator uses after a resize: (200, 20) in a 400 by 200 view becomes
    // (0.5, 0.1), then (400, 40) at 800 by 400. A side of zero gives share 0 instead of a division
    // by zero.
    _indicatorPositionAsAnchorPoint = Vec2(view.width > 0 ? position.x / view.width : 0.0f,
                                           view.height > 0 ? position.y / view.height : 0.0f);
    _indicatorPosition = position;
    if (_indicator)
        _indicator->setPosition(position);
}

void PageView::setIndicatorPositionAsAnchorPoint(const Vec2& positionAsAnchorPoint)
{
    _indicatorPositionAsAnchorPoint = positionAsAnchorPoint;
    placeIndicator();
}

void PageView::setIndicatorIndexNodesTexture(const std::string& name, Widget::TextureResType kind)
{
    // Stored directly so that restyle, which adds the kind, passes both on in one step; the
    // indicator never tries the new name with the old kind.
    _indicatorStyle.texture = name;
    restyle(&PageViewIndicator::Style::textureKind, kind);
}

// ---- Clone

void PageView::copySpecialProperties(Widget* model)
{
    ListView::copySpecialProperties(model);
    auto* from = dynamic_cast<PageView*>(model);
    if (!from)
        return;
    _autoScrollStopEpsilon = from->_autoScrollStopEpsilon;
    _indicatorPositionAsAnchorPoint = from->_indicatorPositionAsAnchorPoint;
    _indicatorStyle = from->_indicatorStyle;
    _pageViewEventCallback = from->_pageViewEventCallback;
    // Switching off first makes a fresh indicator from the copied settings; one already enabled
    // would make the next call return at once.
    setIndicatorEnabled(false);
    setIndicatorEnabled(from->getIndicatorEnabled());
    // Brings _indicatorPosition in line with the copied share even when the indicator stays
    // disabled.
    placeIndicator();
}

} // namespace ui
} // namespace cc
