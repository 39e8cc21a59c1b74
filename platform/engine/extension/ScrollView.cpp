/*
 * Shows a container node through a clipped window and lets touches move and zoom it. Children and
 * content size given to the view go to the container, and scrolling means setting the container's
 * position. A one-finger drag moves it and remembers the last move, which a scheduled deceleration
 * carries on after release before a short tween brings the container back into bounds. Two fingers
 * change its scale instead. Scroll and zoom tweens share one state and one schedule key, so
 * starting one replaces the other.
 */
#include "extension/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "2d/EventDispatcher.h"
#include "2d/NodeAncestry.h"
#include "base/Autoreleased.h"
#include "base/EventListenerTouch.h"
#include "base/Touch.h"
#include "extension/NodeSupport.h"

namespace cc::extension {

namespace {

const char* const kTweenKey = "scroll view tween";
const char* const kDecelerationKey = "scroll view deceleration";
// Each frame of a flick keeps this share of the previous frame's move.
constexpr float kDecelerationRate = 0.95f;
// A flick stops once a frame moves less than this (points).
constexpr float kDecelerationStop = 0.5f;
// A drag starts once a touch has moved this far (points).
constexpr float kMoveStart = 7.0f;
// Seconds taken by animated calls that name no duration, including the spring back into bounds.
constexpr float kAnimationDuration = 0.15f;
// How far past its bounds a bounceable view may be dragged, as a share of the view.
constexpr float kInsetRatio = 0.2f;

float distance(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

} // namespace

ScrollView* ScrollView::create()
{
    auto* view = new ScrollView();
    return autoreleasedIf(view, view->init());
}

ScrollView* ScrollView::create(Size size, Node* container)
{
    auto* view = new ScrollView();
    return autoreleasedIf(view, view->initWithViewSize(size, container));
}

ScrollView::~ScrollView()
{
    if (_touchListener && _eventDispatcher)
        _eventDispatcher->removeEventListener(_touchListener);
}

void ScrollView::setDelegate(ScrollViewDelegate* delegate)
{
    // A delegate that is also a Ref goes into the holder, except when the view is its own
    // delegate, as it would then hold itself. A delegate that is not a Ref has to be kept alive by
    // its owner for as long as it is set here.
    auto* ref = dynamic_cast<Ref*>(delegate);
    _delegateHolder = ref == this ? nullptr : ref;
    _delegate = delegate;
}

void ScrollView::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible || !_clippingToBounds || !renderer) {
        Layer::visit(renderer, parentTransform, parentFlags);
        return;
    }
    const Mat4 world = parentTransform * getNodeToParentTransform();
    // The begin and end calls enclose the whole visit, so the commands of the view and its
    // children are queued between them. Both use the same order value, and neither may be skipped
    // on its own.
    _clip.begin(renderer, this, _globalZOrder, ScissorClip::worldBounds(world, Rect(Vec2::ZERO, _viewSize)));
    Layer::visit(renderer, parentTransform, parentFlags);
    _clip.end(renderer, this, _globalZOrder);
}

bool ScrollView::init() { return initWithViewSize(Size(200, 200), nullptr); }

// Why `container` cannot be this view's container, or null when it can: the
// view itself or a node that holds it would make the tree a loop, and a node
// another parent holds would be kept here as a bare pointer.
static const char* containerRefusal(const ScrollView* view, const Node* container)
{
    if (holdsNode(container, view))
        return "the container is the view itself or holds it";
    if (container->getParent() && container->getParent() != view)
        return "the container already has another parent";
    return nullptr;
}

