// Interval actions that move their target (see ActionInterval.h): turns,
// moves, skews, jumps, Bezier curves and scales.
#include "actions/ActionInterval.h"

#include "2d/Node.h"
#include "actions/IntervalSupport.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace cc {

using interval::isExactly;
using interval::make;
using interval::makeWith;

namespace {

// An angle brought into (-period, period), and the shortest turn to another.
void shortestTurn(float& start, float& diff, float destination, float period = 360.0f)
{
    // std::fmod keeps the sign of start, so 450 becomes 90 and -450 becomes -90 with a period of
    // 360. The caller's start is changed in place, and the turn is measured from the reduced
    // value.
    start = std::fmod(start, start > 0 ? period : -period);
    diff = destination - start;
    // From 350 to 10 the difference is -340, which becomes a turn of 20 through 360. Just one full
    // turn is added or taken off, so the result lies within 180 either way only if the difference
    // was within 540. The correction is 360 whatever the period.
    if (diff > 180)
        diff -= 360;
    if (diff < -180)
        diff += 360;
}

// One step of a stackable move: what else moved the target since the last
// step (`current` against `previous`) is kept; returns the new position.
template <class V>
V stackedStep(V& start, V& previous, const V& current, const V& offset)
{
    // Say start and previous are 0 and the first offset is 10, so the target is put at 10. If
    // something else then pushes it to 13, start becomes 3, and the next offset of 20 gives 23.
    // This holds only while previous is exactly the position set by the last step.
    start += current - previous;
    previous = start + offset;
    return previous;
}

// A MoveBy or MoveTo for `position`, flat when the original was.
template <class T>
T* createMove(bool is3D, float duration, const Vec3& position)
{
    // The choice of overload matters because it sets _is3D in the new action.
    return is3D ? T::create(duration, position) : T::create(duration, Vec2(position.x, position.y));
}

float bezierAt(float a, float b, float c, float d, float t)
{
    // The cubic Bernstein form: t at 0 gives a and t at 1 gives d, while b and c only pull the
    // curve. At 0.5 the weights are 1/8, 3/8, 3/8 and 1/8.
    const float u = 1 - t;
    return u * u * u * a + 3 * t * u * u * b + 3 * t * t * u * c + t * t * t * d;
}

} // namespace

// RotateTo -------------------------------------------------------------------

RotateTo* RotateTo::create(float duration, float dstAngleX, float dstAngleY)
{
    return makeWith<RotateTo, float, float, float>(&RotateTo::initWithDuration, duration, dstAngleX, dstAngleY);
}

RotateTo* RotateTo::create(float duration, float dstAngle) { return create(duration, dstAngle, dstAngle); }

RotateTo* RotateTo::create(float duration, const Vec3& dstAngle3D)
{
    return makeWith<RotateTo, float, const Vec3&>(&RotateTo::initWithDuration, duration, dstAngle3D);
}

bool RotateTo::initWithDuration(float duration, float dstAngleX, float dstAngleY)
{
    ActionInterval::initWithDuration(duration);
    _dstAngle = Vec3(dstAngleX, dstAngleY, 0);
    // The flag decides which rotation properties startWithTarget reads and update writes, so each
    // initializer sets it along with the angles.
    _is3D = false;
    return true;
}

bool RotateTo::initWithDuration(float duration, const Vec3& dstAngle3D)
{
    ActionInterval::initWithDuration(duration);
    _dstAngle = dstAngle3D;
    _is3D = true;
    return true;
}

RotateTo* RotateTo::clone() const
{
    // The destination is never altered by a run, so a clone taken midway still turns to the same
    // angles.
    return _is3D ? create(_duration, _dstAngle) : create(_duration, _dstAngle.x, _dstAngle.y);
}

void RotateTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (!target)
        return;
    // The flat form works on the two skew rotations, which may differ from each other, and the 3D
    // form on the full rotation vector.
    if (_is3D) {
        _startAngle = target->getRotation3D();
    } else {
        _startAngle.x = target->getRotationSkewX();
        _startAngle.y = target->getRotationSkewY();
    }
    shortestTurn(_startAngle.x, _diffAngle.x, _dstAngle.x);
    shortestTurn(_startAngle.y, _diffAngle.y, _dstAngle.y);
    // The z turn is worked out in both modes, but only the 3D branch of update uses it.
    shortestTurn(_startAngle.z, _diffAngle.z, _dstAngle.z);
}

