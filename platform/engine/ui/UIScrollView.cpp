/*
 * Moves an inner container behind a clipped view by drags, jumps and timed scrolls, and shows its
 * place with two bars. The container's position lies between minPosition(), where its top right
 * shows, and zero, where its bottom left shows; a bounce may leave that range for a while. The
 * view's own touches and those taken by widgets inside both run through beginDrag, dragTo and
 * endDrag. endDrag may start a spring-back or an inertia scroll, which update() then carries on
 * frame by frame. Drags and timed scrolls move the container through moveInner, jumps through
 * setInnerContainerPosition, and each reports its events to one callback.
 */
#include "ui/UIScrollView.h"

#include "base/Touch.h"

#include <algorithm>
#include <cmath>

namespace cc {
namespace ui {

namespace {

// How long a container dragged past its range takes to spring back.
constexpr float kBounceBackTime = 0.5f;
// How far the inertia carries a released drag: the drag's speed for this long.
constexpr float kInertiaTime = 0.2f;
// How far a drag that began on a widget inside goes before the widget
// stops taking it as its own touch.
constexpr float kChildFocusCancelOffset = 5.0f;
// Above the inner container (z 1), inside the clipping.
constexpr int kScrollBarZOrder = 2;

} // namespace

ScrollView* ScrollView::create() { return make<ScrollView>(); }

Ref* ScrollView::createInstance() { return create(); }

// The container exists from the start, so that an object made without
// init (a script's "new") is whole.
ScrollView::ScrollView()
    : _innerContainer(Layout::create()), _verticalBar(LayerColor::create()), _horizontalBar(LayerColor::create())
{
    // With the anchor at zero, the position is the container's lower left corner, which the range
    // arithmetic in minPosition and clamped relies on.
    _innerContainer->setAnchorPoint(Vec2::ZERO);
    // Must be a protected child: addChild of this class forwards to the container and would add
    // the container to itself.
    addProtectedChild(_innerContainer, 1);
    for (LayerColor* bar : {_verticalBar.get(), _horizontalBar.get()}) {
        bar->setVisible(false);
        addProtectedChild(bar, kScrollBarZOrder);
    }
}

bool ScrollView::init()
{
    if (!Layout::init())
        return false;
    setClippingEnabled(true);
    setTouchEnabled(true);
    // update() drives the timed scrolls and the fading of the bars, so neither progresses without
    // this.
    scheduleUpdate();
    return true;
}

Widget* ScrollView::createCloneInstance() { return create(); }

void ScrollView::report(EventType type)
{
    if (_eventCallback)
        _eventCallback(this, type);
}

// Children go into the container, so they scroll with it and their positions are relative to its
// lower left corner.
void ScrollView::addChild(Node* child, int localZOrder, int tag) { _innerContainer->addChild(child, localZOrder, tag); }

void ScrollView::addChild(Node* child, int localZOrder, const std::string& name)
{
    _innerContainer->addChild(child, localZOrder, name);
}

// The direction limits drags and timed scrolls, through allowedMove, and decides which bars show.
// Jumps are not limited by it, and the container stays where it is.
void ScrollView::setDirection(Direction direction) { _direction = direction; }

// ---- Size and position

const Size& ScrollView::getInnerContainerSize() const { return _innerContainer->getContentSize(); }
const Vec2& ScrollView::getInnerContainerPosition() const { return _innerContainer->getPosition(); }

void ScrollView::onSizeChanged()
{
    Layout::onSizeChanged();
    // Setting the container's own size again widens it if the view has outgrown it, and brings its
    // position back into the new range.
    if (_innerContainer)
        setInnerContainerSize(_innerContainer->getContentSize());
}

// Keeps what lies at the top left in view.
void ScrollView::setInnerContainerSize(const Size& size)
{
    // The container is never made smaller than the view on either axis.
    const Size inner(std::max(size.width, _contentSize.width), std::max(size.height, _contentSize.height));
    // Size and position are copied before the container is resized, since the old top edge is
    // needed afterwards.
    const Size old = _innerContainer->getContentSize();
    const Vec2 at = _innerContainer->getPosition();
    _innerContainer->setContentSize(inner);
    // In a view 100 high, a container 300 high at y -200 has its top at 100. Grown to 400 it goes
    // to 100 - 400 = -300, and the same top stays in view. A container without height has no top
    // to keep, so its top is put at the view's.
    const float topOffset = old.height > 0 ? at.y + old.height : _contentSize.height;
    _innerContainer->setPosition(clamped(Vec2(at.x, topOffset - inner.height)));
}

// Clamps even when bouncing is enabled, and reports nothing if the position does not change.
// Unlike moveInner it reports neither SCROLLING nor the edges.
void ScrollView::setInnerContainerPosition(const Vec2& position)
{
    const Vec2 target = clamped(position);
    if (target.equals(_innerContainer->getPosition()))
        return;
    _innerContainer->setPosition(target);
    showScrollBars();
    report(EventType::CONTAINER_MOVED);
}

// A view of 100 by 100 over a container of 150 by 300 gives (-50, -200). The cap at 0 covers an
// axis on which the container does not exceed the view: it cannot move there.
Vec2 ScrollView::minPosition() const
{
    const Size& inner = _innerContainer->getContentSize();
    return Vec2(std::min(0.0f, _contentSize.width - inner.width), std::min(0.0f, _contentSize.height - inner.height));
}

// std::clamp needs its low bound to be no higher than its high one, which the cap at 0 in
// minPosition ensures.
Vec2 ScrollView::clamped(const Vec2& position) const
{
    const Vec2 low = minPosition();
    return Vec2(std::clamp(position.x, low.x, 0.0f), std::clamp(position.y, low.y, 0.0f));
}

// The part of a move the direction allows.
Vec2 ScrollView::allowedMove(const Vec2& delta) const
{
    switch (_direction) {
    case Direction::VERTICAL: return Vec2(0, delta.y);
    case Direction::HORIZONTAL: return Vec2(delta.x, 0);
    case Direction::BOTH: return delta;
    default: return Vec2::ZERO;
    }
}

// With bouncing enabled the container may go past its range; settleAfterDrag brings it back after
// the release.
void ScrollView::moveInner(const Vec2& delta, bool reportEdges)
{
    const Vec2 from = _innerContainer->getPosition();
    Vec2 to = from + allowedMove(delta);
    if (!_bounceEnabled)
        to = clamped(to);
    if (to.equals(from))
        return;
    _innerContainer->setPosition(to);
    showScrollBars();
    report(EventType::CONTAINER_MOVED);
    report(EventType::SCROLLING);
    if (!reportEdges)
        return;
    const Vec2 low = minPosition();
    // An edge is reported on reaching it, not while staying at or beyond it. With a lowest y of
    // -200, a move from -190 to -205 reports the top, and a further one to -210 does not.
    if (to.y <= low.y && from.y > low.y)
        report(EventType::SCROLL_TO_TOP);
    if (to.y >= 0 && from.y < 0)
        report(EventType::SCROLL_TO_BOTTOM);
    if (to.x >= 0 && from.x < 0)
        report(EventType::SCROLL_TO_LEFT);
    if (to.x <= low.x && from.x > low.x)
        report(EventType::SCROLL_TO_RIGHT);
}

// A running timed scroll is stopped first, otherwise the next update would pull the container back
// toward its old target. No AUTOSCROLL_ENDED is reported for it.
void ScrollView::jumpTo(const Vec2& position)
{
    stopAutoScroll();
    setInnerContainerPosition(position);
}

// The vertical percentage counts from the top, where y is lowest, hence the 1 - share. With a
// lowest position of (-50, -200), 20 across gives x -10 and 25 down gives y -150. Percentages
// outside 0 to 100 are not limited here; jumpTo clamps the result.
Vec2 ScrollView::percentPosition(float horizontal, float vertical) const
{
    const Vec2 low = minPosition();
    return Vec2(low.x * horizontal / 100.0f, low.y * (1.0f - vertical / 100.0f));
}

// The top shows at the lowest y and the bottom at 0, because the position is that of the
// container's lower left corner. On the axis that is not named, the container stays put.
void ScrollView::jumpToTop() { jumpTo(Vec2(getInnerContainerPosition().x, minPosition().y)); }
void ScrollView::jumpToBottom() { jumpTo(Vec2(getInnerContainerPosition().x, 0)); }
void ScrollView::jumpToLeft() { jumpTo(Vec2(0, getInnerContainerPosition().y)); }
void ScrollView::jumpToRight() { jumpTo(Vec2(minPosition().x, getInnerContainerPosition().y)); }
void ScrollView::jumpToTopLeft() { jumpTo(Vec2(0, minPosition().y)); }
void ScrollView::jumpToTopRight() { jumpTo(minPosition()); }
void ScrollView::jumpToBottomLeft() { jumpTo(Vec2::ZERO); }
void ScrollView::jumpToBottomRight() { jumpTo(Vec2(minPosition().x, 0)); }

void ScrollView::jumpToPercentVertical(float percent)
{
    // The 0 only fills the horizontal argument; the x it yields is dropped in favour of the
    // current one.
    jumpTo(Vec2(getInnerContainerPosition().x, percentPosition(0, percent).y));
}

void ScrollView::jumpToPercentHorizontal(float percent)
{
    jumpTo(Vec2(percentPosition(percent, 0).x, getInnerContainerPosition().y));
}

void ScrollView::jumpToPercentBothDirection(const Vec2& percent) { jumpTo(percentPosition(percent.x, percent.y)); }

// The inverse of percentPosition: y -150 with a lowest y of -200 gives (1 - 0.75) * 100 = 25. A
// container with no room to move gives 0, which also avoids dividing by zero. During a bounce the
// result can lie below 0 or above 100.
float ScrollView::getScrolledPercentVertical() const
{
    const float low = minPosition().y;
    return low < 0 ? (1.0f - getInnerContainerPosition().y / low) * 100.0f : 0.0f;
}

float ScrollView::getScrolledPercentHorizontal() const
{
    const float low = minPosition().x;
    return low < 0 ? getInnerContainerPosition().x / low * 100.0f : 0.0f;
}

Vec2 ScrollView::getScrolledPercentBothDirection() const
{
    return Vec2(getScrolledPercentHorizontal(), getScrolledPercentVertical());
}

// ---- Auto-scroll

void ScrollView::startAutoScroll(const Vec2& target, float timeInSec, bool attenuated)
{
    // Starting from the current position lets a new scroll take over from a running one without a
    // jump. The target is stored as given, without clamping.
    _autoScrollStart = getInnerContainerPosition();
    _autoScrollTarget = target;
    // A negative time counts as 0, which update() treats as the whole way in one frame, still
    // subject to the maximum speed.
    _autoScrollTime = std::max(0.0f, timeInSec);
    _autoScrollElapsed = 0.0f;
    _autoScrollAttenuated = attenuated;
    _autoScrolling = true;
}

void ScrollView::stopAutoScroll() { _autoScrolling = false; }

// Each frame moves toward where the time curve puts the container, no
// faster than the maximum speed; the scroll ends at the target.
void ScrollView::update(float delta)
{
    Layout::update(delta);
    if (_scrolling)
        showScrollBars(); // held while the finger is down
    else
        _barShowLeft = std::max(0.0f, _barShowLeft - delta);
    if (!_autoScrolling)
        return;
    _autoScrollElapsed += delta;
    float share = _autoScrollTime > 0 ? std::min(1.0f, _autoScrollElapsed / _autoScrollTime) : 1.0f;
    // Fast at first and slow at the end: halfway through the time, the share is 1 - 0.5 * 0.5 *
    // 0.5 = 0.875.
    if (_autoScrollAttenuated)
        share = 1.0f - (1.0f - share) * (1.0f - share) * (1.0f - share);
    const Vec2 wanted = _autoScrollStart + (_autoScrollTarget - _autoScrollStart) * share;
    // The step is measured from where the container really is, so distance held back by the speed
    // limit is made up in later frames, even after the time has run out.
    Vec2 step = wanted - getInnerContainerPosition();
    // At a maximum speed of 1000 and a frame of 0.016 seconds, a step of 40 is shortened to 16. A
    // maximum of 0 or less means no limit.
    const float limit = _maxSpeed * delta;
    if (_maxSpeed > 0 && step.length() > limit)
        step = step * (limit / step.length());
    const bool bounce = _bounceEnabled;
    _bounceEnabled = true; // a spring-back starts out of range
    moveInner(step, true);
    _bounceEnabled = bounce;
    // The floor of 0.01 lets the scroll end even when the stop distance is set to 0, despite
    // rounding in the position.
    if (getInnerContainerPosition().distance(_autoScrollTarget) < std::max(_autoScrollStopEpsilon, 0.01f)) {
        _innerContainer->setPosition(_autoScrollTarget);
        // Cleared before the end is reported, so that a scroll started by the callback is not
        // cancelled here.
        _autoScrolling = false;
        autoScrollEnded();
    }
}

void ScrollView::autoScrollEnded() { report(EventType::AUTOSCROLL_ENDED); }

// These scrolls work out their target once, at the call. If the container or the view is resized
// during the scroll, the target does not follow.
void ScrollView::scrollToTop(float t, bool a) { startAutoScroll(Vec2(getInnerContainerPosition().x, minPosition().y), t, a); }
void ScrollView::scrollToBottom(float t, bool a) { startAutoScroll(Vec2(getInnerContainerPosition().x, 0), t, a); }
void ScrollView::scrollToLeft(float t, bool a) { startAutoScroll(Vec2(0, getInnerContainerPosition().y), t, a); }
void ScrollView::scrollToRight(float t, bool a) { startAutoScroll(Vec2(minPosition().x, getInnerContainerPosition().y), t, a); }
void ScrollView::scrollToTopLeft(float t, bool a) { startAutoScroll(Vec2(0, minPosition().y), t, a); }
void ScrollView::scrollToTopRight(float t, bool a) { startAutoScroll(minPosition(), t, a); }
void ScrollView::scrollToBottomLeft(float t, bool a) { startAutoScroll(Vec2::ZERO, t, a); }
void ScrollView::scrollToBottomRight(float t, bool a) { startAutoScroll(Vec2(minPosition().x, 0), t, a); }

void ScrollView::scrollToPercentVertical(float percent, float t, bool a)
{
    startAutoScroll(Vec2(getInnerContainerPosition().x, percentPosition(0, percent).y), t, a);
}

void ScrollView::scrollToPercentHorizontal(float percent, float t, bool a)
{
    startAutoScroll(Vec2(percentPosition(percent, 0).x, getInnerContainerPosition().y), t, a);
}

void ScrollView::scrollToPercentBothDirection(const Vec2& percent, float t, bool a)
{
    startAutoScroll(percentPosition(percent.x, percent.y), t, a);
}

void ScrollView::setScrollBarPositionFromCorner(const Vec2& position)
{
    _barPositionVertical = position;
    _barPositionHorizontal = position;
}

// ---- Scroll bars

void ScrollView::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // The bars are placed just before drawing from the container's current position, so the code
    // that moves it need not touch them.
    if (_visible)
        layoutScrollBars();
    Layout::visit(renderer, parentTransform, parentFlags);
}

void ScrollView::layoutScrollBars()
{
    const bool vertical = _direction == Direction::VERTICAL || _direction == Direction::BOTH;
    const bool horizontal = _direction == Direction::HORIZONTAL || _direction == Direction::BOTH;
    float opacity = _barOpacity;
    // With a bar opacity of 100 and a hide time of 0.5, 0.25 seconds left gives 50. With auto-hide
    // on and a hide time of 0, the bars do not show.
    if (_barAutoHide)
        opacity = _barAutoHideTime > 0 ? opacity * std::min(1.0f, _barShowLeft / _barAutoHideTime) : 0.0f;
    const bool shown = _scrollBarEnabled && opacity > 0 && _contentSize.width > 0 && _contentSize.height > 0;
    const Size& inner = _innerContainer->getContentSize();
    const Vec2 at = _innerContainer->getPosition();
    const Vec2 low = minPosition();
    const float width = std::max(0.0f, _barWidth);
    // The bar's length on a track for the visible share, and how far along
    // the track it lies for the scrolled share (0 .. 1).
    auto place = [width](float track, float visible, float scrolled, float& length, float& offset) {
        track = std::max(0.0f, track);
        // The bar is at least as long as it is wide, but the track's length wins if that is
        // shorter. A track of 100, a width of 10, a visible share of 0.25 and a scrolled share of
        // 0.5 give length 25 and offset 37.5.
        length = std::min(track, std::max(width, track * std::min(1.0f, visible)));
        offset = (track - length) * std::clamp(scrolled, 0.0f, 1.0f);
    };
    for (int axis = 0; axis < 2; ++axis) {
        LayerColor* bar = axis == 0 ? _verticalBar.get() : _horizontalBar.get();
        const bool wanted = shown && (axis == 0 ? vertical : horizontal);
        bar->setVisible(wanted);
        if (!wanted)
            continue;
        bar->setColor(_barColor);
        bar->setOpacity(static_cast<GLubyte>(std::lround(opacity)));
        float length = 0, offset = 0;
        if (axis == 0) {
            const Vec2 corner = _barPositionVertical;
            // The corner's margin is left free at both ends of the track.
            const float track = _contentSize.height - 2 * corner.y;
            // At the lowest position the top of the container shows.
            const float scrolled = low.y < 0 ? (at.y - low.y) / -low.y : 0.0f;
            place(track, inner.height > 0 ? _contentSize.height / inner.height : 1.0f, scrolled, length, offset);
            bar->changeWidthAndHeight(width, length);
            // The offset runs down from the top while y runs up, so offset and length are both
            // subtracted. In a view 100 high with a margin of 10, a bar 20 long at offset 0 lies
            // from 70 to 90.
            bar->setPosition(_contentSize.width - corner.x - width / 2, _contentSize.height - corner.y - offset - length);
        } else {
            const Vec2 corner = _barPositionHorizontal;
            const float track = _contentSize.width - 2 * corner.x;
            // Both values are zero or negative within the range, so the quotient runs from 0 at
            // the left to 1 at the right; place() limits it during a bounce.
            const float scrolled = low.x < 0 ? at.x / low.x : 0.0f;
            place(track, inner.width > 0 ? _contentSize.width / inner.width : 1.0f, scrolled, length, offset);
            bar->changeWidthAndHeight(length, width);
            bar->setPosition(corner.x + offset, corner.y - width / 2);
        }
    }
}

// ---- Drags

bool ScrollView::onTouchBegan(Touch* touch, Event* event)
{
    const bool hit = Layout::onTouchBegan(touch, event);
    if (hit)
        beginDrag(touch->getLocation());
    return hit;
}

void ScrollView::onTouchMoved(Touch* touch, Event* event)
{
    // The callbacks run below may release the view; this reference keeps it alive until the method
    // returns.
    RefPtr<ScrollView> keep(this);
    Layout::onTouchMoved(touch, event);
    dragTo(touch->getLocation());
}

// A touch that a widget inside took drags the container as the view's own.
// Once the finger has gone further than kChildFocusCancelOffset, the
// widget loses its highlight, so that releasing a drag over it is a cancel
// and no click.
void ScrollView::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch)
{
    RefPtr<ScrollView> keep(this);
    Layout::interceptTouchEvent(event, sender, touch);
    // Without a touch there is no position to follow, so the drag is left as it is.
    if (!touch)
        return;
    if (event == TouchEventType::BEGAN) {
        beginDrag(touch->getLocation());
        return;
    }
    // Measured from where the drag began, and also on the release, so one quick long move followed
    // by a release counts as a drag too. At 4 units the widget keeps its highlight, at 6 it loses
    // it.
    if (event != TouchEventType::CANCELED && sender &&
        touch->getLocation().distance(_dragStart) > kChildFocusCancelOffset)
        sender->setHighlighted(false);
    if (event == TouchEventType::MOVED)
        dragTo(touch->getLocation());
    else
        endDrag();
}

