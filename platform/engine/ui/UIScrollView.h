// The scroll view: a clipping layout whose inner container (where children
// go) moves within it. The container's position is kept in its range (the
// container's bottom left between "its top at the view's top" and "its
// right at the view's right" down to 0), or, with bounce on, may be dragged
// past it and springs back. Scrolls by drags, jumps, and auto-scrolls over
// frames; reports each step to its listener. Scroll bars are drawn for
// the scrolling axes: each as long as the visible share of the container,
// placed by where the container is, with the bar's width, colour, opacity
// and distances from the corner; with auto-hide they show while the
// container moves and fade out over the auto-hide time.
#pragma once

#include "ui/UILayout.h"

#include <functional>

namespace cc {
namespace ui {

class ScrollView : public Layout {
public:
    enum class Direction { NONE, VERTICAL, HORIZONTAL, BOTH };
    enum class EventType {
        SCROLL_TO_TOP,
        SCROLL_TO_BOTTOM,
        SCROLL_TO_LEFT,
        SCROLL_TO_RIGHT,
        SCROLLING,
        BOUNCE_TOP,
        BOUNCE_BOTTOM,
        BOUNCE_LEFT,
        BOUNCE_RIGHT,
        CONTAINER_MOVED,
        SCROLLING_BEGAN,
        SCROLLING_ENDED,
        AUTOSCROLL_ENDED,
    };
    using ccScrollViewCallback = std::function<void(Ref*, EventType)>;

    static ScrollView* create();
    static Ref* createInstance();

    ScrollView();
    bool init() override;
    virtual void addEventListener(const ccScrollViewCallback& callback) { _eventCallback = callback; }

    virtual void setDirection(Direction direction);
    Direction getDirection() const { return _direction; }
    Layout* getInnerContainer() const { return _innerContainer; }
    // At least the view's size.
    void setInnerContainerSize(const Size& size);
    const Size& getInnerContainerSize() const;
    // Kept in range (bounce or not).
    void setInnerContainerPosition(const Vec2& position);
    const Vec2& getInnerContainerPosition() const;

    void jumpToTop();
    void jumpToBottom();
    void jumpToLeft();
    void jumpToRight();
    void jumpToTopLeft();
    void jumpToTopRight();
    void jumpToBottomLeft();
    void jumpToBottomRight();
    // Percents 0 .. 100: 0 is the top (vertical) or the left (horizontal).
    void jumpToPercentVertical(float percent);
    void jumpToPercentHorizontal(float percent);
    void jumpToPercentBothDirection(const Vec2& percent);
    float getScrolledPercentVertical() const;
    float getScrolledPercentHorizontal() const;
    Vec2 getScrolledPercentBothDirection() const;

    // Auto-scrolls to the place over `timeInSec` seconds of frames
    // (attenuated: slowing towards the end).
    void scrollToTop(float timeInSec, bool attenuated);
    void scrollToBottom(float timeInSec, bool attenuated);
    void scrollToLeft(float timeInSec, bool attenuated);
    void scrollToRight(float timeInSec, bool attenuated);
    void scrollToTopLeft(float timeInSec, bool attenuated);
    void scrollToTopRight(float timeInSec, bool attenuated);
    void scrollToBottomLeft(float timeInSec, bool attenuated);
    void scrollToBottomRight(float timeInSec, bool attenuated);
    void scrollToPercentVertical(float percent, float timeInSec, bool attenuated);
    void scrollToPercentHorizontal(float percent, float timeInSec, bool attenuated);
    void scrollToPercentBothDirection(const Vec2& percent, float timeInSec, bool attenuated);
    void stopAutoScroll();
    bool isAutoScrolling() const { return _autoScrolling; }
    bool isScrolling() const { return _scrolling; }

    void setBounceEnabled(bool enabled) { _bounceEnabled = enabled; }
    bool isBounceEnabled() const { return _bounceEnabled; }
    void setInertiaScrollEnabled(bool enabled) { _inertiaScrollEnabled = enabled; }
    bool isInertiaScrollEnabled() const { return _inertiaScrollEnabled; }
    void setTouchTotalTimeThreshold(float seconds) { _touchTotalTimeThreshold = seconds; }
    float getTouchTotalTimeThreshold() const { return _touchTotalTimeThreshold; }
    // Scale the time and the speed of the inertia auto-scroll after a drag.
    void setAutoScrollTimeFactor(float factor) { _autoScrollTimeFactor = factor; }
    float getAutoScrollTimeFactor() const { return _autoScrollTimeFactor; }
    void setAutoScrollVelocityFactor(float factor) { _autoScrollVelocityFactor = factor; }
    float getAutoScrollVelocityFactor() const { return _autoScrollVelocityFactor; }
    // Points per second that no scroll step exceeds (0: no limit).
    void setMaxSpeed(float speed) { _maxSpeed = speed; }
    float getMaxSpeed() const { return _maxSpeed; }

