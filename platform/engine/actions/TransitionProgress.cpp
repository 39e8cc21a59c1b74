/*
 * Draws a scene transition by rendering one scene into a window-sized texture and showing a
 * growing or shrinking part of it over the other scene. The first visit builds the texture and its
 * timer, and later visits reuse them. Subclasses choose the swept shape in shapeTimer(), while
 * timesInScene() decides which scene is swept.
 */
#include "actions/TransitionProgress.h"

#include "2d/Director.h"
#include "math/CheckedNumbers.h"

namespace cc {

void TransitionProgress::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    Scene* timed = timesInScene() ? _inScene.get() : _outScene.get();
    Scene* under = timesInScene() ? _outScene.get() : _inScene.get();
    // Tried once: a failure sets _plain, so later frames go straight to the base class drawing.
    if (!_timer && !_plain && timed && under) {
        const Size win = Director::getInstance()->getWinSize();
        _texture = RenderTexture::create(clampedInt(win.width, 0, kMostFrameSide),
                                            clampedInt(win.height, 0, kMostFrameSide));
        ProgressTimer* timer = _texture ? ProgressTimer::create(_texture->getSprite()) : nullptr;
        if (timer && shapeTimer(timer)) {
            timer->setPosition(win.width / 2, win.height / 2);
            _timer = timer;
        } else {
            _texture = nullptr;
            _plain = true;
        }
    }
    if (_finished || !_timer || !timed || !under || !_visible) {
        TransitionScene::visit(renderer, parentTransform, parentFlags);
        return;
    }
    Scene::visit(renderer, parentTransform, parentFlags);
    under->visit(renderer, parentTransform, parentFlags);
    // Clearing to transparent lets the scene beneath show wherever the timed scene paints nothing.
    _texture->beginWithClear(0, 0, 0, 0);
    // Identity here, because the timer applies parentTransform when it draws the texture; passing
    // it twice would move the scene twice.
    timed->visit(renderer, Mat4::IDENTITY, parentFlags);
    _texture->end();
    const float t = progress();
    // At t = 0.25 an incoming scene shows 25 percent, an outgoing one still 75.
    _timer->setPercentage(100.0f * (timesInScene() ? t : 1.0f - t));
    _timer->visit(renderer, parentTransform, parentFlags);
}

bool TransitionProgressRadialCCW::shapeTimer(ProgressTimer* timer)
{
    timer->setType(ProgressTimer::Type::RADIAL);
    timer->setReverseDirection(false);
    return true;
}

bool TransitionProgressRadialCW::shapeTimer(ProgressTimer* timer)
{
    timer->setType(ProgressTimer::Type::RADIAL);
    timer->setReverseDirection(true);
    return true;
}

bool TransitionProgressHorizontal::shapeTimer(ProgressTimer* timer)
{
    timer->setType(ProgressTimer::Type::BAR);
    timer->setMidpoint(Vec2(1, 0));
    // A zero y rate keeps the bar at full height, so only its width changes.
    timer->setBarChangeRate(Vec2(1, 0));
    return true;
}

bool TransitionProgressVertical::shapeTimer(ProgressTimer* timer)
{
    timer->setType(ProgressTimer::Type::BAR);
    timer->setMidpoint(Vec2(0, 0));
    timer->setBarChangeRate(Vec2(0, 1));
    return true;
}

bool TransitionProgressInOut::shapeTimer(ProgressTimer* timer)
{
    timer->setType(ProgressTimer::Type::BAR);
    timer->setMidpoint(Vec2(0.5f, 0.5f));
    timer->setBarChangeRate(Vec2(1, 1));
    return true;
}

bool TransitionProgressOutIn::shapeTimer(ProgressTimer* timer)
{
    timer->setType(ProgressTimer::Type::BAR);
    // Same centred shape as TransitionProgressInOut; timesInScene() settles whether it grows or
    // shrinks.
    timer->setMidpoint(Vec2(0.5f, 0.5f));
    timer->setBarChangeRate(Vec2(1, 1));
    return true;
}

} // namespace cc
