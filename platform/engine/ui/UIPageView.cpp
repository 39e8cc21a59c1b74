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
    if (_texture.empty() || !loadImage(node, _texture, _textureKind))
        node->setTextureRect(Rect(0, 0, kIndexNodeSide, kIndexNodeSide));
    node->setScale(_scale);
    return node;
}

void PageViewIndicator::reset(ssize_t pageCount, ssize_t current)
{
    pageCount = std::max<ssize_t>(pageCount, 0);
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
    paint();
}

void PageViewIndicator::indicate(ssize_t current)
{
    _current = current;
    paint();
}

// Centred on the indicator's position, in page order: left to right, or
// top to bottom.
void PageViewIndicator::arrange()
{
    const float first = -_space * static_cast<float>(_indexNodes.size() - 1) / 2.0f;
    for (ssize_t i = 0; i < _indexNodes.size(); ++i) {
        const float offset = first + _space * static_cast<float>(i);
        _indexNodes.at(i)->setPosition(_vertical ? Vec2(0, -offset) : Vec2(offset, 0));
    }
}

void PageViewIndicator::paint()
{
    for (ssize_t i = 0; i < _indexNodes.size(); ++i) {
        Sprite* node = _indexNodes.at(i);
        node->setColor(i == _current ? _selectedColor : _nodesColor);
        node->setOpacity(i == _current ? _selectedOpacity : _nodesOpacity);
    }
}

void PageViewIndicator::setSpaceBetweenIndexNodes(float space)
{
    _space = space;
    arrange();
}

void PageViewIndicator::setIndexNodesScale(float scale)
{
    _scale = scale;
    for (Sprite* node : _indexNodes)
        node->setScale(scale);
}

void PageViewIndicator::setIndexNodesColor(const Color3B& color)
{
    _nodesColor = color;
    paint();
}

void PageViewIndicator::setIndexNodesOpacity(GLubyte opacity)
{
    _nodesOpacity = opacity;
    paint();
}

void PageViewIndicator::setSelectedIndexColor(const Color3B& color)
{
    _selectedColor = color;
    paint();
}

void PageViewIndicator::setSelectedIndexOpacity(GLubyte opacity)
{
    _selectedOpacity = opacity;
    paint();
}

// Rebuilds the nodes with the new image.
void PageViewIndicator::setIndexNodesTexture(const std::string& name, Widget::TextureResType kind)
{
    _texture = name;
    _textureKind = kind;
    const ssize_t count = _indexNodes.size();
    reset(0, _current);
    reset(count, _current);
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
        const Vec2 moved = getInnerContainerPosition() - positionFor(_currentPageIndex, kMiddle, kMiddle);
        const float distance = column ? moved.y : moved.x;
        const float length = column ? getContentSize().height : getContentSize().width;
        // Pages run left to right and top to bottom: moving the container
        // left or up brings the next page.
        const bool forward = column ? distance > 0 : distance < 0;
        if (std::abs(distance) > length * kTurnShare)
            target += forward ? 1 : -1;
        target = std::clamp<ssize_t>(target, 0, getItems().size() - 1);
    }
    scrollToPage(target);
}

void PageView::autoScrollEnded()
{
    RefPtr<PageView> keep(this);
    ListView::autoScrollEnded();
    if (!_turnPending)
        return;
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
    applyIndicatorSettings();
    addProtectedChild(_indicator, kIndicatorZOrder);
    placeIndicator();
    refreshIndicator();
}

void PageView::applyIndicatorSettings()
{
    if (!_indicator)
        return;
    _indicator->setSpaceBetweenIndexNodes(_indicatorSpace);
    _indicator->setIndexNodesScale(_indicatorNodesScale);
    _indicator->setIndexNodesColor(_indicatorNodesColor);
    _indicator->setIndexNodesOpacity(_indicatorNodesOpacity);
    _indicator->setSelectedIndexColor(_indicatorSelectedColor);
    _indicator->setSelectedIndexOpacity(_indicatorSelectedOpacity);
    _indicator->setIndexNodesTexture(_indicatorTexture, _indicatorTextureKind);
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

void PageView::setIndicatorSpaceBetweenIndexNodes(float space)
{
    _indicatorSpace = space;
    if (_indicator)
        _indicator->setSpaceBetweenIndexNodes(space);
}

void PageView::setIndicatorIndexNodesScale(float scale)
{
    _indicatorNodesScale = scale;
    if (_indicator)
        _indicator->setIndexNodesScale(scale);
}

void PageView::setIndicatorIndexNodesColor(const Color3B& color)
{
    _indicatorNodesColor = color;
    if (_indicator)
        _indicator->setIndexNodesColor(color);
}

void PageView::setIndicatorIndexNodesOpacity(GLubyte opacity)
{
    _indicatorNodesOpacity = opacity;
    if (_indicator)
        _indicator->setIndexNodesOpacity(opacity);
}

void PageView::setIndicatorSelectedIndexColor(const Color3B& color)
{
    _indicatorSelectedColor = color;
    if (_indicator)
        _indicator->setSelectedIndexColor(color);
}

void PageView::setIndicatorSelectedIndexOpacity(GLubyte opacity)
{
    _indicatorSelectedOpacity = opacity;
    if (_indicator)
        _indicator->setSelectedIndexOpacity(opacity);
}

void PageView::setIndicatorIndexNodesTexture(const std::string& name, Widget::TextureResType kind)
{
    _indicatorTexture = name;
    _indicatorTextureKind = kind;
    if (_indicator)
        _indicator->setIndexNodesTexture(name, kind);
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
    _indicatorSpace = from->_indicatorSpace;
    _indicatorNodesScale = from->_indicatorNodesScale;
    _indicatorNodesColor = from->_indicatorNodesColor;
    _indicatorNodesOpacity = from->_indicatorNodesOpacity;
    _indicatorSelectedColor = from->_indicatorSelectedColor;
    _indicatorSelectedOpacity = from->_indicatorSelectedOpacity;
    _indicatorTexture = from->_indicatorTexture;
    _indicatorTextureKind = from->_indicatorTextureKind;
    _pageViewEventCallback = from->_pageViewEventCallback;
    setIndicatorEnabled(false);
    setIndicatorEnabled(from->getIndicatorEnabled());
    placeIndicator();
}

} // namespace ui
} // namespace cc
