// Interval actions of the engine stand-in (see ActionInterval.h).
#include "actions/ActionInterval.h"

#include "2d/Animation.h"
#include "2d/Node.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrame.h"
#include "actions/ActionInstant.h"
#include "math/CheckedNumbers.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <typeinfo>

namespace cc {

namespace {

template <class T, class... Args>
T* make(Args&&... args)
{
    auto* action = new T();
    if (!action->initWithDuration(std::forward<Args>(args)...)) {
        delete action;
        return nullptr;
    }
    action->autorelease();
    return action;
}

template <class T, class... Args>
T* makeWith(bool (T::*init)(Args...), Args... args)
{
    auto* action = new T();
    if (!(action->*init)(args...)) {
        delete action;
        return nullptr;
    }
    action->autorelease();
    return action;
}

// An angle brought into (-period, period), and the shortest turn to another.
void shortestTurn(float& start, float& diff, float destination, float period = 360.0f)
{
    start = std::fmod(start, start > 0 ? period : -period);
    diff = destination - start;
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
    start += current - previous;
    previous = start + offset;
    return previous;
}

// A MoveBy or MoveTo for `position`, flat when the original was.
template <class T>
T* createMove(bool is3D, float duration, const Vec3& position)
{
    return is3D ? T::create(duration, position) : T::create(duration, Vec2(position.x, position.y));
}

float bezierAt(float a, float b, float c, float d, float t)
{
    const float u = 1 - t;
    return u * u * u * a + 3 * t * u * u * b + 3 * t * t * u * c + t * t * t * d;
}

// The no-op instant action that pads a sequence or spawn of one action.
class ExtraAction : public FiniteTimeAction {
public:
    static ExtraAction* create()
    {
        auto* action = new ExtraAction();
        action->autorelease();
        return action;
    }
    ExtraAction* clone() const override { return create(); }
    ExtraAction* reverse() const override { return create(); }
};

// Joins actions pairwise from the left: ((a, b), c) ...; a single action
// is paired with a no-op.
template <class T>
bool initFromList(T* self, const Vector<FiniteTimeAction*>& actions)
{
    const ssize_t count = actions.size();
    if (count == 0)
        return false;
    if (count == 1)
        return self->initWithTwoActions(actions.at(0), ExtraAction::create());
    FiniteTimeAction* previous = actions.at(0);
    for (ssize_t i = 1; i < count - 1; ++i)
        previous = T::createWithTwoActions(previous, actions.at(i));
    return self->initWithTwoActions(previous, actions.at(count - 1));
}

template <class T>
T* createFromList(const Vector<FiniteTimeAction*>& actions)
{
    auto* action = new T();
    if (!action->init(actions)) {
        delete action;
        return nullptr;
    }
    action->autorelease();
    return action;
}

// True when the action is of exactly class T, not a subclass: its calls may
// then go to T's own members without dispatch. A false answer only costs
// the dispatch.
template <class T>
bool isExactly(const Action* action)
{
    return &typeid(*action) == &typeid(T);
}

} // namespace

// ActionInterval -------------------------------------------------------------

bool ActionInterval::initWithDuration(float duration)
{
    // A zero duration would divide by zero in step.
    _duration = std::abs(duration) <= FLT_EPSILON ? FLT_EPSILON : duration;
    _elapsed = 0;
    _firstTick = true;
    return true;
}

void ActionInterval::startWithTarget(Node* target)
{
    FiniteTimeAction::startWithTarget(target);
    _elapsed = 0.0f;
    _firstTick = true;
}

// Sequence -------------------------------------------------------------------

namespace {

// How a sequence steps one of its actions.
enum : unsigned char { kDispatched, kMove, kTurn };

unsigned char kindOf(const FiniteTimeAction* action)
{
    if (isExactly<MoveBy>(action) || isExactly<MoveTo>(action))
        return kMove;
    if (isExactly<RotateBy>(action))
        return kTurn;
    return kDispatched;
}

} // namespace

// The moves and turns, the common inner actions, are stepped without
// dispatch.
__attribute__((always_inline)) inline void Sequence::updateInner(FiniteTimeAction* action, unsigned char kind,
                                                                 float time)
{
    if (kind == kMove) {
        auto* move = static_cast<MoveBy*>(action);
        if (!move->ActionInterval::isDone())
            move->move(time);
    } else if (kind == kTurn) {
        auto* turn = static_cast<RotateBy*>(action);
        if (!turn->ActionInterval::isDone())
            turn->turn(time);
    } else if (!action->isDone()) {
        action->update(time);
    }
}

Sequence::~Sequence() = default;

Sequence* Sequence::create(const Vector<FiniteTimeAction*>& actions) { return createFromList<Sequence>(actions); }

Sequence* Sequence::createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two)
{
    return makeWith(&Sequence::initWithTwoActions, one, two);
}