void RotateTo::update(float time)
{
    if (!_target)
        return;
    if (_is3D) {
        _target->setRotation3D(_startAngle + _diffAngle * time);
    } else if (_startAngle.x == _startAngle.y && _diffAngle.x == _diffAngle.y) {
        // When both axes have the same start and the same turn, a single setRotation covers them.
        // Otherwise each axis is set on its own, or their difference would be lost.
        _target->setRotation(_startAngle.x + _diffAngle.x * time);
    } else {
        _target->setRotationSkewX(_startAngle.x + _diffAngle.x * time);
        _target->setRotationSkewY(_startAngle.y + _diffAngle.y * time);
    }
}

// RotateBy -------------------------------------------------------------------

RotateBy* RotateBy::create(float duration, float deltaAngle)
{
    return makeWith<RotateBy, float, float>(&RotateBy::initWithDuration, duration, deltaAngle);
}

RotateBy* RotateBy::create(float duration, float deltaAngleZ_X, float deltaAngleZ_Y)
{
    return makeWith<RotateBy, float, float, float>(&RotateBy::initWithDuration, duration, deltaAngleZ_X,
                                                   deltaAngleZ_Y);
}

RotateBy* RotateBy::create(float duration, const Vec3& deltaAngle3D)
{
    return makeWith<RotateBy, float, const Vec3&>(&RotateBy::initWithDuration, duration, deltaAngle3D);
}

bool RotateBy::initWithDuration(float duration, float deltaAngle)
{
    // One angle means the same turn on both axes, which makes a plain rotation.
    return initWithDuration(duration, deltaAngle, deltaAngle);
}

bool RotateBy::initWithDuration(float duration, float deltaAngleZ_X, float deltaAngleZ_Y)
{
    ActionInterval::initWithDuration(duration);
    _deltaAngle = Vec3(deltaAngleZ_X, deltaAngleZ_Y, 0);
    _is3D = false;
    return true;
}

bool RotateBy::initWithDuration(float duration, const Vec3& deltaAngle3D)
{
    ActionInterval::initWithDuration(duration);
    _deltaAngle = deltaAngle3D;
    _is3D = true;
    return true;
}

RotateBy* RotateBy::clone() const
{
    return _is3D ? create(_duration, _deltaAngle) : create(_duration, _deltaAngle.x, _deltaAngle.y);
}

RotateBy* RotateBy::reverse() const
{
    // Negating the deltas is enough, as the start is read afresh when the reversed action starts.
    return _is3D ? create(_duration, -_deltaAngle) : create(_duration, -_deltaAngle.x, -_deltaAngle.y);
}

void RotateBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (!target)
        return;
    // Unlike RotateTo, the start is not reduced and no shortest way is sought, so a delta of 720
    // really makes two full turns.
    if (_is3D) {
        _startAngle = target->getRotation3D();
    } else {
        _startAngle.x = target->getRotationSkewX();
        _startAngle.y = target->getRotationSkewY();
    }
}

bool RotateBy::advance(float dt)
{
    // The direct path is only for this exact type. A derived class may override update or isDone,
    // and the qualified calls below would bypass its versions, so it goes through the base class
    // instead.
    if (!isExactly<RotateBy>(this))
        return ActionInterval::advance(dt);
    // advanceClock moves the action's clock on by dt and its result is the time for this step, so
    // it must be called once per step.
    RotateBy::update(advanceClock(dt));
    return ActionInterval::isDone();
}

void RotateBy::update(float time) { turn(time); }

// MoveBy, MoveTo -------------------------------------------------------------

MoveBy* MoveBy::create(float duration, const Vec2& deltaPosition) { return make<MoveBy>(duration, deltaPosition); }
MoveBy* MoveBy::create(float duration, const Vec3& deltaPosition) { return make<MoveBy>(duration, deltaPosition); }

bool MoveBy::initWithDuration(float duration, const Vec2& deltaPosition)
{
    initWithDuration(duration, Vec3(deltaPosition.x, deltaPosition.y, 0));
    // The Vec3 overload has just set the flag to true, so it has to be cleared after that call,
    // not before.
    _is3D = false;
    return true;
}

bool MoveBy::initWithDuration(float duration, const Vec3& deltaPosition)
{
    ActionInterval::initWithDuration(duration);
    _positionDelta = deltaPosition;
    _is3D = true;
    return true;
}

MoveBy* MoveBy::clone() const
{
    return createMove<MoveBy>(_is3D, _duration, _positionDelta);
}

MoveBy* MoveBy::reverse() const
{
    // The flat or 3D kind is kept, so a reversed flat move is flat as well.
    return createMove<MoveBy>(_is3D, _duration, -_positionDelta);
}

void MoveBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // Both positions must begin equal; otherwise the first step would take their difference for a
    // movement made by something else.
    if (target)
        _previousPosition = _startPosition = target->getPosition3D();
}

bool MoveBy::advance(float dt)
{
    // MoveTo is let through as well because it differs in what startWithTarget prepares and uses
    // the same update. Other derived types take the base path, where their own overrides count.
    if (!isExactly<MoveBy>(this) && !isExactly<MoveTo>(this))
        return ActionInterval::advance(dt);
    MoveBy::update(advanceClock(dt));
    return ActionInterval::isDone();
}

void MoveBy::update(float time) { move(time); }

MoveTo* MoveTo::create(float duration, const Vec2& position) { return make<MoveTo>(duration, position); }
MoveTo* MoveTo::create(float duration, const Vec3& position) { return make<MoveTo>(duration, position); }

bool MoveTo::initWithDuration(float duration, const Vec2& position)
{
    initWithDuration(duration, Vec3(position.x, position.y, 0));
    _is3D = false;
    return true;
}

bool MoveTo::initWithDuration(float duration, const Vec3& position)
{
    ActionInterval::initWithDuration(duration);
    // Only the destination is stored here. The delta depends on where the target stands and is
    // filled in by startWithTarget.
    _endPosition = position;
    _is3D = true;
    return true;
}

MoveTo* MoveTo::clone() const
{
    // The copy is made from the destination, not from _positionDelta, which belongs to one
    // particular start.
    return createMove<MoveTo>(_is3D, _duration, _endPosition);
}

void MoveTo::startWithTarget(Node* target)
{
    // The base call records the start position, and then the delta is derived: from (10, 20) to
    // (110, 20) it is (100, 0). From there on MoveBy's update does the work.
    MoveBy::startWithTarget(target);
    if (!target)
        return;
    _positionDelta = _endPosition - target->getPosition3D();
    // A flat destination has z 0, so without this a target at z 5 would be drawn down to 0. With a
    // zero delta it keeps its depth.
    if (!_is3D)
        _positionDelta.z = 0;
}

// SkewTo, SkewBy -------------------------------------------------------------

SkewTo* SkewTo::create(float duration, float skewX, float skewY)
{
    return makeWith<SkewTo, float, float, float>(&SkewTo::initWithDuration, duration, skewX, skewY);
}

bool SkewTo::initWithDuration(float duration, float skewX, float skewY)
{
    ActionInterval::initWithDuration(duration);
    _endSkewX = skewX;
    _endSkewY = skewY;
    return true;
}

SkewTo* SkewTo::clone() const { return create(_duration, _endSkewX, _endSkewY); }

void SkewTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (!target)
        return;
    _startSkewX = target->getSkewX();
    _startSkewY = target->getSkewY();
    // The start skew is reduced by a period of 180, so a start of 200 is treated as 20. The first
    // update therefore writes the reduced angle to the target.
    shortestTurn(_startSkewX, _deltaX, _endSkewX, 180.0f);
    shortestTurn(_startSkewY, _deltaY, _endSkewY, 180.0f);
}

void SkewTo::update(float time)
{
    if (!_target)
        return;
    _target->setSkewX(_startSkewX + _deltaX * time);
    _target->setSkewY(_startSkewY + _deltaY * time);
}

SkewBy* SkewBy::create(float duration, float deltaSkewX, float deltaSkewY)
{
    return makeWith<SkewBy, float, float, float>(&SkewBy::initWithDuration, duration, deltaSkewX, deltaSkewY);
}

bool SkewBy::initWithDuration(float duration, float deltaSkewX, float deltaSkewY)
{
    SkewTo::initWithDuration(duration, deltaSkewX, deltaSkewY);
    _skewX = deltaSkewX;
    _skewY = deltaSkewY;
    return true;
}

// Copies come from _skewX and _skewY because startWithTarget overwrites the end angles with
// absolute values.
SkewBy* SkewBy::clone() const { return create(_duration, _skewX, _skewY); }
SkewBy* SkewBy::reverse() const { return create(_duration, -_skewX, -_skewY); }

void SkewBy::startWithTarget(Node* target)
{
    // The base call is needed for the reduced start angles; the turns it derives are then replaced
    // by the requested ones. A start of 200 with a delta of 30 runs from 20 to 50, and a large
    // delta is not shortened.
    SkewTo::startWithTarget(target);
    _deltaX = _skewX;
    _deltaY = _skewY;
    _endSkewX = _startSkewX + _deltaX;
    _endSkewY = _startSkewY + _deltaY;
}

