// Interval actions of the engine stand-in (see ActionInterval.h): the base,
// the composites (Sequence, Repeat, RepeatForever, Spawn), the actions of time
// (DelayTime, ReverseTime, TargetedAction) and Speed.
#include "actions/ActionInterval.h"

#include "2d/Node.h"
#include "actions/ActionInstant.h"
#include "actions/IntervalSupport.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace cc {

using interval::isExactly;
using interval::make;
using interval::makeWith;

namespace {

// The no-op instant action that pads a sequence or spawn of one action.
class ExtraAction : public FiniteTimeAction {
public:
    // The new action goes to the autorelease pool, so a holder has to retain it, as the RefPtr
    // members of the composites do.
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
    // An empty list fails here, which makes createFromList return null instead of an action that
    // does nothing.
    const ssize_t count = actions.size();
    if (count == 0)
        return false;
    if (count == 1)
        return self->initWithTwoActions(actions.at(0), ExtraAction::create());
    FiniteTimeAction* previous = actions.at(0);
    // With four actions a, b, c and d the loop builds ((a, b), c), and the return below joins that
    // with d in self. The last action is left out of the loop so that the outermost pair is self
    // and not a further object.
    for (ssize_t i = 1; i < count - 1; ++i)
        previous = T::createWithTwoActions(previous, actions.at(i));
    return self->initWithTwoActions(previous, actions.at(count - 1));
}

// Shared by Sequence and Spawn: T needs an init that takes the list and fails on a bad one.
template <class T>
T* createFromList(const Vector<FiniteTimeAction*>& actions)
{
    auto* action = new T();
    if (!action->init(actions)) {
        // A plain delete is right here because the action has not yet been handed to the
        // autorelease pool.
        delete action;
        return nullptr;
    }
    action->autorelease();
    return action;
}

} // namespace

// ActionInterval -------------------------------------------------------------

bool ActionInterval::initWithDuration(float duration)
{
    // A zero duration would divide by zero in step.
    _duration = std::abs(duration) <= FLT_EPSILON ? FLT_EPSILON : duration;
    _elapsed = 0;
    // The first step after a start counts no time, so the action shows its progress of 0 before it
    // moves on, however long that frame was.
    _firstTick = true;
    return true;
}

// Clears the clock on each start, so that one action object can be run again, as Repeat and
// RepeatForever do with their inner action.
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

// The types must match exactly: a subclass could override update, and the direct calls in
// updateInner would pass it by. MoveTo counts as a move because it inherits the update of MoveBy
// and changes only how it starts.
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
    // The casts hold only while kind was found by kindOf for this same action. The qualified
    // isDone calls avoid virtual dispatch too. In the last branch the isDone test keeps an instant
    // action, done after its first update, from running again in later frames.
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
    // Everything is checked before a member is written, so a refused pair leaves the sequence as
    // it was.
    if (!one || !two || refusesNesting(one, "Sequence::initWithTwoActions") ||
        refusesNesting(two, "Sequence::initWithTwoActions"))
        return false;
    // Two actions without length add up to 0, which initWithDuration raises to FLT_EPSILON.
    ActionInterval::initWithDuration(one->getDuration() + two->getDuration());
    _actions[0] = one;
    _actions[1] = two;
    // The kinds must be set together with the actions, since updateInner casts by them without a
    // further check.
    _kinds[0] = kindOf(one);
    _kinds[1] = kindOf(two);
    // A subclass takes the ordinary path, because advance calls Sequence::update by name and would
    // miss an override.
    _ownAdvance = isExactly<Sequence>(this);
    return true;
}

// An action counts as nesting itself, and the question is passed down, so a match is found at any
// depth.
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

// Both the order and the actions are reversed: (a, b) becomes (reverse of b, reverse of a). If
// either has no reverse, as with MoveTo, the whole sequence has none and the result is null.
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
    // The share of the time that belongs to the first action: 1 s followed by 3 s gives 0.25. For
    // a sequence without length it is 0, so any progress falls to the second action and update
    // runs the first one whole beforehand.
    _split = _duration > FLT_EPSILON ? _actions[0]->getDuration() / _duration : 0.0f;
    ActionInterval::startWithTarget(target);
    // No action has been started yet. Each is started by update when its turn comes, so the second
    // one sees the target as the first one left it.
    _last = -1;
}

void Sequence::stop()
{
    // One action at most is running: update stops the old one before it starts the other.
    if (_last != -1 && _actions[_last])
        _actions[_last]->stop();
    ActionInterval::stop();
}