bool Sequence::init(const Vector<FiniteTimeAction*>& actions) { return initFromList(this, actions); }

bool Sequence::initWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two)
{
    if (!one || !two || refusesNesting(one, "Sequence::initWithTwoActions") ||
        refusesNesting(two, "Sequence::initWithTwoActions"))
        return false;
    ActionInterval::initWithDuration(one->getDuration() + two->getDuration());
    _actions[0] = one;
    _actions[1] = two;
    _kinds[0] = kindOf(one);
    _kinds[1] = kindOf(two);
    _ownAdvance = isExactly<Sequence>(this);
    return true;
}

bool Sequence::nests(const Action* action) const
{
    if (action == this)
        return true;
    for (const auto& inner : _actions)
        if (inner && inner->nests(action))
            return true;
    return false;
}

Sequence* Sequence::clone() const
{
    if (!_actions[0] || !_actions[1])
        return nullptr;
    return createWithTwoActions(_actions[0]->clone(), _actions[1]->clone());
}

Sequence* Sequence::reverse() const
{
    if (!_actions[0] || !_actions[1])
        return nullptr;
    FiniteTimeAction* second = _actions[1]->reverse();
    FiniteTimeAction* first = _actions[0]->reverse();
    return second && first ? createWithTwoActions(second, first) : nullptr;
}

void Sequence::startWithTarget(Node* target)
{
    if (!_actions[0] || !_actions[1])
        return;
    _split = _duration > FLT_EPSILON ? _actions[0]->getDuration() / _duration : 0.0f;
    ActionInterval::startWithTarget(target);
    _last = -1;
}

void Sequence::stop()
{
    if (_last != -1 && _actions[_last])
        _actions[_last]->stop();
    ActionInterval::stop();
}

// Most frames stay in the action of the frame before. A branch per action,
// rather than an index, lets the action be read before the time is known.
__attribute__((always_inline)) inline bool Sequence::updateSameAction(float time)
{
    if (time < _split) {
        if (_last == 0) {
            updateInner(_actions[0].get(), _kinds[0], _split != 0 ? time / _split : 1);
            return true;
        }
    } else if (_last == 1) {
        updateInner(_actions[1].get(), _kinds[1], _split == 1 ? 1 : (time - _split) / (1 - _split));
        return true;
    }
    return false;
}

bool Sequence::advance(float dt)
{
    // Both actions are set when the path is taken: the sequence is done
    // when its time is.
    if (!_ownAdvance)
        return ActionInterval::advance(dt);
    const float time = advanceClock(dt);
    if (!updateSameAction(time))
        Sequence::update(time);
    return ActionInterval::isDone();
}

void Sequence::update(float time)
{
    if (!_actions[0] || !_actions[1])
        return;
    if (updateSameAction(time))
        return;

    int found;
    float local;
    if (time < _split) {
        found = 0;
        local = _split != 0 ? time / _split : 1;
    } else {
        found = 1;
        local = _split == 1 ? 1 : (time - _split) / (1 - _split);
    }

    if (found == 1) {
        if (_last == -1) {
            // The first action was skipped over: run it whole.
            _actions[0]->startWithTarget(_target);
            _actions[0]->update(1.0f);
            _actions[0]->stop();
        } else if (_last == 0) {
            _actions[0]->update(1.0f);
            _actions[0]->stop();
        }
    } else if (_last == 1) {
        // Running backwards (a reversed time).
        _actions[1]->update(0);
        _actions[1]->stop();
    }

    if (found == _last && _actions[found]->isDone())
        return;
    if (found != _last)
        _actions[found]->startWithTarget(_target);
    _actions[found]->update(local);
    _last = found;
    _runningInner = _actions[found].get();
}

// Repeat ---------------------------------------------------------------------

Repeat::~Repeat() = default;

Repeat* Repeat::create(FiniteTimeAction* action, unsigned int times)
{
    return makeWith(&Repeat::initWithAction, action, times);
}

bool Repeat::initWithAction(FiniteTimeAction* action, unsigned int times)
{
    if (!action || refusesNesting(action, "Repeat::initWithAction"))
        return false;
    ActionInterval::initWithDuration(action->getDuration() * static_cast<float>(times));
    _times = times;
    _innerAction = action;
    _total = 0;
    return true;
}