bool ScrollView::initWithViewSize(Size size, Node* container)
{
    // The container setContainer would refuse leaves the view as it was.
    if (container && container != _container) {
        if (const char* refusal = containerRefusal(this, container)) {
            log("ScrollView::initWithViewSize - %s", refusal);
            return false;
        }
    }
    if (!Layer::init())
        return false;
    if (!container) {
        container = Layer::create();
        container->setIgnoreAnchorPointForPosition(false);
        container->setAnchorPoint(Vec2::ZERO);
    }
    setContainer(container);
    // Needed even after setContainer, which returns early when the view is set up again with the
    // container it already has.
    setViewSize(size);
    setTouchEnabled(true);
    _touches.clear();
    _delegate = nullptr;
    _bounceable = true;
    _clippingToBounds = true;
    _direction = Direction::BOTH;
    _container->setPosition(Vec2::ZERO);
    _touchLength = 0.0f;
    // Equal limits hold the zoom at 1 until the range is widened.
    _minScale = _maxScale = 1.0f;
    return true;
}

void ScrollView::setContainer(Node* container)
{
    if (!container || container == _container)
        return;
    if (const char* refusal = containerRefusal(this, container)) {
        log("ScrollView::setContainer - %s", refusal);
        return;
    }
    // The base class is called directly because this class's own child methods are meant for the
    // content, not for the container.
    if (_container)
        Layer::removeChild(_container, true);
    // Assigned before the container is added, because the addChild overrides tell the container
    // from ordinary content by this pointer.
    _container = container;
    container->setIgnoreAnchorPointForPosition(false);
    container->setAnchorPoint(Vec2::ZERO);
    Layer::addChild(container);
    // The size is unchanged, but the call recomputes the inset limits for the new container's
    // content.
    setViewSize(_viewSize);
}

void ScrollView::setViewSize(Size size)
{
    _viewSize = size;
    // The override in this class would resize the container instead of the view.
    Layer::setContentSize(size);
    updateInset();
}

void ScrollView::setContentSize(const Size& size)
{
    if (!_container) {
        Layer::setContentSize(size);
        return;
    }
    _container->setContentSize(size);
    updateInset();
}

const Size& ScrollView::getContentSize() const
{
    // Callers asking for the content size get the container's, unscaled; the window's own size is
    // in _viewSize.
    return _container ? _container->getContentSize() : Layer::getContentSize();
}

void ScrollView::addChild(Node* child) { addChild(child, child ? child->getLocalZOrder() : 0); }

void ScrollView::addChild(Node* child, int localZOrder)
{
    // Ordinary children land in the container so that they scroll with it. The container itself,
    // and anything added before there is one, becomes a direct child of the view.
    if (child && child != _container && _container)
        _container->addChild(child, localZOrder);
    else
        Layer::addChild(child, localZOrder);
}

void ScrollView::addChild(Node* child, int localZOrder, int tag)
{
    if (child && child != _container && _container)
        _container->addChild(child, localZOrder, tag);
    else
        Layer::addChild(child, localZOrder, tag);
}

void ScrollView::addChild(Node* child, int localZOrder, const std::string& name)
{
    if (child && child != _container && _container)
        _container->addChild(child, localZOrder, name);
    else
        Layer::addChild(child, localZOrder, name);
}

void ScrollView::removeChild(Node* child, bool cleanup)
{
    // Asking for the parent first lets a direct child of the view, such as the container, still be
    // removed through the base class.
    if (child && child != _container && _container && child->getParent() == _container)
        _container->removeChild(child, cleanup);
    else
        Layer::removeChild(child, cleanup);
}

void ScrollView::removeAllChildrenWithCleanup(bool cleanup)
{
    // Empties the container but leaves it in place, so the view can be filled again.
    if (_container)
        _container->removeAllChildrenWithCleanup(cleanup);
}

Vec2 ScrollView::minContainerOffset()
{
    const Size content = getContentSize();
    const float scale = _container ? _container->getScale() : 1.0f;
    // With a view 200 wide and content 500 wide, the lowest offset is -300, where the content's
    // right edge meets the view's. At scale 2 it is -800. Content smaller than the view gives a
    // positive value.
    return Vec2(_viewSize.width - content.width * scale, _viewSize.height - content.height * scale);
}

Vec2 ScrollView::maxContainerOffset() { return Vec2::ZERO; }