// Most frames stay in the action of the frame before. A branch per action,
// rather than an index, lets the action be read before the time is known.
__attribute__((always_inline)) inline bool Sequence::updateSameAction(float time)
{
    // Progress is rescaled to the action's own 0 to 1. With a split of 0.25, a time of 0.1 is 0.4
    // of the first action and a time of 0.625 is 0.5 of the second. When the action has to change,
    // nothing is touched and false is returned.
    if (time < _split) {
        if (_last == 0) {
            updateInner(_actions[0].get(), _kinds[0], _split != 0 ? time / _split : 1);
            return true;
        }
    } else if (_last == 1) {
        // A split of 1 means that the second action has no length; it gets its end value at once,
        // which also avoids a division by zero.
        updateInner(_actions[1].get(), _kinds[1], _split == 1 ? 1 : (time - _split) / (1 - _split));
        return true;
    }
    return false;
}

// Steps the sequence and returns whether it is done.
bool Sequence::advance(float dt)
{
    // Both actions are set when the path is taken: the sequence is done
    // when its time is.
    if (!_ownAdvance)
        return ActionInterval::advance(dt);
    const float time = advanceClock(dt);
    // On a change of action the full update does the stopping and starting; other frames skip it.
    if (!updateSameAction(time))
        Sequence::update(time);
    return ActionInterval::isDone();
}

void Sequence::update(float time)
{
    if (!_actions[0] || !_actions[1])
        return;
    // Needed for callers that come straight to update, such as an outer sequence or a Repeat.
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

    // The first action is brought to its end and stopped before the second starts, even if a long
    // frame jumped past the split. Otherwise the target would stay short of the first action's
    // final state and the second would start from there.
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
        // The second action was put back to its beginning above and is stopped, so the first can
        // be started again below.
        _actions[1]->stop();
    }

    if (found == _last && _actions[found]->isDone())
        return;
    if (found != _last)
        _actions[found]->startWithTarget(_target);
    // The start above has to come first, because actions record their starting values there and
    // compute from them here.
    _actions[found]->update(local);
    // Lets the next frame take the short path in updateSameAction.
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
    // Four passes of 0.5 s last 2 s. With zero passes the length becomes FLT_EPSILON, and isDone
    // is true from the start because _total equals _times.
    ActionInterval::initWithDuration(action->getDuration() * static_cast<float>(times));
    _times = times;
    _innerAction = action;
    _total = 0;
    return true;
}

// The copy gets the inner action and the number of passes, but starts with no passes counted.
Repeat* Repeat::clone() const { return _innerAction ? create(_innerAction->clone(), _times) : nullptr; }

// Each pass is reversed and their number stays the same; an inner action without a reverse gives
// null.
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
    // The progress at which the first pass ends: 0.5 s out of 2 s gives 0.25.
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
        // With four passes and a share of 0.25, a first frame at 0.6 ends the passes at 0.25 and
        // 0.5 and leaves _nextDt at 0.75. An inner action of length 0 keeps _nextDt at 0, so the
        // test on _total is what ends the loop.
        while (time >= _nextDt && _total < _times) {
            _innerAction->update(1.0f);
            ++_total;
            _innerAction->stop();
            _innerAction->startWithTarget(_target);
            // Computed from the count rather than added up, so that rounding errors do not grow
            // from pass to pass.
            _nextDt = share * static_cast<float>(_total + 1);
        }
        // The last pass ends exactly at the end.
        if (std::abs(time - 1.0f) < FLT_EPSILON && _total < _times) {
            // Reached when rounding puts the last boundary just above 1 and the loop misses it.
            // Without this count _total would stay below _times and isDone would never turn true.
            _innerAction->update(1.0f);
            ++_total;
        }
        // The loop restarts the inner action after the last pass too, so it is stopped again here.
        // An instant action gets no partial update, since any update is a full run of it. Others
        // get the rest of the frame: at 0.6 with _nextDt at 0.75 that is (0.6 - 0.5) / 0.25 = 0.4.
        if (_total == _times)
            _innerAction->stop();
        else if (dynamic_cast<ActionInstant*>(_innerAction.get()) == nullptr)
            _innerAction->update((time - (_nextDt - share)) / (share > 0 ? share : 1.0f));
    } else {
        // No pass ends in this frame, so only the place within the pass counts: 0.1 of four passes
        // is 0.4 of the first.
        _innerAction->update(std::fmod(time * static_cast<float>(_times), 1.0f));
    }
}

