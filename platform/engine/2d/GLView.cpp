/*
 * Maps the window's frame onto the design area and turns raw input into engine events. Frame size,
 * design size and policy meet in updateDesignResolutionSize, which derives the scales and the
 * centred viewport; touch and mouse positions are mapped back through those same values, so input
 * that comes before any frame size is taken at scale 1. A touch accepted at its begin stays in
 * _touches under the caller's id until its end or cancel. Events live on the stack and go out at
 * once through the director's dispatcher.
 */
#include "2d/GLView.h"

#include <algorithm>
#include <cmath>

#include "2d/Director.h"
#include "2d/EventDispatcher.h"
#include "2d/Scene.h"
#include "base/EventAcceleration.h"
#include "base/EventKeyboard.h"
#include "base/EventMouse.h"
#include "base/EventTouch.h"
#include "base/Touch.h"
#include "math/CheckedNumbers.h"
#include "platform/Device.h"

namespace cc {

// Defaults in field order: 5, 6 and 5 bits of red, green and blue, no alpha, 16 bits of depth, no
// stencil and no multisampling.
GLContextAttrs GLView::_glContextAttrs = {5, 6, 5, 0, 16, 0, 0};

GLView::~GLView()
{
    // Touches still down when the view goes hold the reference from their creation, which nothing
    // else here would give back.
    for (auto& entry : _touches)
        entry.second->release();
}

void GLView::setGLContextAttrs(GLContextAttrs& glContextAttrs) { _glContextAttrs = glContextAttrs; }

GLContextAttrs GLView::getGLContextAttrs() { return _glContextAttrs; }

void GLView::setFrameSize(float width, float height)
{
    // The test is written as what must hold and then negated, so a NaN side is refused too.
    if (!(std::isfinite(width) && std::isfinite(height) && width <= kMostFrameSide && height <= kMostFrameSide)) {
        log("GLView: frame size %g x %g refused (at most %d a side)", width, height, kMostFrameSide);
        return;
    }
    _screenSize = Size(width, height);
    // The first frame size doubles as the design size until one is set; later frame sizes find it
    // non-zero and leave it.
    if (_designResolutionSize.equals(Size::ZERO))
        _designResolutionSize = _screenSize;
    updateDesignResolutionSize();
}

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy resolutionPolicy)
{
    // Refused values leave the old design size and policy in force. UNKNOWN is only the state
    // before the first successful call.
    if (!(width > 0.0f && height > 0.0f && std::isfinite(width) && std::isfinite(height)) ||
        resolutionPolicy == ResolutionPolicy::UNKNOWN)
        return;
    _designResolutionSize = Size(width, height);
    _resolutionPolicy = resolutionPolicy;
    updateDesignResolutionSize();
}

// Scales and viewport from the frame, the design size and the policy; the
// fixed policies change the design size to the frame's aspect ratio.
void GLView::updateDesignResolutionSize()
{
    // Until both sizes are positive there is nothing to divide by, so the earlier scales and
    // viewport stay.
    if (_screenSize.width <= 0.0f || _screenSize.height <= 0.0f || _designResolutionSize.width <= 0.0f ||
        _designResolutionSize.height <= 0.0f)
        return;
    _scaleX = _screenSize.width / _designResolutionSize.width;
    _scaleY = _screenSize.height / _designResolutionSize.height;
    switch (_resolutionPolicy) {
    // The larger scale covers the frame. A 960 x 640 design in a 1280 x 720 frame has scales 1.333
    // and 1.125; 1.333 wins, the viewport is 1280 x 853.3 and its y origin is -66.7.
    case ResolutionPolicy::NO_BORDER: _scaleX = _scaleY = std::max(_scaleX, _scaleY); break;
    // With the same sizes the smaller scale, 1.125, gives a 1080 x 720 viewport with borders of
    // 100 left and right.
    case ResolutionPolicy::SHOW_ALL: _scaleX = _scaleY = std::min(_scaleX, _scaleY); break;
    case ResolutionPolicy::FIXED_HEIGHT:
        _scaleX = _scaleY;
        // Rounding up keeps the viewport from falling short of the frame: 1280 / 1.125 is 1137.8,
        // so the width becomes 1138 and the viewport 1280.25 wide.
        _designResolutionSize.width = std::ceil(_screenSize.width / _scaleX);
        break;
    case ResolutionPolicy::FIXED_WIDTH:
        _scaleY = _scaleX;
        _designResolutionSize.height = std::ceil(_screenSize.height / _scaleY);
        break;
    case ResolutionPolicy::EXACT_FIT:
    case ResolutionPolicy::UNKNOWN: break;
    }
    const float viewPortW = _designResolutionSize.width * _scaleX;
    const float viewPortH = _designResolutionSize.height * _scaleY;
    // Centred in the frame; the origin turns negative on a side where the viewport is larger than
    // the frame.
    _viewPortRect.setRect((_screenSize.width - viewPortW) / 2, (_screenSize.height - viewPortH) / 2, viewPortW,
                          viewPortH);

    // Must come after the new sizes are stored. It sets the projection the director already has
    // once more, and only if this is the director's own view.
    Director* director = Director::getInstance();
    if (director->getOpenGLView() == this)
        director->setProjection(director->getProjection());
}

