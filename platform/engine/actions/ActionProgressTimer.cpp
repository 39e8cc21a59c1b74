// Progress actions of the engine stand-in (see ActionProgressTimer.h).
#include "actions/ActionProgressTimer.h"

#include "2d/ProgressTimer.h"

namespace cc {

namespace {

// The percentage of a progress timer target; other nodes have none.
float percentageOf(Node* target)
{
    auto* timer = dynamic_cast<ProgressTimer*>(target);
    return timer ? timer->getPercentage() : 0.0f;
}

void setPercentage(Node* target, float percentage)
{
    // A target that is not a progress timer is left untouched, so the actions run on it without
    // effect.
    if (auto* timer = dynamic_cast<ProgressTimer*>(target))
        timer->setPercentage(percentage);
}

} // namespace

ProgressTo* ProgressTo::create(float duration, float percent)
{
    auto* action = new ProgressTo();
    action->initWithDuration(duration, percent);
    action->autorelease();
    return action;
}

bool ProgressTo::initWithDuration(float duration, float percent)
{
    ActionInterval::initWithDuration(duration);
    _to = percent;
    return true;
}

// Only the duration and the end value are copied; the clone reads its own start value when it is
// started.
ProgressTo* ProgressTo::clone() const { return create(_duration, _to); }

void ProgressTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // The start value is read here and not at creation, so the run begins at whatever percentage
    // the timer has by then.
    _from = percentageOf(target);
}

// Linear between the two: from 20 to 80, time 0.25 gives 20 + 60 * 0.25 = 35.
void ProgressTo::update(float time) { setPercentage(_target, _from + (_to - _from) * time); }

ProgressFromTo* ProgressFromTo::create(float duration, float fromPercentage, float toPercentage)
{
    auto* action = new ProgressFromTo();
    action->initWithDuration(duration, fromPercentage, toPercentage);
    action->autorelease();
    return action;
}

bool ProgressFromTo::initWithDuration(float duration, float fromPercentage, float toPercentage)
{
    ActionInterval::initWithDuration(duration);
    _from = fromPercentage;
    _to = toPercentage;
    return true;
}

ProgressFromTo* ProgressFromTo::clone() const { return create(_duration, _from, _to); }
// The same run with its ends swapped, which is possible because both are known before the start.
ProgressFromTo* ProgressFromTo::reverse() const { return create(_duration, _to, _from); }

void ProgressFromTo::update(float time) { setPercentage(_target, _from + (_to - _from) * time); }

} // namespace cc
