/*
 * Stores a touch's positions in view coordinates and converts them through MainLoop::pointToGL at
 * each read.
 */
#include "base/Touch.h"

#include "base/MainLoop.h"

namespace cc {

Vec2 Touch::getLocation() const { return MainLoop::pointToGL(_point); }

Vec2 Touch::getPreviousLocation() const { return MainLoop::pointToGL(_prevPoint); }

Vec2 Touch::getStartLocation() const { return MainLoop::pointToGL(_startPoint); }

Vec2 Touch::getDelta() const { return getLocation() - getPreviousLocation(); }

void Touch::setTouchInfo(int id, float x, float y, float force, float maxForce)
{
    setTouchInfo(id, x, y);
    _curForce = force;
    _maxForce = maxForce;
}

void Touch::setTouchInfo(int id, float x, float y)
{
    _id = id;
    // Saved before _point is overwritten.
    _prevPoint = _point;
    _point.x = x;
    _point.y = y;
    // The start point is taken once; the first call also makes previous equal to current, so
    // getDelta gives zero.
    if (!_startPointCaptured) {
        _startPoint = _point;
        _prevPoint = _point;
        _startPointCaptured = true;
    }
}

} // namespace cc