void ScrollView::updateInset()
{
    // A view 200 wide over content 500 wide gets 40 extra on either side, so a drag may reach from
    // -340 to 40.
    const Vec2 extra(_viewSize.width * kInsetRatio, _viewSize.height * kInsetRatio);
    _maxInset = maxContainerOffset() + extra;
    _minInset = minContainerOffset() - extra;
}

Vec2 ScrollView::clampedOffset(Vec2 offset)
{
    const Vec2 low = minContainerOffset(), high = maxContainerOffset();
    // The upper bound is applied last and wins when the two cross: content 100 wide in a view 200
    // wide gives a low of 100 and a high of 0, and the offset becomes 0.
    offset.x = std::min(std::max(offset.x, low.x), high.x);
    offset.y = std::min(std::max(offset.y, low.y), high.y);
    return offset;
}

void ScrollView::notifyScroll()
{
    if (_delegate)
        _delegate->scrollViewDidScroll(this);
}

void ScrollView::notifyZoom()
{
    if (_delegate)
        _delegate->scrollViewDidZoom(this);
}

Vec2 ScrollView::getContentOffset() { return _container ? _container->getPosition() : Vec2::ZERO; }

void ScrollView::setContentOffset(Vec2 offset, bool animated)
{
    if (animated) {
        setContentOffsetInDuration(offset, kAnimationDuration);
        return;
    }
    // Only a view that does not bounce is held to its bounds here. One that bounces takes the
    // offset as given, so its callers set their own limits.
    if (!_bounceable)
        offset = clampedOffset(offset);
    if (_container)
        _container->setPosition(offset);
    notifyScroll();
}

void ScrollView::setContentOffsetInDuration(Vec2 offset, float dt)
{
    // A running tween or a flick would otherwise go on writing the position against the new tween.
    stopAnimatedContentOffset();
    unschedule(kDecelerationKey);
    if (!_container)
        return;
    _tween = Tween{};
    _tween.running = true;
    _tween.fromOffset = getContentOffset();
    _tween.toOffset = offset;
    _tween.duration = std::max(dt, 0.0f);
    // The callback reads _tween afresh on every step, which lets setZoomScaleInDuration turn this
    // tween into a zoom after it has been scheduled.
    schedule(
        [this](float step) {
            _tween.elapsed += step;
            // A duration of zero counts as finished at once, so the target is reached on the first
            // step and nothing is divided by zero.
            const float t = _tween.duration > 0 ? std::min(1.0f, _tween.elapsed / _tween.duration) : 1.0f;
            if (_tween.zoom)
                updateTweenAction(_tween.fromScale + (_tween.toScale - _tween.fromScale) * t, "zoomScale");
            else
                updateTweenAction(t, "contentOffset");
            if (t >= 1.0f) {
                _tween.running = false;
                unschedule(kTweenKey);
            }
        },
        kTweenKey);
}

void ScrollView::stopAnimatedContentOffset()
{
    if (_tween.running)
        unschedule(kTweenKey);
    _tween.running = false;
}

void ScrollView::updateTweenAction(float value, const std::string& key)
{
    // The value means different things by key: for a zoom it is the scale itself, for an offset
    // the fraction of the way from 0 to 1.
    if (key == "zoomScale") {
        setZoomScale(value);
    } else if (key == "contentOffset" && _container) {
        const Vec2 from = _tween.fromOffset, to = _tween.toOffset;
        // The position is written without clamping, so the target passed to the tween must already
        // be where the container may rest.
        _container->setPosition(Vec2(from.x + (to.x - from.x) * value, from.y + (to.y - from.y) * value));
        notifyScroll();
    }
}

float ScrollView::getZoomScale() { return _container ? _container->getScale() : 1.0f; }

