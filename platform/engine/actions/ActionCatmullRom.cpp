// Spline actions of the engine stand-in (see ActionCatmullRom.h).
#include "actions/ActionCatmullRom.h"

#include "2d/Node.h"

#include <algorithm>

namespace cc {


// CardinalSplineTo -----------------------------------------------------------

CardinalSplineTo::~CardinalSplineTo() = default;

CardinalSplineTo* CardinalSplineTo::create(float duration, PointArray* points, float tension)
{
    auto* action = new CardinalSplineTo();
    if (!action->initWithDuration(duration, points, tension)) {
        // The action has not been autoreleased yet, so a failed one is deleted here directly.
        delete action;
        return nullptr;
    }
    action->autorelease();
    return action;
}

bool CardinalSplineTo::initWithDuration(float duration, PointArray* points, float tension)
{
    // The other methods count on at least one point; reversedRelative, for one, reads index 0
    // unchecked.
    if (!points || points->count() == 0)
        return false;
    ActionInterval::initWithDuration(duration);
    // The caller's array itself is kept, not a copy, so later changes to it show in the running
    // action.
    _points = points;
    _tension = tension;
    return true;
}

CardinalSplineTo* CardinalSplineTo::clone() const
{
    return _points ? create(_duration, _points->clone(), _tension) : nullptr;
}

CardinalSplineTo* CardinalSplineTo::reverse() const
{
    // The points are absolute positions, so reversing their order is enough; CardinalSplineBy has
    // to recompute its offsets.
    return _points ? create(_duration, _points->reverse(), _tension) : nullptr;
}

void CardinalSplineTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // One point has no segment: the target stays on it.
    const ssize_t count = _points ? _points->count() : 0;
    // Each segment takes an equal share of the time: 5 points make 4 segments of 0.25.
    _deltaT = count > 1 ? 1.0f / static_cast<float>(count - 1) : 0.0f;
    if (target)
        _previousPosition = target->getPosition();
    _accumulatedDiff = Vec2::ZERO;
}

void CardinalSplineTo::update(float time)
{
    if (!_target || !_points || _points->count() == 0)
        return;
    ssize_t segment = 0;
    float local = 0.0f;
    if (_deltaT > 0) {
        if (!(time > 0)) {
            local = 0;  // at the start, also for a NaN a script passes
        } else if (time >= 1) {
            // At the end the segment is the last index, so the lookups below reach count + 1, and
            // at the start they reach -1. getControlPointAtIndex has to accept such indices.
            segment = _points->count() - 1;
            local = 1;
        } else {
            // With 5 points, time 0.6 falls in segment 2, and local is (0.6 - 0.5) / 0.25 = 0.4.
            segment = static_cast<ssize_t>(time / _deltaT);
            local = (time - _deltaT * static_cast<float>(segment)) / _deltaT;
        }
    }
    const Vec2 position = ccCardinalSplineAt(_points->getControlPointAtIndex(segment - 1),
                                       _points->getControlPointAtIndex(segment),
                                       _points->getControlPointAtIndex(segment + 1),
                                       _points->getControlPointAtIndex(segment + 2), _tension, local);
    // Stackable: keep what moved the target meanwhile.
    _accumulatedDiff += _target->getPosition() - _previousPosition;
    updatePosition(position + _accumulatedDiff);
}

void CardinalSplineTo::updatePosition(const Vec2& newPosition)
{
    if (!_target)
        return;
    _target->setPosition(newPosition);
    // Must be the position just set, or the next update would take the action's own movement for
    // an outside one.
    _previousPosition = newPosition;
}

// CardinalSplineBy -----------------------------------------------------------

CardinalSplineBy* CardinalSplineBy::create(float duration, PointArray* points, float tension)
{
    auto* action = new CardinalSplineBy();
    if (!action->initWithDuration(duration, points, tension)) {
        delete action;
        return nullptr;
    }
    action->autorelease();
    return action;
}