// JumpBy, JumpTo -------------------------------------------------------------

JumpBy* JumpBy::create(float duration, const Vec2& position, float height, int jumps)
{
    return make<JumpBy>(duration, position, height, jumps);
}

bool JumpBy::initWithDuration(float duration, const Vec2& position, float height, int jumps)
{
    // A negative number of jumps is refused before anything is stored. Zero is allowed and gives a
    // straight move without arcs.
    if (jumps < 0)
        return false;
    ActionInterval::initWithDuration(duration);
    _delta = position;
    _height = height;
    _jumps = jumps;
    return true;
}

JumpBy* JumpBy::clone() const { return create(_duration, _delta, _height, _jumps); }
// The height keeps its sign, so the way back also jumps upwards.
JumpBy* JumpBy::reverse() const { return create(_duration, -_delta, _height, _jumps); }

void JumpBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target)
        _previousPos = _startPosition = target->getPosition();
}

void JumpBy::update(float time)
{
    if (!_target)
        return;
    // This is the progress within the current jump, and it falls back to 0 at each landing.
    const float fraction = std::fmod(time * static_cast<float>(_jumps), 1.0f);
    // The term 4f(1 - f) is a parabola that is 0 at both ends and 1 in the middle. With 2 jumps of
    // height 50, time 0.25 gives a fraction of 0.5 and the full 50, and time 0.5 is a landing. The
    // steady climb of _delta.y is added on top, so time 1 ends exactly at the delta.
    const float y = _height * 4 * fraction * (1 - fraction) + _delta.y * time;
    const float x = _delta.x * time;
    _target->setPosition(stackedStep(_startPosition, _previousPos, _target->getPosition(), Vec2(x, y)));
}

JumpTo* JumpTo::create(float duration, const Vec2& position, float height, int jumps)
{
    return make<JumpTo>(duration, position, height, jumps);
}

bool JumpTo::initWithDuration(float duration, const Vec2& position, float height, int jumps)
{
    if (!JumpBy::initWithDuration(duration, position, height, jumps))
        return false;
    // The destination is kept apart from _delta, which startWithTarget replaces with an offset;
    // clone depends on it.
    _endPosition = position;
    return true;
}

JumpTo* JumpTo::clone() const { return create(_duration, _endPosition, _height, _jumps); }

void JumpTo::startWithTarget(Node* target)
{
    JumpBy::startWithTarget(target);
    // This must follow the base call, which records _startPosition. From (10, 0) to (60, 0) the
    // offset is (50, 0), recomputed on every start.
    _delta = _endPosition - _startPosition;
}

// BezierBy, BezierTo ---------------------------------------------------------

BezierBy* BezierBy::create(float duration, const ccBezierConfig& config) { return make<BezierBy>(duration, config); }

bool BezierBy::initWithDuration(float duration, const ccBezierConfig& config)
{
    ActionInterval::initWithDuration(duration);
    _config = config;
    return true;
}

BezierBy* BezierBy::clone() const { return create(_duration, _config); }

BezierBy* BezierBy::reverse() const
{
    ccBezierConfig reversed;
    // All points are offsets from the start, so the old end becomes the new origin and the control
    // points change places. With end (100, 0) and controls (20, 50) and (80, 50), the reverse has
    // end (-100, 0) and controls (-20, 50) and (-80, 50), which traces the same curve backwards.
    reversed.endPosition = -_config.endPosition;
    reversed.controlPoint_1 = _config.controlPoint_2 - _config.endPosition;
    reversed.controlPoint_2 = _config.controlPoint_1 - _config.endPosition;
    return create(_duration, reversed);
}

void BezierBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target)
        _previousPosition = _startPosition = target->getPosition();
}

void BezierBy::update(float time)
{
    if (!_target)
        return;
    // The first point is 0 because the curve is an offset from the start position; stackedStep
    // adds the start and keeps movement from elsewhere.
    const float x = bezierAt(0, _config.controlPoint_1.x, _config.controlPoint_2.x, _config.endPosition.x, time);
    const float y = bezierAt(0, _config.controlPoint_1.y, _config.controlPoint_2.y, _config.endPosition.y, time);
    _target->setPosition(stackedStep(_startPosition, _previousPosition, _target->getPosition(), Vec2(x, y)));
}

BezierTo* BezierTo::create(float duration, const ccBezierConfig& config) { return make<BezierTo>(duration, config); }