void ScrollView::beginDrag(const Vec2& at)
{
    // A finger put down catches a container that is still gliding or springing back. _scrolling is
    // not set until the first move, so a mere tap reports no scrolling events.
    stopAutoScroll();
    _dragStart = at;
    _lastTouch = at;
    _dragSpeed = Vec2::ZERO;
    _dragTime = 0.0f;
}

void ScrollView::dragTo(const Vec2& at)
{
    const Vec2 delta = at - _lastTouch;
    _lastTouch = at;
    if (!_scrolling) {
        _scrolling = true;
        report(EventType::SCROLLING_BEGAN);
    }
    // Holds the speed of the latest move alone: 5 units in one move count as 300 units a second.
    // settleAfterDrag derives the inertia from it.
    _dragSpeed = delta * 60.0f; // one move a frame
    moveInner(delta, true);
}

void ScrollView::onTouchEnded(Touch* touch, Event* event)
{
    RefPtr<ScrollView> keep(this);
    Layout::onTouchEnded(touch, event);
    endDrag();
}

void ScrollView::onTouchCancelled(Touch* touch, Event* event)
{
    RefPtr<ScrollView> keep(this);
    Layout::onTouchCancelled(touch, event);
    endDrag();
}

void ScrollView::endDrag()
{
    // A touch that never moved the view's drag ends here, without events and without inertia.
    if (!_scrolling)
        return;
    _scrolling = false;
    report(EventType::SCROLLING_ENDED);
    settleAfterDrag();
}

