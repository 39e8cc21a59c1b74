// The progress timer: a sprite shown in part, radially or as a bar: the
// sprite (whose content size it takes), type, percentage (kept within 0 to
// 100), midpoint and bar change rate (each within 0 to 1), direction.
//
// Drawing, in shares of the sprite's image (0 .. 1 on each axis): a bar
// shows, on each axis, a share of 1 - rate + rate * percentage / 100 of
// the image, growing from the midpoint (from the left edge for midpoint 0,
// from the right for 1, both ways for 0.5). A radial timer shows the pie
// swept from straight up around the midpoint, clockwise (counterclockwise
// when reversed), through percentage / 100 of a turn.
#pragma once

#include <vector>

#include "2d/Node.h"
#include "2d/Sprite.h"
#include "base/RefPtr.h"
#include "renderer/TrianglesCommand.h"

namespace cc {

class ProgressTimer : public Node {
public:
    enum class Type { RADIAL, BAR };

    static ProgressTimer* create(Sprite* sp);
    bool initWithSprite(Sprite* sp);

    Sprite* getSprite() const { return _sprite; }
    void setSprite(Sprite* sprite);
    Type getType() const { return _type; }
    void setType(Type type) { _type = type; }
    float getPercentage() const { return _percentage; }
    void setPercentage(float percentage);
    Vec2 getMidpoint() const { return _midpoint; }
    void setMidpoint(const Vec2& point);
    Vec2 getBarChangeRate() const { return _barChangeRate; }
    void setBarChangeRate(const Vec2& barChangeRate);
    bool isReverseDirection() const { return _reverseDirection; }
    void setReverseDirection(bool value) { _reverseDirection = value; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

private:
    // The shown part as triangles of points in shares of the image.
    std::vector<Vec2> shownTriangles() const;

    TrianglesCommand _trianglesCommand;
    RefPtr<Sprite> _sprite;
    Type _type = Type::RADIAL;
    float _percentage = 0.0f;
    Vec2 _midpoint{0.5f, 0.5f};
    Vec2 _barChangeRate{1.0f, 1.0f};
    bool _reverseDirection = false;
};

} // namespace cc