Repeat* Repeat::clone() const { return _innerAction ? create(_innerAction->clone(), _times) : nullptr; }

Repeat* Repeat::reverse() const
{
    FiniteTimeAction* reversed = _innerAction ? _innerAction->reverse() : nullptr;
    return reversed ? create(reversed, _times) : nullptr;
}

void Repeat::startWithTarget(Node* target)
{
    _total = 0;
    ActionInterval::startWithTarget(target);
    if (!_innerAction)
        return;
    _nextDt = _innerAction->getDuration() / _duration;
    _innerAction->startWithTarget(target);
}

void Repeat::stop()
{
    if (_innerAction)
        _innerAction->stop();
    ActionInterval::stop();
}

// Every pass of the inner action gets its update(1) and a restart, also
// several passes within one frame; an instant inner action runs exactly
// `times` times.
void Repeat::update(float time)
{
    if (!_innerAction)
        return;
    const float share = _innerAction->getDuration() / _duration;
    if (time >= _nextDt) {
        while (time >= _nextDt && _total < _times) {
            _innerAction->update(1.0f);
            ++_total;
            _innerAction->stop();
            _innerAction->startWithTarget(_target);
            _nextDt = share * static_cast<float>(_total + 1);
        }
        // The last pass ends exactly at the end.
        if (std::abs(time - 1.0f) < FLT_EPSILON && _total < _times) {
            _innerAction->update(1.0f);
            ++_total;
        }
        if (_total == _times)
            _innerAction->stop();
        else if (dynamic_cast<ActionInstant*>(_innerAction.get()) == nullptr)
            _innerAction->update((time - (_nextDt - share)) / (share > 0 ? share : 1.0f));
    } else {
        _innerAction->update(std::fmod(time * static_cast<float>(_times), 1.0f));
    }
}

bool Repeat::isDone() const { return _total == _times; }

// RepeatForever --------------------------------------------------------------

void Repeat::setInnerAction(FiniteTimeAction* action)
{
    if (!refusesNesting(action, "Repeat::setInnerAction"))
        _innerAction = action;
}

bool Repeat::nests(const Action* action) const
{
    return action == this || (_innerAction && _innerAction->nests(action));
}

RepeatForever::~RepeatForever() = default;

RepeatForever* RepeatForever::create(ActionInterval* action) { return makeWith(&RepeatForever::initWithAction, action); }

bool RepeatForever::initWithAction(ActionInterval* action)
{
    if (!action || refusesNesting(action, "RepeatForever::initWithAction"))
        return false;
    _innerAction = action;
    return true;
}

void RepeatForever::setInnerAction(ActionInterval* action)
{
    if (!refusesNesting(action, "RepeatForever::setInnerAction"))
        _innerAction = action;
}

bool RepeatForever::nests(const Action* action) const
{
    return action == this || (_innerAction && _innerAction->nests(action));
}

RepeatForever* RepeatForever::clone() const { return _innerAction ? create(_innerAction->clone()) : nullptr; }

RepeatForever* RepeatForever::reverse() const
{
    ActionInterval* reversed = _innerAction ? _innerAction->reverse() : nullptr;
    return reversed ? create(reversed) : nullptr;
}

void RepeatForever::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (_innerAction)
        _innerAction->startWithTarget(target);
}

void RepeatForever::stop()
{
    if (_innerAction)
        _innerAction->stop();
    ActionInterval::stop();
}

void RepeatForever::step(float dt)
{
    if (!_innerAction)
        return;
    _innerAction->step(dt);
    if (_innerAction->isDone() && _innerAction->getDuration() > 0) {
        // Carry the time past the end into the next pass.
        float overshoot = _innerAction->getElapsed() - _innerAction->getDuration();
        if (overshoot > _innerAction->getDuration())
            overshoot = std::fmod(overshoot, _innerAction->getDuration());
        _innerAction->startWithTarget(_target);
        _innerAction->step(0.0f);
        _innerAction->step(overshoot);
    }
}

// Spawn ----------------------------------------------------------------------

Spawn::~Spawn() = default;

Spawn* Spawn::create(const Vector<FiniteTimeAction*>& actions) { return createFromList<Spawn>(actions); }

Spawn* Spawn::createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two)
{
    return makeWith(&Spawn::initWithTwoActions, one, two);
}

bool Spawn::init(const Vector<FiniteTimeAction*>& actions) { return initFromList(this, actions); }

