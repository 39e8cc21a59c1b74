// The page view: a list view whose items are pages, each sized to the view,
// standing in a row (horizontal, the default) or a column.
// A drag moves the pages with the finger; on release the view scrolls to
// the page nearest its middle, or, when that is still the current page but
// the drag moved more than a fifth of the view, on to the neighbour in the
// drag's direction. Each time a scroll to a page ends (after a drag or a
// scrollToPage), the page view reports a page turn. setCurrentPageIndex
// jumps and reports nothing.
//
// The indicator, when enabled, is a row (or column) of index nodes, one per
// page, kept at a point of the view (not scrolled); the current page's node
// has the selected colour and opacity, the others the nodes' own. Its
// settings live in the page view, so they hold before the indicator exists
// and across disabling it.
#pragma once

#include "2d/ProtectedNode.h"
#include "2d/Sprite.h"
#include "ui/UIListView.h"

#include <functional>
#include <string>

namespace cc {
namespace ui {

class PageViewIndicator : public ProtectedNode {
public:
    // How the index nodes look; an empty texture name is the plain square.
    struct Style {
        float space = 23.0f; // between the centres of neighbouring nodes
        float scale = 1.0f;
        Color3B nodesColor = Color3B::WHITE;
        GLubyte nodesOpacity = 255;
        Color3B selectedColor = Color3B(100, 100, 255);
        GLubyte selectedOpacity = 255;
        std::string texture;
        Widget::TextureResType textureKind = Widget::TextureResType::LOCAL;
    };

    static PageViewIndicator* create();

    // Index nodes in a row (horizontal) or a column, centred on the node's position.
    void setDirection(ScrollView::Direction direction);
    // One index node per page; `current` is marked (-1: none).
    void reset(ssize_t pageCount, ssize_t current);
    void setStyle(const Style& style);

    ssize_t getIndexNodeCount() const { return _indexNodes.size(); }
    Sprite* getIndexNode(ssize_t index) const { return _indexNodes.at(index); }

private:
    Sprite* makeIndexNode() const;
    // Places, scales and colours the nodes.
    void arrange();

    Vector<Sprite*> _indexNodes;
    ssize_t _current = -1;
    bool _vertical = false;
    Style _style;
};

class PageView : public ListView {
public:
    enum class EventType { TURNING };
    using ccPageViewCallback = std::function<void(Ref*, EventType)>;

    static PageView* create();
    static Ref* createInstance();

    PageView();

    using ListView::addEventListener;
    void addEventListener(const ccPageViewCallback& callback) { _pageViewEventCallback = callback; }

    void addPage(Widget* page) { pushBackCustomItem(page); }
    // An index past the end appends; a negative one is refused.
    void insertPage(Widget* page, int index) { insertCustomItem(page, index); }
    void removePage(Widget* page) { removeItem(getIndex(page)); }
    void removePageAtIndex(ssize_t index) { removeItem(index); }
    void removeAllPages() { removeAllItems(); }

    // -1 without pages.
    ssize_t getCurrentPageIndex() const { return _currentPageIndex; }
    // Jumps to the page; an index out of range is ignored.
    void setCurrentPageIndex(ssize_t index);
    // Scrolls to the page over the scroll duration (or the time given) and
    // reports a page turn when there; an index out of range is ignored.
    void scrollToPage(ssize_t index);
    void scrollToPage(ssize_t index, float timeInSec);
    using ListView::scrollToItem;
    void scrollToItem(ssize_t index) { scrollToPage(index); }
    void scrollToItem(ssize_t index, float timeInSec) { scrollToPage(index, timeInSec); }
    // An auto-scroll ends once it is this close to its target.
    void setAutoScrollStopEpsilon(float epsilon) { _autoScrollStopEpsilon = epsilon; }

    void setDirection(Direction direction) override;
    void doLayout() override;

    void setIndicatorEnabled(bool enabled);
    bool getIndicatorEnabled() const { return _indicator != nullptr; }
    PageViewIndicator* getIndicator() const { return _indicator; }
    // Either form moves the indicator; the anchor-point form is a share of
    // the view's size and keeps the indicator there when the view resizes.
    void setIndicatorPosition(const Vec2& position);
    const Vec2& getIndicatorPosition() const { return _indicatorPosition; }
    void setIndicatorPositionAsAnchorPoint(const Vec2& positionAsAnchorPoint);
    const Vec2& getIndicatorPositionAsAnchorPoint() const { return _indicatorPositionAsAnchorPoint; }
    void setIndicatorSpaceBetweenIndexNodes(float space) { restyle(&PageViewIndicator::Style::space, space); }
    float getIndicatorSpaceBetweenIndexNodes() const { return _indicatorStyle.space; }
    void setIndicatorIndexNodesScale(float scale) { restyle(&PageViewIndicator::Style::scale, scale); }
    float getIndicatorIndexNodesScale() const { return _indicatorStyle.scale; }
    void setIndicatorIndexNodesColor(const Color3B& color) { restyle(&PageViewIndicator::Style::nodesColor, color); }
    const Color3B& getIndicatorIndexNodesColor() const { return _indicatorStyle.nodesColor; }
    void setIndicatorIndexNodesOpacity(GLubyte opacity) { restyle(&PageViewIndicator::Style::nodesOpacity, opacity); }
    GLubyte getIndicatorIndexNodesOpacity() const { return _indicatorStyle.nodesOpacity; }
    void setIndicatorSelectedIndexColor(const Color3B& color)
    {
        restyle(&PageViewIndicator::Style::selectedColor, color);
    }
    const Color3B& getIndicatorSelectedIndexColor() const { return _indicatorStyle.selectedColor; }
    void setIndicatorSelectedIndexOpacity(GLubyte opacity)
    {
        restyle(&PageViewIndicator::Style::selectedOpacity, opacity);
    }
    GLubyte getIndicatorSelectedIndexOpacity() const { return _indicatorStyle.selectedOpacity; }
    void setIndicatorIndexNodesTexture(const std::string& name,
                                       Widget::TextureResType kind = Widget::TextureResType::LOCAL);

protected:
    Widget* createCloneInstance() override { return create(); }
    void copySpecialProperties(Widget* model) override;
    void onSizeChanged() override;
    void settleAfterDrag() override;
    void autoScrollEnded() override;

    ccPageViewCallback _pageViewEventCallback;

private:
    bool validPage(ssize_t index) const { return getItem(index) != nullptr; }
    void placeIndicator();
    void refreshIndicator();
    template <class T>
    void restyle(T PageViewIndicator::Style::*field, const T& value)
    {
        _indicatorStyle.*field = value;
        if (_indicator)
            _indicator->setStyle(_indicatorStyle);
    }

    ssize_t _currentPageIndex = -1;
    bool _turnPending = false;

    RefPtr<PageViewIndicator> _indicator; // protected child, held
    Vec2 _indicatorPosition;
    Vec2 _indicatorPositionAsAnchorPoint = Vec2(0.5f, 0.1f);
    PageViewIndicator::Style _indicatorStyle;
};

} // namespace ui
} // namespace cc