void ScrollView::setZoomScale(float scale)
{
    if (!_container)
        return;
    scale = std::max(_minScale, std::min(_maxScale, scale));
    // Stopping here also spares the delegate a zoom and a scroll call when nothing changes.
    if (_container->getScale() == scale)
        return;
    // Keep the point under the view's centre (or the pinch's centre) in place.
    const Vec2 centre = _touchLength == 0.0f ? Vec2(_viewSize.width / 2, _viewSize.height / 2) : _touchPoint;
    const Vec2 centreInWorld = convertToWorldSpace(centre);
    // The content point under the centre is noted before scaling and brought back afterwards. For
    // an unscaled view 200 wide with the container at 0, going from scale 1 to 2 moves content
    // point 100 to 200; the shift of -100 puts it back under the centre.
    const Vec2 oldCentre = _container->convertToNodeSpace(centreInWorld);
    _container->setScale(scale);
    const Vec2 newCentre = _container->convertToWorldSpace(oldCentre);
    const Vec2 shift = centreInWorld - newCentre;
    // The delegate hears of the zoom before the position is corrected, and gets its scroll call
    // after that.
    notifyZoom();
    setContentOffset(_container->getPosition() + shift);
}

void ScrollView::setZoomScale(float scale, bool animated)
{
    if (animated)
        setZoomScaleInDuration(scale, kAnimationDuration);
    else
        setZoomScale(scale);
}

void ScrollView::setZoomScaleInDuration(float scale, float dt)
{
    if (dt <= 0) {
        setZoomScale(scale);
        return;
    }
    // No tween is started for a scale already reached, and one that is running is left alone.
    if (getZoomScale() == scale)
        return;
    // Tweening to the present offset stops other movement and sets up the timing; the fields set
    // below make it a zoom. Each step then passes through setZoomScale, which keeps the scale
    // within its limits.
    setContentOffsetInDuration(getContentOffset(), dt);
    _tween.zoom = true;
    _tween.fromScale = getZoomScale();
    _tween.toScale = scale;
}

Rect ScrollView::getViewRect()
{
    const Vec2 origin = convertToWorldSpace(Vec2::ZERO);
    float scaleX = getScaleX(), scaleY = getScaleY();
    // The scales of all ancestors are multiplied in, as the origin is already in world space and
    // the size has to match it. Rotation is not reflected in the size.
    for (Node* parent = getParent(); parent; parent = parent->getParent()) {
        scaleX *= parent->getScaleX();
        scaleY *= parent->getScaleY();
    }
    Rect rect(origin.x, origin.y, _viewSize.width * scaleX, _viewSize.height * scaleY);
    // A mirrored view extends to the left of its origin: an origin of 300 with a width of -200
    // becomes a rectangle from 100 to 300.
    if (rect.size.width < 0) {
        rect.origin.x += rect.size.width;
        rect.size.width = -rect.size.width;
    }
    if (rect.size.height < 0) {
        rect.origin.y += rect.size.height;
        rect.size.height = -rect.size.height;
    }
    return rect;
}

bool ScrollView::isNodeVisible(Node* node)
{
    if (!node)
        return false;
    // Only geometry counts: the node's box is compared with the view's rectangle in world space,
    // and the visible flag of either is not consulted.
    const Rect box = node->getBoundingBox();
    Node* parent = node->getParent();
    const Vec2 low = parent ? parent->convertToWorldSpace(box.origin) : box.origin;
    const Vec2 high =
        parent ? parent->convertToWorldSpace(Vec2(box.getMaxX(), box.getMaxY())) : Vec2(box.getMaxX(), box.getMaxY());
    // Minimum and absolute difference keep the rectangle's size from going negative when a
    // mirrored parent swaps the two corners.
    const Rect world(std::min(low.x, high.x), std::min(low.y, high.y), std::fabs(high.x - low.x),
                     std::fabs(high.y - low.y));
    return getViewRect().intersectsRect(world);
}

void ScrollView::pause(Ref*)
{
    if (!_container)
        return;
    // This acts on the container and its children, not on the view itself, whose tween and
    // deceleration are scheduled separately.
    _container->pause();
    for (Node* child : _container->getChildren())
        child->pause();
}

