// Size and Rect operations.
#include "math/Geometry.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace cc {

const Size Size::ZERO(0.0f, 0.0f);
const Rect Rect::ZERO(0.0f, 0.0f, 0.0f, 0.0f);

bool Size::equals(const Size& target) const
{
    // The tolerance is absolute, not relative: for sides near 1000, neighbouring floats are
    // already further apart than FLT_EPSILON, so the test there amounts to exact equality.
    return std::fabs(width - target.width) < FLT_EPSILON && std::fabs(height - target.height) < FLT_EPSILON;
}

bool Rect::containsPoint(const Vec2& point) const
{
    return point.x >= getMinX() && point.x <= getMaxX() && point.y >= getMinY() && point.y <= getMaxY();
}

bool Rect::intersectsRect(const Rect& rect) const
{
    return !(getMaxX() < rect.getMinX() || rect.getMaxX() < getMinX() || getMaxY() < rect.getMinY()
             || rect.getMaxY() < getMinY());
}

bool Rect::intersectsCircle(const Vec2& center, float radius) const
{
    // Distance from the circle's centre to the nearest point of the rectangle.
    float nearestX = clampf(center.x, getMinX(), getMaxX());
    float nearestY = clampf(center.y, getMinY(), getMaxY());
    float dx = center.x - nearestX;
    float dy = center.y - nearestY;
    // Squares are compared, which saves a root. For a square from 0 to 10 and a centre at (13,
    // 14), 9 + 16 = 25, so radius 5 just touches and counts. A centre inside gives distance 0.
    return dx * dx + dy * dy <= radius * radius;
}

Rect Rect::unionWithRect(const Rect& rect) const
{
    // Both ends of each span are compared, so x = 10 with width -4 covers 6 to 10. A zero-sized
    // rectangle still counts as a point and stretches the union to reach it.
    float left = std::min({origin.x, origin.x + size.width, rect.origin.x, rect.origin.x + rect.size.width});
    float right = std::max({origin.x, origin.x + size.width, rect.origin.x, rect.origin.x + rect.size.width});
    float bottom = std::min({origin.y, origin.y + size.height, rect.origin.y, rect.origin.y + rect.size.height});
    float top = std::max({origin.y, origin.y + size.height, rect.origin.y, rect.origin.y + rect.size.height});
    return Rect(left, bottom, right - left, top - bottom);
}

} // namespace cc
