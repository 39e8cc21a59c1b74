/*
 * Builds and edits the point list and evaluates a spline segment from four points. Arrays come out
 * of create already autoreleased, and so do those from reverse and clone, so a caller that keeps
 * one has to retain it.
 */
#include "base/PointArray.h"

#include <algorithm>
#include <new>

namespace cc {

PointArray* PointArray::create(ssize_t capacity)
{
    auto* array = new (std::nothrow) PointArray();
    if (!array)
        return nullptr;
    if (!array->initWithCapacity(capacity)) {
        delete array;
        return nullptr;
    }
    array->autorelease();
    return array;
}

bool PointArray::initWithCapacity(ssize_t capacity)
{
    _points.clear();
    // reserve throws on a size it cannot provide; catching that lets create report the failure as
    // null.
    try {
        if (capacity > 0)
            _points.reserve(static_cast<size_t>(capacity));
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

Vec2 PointArray::getControlPointAtIndex(ssize_t index) const
{
    // This check has to precede the clamp, whose upper bound would be -1, below its lower one.
    if (_points.empty())
        return Vec2();
    index = std::clamp<ssize_t>(index, 0, static_cast<ssize_t>(_points.size()) - 1);
    return _points[static_cast<size_t>(index)];
}

void PointArray::insertControlPoint(const Vec2& point, ssize_t index)
{
    // The bound is one past the last point, so appending is allowed: with 3 points, 9 becomes 3
    // and -2 becomes 0.
    index = std::clamp<ssize_t>(index, 0, count());
    _points.insert(_points.begin() + index, point);
}

void PointArray::replaceControlPoint(const Vec2& point, ssize_t index)
{
    if (index >= 0 && index < count())
        _points[static_cast<size_t>(index)] = point;
}

void PointArray::removeControlPointAtIndex(ssize_t index)
{
    if (index >= 0 && index < count())
        _points.erase(_points.begin() + index);
}

PointArray* PointArray::reverse() const
{
    auto* reversed = create(0);
    reversed->_points.assign(_points.rbegin(), _points.rend());
    return reversed;
}

void PointArray::reverseInline() { std::reverse(_points.begin(), _points.end()); }

PointArray* PointArray::clone() const
{
    auto* copy = create(0);
    copy->_points = _points;
    return copy;
}

Vec2 ccCardinalSplineAt(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3, float tension, float t)
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    const float s = (1 - tension) / 2;
    // The four weights add up to 1. At t = 0 only b2 is nonzero and at t = 1 only b3, so the curve
    // meets p1 and p2. At t = 0.5 with tension 0 they are -0.0625, 0.5625, 0.5625 and -0.0625.
    const float b1 = s * ((-t3 + (2 * t2)) - t);
    const float b2 = s * (-t3 + t2) + (2 * t3 - 3 * t2 + 1);
    const float b3 = s * (t3 - 2 * t2 + t) + (-2 * t3 + 3 * t2);
    const float b4 = s * (t3 - t2);
    return Vec2(p0.x * b1 + p1.x * b2 + p2.x * b3 + p3.x * b4, p0.y * b1 + p1.y * b2 + p2.y * b3 + p3.y * b4);
}

} // namespace cc