bool Spawn::initWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two)
{
    if (!one || !two || refusesNesting(one, "Spawn::initWithTwoActions") ||
        refusesNesting(two, "Spawn::initWithTwoActions"))
        return false;
    const float d1 = one->getDuration();
    const float d2 = two->getDuration();
    ActionInterval::initWithDuration(std::max(d1, d2));
    _one = one;
    _two = two;
    // The shorter one waits out the longer one.
    if (d1 > d2)
        _two = Sequence::createWithTwoActions(two, DelayTime::create(d1 - d2));
    else if (d1 < d2)
        _one = Sequence::createWithTwoActions(one, DelayTime::create(d2 - d1));
    return true;
}

bool Spawn::nests(const Action* action) const
{
    return action == this || (_one && _one->nests(action)) || (_two && _two->nests(action));
}

Spawn* Spawn::clone() const { return _one && _two ? createWithTwoActions(_one->clone(), _two->clone()) : nullptr; }

Spawn* Spawn::reverse() const
{
    if (!_one || !_two)
        return nullptr;
    FiniteTimeAction* one = _one->reverse();
    FiniteTimeAction* two = _two->reverse();
    return one && two ? createWithTwoActions(one, two) : nullptr;
}

void Spawn::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (_one)
        _one->startWithTarget(target);
    if (_two)
        _two->startWithTarget(target);
}

void Spawn::stop()
{
    if (_one)
        _one->stop();
    if (_two)
        _two->stop();
    ActionInterval::stop();
}

void Spawn::update(float time)
{
    if (_one)
        _one->update(time);
    if (_two)
        _two->update(time);
}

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
    return _is3D ? create(_duration, _dstAngle) : create(_duration, _dstAngle.x, _dstAngle.y);
}

void RotateTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (!target)
        return;
    if (_is3D) {
        _startAngle = target->getRotation3D();
    } else {
        _startAngle.x = target->getRotationSkewX();
        _startAngle.y = target->getRotationSkewY();
    }
    shortestTurn(_startAngle.x, _diffAngle.x, _dstAngle.x);
    shortestTurn(_startAngle.y, _diffAngle.y, _dstAngle.y);
    shortestTurn(_startAngle.z, _diffAngle.z, _dstAngle.z);
}

void RotateTo::update(float time)
{
    if (!_target)
        return;
    if (_is3D) {
        _target->setRotation3D(_startAngle + _diffAngle * time);
    } else if (_startAngle.x == _startAngle.y && _diffAngle.x == _diffAngle.y) {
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
    return _is3D ? create(_duration, -_deltaAngle) : create(_duration, -_deltaAngle.x, -_deltaAngle.y);
}

void RotateBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (!target)
        return;
    if (_is3D) {
        _startAngle = target->getRotation3D();
    } else {
        _startAngle.x = target->getRotationSkewX();
        _startAngle.y = target->getRotationSkewY();
    }
}

bool RotateBy::advance(float dt)
{
    if (!isExactly<RotateBy>(this))
        return ActionInterval::advance(dt);
    RotateBy::update(advanceClock(dt));
    return ActionInterval::isDone();
}

__attribute__((always_inline)) inline void RotateBy::turn(float time)
{
    if (!_target)
        return;
    if (_is3D) {
        _target->setRotation3D(_startAngle + _deltaAngle * time);
    } else if (_startAngle.x == _startAngle.y && _deltaAngle.x == _deltaAngle.y) {
        _target->setRotation(_startAngle.x + _deltaAngle.x * time);
    } else {
        _target->setRotationSkewX(_startAngle.x + _deltaAngle.x * time);
        _target->setRotationSkewY(_startAngle.y + _deltaAngle.y * time);
    }
}

void RotateBy::update(float time) { turn(time); }

// MoveBy, MoveTo -------------------------------------------------------------

MoveBy* MoveBy::create(float duration, const Vec2& deltaPosition) { return make<MoveBy>(duration, deltaPosition); }
MoveBy* MoveBy::create(float duration, const Vec3& deltaPosition) { return make<MoveBy>(duration, deltaPosition); }

bool MoveBy::initWithDuration(float duration, const Vec2& deltaPosition)
{
    initWithDuration(duration, Vec3(deltaPosition.x, deltaPosition.y, 0));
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
    return createMove<MoveBy>(_is3D, _duration, -_positionDelta);
}

void MoveBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target)
        _previousPosition = _startPosition = target->getPosition3D();
}

bool MoveBy::advance(float dt)
{
    if (!isExactly<MoveBy>(this) && !isExactly<MoveTo>(this))
        return ActionInterval::advance(dt);
    MoveBy::update(advanceClock(dt));
    return ActionInterval::isDone();
}