// Goes by finished passes and not by the clock, so the action is not done before its last pass has
// had its update(1).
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

// The inner action is reversed once and that reverse is repeated; null when it has none.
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
    // The seconds are passed on as they are, because the inner action keeps its own clock and this
    // one has no progress of its own.
    _innerAction->step(dt);
    // The test for a length above 0 also protects the fmod below from dividing by zero.
    if (_innerAction->isDone() && _innerAction->getDuration() > 0) {
        // Carry the time past the end into the next pass.
        float overshoot = _innerAction->getElapsed() - _innerAction->getDuration();
        // Passes that a long frame skipped completely are dropped, not replayed: with a 1 s pass,
        // an overshoot of 2.5 s becomes 0.5 s.
        if (overshoot > _innerAction->getDuration())
            overshoot = std::fmod(overshoot, _innerAction->getDuration());
        _innerAction->startWithTarget(_target);
        // The first step after a start counts no time. This empty step uses it up; without it the
        // overshoot would be lost and each pass would drift later.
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
    // Both actions are made equally long, so that update can hand the same progress to each. With
    // 1 s and 3 s, the first becomes a sequence of itself and a 2 s delay.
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

// An action that was padded sits inside a sequence, which passes the question on, so it is still
// found.
bool Spawn::nests(const Action* action) const
{
    return action == this || (_one && _one->nests(action)) || (_two && _two->nests(action));
}

Spawn* Spawn::clone() const { return _one && _two ? createWithTwoActions(_one->clone(), _two->clone()) : nullptr; }

// A padded action is reversed together with its delay, so the wait comes first: a 1 s action
// beside a 3 s one now starts after 2 s, the mirror image of the original.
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
    // Within a frame _one acts before _two, so where both write the same property the write of
    // _two comes last.
    if (_one)
        _one->update(time);
    if (_two)
        _two->update(time);
}

// DelayTime, ReverseTime -----------------------------------------------------

DelayTime* DelayTime::create(float duration)
{
    auto* action = new DelayTime();
    // The result needs no check, since this initWithDuration cannot fail.
    action->initWithDuration(duration);
    action->autorelease();
    return action;
}

DelayTime* DelayTime::clone() const { return create(_duration); }
// A wait is the same in both directions, so its reverse is a plain copy.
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
    // Takes the length of the inner action, so that the two progress values mirror each other at
    // the same pace.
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
    // Progress 0.25 becomes 0.75, and the first update, at 0, asks for the inner action's end. A
    // Sequence inside therefore runs its first action whole, enters the second at its end and
    // later goes back over the split.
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
    // Held by a RefPtr, so the node stays alive as long as this action refers to it.
    _forcedTarget = target;
    _action = action;
    return true;
}

bool TargetedAction::nests(const Action* action) const
{
    return action == this || (_action && _action->nests(action));
}

// Takes effect at the next start: an inner action that is already running keeps the node it was
// started with.
void TargetedAction::setForcedTarget(Node* target) { _forcedTarget = target; }

TargetedAction* TargetedAction::clone() const
{
    // The copy acts on the same node but has its own inner action, so the two can run
    // independently.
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
    // This action itself belongs to the node it was started on; only the inner action gets the
    // forced target.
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

// Speed --------------------------------------------------------------------

Speed::~Speed() = default;

Speed* Speed::create(ActionInterval* action, float speed)
{
    auto* result = new Speed();
    if (!result->initWithAction(action, speed)) {
        // The action is not in the autorelease pool yet, so it is deleted directly.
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
    // Setting the action that is already held changes nothing.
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

// The speed factor is kept and only the inner action is turned round; without a reverse of it the
// result is null.
Speed* Speed::reverse() const
{
    ActionInterval* reversed = _innerAction ? _innerAction->reverse() : nullptr;
    return reversed ? Speed::create(reversed, _speed) : nullptr;
}

void Speed::startWithTarget(Node* target)
{
    // Speed is a plain Action with no clock or length, which is why it cannot be put into a
    // Sequence or Spawn. It relies on the inner action for both.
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
    // At speed 2 a frame of 0.016 s counts as 0.032 s, and at 0 the inner action stands still. A
    // new speed applies from the next step and leaves the time already counted alone.
    if (_innerAction)
        _innerAction->step(dt * _speed);
}

// Without an inner action there is nothing left to wait for, so it counts as done.
bool Speed::isDone() const { return !_innerAction || _innerAction->isDone(); }

} // namespace cc
