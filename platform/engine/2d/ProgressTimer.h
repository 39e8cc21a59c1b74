// The progress timer: a sprite shown in part, radially or as a bar. Real:
// the sprite (whose content size it takes), type, percentage (kept within 0
// to 100), midpoint and bar change rate (each within 0 to 1), direction.
// Simplified: no vertices are computed or drawn.
#pragma once

#include "2d/Node.h"
#include "2d/Sprite.h"
#include "base/RefPtr.h"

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

private:
    RefPtr<Sprite> _sprite;
    Type _type = Type::RADIAL;
    float _percentage = 0.0f;
    Vec2 _midpoint{0.5f, 0.5f};
    Vec2 _barChangeRate{1.0f, 1.0f};
    bool _reverseDirection = false;
};

} // namespace cc