void ScrollView::resume(Ref*)
{
    if (!_container)
        return;
    for (Node* child : _container->getChildren())
        child->resume();
    _container->resume();
}

bool ScrollView::hasVisibleParents() const { return hasVisibleAncestors(this); }

void ScrollView::setTouchEnabled(bool enabled)
{
    // Dropping the old listener first means that enabling twice does not leave two listeners
    // reporting the same touch.
    if (_touchListener && _eventDispatcher)
        _eventDispatcher->removeEventListener(_touchListener);
    _touchListener = nullptr;
    _touchEnabled = enabled;
    if (enabled) {
        _touchListener = listenToTouches(this, _swallowTouches);
    } else {
        _dragging = false;
        _touchMoved = false;
        _touches.clear();
    }
}

void ScrollView::setSwallowTouches(bool needSwallow)
{
    _swallowTouches = needSwallow;
    // The listener received the flag when it was created, so a later change has to be passed on.
    if (_touchListener)
        _touchListener->setSwallowTouches(needSwallow);
}

bool ScrollView::onTouchBegan(Touch* touch, Event*)
{
    if (!touch || !isVisible() || !hasVisibleParents() || !_container)
        return false;
    // Once a drag has begun, further fingers are turned away, so a drag cannot turn into a pinch
    // halfway.
    if (_touches.size() > 2 || _touchMoved || !getViewRect().containsPoint(touch->getLocation()))
        return false;
    if (std::find(_touches.begin(), _touches.end(), touch) == _touches.end())
        _touches.push_back(touch);
    if (_touches.size() == 1) {
        _touchPoint = convertToNodeSpace(touch->getLocation());
        _touchMoved = false;
        _dragging = true;
        _touchLength = 0.0f;
        _scrollDistance = Vec2::ZERO;
        // A finger put down catches content that is still moving, whether by tween or by flick.
        stopAnimatedContentOffset();
        unschedule(kDecelerationKey);
    } else if (_touches.size() == 2) {
        const Vec2 a = convertToNodeSpace(_touches[0]->getLocation());
        const Vec2 b = convertToNodeSpace(_touches[1]->getLocation());
        _touchPoint = Vec2((a.x + b.x) / 2, (a.y + b.y) / 2);
        // Measured in the container's space, which onTouchMoved relies on when it works out the
        // scale. A length above zero also tells setZoomScale to zoom around _touchPoint rather
        // than the view's centre.
        _touchLength = distance(_container->convertToNodeSpace(_touches[0]->getLocation()),
                                _container->convertToNodeSpace(_touches[1]->getLocation()));
        _dragging = false;
    }
    return true;
}

void ScrollView::onTouchMoved(Touch* touch, Event*)
{
    if (!isVisible() || std::find(_touches.begin(), _touches.end(), touch) == _touches.end() || !_container)
        return;
    if (_touches.size() == 1 && _dragging) {
        const Vec2 point = convertToNodeSpace(touch->getLocation());
        Vec2 move = point - _touchPoint;
        // Only movement along the scrolling axis counts towards the start, so a sideways swipe
        // does not start a vertical drag.
        const float moved = _direction == Direction::VERTICAL     ? std::fabs(move.y)
                            : _direction == Direction::HORIZONTAL ? std::fabs(move.x)
                                                                  : std::hypot(move.x, move.y);
        if (!_touchMoved && moved < kMoveStart)
            return;
        // The distance used up in starting the drag is discarded so the content does not jump.
        // After 5 points nothing happens, at 8 the drag starts with a move of zero, and 3 points
        // more scroll by 3.
        if (!_touchMoved)
            move = Vec2::ZERO;
        _touchPoint = point;
        _touchMoved = true;
        if (_direction == Direction::VERTICAL)
            move.x = 0;
        else if (_direction == Direction::HORIZONTAL)
            move.y = 0;
        else if (_direction == Direction::NONE)
            move = Vec2::ZERO;
        // Kept as the speed of the flick, in points per frame, should the finger lift now.
        _scrollDistance = move;
        Vec2 offset = getContentOffset() + move;
        // A bounceable view follows past its bounds only by the inset.
        offset.x = std::max(_minInset.x, std::min(_maxInset.x, offset.x));
        offset.y = std::max(_minInset.y, std::min(_maxInset.y, offset.y));
        // A view that does not bounce is limited once more in this call, to its exact bounds.
        setContentOffset(offset);
    } else if (_touches.size() == 2 && !_dragging && _touchLength > 0) {
        const float length = distance(_container->convertToNodeSpace(_touches[0]->getLocation()),
                                      _container->convertToNodeSpace(_touches[1]->getLocation()));
        // Lengths in the container's space shrink as its scale grows, so the steps do not
        // compound. Fingers 100 points apart at scale 1 and then 150 give 1.5; at 200 the length
        // reads about 133, and 1.5 * 133 / 100 gives 2.
        setZoomScale(getZoomScale() * length / _touchLength);
    }
}