Size GLView::getVisibleSize() const
{
    // Only NO_BORDER cuts the design area: in the 1280 x 720 example 960 x 540 of the 960 x 640
    // points is visible, starting at (0, 50).
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER)
        return Size(_screenSize.width / _scaleX, _screenSize.height / _scaleY);
    return _designResolutionSize;
}

Vec2 GLView::getVisibleOrigin() const
{
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER)
        return Vec2((_designResolutionSize.width - _screenSize.width / _scaleX) / 2,
                    (_designResolutionSize.height - _screenSize.height / _scaleY) / 2);
    return Vec2::ZERO;
}

Rect GLView::getVisibleRect() const { return Rect(getVisibleOrigin(), getVisibleSize()); }

void GLView::setViewPortInPoints(float /*x*/, float /*y*/, float /*w*/, float /*h*/) {}

void GLView::setScissorInPoints(float x, float y, float w, float h)
{
    _scissorEnabled = true;
    _scissorRect.setRect(x, y, w, h);
}

void GLView::renderScene(Scene* scene, Renderer* renderer)
{
    if (scene && renderer)
        scene->visit(renderer, Mat4::IDENTITY, 0);
}

namespace {

// The known touches among ids, moved to their view positions; with forget,
// also dropped from the map (the caller then releases them).
std::vector<Touch*> placeTouches(std::map<intptr_t, Touch*>& known, const Vec2& origin, float scaleX, float scaleY,
                                 int num, intptr_t ids[], float xs[], float ys[], bool forget)
{
    std::vector<Touch*> touches;
    // A null array yields no touches at all.
    for (int i = 0; i < num && ids && xs && ys; ++i) {
        // Ids without a touch are skipped: never begun, turned away at the limit, or already
        // ended.
        auto it = known.find(ids[i]);
        if (it == known.end())
            continue;
        // The touch keeps its own small id; the caller's id serves only as the map key.
        it->second->setTouchInfo(it->second->getID(), (xs[i] - origin.x) / scaleX, (ys[i] - origin.y) / scaleY);
        touches.push_back(it->second);
        // Erasing hands the map's reference to the caller. An id repeated in one ending batch is
        // no longer found, so its touch is not released twice.
        if (forget)
            known.erase(it);
    }
    return touches;
}

void dispatchTouches(EventTouch::EventCode code, const std::vector<Touch*>& touches)
{
    if (touches.empty())
        return;
    EventTouch event;
    event.setEventCode(code);
    event.setTouches(touches);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
}

} // namespace

void GLView::handleTouchesBegin(int num, intptr_t ids[], float xs[], float ys[])
{
    std::vector<Touch*> touches;
    for (int i = 0; i < num && ids && xs && ys; ++i) {
        // An id that is already down keeps its touch, and new touches beyond the limit are
        // dropped.
        if (_touches.count(ids[i]) || _touches.size() >= static_cast<size_t>(EventTouch::MAX_TOUCHES))
            continue;
        int freeId = 0; // the lowest id no current touch has
        // With ids 0 and 2 in use this stops at 1. As fewer than MAX_TOUCHES touches are held, the
        // result stays below that limit.
        while (std::any_of(_touches.begin(), _touches.end(),
                           [freeId](const auto& entry) { return entry.second->getID() == freeId; }))
            ++freeId;
        auto* touch = new Touch();
        // Undoes the viewport's offset and scale: with origin (0, -66.7) and scale 1.333, frame
        // point (640, 360) becomes design point (480, 320).
        touch->setTouchInfo(freeId, (xs[i] - _viewPortRect.origin.x) / _scaleX,
                            (ys[i] - _viewPortRect.origin.y) / _scaleY);
        // Stored before the next round, so that the search for a free id sees this touch as well.
        _touches[ids[i]] = touch;
        touches.push_back(touch);
    }
    dispatchTouches(EventTouch::EventCode::BEGAN, touches);
}