    // Scroll bars: the vertical bar's centre is x from the right edge, its
    // track y from the top and bottom; the horizontal bar's centre is y from
    // the bottom edge, its track x from the left and right.
    void setScrollBarEnabled(bool enabled) { _scrollBarEnabled = enabled; }
    bool isScrollBarEnabled() const { return _scrollBarEnabled; }
    void setScrollBarPositionFromCorner(const Vec2& position);
    void setScrollBarPositionFromCornerForVertical(const Vec2& position) { _barPositionVertical = position; }
    Vec2 getScrollBarPositionFromCornerForVertical() const { return _barPositionVertical; }
    void setScrollBarPositionFromCornerForHorizontal(const Vec2& position) { _barPositionHorizontal = position; }
    Vec2 getScrollBarPositionFromCornerForHorizontal() const { return _barPositionHorizontal; }
    void setScrollBarWidth(float width) { _barWidth = width; }
    float getScrollBarWidth() const { return _barWidth; }
    void setScrollBarColor(const Color3B& color) { _barColor = color; }
    const Color3B& getScrollBarColor() const { return _barColor; }
    void setScrollBarOpacity(GLubyte opacity) { _barOpacity = opacity; }
    GLubyte getScrollBarOpacity() const { return _barOpacity; }
    void setScrollBarAutoHideEnabled(bool enabled) { _barAutoHide = enabled; }
    bool isScrollBarAutoHideEnabled() const { return _barAutoHide; }
    void setScrollBarAutoHideTime(float seconds) { _barAutoHideTime = seconds; }
    float getScrollBarAutoHideTime() const { return _barAutoHideTime; }

    // Children go into the inner container.
    using Layout::addChild;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override;
    void update(float delta) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

protected:
    Widget* createCloneInstance() override;
    void onSizeChanged() override;
    void report(EventType type);
    // Auto-scrolls the container to `target` (kept in range) over frames.
    void startAutoScroll(const Vec2& target, float timeInSec, bool attenuated);
    // After a drag's release: springs back when out of range, otherwise
    // lets the inertia carry the container on.
    virtual void settleAfterDrag();
    // An auto-scroll reached its target; reports it.
    virtual void autoScrollEnded();

    ccScrollViewCallback _eventCallback;
    // An auto-scroll ends once it is this close to its target.
    float _autoScrollStopEpsilon = 0.01f;

private:
    // The lowest and highest positions of the container.
    Vec2 minPosition() const;
    Vec2 maxPosition() const { return Vec2::ZERO; }
    Vec2 clamped(const Vec2& position) const;
    Vec2 allowedMove(const Vec2& delta) const;
    // Moves the container by delta (along the direction), reporting the
    // move and the edges it reaches or passes.
    void moveInner(const Vec2& delta, bool reportEdges);
    void jumpTo(const Vec2& position);
    Vec2 percentPosition(float horizontal, float vertical) const;
    void beginDrag(const Vec2& at);
    void dragTo(const Vec2& at);
    void endDrag();
    // Places, sizes and colours the bars for the container's position.
    void layoutScrollBars();
    // The bars show at full opacity again (auto-hide restarts its fade).
    void showScrollBars() { _barShowLeft = _barAutoHideTime; }

    RefPtr<Layout> _innerContainer; // protected child, held
    Direction _direction = Direction::VERTICAL;
    bool _bounceEnabled = false;
    bool _inertiaScrollEnabled = true;
    float _touchTotalTimeThreshold = 0.5f;
    float _autoScrollTimeFactor = 1.0f;
    float _autoScrollVelocityFactor = 1.0f;
    float _maxSpeed = 0.0f;

    bool _scrolling = false;
    bool _autoScrolling = false;
    Vec2 _autoScrollStart;
    Vec2 _autoScrollTarget;
    float _autoScrollTime = 0.0f;
    float _autoScrollElapsed = 0.0f;
    bool _autoScrollAttenuated = false;
    Vec2 _dragStart;
    Vec2 _lastTouch;
    Vec2 _dragSpeed; // points per second of the last moves
    float _dragTime = 0.0f;

    bool _scrollBarEnabled = true;
    Vec2 _barPositionVertical;
    Vec2 _barPositionHorizontal;
    float _barWidth = 4.0f;
    Color3B _barColor = Color3B(52, 65, 87);
    GLubyte _barOpacity = 100;
    bool _barAutoHide = true;
    float _barAutoHideTime = 0.2f;
    float _barShowLeft = 0.0f; // seconds of the auto-hide fade still to run
    RefPtr<LayerColor> _verticalBar;   // protected children, held
    RefPtr<LayerColor> _horizontalBar;
};

} // namespace ui
} // namespace cc