__attribute__((always_inline)) inline void MoveBy::move(float time)
{
    if (!_target)
        return;
    // The stackable step written out: built this way the new position goes
    // to setPosition3D as one pair and one float, which it reads back as
    // such; three single stores read back as a pair stall the read.
    const Vec3 current = _target->getPosition3D();
    _startPosition += current - _previousPosition;
    const Vec3 position = _startPosition + _positionDelta * time;
    _previousPosition = position;
    _target->setPosition3D(position);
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
    _endPosition = position;
    _is3D = true;
    return true;
}

MoveTo* MoveTo::clone() const
{
    return createMove<MoveTo>(_is3D, _duration, _endPosition);
}

void MoveTo::startWithTarget(Node* target)
{
    MoveBy::startWithTarget(target);
    if (!target)
        return;
    _positionDelta = _endPosition - target->getPosition3D();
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

SkewBy* SkewBy::clone() const { return create(_duration, _skewX, _skewY); }
SkewBy* SkewBy::reverse() const { return create(_duration, -_skewX, -_skewY); }

void SkewBy::startWithTarget(Node* target)
{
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
    if (jumps < 0)
        return false;
    ActionInterval::initWithDuration(duration);
    _delta = position;
    _height = height;
    _jumps = jumps;
    return true;
}

JumpBy* JumpBy::clone() const { return create(_duration, _delta, _height, _jumps); }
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
    const float fraction = std::fmod(time * static_cast<float>(_jumps), 1.0f);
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
    _endPosition = position;
    return true;
}

JumpTo* JumpTo::clone() const { return create(_duration, _endPosition, _height, _jumps); }

void JumpTo::startWithTarget(Node* target)
{
    JumpBy::startWithTarget(target);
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
    const float x = bezierAt(0, _config.controlPoint_1.x, _config.controlPoint_2.x, _config.endPosition.x, time);
    const float y = bezierAt(0, _config.controlPoint_1.y, _config.controlPoint_2.y, _config.endPosition.y, time);
    _target->setPosition(stackedStep(_startPosition, _previousPosition, _target->getPosition(), Vec2(x, y)));
}

BezierTo* BezierTo::create(float duration, const ccBezierConfig& config) { return make<BezierTo>(duration, config); }

bool BezierTo::initWithDuration(float duration, const ccBezierConfig& config)
{
    ActionInterval::initWithDuration(duration);
    _toConfig = config;
    return true;
}

BezierTo* BezierTo::clone() const { return create(_duration, _toConfig); }

void BezierTo::startWithTarget(Node* target)
{
    BezierBy::startWithTarget(target);
    _config.controlPoint_1 = _toConfig.controlPoint_1 - _startPosition;
    _config.controlPoint_2 = _toConfig.controlPoint_2 - _startPosition;
    _config.endPosition = _toConfig.endPosition - _startPosition;
}

// ScaleTo, ScaleBy -----------------------------------------------------------

ScaleTo* ScaleTo::create(float duration, float scale) { return create(duration, scale, scale, scale); }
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
    action->ScaleTo::initWithDuration(duration, scaleX, scaleY, scaleZ);
    action->autorelease();
    return action;
}

ScaleBy* ScaleBy::clone() const { return create(_duration, _endScaleX, _endScaleY, _endScaleZ); }

ScaleBy* ScaleBy::reverse() const
{
    auto inverse = [](float scale) { return scale != 0 ? 1 / scale : 0.0f; };
    return create(_duration, inverse(_endScaleX), inverse(_endScaleY), inverse(_endScaleZ));
}

void ScaleBy::startWithTarget(Node* target)
{
    ScaleTo::startWithTarget(target);
    _deltaX = _startScaleX * _endScaleX - _startScaleX;
    _deltaY = _startScaleY * _endScaleY - _startScaleY;
    _deltaZ = _startScaleZ * _endScaleZ - _startScaleZ;
}

// Blink ----------------------------------------------------------------------

Blink* Blink::create(float duration, int blinks)
{
    return makeWith<Blink, float, int>(&Blink::initWithDuration, duration, blinks);
}

bool Blink::initWithDuration(float duration, int blinks)
{
    if (blinks < 0)
        return false;
    ActionInterval::initWithDuration(duration);
    _times = blinks;
    return true;
}

Blink* Blink::clone() const { return create(_duration, _times); }
Blink* Blink::reverse() const { return create(_duration, _times); }

void Blink::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target)
        _originalState = target->isVisible();
}

void Blink::stop()
{
    if (_target)
        _target->setVisible(_originalState);
    ActionInterval::stop();
}

