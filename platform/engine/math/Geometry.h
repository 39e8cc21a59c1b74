// Size and axis-aligned rectangle.
#pragma once

#include "math/Vec2.h"

namespace cc {

// A width and height pair that may be negative; no constructor or setter restricts the values.
class Size {
public:
    float width = 0.0f;
    float height = 0.0f;

    Size() = default;
    Size(float w, float h) : width(w), height(h) {}
    // Explicit in this direction and implicit in the other: a Size can be passed where a Vec2 is
    // expected, but a Vec2 becomes a Size only when asked.
    explicit Size(const Vec2& point) : width(point.x), height(point.y) {}
    operator Vec2() const { return Vec2(width, height); }

    void setSize(float w, float h) { width = w; height = h; }
    bool equals(const Size& target) const;

    Size operator+(const Size& s) const { return Size(width + s.width, height + s.height); }
    Size operator-(const Size& s) const { return Size(width - s.width, height - s.height); }
    Size operator*(float a) const { return Size(width * a, height * a); }
    Size operator/(float a) const { return Size(width / a, height / a); }
    // Equality carries the tolerance of equals, so it is not transitive: a may equal b and b equal
    // c while a and c differ.
    bool operator==(const Size& s) const { return equals(s); }
    bool operator!=(const Size& s) const { return !equals(s); }

    static const Size ZERO;
};

// An origin and a size, from which the far edges are computed at each call. With a negative width
// getMinX exceeds getMaxX, and containsPoint then finds no point inside; unionWithRect puts the
// ends in order.
class Rect {
public:
    Vec2 origin;
    Size size;

    Rect() = default;
    Rect(float x, float y, float width, float height) : origin(x, y), size(width, height) {}
    Rect(const Vec2& pos, const Size& dimension) : origin(pos), size(dimension) {}

    void setRect(float x, float y, float width, float height)
    {
        origin.set(x, y);
        size.setSize(width, height);
    }

    float getMinX() const { return origin.x; }
    float getMidX() const { return origin.x + size.width / 2.0f; }
    float getMaxX() const { return origin.x + size.width; }
    float getMinY() const { return origin.y; }
    float getMidY() const { return origin.y + size.height / 2.0f; }
    float getMaxY() const { return origin.y + size.height; }

    // Compares the stored fields, not the area covered: (0, 0, 4, 4) and (4, 4, -4, -4) span the
    // same square but are unequal.
    bool equals(const Rect& rect) const { return origin.equals(rect.origin) && size.equals(rect.size); }
    // Edges included.
    bool containsPoint(const Vec2& point) const;
    // Rectangles that share only an edge or a corner intersect.
    bool intersectsRect(const Rect& rect) const;
    // Touching counts. Only the square of the radius is used, so its sign has no effect.
    bool intersectsCircle(const Vec2& center, float radius) const;
    // Smallest rectangle holding both; negative sizes are read as spans.
    Rect unionWithRect(const Rect& rect) const;
    void merge(const Rect& rect) { *this = unionWithRect(rect); }

    bool operator==(const Rect& r) const { return equals(r); }
    bool operator!=(const Rect& r) const { return !equals(r); }

    static const Rect ZERO;
};

} // namespace cc
