// The extension scroll view: a view of a given size over a container node
// that touches move. Real: the content offset (the container's position),
// its bounds (minimum from the view and the scaled container, maximum 0,0),
// dragging with the direction's axes, the clamp on release (at once when
// not bounceable, while dragging too), animated offsets and zooms over a
// duration, the zoom scale clamped to its minimum and maximum and kept
// around the view's centre, a two-finger pinch zooming, the delegate told
// of every scroll and zoom, node visibility against the view rectangle, and
// the container drawn inside the view rectangle only while clipping to
// bounds (through the shared scissor clip), and the deceleration after a
// flick: the last move's distance carried on each frame, shrinking, inside
// the bounds (past them by the inset when bounceable, then springing back).
#pragma once

#include <vector>

#include "2d/Layer.h"
#include "2d/ScissorClip.h"
#include "base/EventListenerTouch.h"
#include "base/Touch.h"
#include "base/RefPtr.h"

namespace cc::extension {

class ScrollView;

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView* /*view*/) {}
    virtual void scrollViewDidZoom(ScrollView* /*view*/) {}
};

class ScrollView : public Layer {
public:
    enum class Direction { NONE = -1, HORIZONTAL = 0, VERTICAL, BOTH };

    static ScrollView* create();
    static ScrollView* create(Size size, Node* container = nullptr);

    ScrollView() = default;
    ~ScrollView() override;
    bool init() override;
    // A null container gets an empty layer.
    virtual bool initWithViewSize(Size size, Node* container = nullptr);

    // Clamped to the offset bounds when the view is not bounceable.
    virtual void setContentOffset(Vec2 offset, bool animated = false);
    Vec2 getContentOffset();
    virtual void setContentOffsetInDuration(Vec2 offset, float dt);
    void stopAnimatedContentOffset();
    void setZoomScale(float scale);
    void setZoomScale(float scale, bool animated);
    float getZoomScale();
    void setZoomScaleInDuration(float scale, float dt);
    // Advances the running animation: the offset tween by its key
    // "contentOffset", the zoom by "zoomScale" (value = the new scale).
    void updateTweenAction(float value, const std::string& key);
    void setMinScale(float minScale) { _minScale = minScale; }
    void setMaxScale(float maxScale) { _maxScale = maxScale; }
    Vec2 minContainerOffset();
    Vec2 maxContainerOffset();
    // Whether the node's bounding box meets the view rectangle.
    bool isNodeVisible(Node* node);
    // Pause or resume the container and its children.
    void pause(Ref* sender);
    void resume(Ref* sender);
    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchEnabled; }
    void setSwallowTouches(bool needSwallow);
    bool isSwallowTouches() const { return _swallowTouches; }
    bool isDragging() const { return _dragging; }
    bool isTouchMoved() const { return _touchMoved; }
    bool isBounceable() const { return _bounceable; }
    void setBounceable(bool bounceable) { _bounceable = bounceable; }
    Size getViewSize() const { return _viewSize; }
    void setViewSize(Size size);
    Node* getContainer() { return _container; }
    void setContainer(Node* container);
    Direction getDirection() const { return _direction; }
    virtual void setDirection(Direction direction) { _direction = direction; }
    ScrollViewDelegate* getDelegate() { return _delegate; }
    // A delegate that is a Ref (other than the view) is retained.
    void setDelegate(ScrollViewDelegate* delegate);
    bool isClippingToBounds() const { return _clippingToBounds; }
    void setClippingToBounds(bool clipping) { _clippingToBounds = clipping; }
    void updateInset();
    bool hasVisibleParents() const;

    // The content size is the container's; children go into the container.
    void setContentSize(const Size& size) override;
    const Size& getContentSize() const override;
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);

protected:
    Rect getViewRect();
    void relocateContainer(bool animated);
    void notifyScroll();
    void notifyZoom();
    // The offset kept inside the bounds.
    Vec2 clampedOffset(Vec2 offset);
    void releaseTouch(Touch* touch);
    // One frame of the deceleration after a released drag.
    void deaccelerateScrolling(float dt);

    ScrollViewDelegate* _delegate = nullptr;
    RefPtr<Ref> _delegateHolder;
    Direction _direction = Direction::BOTH;
    bool _dragging = false;
    bool _touchMoved = false;
    bool _bounceable = true;
    bool _clippingToBounds = true;
    bool _touchEnabled = false;
    bool _swallowTouches = true;
    float _minScale = 1.0f;
    float _maxScale = 1.0f;
    float _touchLength = 0.0f;
    Size _viewSize;
    Vec2 _touchPoint;
    // The last drag move, carried on after release.
    Vec2 _scrollDistance;
    Vec2 _minInset;
    Vec2 _maxInset;
    RefPtr<Node> _container;
    std::vector<Touch*> _touches;
    RefPtr<EventListenerTouchOneByOne> _touchListener;
    ScissorClip _clip;

    // The running offset or zoom animation.
    struct Tween {
        bool running = false;
        bool zoom = false;
        Vec2 fromOffset, toOffset;
        float fromScale = 1.0f, toScale = 1.0f;
        float duration = 0.0f, elapsed = 0.0f;
    } _tween;
};

} // namespace cc::extension