void Blink::update(float time)
{
    if (!_target || isDone() || _times <= 0)
        return;
    const float slice = 1.0f / static_cast<float>(_times);
    const float within = std::fmod(time, slice);
    _target->setVisible(within > slice / 2);
}

// FadeTo, FadeIn, FadeOut ----------------------------------------------------

FadeTo* FadeTo::create(float duration, GLubyte opacity)
{
    return makeWith<FadeTo, float, GLubyte>(&FadeTo::initWithDuration, duration, opacity);
}

bool FadeTo::initWithDuration(float duration, GLubyte opacity)
{
    ActionInterval::initWithDuration(duration);
    _toOpacity = opacity;
    return true;
}

FadeTo* FadeTo::clone() const { return create(_duration, _toOpacity); }

void FadeTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target)
        _fromOpacity = target->getOpacity();
}

void FadeTo::update(float time)
{
    if (_target)
        _target->setOpacity(static_cast<GLubyte>(clampedInt(_fromOpacity + (_toOpacity - _fromOpacity) * time, 0, 255)));
}

namespace {

// A FadeIn or FadeOut that fades to `opacity`.
template <class T>
T* createFade(float duration, GLubyte opacity)
{
    auto* action = new T();
    action->FadeTo::initWithDuration(duration, opacity);
    action->autorelease();
    return action;
}

// The Opposite fade of `fade`, ending where `fade` started.
template <class Opposite, class T>
FadeTo* reverseFade(const T* fade)
{
    auto* action = Opposite::create(fade->getDuration());
    action->setReverseAction(const_cast<T*>(fade));
    return action;
}

} // namespace

FadeIn::~FadeIn() = default;

FadeIn* FadeIn::create(float duration) { return createFade<FadeIn>(duration, 255); }

void FadeIn::setReverseAction(FadeTo* action) { _reverseAction = action; }

FadeIn* FadeIn::clone() const { return create(_duration); }

FadeTo* FadeIn::reverse() const { return reverseFade<FadeOut>(this); }

void FadeIn::startWithTarget(Node* target)
{
    _toOpacity = _reverseAction ? _reverseAction->_fromOpacity : 255;
    FadeTo::startWithTarget(target);
}

FadeOut::~FadeOut() = default;

FadeOut* FadeOut::create(float duration) { return createFade<FadeOut>(duration, 0); }

void FadeOut::setReverseAction(FadeTo* action) { _reverseAction = action; }

FadeOut* FadeOut::clone() const { return create(_duration); }

FadeTo* FadeOut::reverse() const { return reverseFade<FadeIn>(this); }

void FadeOut::startWithTarget(Node* target)
{
    _toOpacity = _reverseAction ? _reverseAction->_fromOpacity : 0;
    FadeTo::startWithTarget(target);
}

// TintTo, TintBy -------------------------------------------------------------

TintTo* TintTo::create(float duration, GLubyte red, GLubyte green, GLubyte blue)
{
    return makeWith<TintTo, float, GLubyte, GLubyte, GLubyte>(&TintTo::initWithDuration, duration, red, green, blue);
}

TintTo* TintTo::create(float duration, const Color3B& color) { return create(duration, color.r, color.g, color.b); }

bool TintTo::initWithDuration(float duration, GLubyte red, GLubyte green, GLubyte blue)
{
    ActionInterval::initWithDuration(duration);
    _to = Color3B(red, green, blue);
    return true;
}

TintTo* TintTo::clone() const { return create(_duration, _to); }

void TintTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target)
        _from = target->getColor();
}

void TintTo::update(float time)
{
    if (!_target)
        return;
    auto channel = [time](GLubyte from, GLubyte to) {
        return static_cast<GLubyte>(clampedInt(from + (to - from) * time, 0, 255));
    };
    _target->setColor(Color3B(channel(_from.r, _to.r), channel(_from.g, _to.g), channel(_from.b, _to.b)));
}

TintBy* TintBy::create(float duration, short deltaRed, short deltaGreen, short deltaBlue)
{
    return makeWith<TintBy, float, short, short, short>(&TintBy::initWithDuration, duration, deltaRed, deltaGreen,
                                                        deltaBlue);
}

bool TintBy::initWithDuration(float duration, short deltaRed, short deltaGreen, short deltaBlue)
{
    ActionInterval::initWithDuration(duration);
    _deltaR = deltaRed;
    _deltaG = deltaGreen;
    _deltaB = deltaBlue;
    return true;
}

TintBy* TintBy::clone() const { return create(_duration, _deltaR, _deltaG, _deltaB); }

TintBy* TintBy::reverse() const
{
    return create(_duration, static_cast<short>(-_deltaR), static_cast<short>(-_deltaG), static_cast<short>(-_deltaB));
}

void TintBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (!target)
        return;
    const Color3B color = target->getColor();
    _fromR = color.r;
    _fromG = color.g;
    _fromB = color.b;
}

void TintBy::update(float time)
{
    if (!_target)
        return;
    auto channel = [time](short from, short delta) {
        return static_cast<GLubyte>(clampedInt(from + delta * time, 0, 255));
    };
    _target->setColor(Color3B(channel(_fromR, _deltaR), channel(_fromG, _deltaG), channel(_fromB, _deltaB)));
}

// DelayTime, ReverseTime -----------------------------------------------------

DelayTime* DelayTime::create(float duration)
{
    auto* action = new DelayTime();
    action->initWithDuration(duration);
    action->autorelease();
    return action;
}

DelayTime* DelayTime::clone() const { return create(_duration); }
DelayTime* DelayTime::reverse() const { return create(_duration); }

ReverseTime::~ReverseTime() = default;

ReverseTime* ReverseTime::create(FiniteTimeAction* action)
{
    return makeWith(&ReverseTime::initWithAction, action);
}

bool ReverseTime::initWithAction(FiniteTimeAction* action)
{
    if (!action || refusesNesting(action, "ReverseTime::initWithAction"))
        return false;
    ActionInterval::initWithDuration(action->getDuration());
    _other = action;
    return true;
}

bool ReverseTime::nests(const Action* action) const
{
    return action == this || (_other && _other->nests(action));
}

ReverseTime* ReverseTime::clone() const { return _other ? create(_other->clone()) : nullptr; }
ReverseTime* ReverseTime::reverse() const { return _other ? create(_other->clone()) : nullptr; }

void ReverseTime::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (_other)
        _other->startWithTarget(target);
}

void ReverseTime::stop()
{
    if (_other)
        _other->stop();
    ActionInterval::stop();
}

void ReverseTime::update(float time)
{
    if (_other)
        _other->update(1 - time);
}

// TargetedAction -------------------------------------------------------------

TargetedAction::~TargetedAction() = default;

TargetedAction* TargetedAction::create(Node* target, FiniteTimeAction* action)
{
    return makeWith(&TargetedAction::initWithTarget, target, action);
}

bool TargetedAction::initWithTarget(Node* target, FiniteTimeAction* action)
{
    if (!action || refusesNesting(action, "TargetedAction::initWithTarget"))
        return false;
    ActionInterval::initWithDuration(action->getDuration());
    _forcedTarget = target;
    _action = action;
    return true;
}

bool TargetedAction::nests(const Action* action) const
{
    return action == this || (_action && _action->nests(action));
}

void TargetedAction::setForcedTarget(Node* target) { _forcedTarget = target; }

TargetedAction* TargetedAction::clone() const
{
    return _action ? create(_forcedTarget.get(), _action->clone()) : nullptr;
}

TargetedAction* TargetedAction::reverse() const
{
    FiniteTimeAction* reversed = _action ? _action->reverse() : nullptr;
    return reversed ? create(_forcedTarget.get(), reversed) : nullptr;
}

void TargetedAction::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (_action)
        _action->startWithTarget(_forcedTarget.get());
}

void TargetedAction::stop()
{
    if (_action)
        _action->stop();
    ActionInterval::stop();
}

void TargetedAction::update(float time)
{
    if (_action)
        _action->update(time);
}

// ActionFloat ----------------------------------------------------------------

ActionFloat* ActionFloat::create(float duration, float from, float to, ActionFloatCallback callback)
{
    auto* action = new ActionFloat();
    action->initWithDuration(duration, from, to, std::move(callback));
    action->autorelease();
    return action;
}

bool ActionFloat::initWithDuration(float duration, float from, float to, ActionFloatCallback callback)
{
    ActionInterval::initWithDuration(duration);
    _from = from;
    _to = to;
    _callback = std::move(callback);
    return true;
}

ActionFloat* ActionFloat::clone() const { return create(_duration, _from, _to, _callback); }
ActionFloat* ActionFloat::reverse() const { return create(_duration, _to, _from, _callback); }

void ActionFloat::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _delta = _to - _from;
}

void ActionFloat::update(float time)
{
    if (_callback)
        _callback(_from + _delta * time);
}

// Animate --------------------------------------------------------------------

Animate::Animate() = default;
Animate::~Animate() = default;

Animate* Animate::create(Animation* animation) { return makeWith(&Animate::initWithAnimation, animation); }

