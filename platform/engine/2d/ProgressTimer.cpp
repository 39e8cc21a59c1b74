#include "2d/ProgressTimer.h"

#include <algorithm>

#include "base/Autoreleased.h"

namespace cc {

namespace {

Vec2 clamped(const Vec2& point) { return Vec2(std::clamp(point.x, 0.0f, 1.0f), std::clamp(point.y, 0.0f, 1.0f)); }

} // namespace

ProgressTimer* ProgressTimer::create(Sprite* sp)
{
    auto* timer = new ProgressTimer();
    return autoreleasedIf(timer, timer->initWithSprite(sp));
}

bool ProgressTimer::initWithSprite(Sprite* sp)
{
    _percentage = 0.0f;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _type = Type::RADIAL;
    _reverseDirection = false;
    setMidpoint(Vec2(0.5f, 0.5f));
    setBarChangeRate(Vec2(1, 1));
    setSprite(sp);
    return true;
}

void ProgressTimer::setSprite(Sprite* sprite)
{
    if (_sprite == sprite)
        return;
    _sprite = sprite;
    setContentSize(sprite ? sprite->getContentSize() : Size::ZERO);
}

void ProgressTimer::setPercentage(float percentage) { _percentage = std::clamp(percentage, 0.0f, 100.0f); }

void ProgressTimer::setMidpoint(const Vec2& point) { _midpoint = clamped(point); }

void ProgressTimer::setBarChangeRate(const Vec2& barChangeRate) { _barChangeRate = clamped(barChangeRate); }

} // namespace cc
