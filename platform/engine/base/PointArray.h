// An ordered list of control points, the input of the spline actions and of
// the spline drawing functions. Real: points kept in order, reads clamped to
// the list.
#pragma once

#include <sys/types.h>

#include <vector>

#include "base/Ref.h"
#include "math/Vec2.h"

namespace cc {

class PointArray : public Ref, public Clonable {
public:
    // An empty list with room for `capacity` points (a negative capacity
    // reserves none); autoreleased.
    static PointArray* create(ssize_t capacity);
    bool initWithCapacity(ssize_t capacity);

    void addControlPoint(const Vec2& point) { _points.push_back(point); }
    // The point at the index clamped to the list; the origin for an empty list.
    Vec2 getControlPointAtIndex(ssize_t index) const;
    ssize_t count() const { return static_cast<ssize_t>(_points.size()); }
    const std::vector<Vec2>& getControlPoints() const { return _points; }
    // An index past the list inserts at its end.
    void insertControlPoint(const Vec2& point, ssize_t index);
    // Indexes outside the list change nothing.
    void replaceControlPoint(const Vec2& point, ssize_t index);
    void removeControlPointAtIndex(ssize_t index);
    // A new list of the points in reverse order.
    PointArray* reverse() const;
    void reverseInline();
    PointArray* clone() const override;

private:
    std::vector<Vec2> _points;
};

// The point of a cardinal spline through p1 and p2 at t (0 to 1), between
// p0 and p3; tension 0.5 is the Catmull-Rom spline. The spline actions and
// the spline drawing of DrawNode and DrawPrimitives all follow it.
Vec2 ccCardinalSplineAt(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3, float tension, float t);

} // namespace cc