void ScrollView::releaseTouch(Touch* touch)
{
    auto it = std::find(_touches.begin(), _touches.end(), touch);
    if (it == _touches.end())
        return;
    // Checked before the touch is erased, while a count of one still means that the last finger is
    // lifting from a drag.
    if (_touches.size() == 1 && _touchMoved)
        schedule([this](float dt) { deaccelerateScrolling(dt); }, kDecelerationKey);
    _touches.erase(it);
    // After a pinch, the finger left behind scrolls nothing, as _dragging stays false until every
    // touch has gone and a new one begins.
    if (_touches.empty()) {
        _dragging = false;
        _touchMoved = false;
        _touchLength = 0.0f;
    }
}

void ScrollView::onTouchEnded(Touch* touch, Event*)
{
    if (isVisible())
        releaseTouch(touch);
}

// A cancelled touch ends like a lifted one, so a drag that is cut short also coasts to a stop.
void ScrollView::onTouchCancelled(Touch* touch, Event*) { releaseTouch(touch); }

// The container moves on by the last drag move, a little less each frame,
// held inside the bounds (a bounceable view by the inset); once it is slow
// or at the inset's edge it stops and springs back into the bounds.
void ScrollView::deaccelerateScrolling(float)
{
    // A new drag takes over from the flick, so the two do not both move the container.
    if (_dragging || !_container) {
        unschedule(kDecelerationKey);
        return;
    }
    const Vec2 before = getContentOffset();
    Vec2 offset = before + _scrollDistance;
    if (_bounceable) {
        offset.x = std::max(_minInset.x, std::min(_maxInset.x, offset.x));
        offset.y = std::max(_minInset.y, std::min(_maxInset.y, offset.y));
    }
    setContentOffset(offset);
    // Applied per frame whatever the time step. A last move of 10 points falls to 9.5, then 9.025,
    // and drops below the stop limit after 59 frames.
    _scrollDistance = _scrollDistance * kDecelerationRate;
    const Vec2 now = getContentOffset();
    const bool slow = std::hypot(_scrollDistance.x, _scrollDistance.y) < kDecelerationStop;
    const bool atEdge = now.x <= _minInset.x || now.x >= _maxInset.x || now.y <= _minInset.y || now.y >= _maxInset.y;
    // A view that does not bounce is clamped short of the inset, so the edge test would not end
    // its flick; an unchanged offset does.
    const bool stuck = now.x == before.x && now.y == before.y; // held at a bound
    if (slow || atEdge || stuck) {
        unschedule(kDecelerationKey);
        relocateContainer(true);
    }
}

void ScrollView::relocateContainer(bool animated)
{
    const Vec2 old = getContentOffset();
    const Vec2 target = clampedOffset(old);
    // Nothing is moved or reported when the container already rests inside its bounds.
    if (target.x != old.x || target.y != old.y)
        setContentOffset(target, animated);
}

} // namespace cc::extension