void GLView::handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[])
{
    dispatchTouches(EventTouch::EventCode::MOVED,
                    placeTouches(_touches, _viewPortRect.origin, _scaleX, _scaleY, num, ids, xs, ys, false));
}

void GLView::handleTouchesOfEndOrCancel(int code, int num, intptr_t ids[], float xs[], float ys[])
{
    // The touches leave the map before the event goes out, so a listener calling getAllTouches no
    // longer finds them. They are released only after the dispatch, because the event still points
    // at them.
    const std::vector<Touch*> touches =
        placeTouches(_touches, _viewPortRect.origin, _scaleX, _scaleY, num, ids, xs, ys, true);
    dispatchTouches(static_cast<EventTouch::EventCode>(code), touches);
    for (Touch* touch : touches)
        touch->release();
}

void GLView::handleTouchesEnd(int num, intptr_t ids[], float xs[], float ys[])
{
    handleTouchesOfEndOrCancel(static_cast<int>(EventTouch::EventCode::ENDED), num, ids, xs, ys);
}

void GLView::handleTouchesCancel(int num, intptr_t ids[], float xs[], float ys[])
{
    handleTouchesOfEndOrCancel(static_cast<int>(EventTouch::EventCode::CANCELLED), num, ids, xs, ys);
}

std::vector<Touch*> GLView::getAllTouches() const
{
    // The pointers are not retained for the caller and come in order of the caller's ids, not of
    // arrival.
    std::vector<Touch*> touches;
    for (const auto& entry : _touches)
        touches.push_back(entry.second);
    return touches;
}

void GLView::handleKey(int keyCode, bool pressed)
{
    EventKeyboard event(static_cast<EventKeyboard::KeyCode>(keyCode), pressed);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
}

void GLView::dispatchMouse(int type, float x, float y, int button, float scrollX, float scrollY)
{
    EventMouse event(static_cast<EventMouse::MouseEventType>(type));
    // The cursor takes the same mapping as touches, while the scroll amounts below pass through
    // unscaled.
    event.setCursorPosition((x - _viewPortRect.origin.x) / _scaleX, (y - _viewPortRect.origin.y) / _scaleY);
    event.setMouseButton(static_cast<EventMouse::MouseButton>(button));
    event.setScrollData(scrollX, scrollY);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
}

void GLView::handleMouseDown(float x, float y, int button)
{
    dispatchMouse(static_cast<int>(EventMouse::MouseEventType::MOUSE_DOWN), x, y, button, 0, 0);
}

void GLView::handleMouseUp(float x, float y, int button)
{
    dispatchMouse(static_cast<int>(EventMouse::MouseEventType::MOUSE_UP), x, y, button, 0, 0);
}

void GLView::handleMouseMove(float x, float y)
{
    // A move has no button to report, so -1 is passed; scrolling does the same.
    dispatchMouse(static_cast<int>(EventMouse::MouseEventType::MOUSE_MOVE), x, y, -1, 0, 0);
}

void GLView::handleMouseScroll(float x, float y, float scrollX, float scrollY)
{
    dispatchMouse(static_cast<int>(EventMouse::MouseEventType::MOUSE_SCROLL), x, y, -1, scrollX, scrollY);
}

void GLView::handleAcceleration(double x, double y, double z, double timestamp)
{
    // Readings that arrive while the accelerometer is off are dropped, not kept for later.
    if (!Device::isAccelerometerEnabled())
        return;
    Acceleration reading;
    reading.x = x;
    reading.y = y;
    reading.z = z;
    reading.timestamp = timestamp;
    EventAcceleration event(reading);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
}

} // namespace cc