// Out of range: springs back (reporting the edge it bounces from);
// otherwise the inertia carries it on.
void ScrollView::settleAfterDrag()
{
    const Vec2 at = getInnerContainerPosition();
    const Vec2 inRange = clamped(at);
    if (!inRange.equals(at)) {
        // A y below the range means the container was pulled down and a gap shows above it. With a
        // lowest y of -200, letting go at -220 reports BOUNCE_TOP and springs back to -200. Both
        // axes can report for one release.
        if (at.y < inRange.y)
            report(EventType::BOUNCE_TOP);
        if (at.y > inRange.y)
            report(EventType::BOUNCE_BOTTOM);
        if (at.x > inRange.x)
            report(EventType::BOUNCE_LEFT);
        if (at.x < inRange.x)
            report(EventType::BOUNCE_RIGHT);
        startAutoScroll(inRange, kBounceBackTime, true);
        return;
    }
    Vec2 speed = allowedMove(_dragSpeed) * _autoScrollVelocityFactor;
    // The limit applies after the velocity factor and shortens the vector as a whole, so the
    // direction of the glide is kept.
    if (_maxSpeed > 0 && speed.length() > _maxSpeed)
        speed = speed * (_maxSpeed / speed.length());
    // A speed of 300 carries the container 300 * 0.2 = 60 units further. The target is clamped, so
    // inertia stops at the edge and does not bounce. Without speed no scroll starts, and no
    // AUTOSCROLL_ENDED follows.
    if (_inertiaScrollEnabled && speed.length() > 0)
        startAutoScroll(clamped(at + speed * kInertiaTime), kInertiaTime * 2 * _autoScrollTimeFactor, true);
}

} // namespace ui
} // namespace cc
