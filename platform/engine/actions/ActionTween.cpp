// The tween action of the engine stand-in (see ActionTween.h).
#include "actions/ActionTween.h"

#include "2d/Node.h"

namespace cc {

ActionTween* ActionTween::create(float duration, const std::string& key, float from, float to)
{
    auto* action = new ActionTween();
    action->initWithDuration(duration, key, from, to);
    action->autorelease();
    return action;
}

bool ActionTween::initWithDuration(float duration, const std::string& key, float from, float to)
{
    ActionInterval::initWithDuration(duration);
    _key = key;
    _from = from;
    _to = to;
    return true;
}

ActionTween* ActionTween::clone() const { return create(_duration, _key, _from, _to); }
ActionTween* ActionTween::reverse() const { return create(_duration, _key, _to, _from); }

void ActionTween::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // Taken at each start; update relies on it, so startWithTarget has to run first.
    _delta = _to - _from;
}

void ActionTween::update(float time)
{
    // Counted back from the end value, so time 1 gives exactly _to. From 10 to 30, time 0.25 gives
    // 30 - 20 * 0.75 = 15.
    if (auto* delegate = dynamic_cast<ActionTweenDelegate*>(_target))
        delegate->updateTweenAction(_to - _delta * (1 - time), _key);
}

} // namespace cc