void CardinalSplineBy::startWithTarget(Node* target)
{
    CardinalSplineTo::startWithTarget(target);
    // The points are offsets from this position, which updatePosition adds to each spline
    // position.
    if (target)
        _startPosition = target->getPosition();
}

void CardinalSplineBy::updatePosition(const Vec2& newPosition)
{
    if (!_target)
        return;
    const Vec2 position = newPosition + _startPosition;
    _target->setPosition(position);
    // The start position is included here; without it, the next update would count it as an
    // outside movement.
    _previousPosition = position;
}

CardinalSplineBy* CardinalSplineBy::clone() const
{
    // Creates a CardinalSplineBy, because a CardinalSplineTo would treat the same offsets as
    // absolute positions.
    return _points ? create(_duration, _points->clone(), _tension) : nullptr;
}

namespace {

// The points of a relative spline run backwards: the same path, in reverse,
// relative to its end.
PointArray* reversedRelative(const PointArray* points)
{
    // Works on a clone, since the loop overwrites points that still belong to the action being
    // reversed. For x values 0, 10, 15 the differences are 0, 10, 5.
    PointArray* diffs = points->clone();
    Vec2 previous = diffs->getControlPointAtIndex(0);
    for (ssize_t i = 1; i < diffs->count(); ++i) {
        // Read before it is replaced, because the next difference needs the original point.
        const Vec2 current = diffs->getControlPointAtIndex(i);
        diffs->replaceControlPoint(current - previous, i);
        previous = current;
    }
    PointArray* reversed = diffs->reverse();
    // The first point, now last after the reversal, is negated and moved to the front: 5, 10, 0
    // becomes 0, 5, 10.
    Vec2 point = -reversed->getControlPointAtIndex(reversed->count() - 1);
    reversed->removeControlPointAtIndex(reversed->count() - 1);
    reversed->insertControlPoint(point, 0);
    for (ssize_t i = 1; i < reversed->count(); ++i) {
        // Subtracting the steps one after another turns them back into offsets: 0, 5, 10 becomes
        // 0, -5, -15, the old path seen from its end at 15.
        point = point - reversed->getControlPointAtIndex(i);
        reversed->replaceControlPoint(point, i);
    }
    return reversed;
}

} // namespace

CardinalSplineBy* CardinalSplineBy::reverse() const
{
    return _points ? create(_duration, reversedRelative(_points.get()), _tension) : nullptr;
}

// Catmull-Rom ----------------------------------------------------------------

CatmullRomTo* CatmullRomTo::create(float duration, PointArray* points)
{
    auto* action = new CatmullRomTo();
    if (!action->initWithDuration(duration, points)) {
        delete action;
        return nullptr;
    }
    action->autorelease();
    return action;
}

bool CatmullRomTo::initWithDuration(float duration, PointArray* points)
{
    // Catmull-Rom here is the cardinal spline with its tension fixed at 0.5, so clone and reverse
    // have no tension to pass on.
    return CardinalSplineTo::initWithDuration(duration, points, 0.5f);
}

CatmullRomTo* CatmullRomTo::clone() const { return _points ? create(_duration, _points->clone()) : nullptr; }
CatmullRomTo* CatmullRomTo::reverse() const { return _points ? create(_duration, _points->reverse()) : nullptr; }

CatmullRomBy* CatmullRomBy::create(float duration, PointArray* points)
{
    auto* action = new CatmullRomBy();
    if (!action->initWithDuration(duration, points)) {
        delete action;
        return nullptr;
    }
    action->autorelease();
    return action;
}

bool CatmullRomBy::initWithDuration(float duration, PointArray* points)
{
    return CardinalSplineTo::initWithDuration(duration, points, 0.5f);
}

CatmullRomBy* CatmullRomBy::clone() const { return _points ? create(_duration, _points->clone()) : nullptr; }

CatmullRomBy* CatmullRomBy::reverse() const
{
    // Like CardinalSplineBy, the offsets are rebuilt relative to the path's end, where the
    // reversed action is meant to start.
    return _points ? create(_duration, reversedRelative(_points.get())) : nullptr;
}

} // namespace cc