bool Animate::initWithAnimation(Animation* animation)
{
    if (!animation)
        return false;
    const float single = animation->getDuration();
    ActionInterval::initWithDuration(single * static_cast<float>(animation->getLoops()));
    _nextFrame = 0;
    _currentFrameIndex = 0;
    _executedLoops = 0;
    setAnimation(animation);
    return true;
}

void Animate::setAnimation(Animation* animation)
{
    _animation = animation;
    _splitTimes.clear();
    if (!animation)
        return;
    // Without delay units every frame starts at once.
    const float total = animation->getTotalDelayUnits();
    float accumulated = 0;
    for (AnimationFrame* frame : animation->getFrames()) {
        _splitTimes.push_back(total > 0 ? accumulated / total : 0.0f);
        accumulated += frame->getDelayUnits();
    }
}

Animate* Animate::clone() const { return _animation ? create(_animation->clone()) : nullptr; }

Animate* Animate::reverse() const
{
    if (!_animation)
        return nullptr;
    Vector<AnimationFrame*> frames;
    const auto& original = _animation->getFrames();
    for (auto it = original.rbegin(); it != original.rend(); ++it)
        frames.pushBack((*it)->clone());
    auto* reversed = Animation::create(frames, _animation->getDelayPerUnit(), _animation->getLoops());
    reversed->setRestoreOriginalFrame(_animation->getRestoreOriginalFrame());
    return create(reversed);
}

void Animate::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    auto* sprite = dynamic_cast<Sprite*>(target);
    _originalFrame = sprite && _animation && _animation->getRestoreOriginalFrame() ? sprite->getSpriteFrame() : nullptr;
    _nextFrame = 0;
    _executedLoops = 0;
}

void Animate::stop()
{
    auto* sprite = dynamic_cast<Sprite*>(_target);
    if (sprite && _originalFrame && _animation && _animation->getRestoreOriginalFrame())
        sprite->setSpriteFrame(_originalFrame.get());
    ActionInterval::stop();
}

void Animate::update(float time)
{
    if (!_animation)
        return;
    if (!(time >= 0.0f))
        time = 0.0f;  // a script's own call may pass any number
    // The last update (time 1) shows the last frame of the last loop.
    if (time < 1.0f) {
        time *= static_cast<float>(_animation->getLoops());
        const auto loop = static_cast<unsigned int>(time);
        if (loop > _executedLoops) {
            _nextFrame = 0;
            ++_executedLoops;
        }
        time = std::fmod(time, 1.0f);
    }
    const auto& frames = _animation->getFrames();
    const int count = static_cast<int>(std::min(frames.size(), static_cast<ssize_t>(_splitTimes.size())));
    auto* sprite = dynamic_cast<Sprite*>(_target);
    for (int i = _nextFrame; i < count; ++i) {
        if (_splitTimes[static_cast<size_t>(i)] > time)
            break;
        _currentFrameIndex = i;
        if (sprite)
            sprite->setSpriteFrame(frames.at(i)->getSpriteFrame());
        _nextFrame = i + 1;
    }
}

// Speed --------------------------------------------------------------------

Speed::~Speed() = default;

Speed* Speed::create(ActionInterval* action, float speed)
{
    auto* result = new Speed();
    if (!result->initWithAction(action, speed)) {
        delete result;
        return nullptr;
    }
    result->autorelease();
    return result;
}

bool Speed::initWithAction(ActionInterval* action, float speed)
{
    if (!action || refusesNesting(action, "Speed::initWithAction"))
        return false;
    _innerAction = action;
    _speed = speed;
    return true;
}

void Speed::setInnerAction(ActionInterval* action)
{
    if (action != _innerAction.get() && !refusesNesting(action, "Speed::setInnerAction"))
        _innerAction = action;
}

bool Speed::nests(const Action* action) const
{
    return action == this || (_innerAction && _innerAction->nests(action));
}

Speed* Speed::clone() const
{
    return _innerAction ? Speed::create(_innerAction->clone(), _speed) : nullptr;
}

Speed* Speed::reverse() const
{
    ActionInterval* reversed = _innerAction ? _innerAction->reverse() : nullptr;
    return reversed ? Speed::create(reversed, _speed) : nullptr;
}

void Speed::startWithTarget(Node* target)
{
    Action::startWithTarget(target);
    if (_innerAction)
        _innerAction->startWithTarget(target);
}

void Speed::stop()
{
    if (_innerAction)
        _innerAction->stop();
    Action::stop();
}

void Speed::step(float dt)
{
    if (_innerAction)
        _innerAction->step(dt * _speed);
}

bool Speed::isDone() const { return !_innerAction || _innerAction->isDone(); }

} // namespace cc
