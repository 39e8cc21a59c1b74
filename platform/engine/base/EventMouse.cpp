/*
 * Tracks the start, previous and current cursor points in view coordinates and converts them
 * through MainLoop::pointToGL only when they are read.
 */
#include "base/EventMouse.h"

#include "base/MainLoop.h"

namespace cc {

void EventMouse::setCursorPosition(float x, float y)
{
    _x = x;
    _y = y;
    // Must come before _point is overwritten, or the previous position would be lost.
    _prevPoint = _point;
    _point.x = x;
    _point.y = y;
    // The first call makes all three points equal, so the first delta is zero rather than a jump
    // from the default point.
    if (!_startPointCaptured) {
        _startPoint = _point;
        _prevPoint = _point;
        _startPointCaptured = true;
    }
}

Vec2 EventMouse::getLocation() const { return MainLoop::pointToGL(_point); }

Vec2 EventMouse::getPreviousLocation() const { return MainLoop::pointToGL(_prevPoint); }

Vec2 EventMouse::getStartLocation() const { return MainLoop::pointToGL(_startPoint); }

} // namespace cc