bool BezierTo::initWithDuration(float duration, const ccBezierConfig& config)
{
    ActionInterval::initWithDuration(duration);
    // The absolute points stay in _toConfig, and _config, which update reads, is filled only on
    // start. Clones and later runs thus begin from unchanged points.
    _toConfig = config;
    return true;
}

BezierTo* BezierTo::clone() const { return create(_duration, _toConfig); }

void BezierTo::startWithTarget(Node* target)
{
    BezierBy::startWithTarget(target);
    // The points become offsets from the recorded start, as BezierBy's update expects. Starting at
    // (10, 10), an end of (110, 60) turns into (100, 50).
    _config.controlPoint_1 = _toConfig.controlPoint_1 - _startPosition;
    _config.controlPoint_2 = _toConfig.controlPoint_2 - _startPosition;
    _config.endPosition = _toConfig.endPosition - _startPosition;
}

// ScaleTo, ScaleBy -----------------------------------------------------------

ScaleTo* ScaleTo::create(float duration, float scale) { return create(duration, scale, scale, scale); }
// The form with two factors aims at a z scale of 1, whereas the form with one factor scales z as
// well.
ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) { return create(duration, scaleX, scaleY, 1.0f); }

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY, float scaleZ)
{
    return makeWith<ScaleTo, float, float, float, float>(&ScaleTo::initWithDuration, duration, scaleX, scaleY, scaleZ);
}

bool ScaleTo::initWithDuration(float duration, float scale) { return initWithDuration(duration, scale, scale, scale); }

bool ScaleTo::initWithDuration(float duration, float scaleX, float scaleY)
{
    return initWithDuration(duration, scaleX, scaleY, 1.0f);
}

bool ScaleTo::initWithDuration(float duration, float scaleX, float scaleY, float scaleZ)
{
    ActionInterval::initWithDuration(duration);
    _endScaleX = scaleX;
    _endScaleY = scaleY;
    _endScaleZ = scaleZ;
    return true;
}

ScaleTo* ScaleTo::clone() const { return create(_duration, _endScaleX, _endScaleY, _endScaleZ); }

void ScaleTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (!target)
        return;
    // The three axes are handled separately, so a target with unequal scales reaches the end
    // values on all of them at the same time.
    _startScaleX = target->getScaleX();
    _startScaleY = target->getScaleY();
    _startScaleZ = target->getScaleZ();
    _deltaX = _endScaleX - _startScaleX;
    _deltaY = _endScaleY - _startScaleY;
    _deltaZ = _endScaleZ - _startScaleZ;
}

void ScaleTo::update(float time)
{
    if (!_target)
        return;
    _target->setScaleX(_startScaleX + _deltaX * time);
    _target->setScaleY(_startScaleY + _deltaY * time);
    _target->setScaleZ(_startScaleZ + _deltaZ * time);
}

ScaleBy* ScaleBy::create(float duration, float scale) { return create(duration, scale, scale, scale); }
ScaleBy* ScaleBy::create(float duration, float scaleX, float scaleY) { return create(duration, scaleX, scaleY, 1.0f); }

ScaleBy* ScaleBy::create(float duration, float scaleX, float scaleY, float scaleZ)
{
    auto* action = new ScaleBy();
    // For this class the _endScale fields hold factors, not final scales. They are not changed by
    // a run, which is why clone and reverse can use them at any time.
    action->ScaleTo::initWithDuration(duration, scaleX, scaleY, scaleZ);
    action->autorelease();
    return action;
}

ScaleBy* ScaleBy::clone() const { return create(_duration, _endScaleX, _endScaleY, _endScaleZ); }

ScaleBy* ScaleBy::reverse() const
{
    // The way back uses reciprocals: a factor of 4 is undone by 0.25. A factor of 0 has no
    // reciprocal and stays 0, which avoids a division by zero.
    auto inverse = [](float scale) { return scale != 0 ? 1 / scale : 0.0f; };
    return create(_duration, inverse(_endScaleX), inverse(_endScaleY), inverse(_endScaleZ));
}

void ScaleBy::startWithTarget(Node* target)
{
    ScaleTo::startWithTarget(target);
    // The base call sets the start scales but treats the factors as targets, so its deltas are
    // replaced. With a start of 3 and a factor of 2 the delta is 3, and the scale ends at 6.
    _deltaX = _startScaleX * _endScaleX - _startScaleX;
    _deltaY = _startScaleY * _endScaleY - _startScaleY;
    _deltaZ = _startScaleZ * _endScaleZ - _startScaleZ;
}

} // namespace cc
