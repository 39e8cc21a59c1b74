// Actions of the engine stand-in, minimal: the base with its target and the
// step protocol, and finite-time actions with a duration. Speed and Follow
// are shells so far.
#pragma once

#include "base/Field.h"
#include "base/Ref.h"

#include <string>

namespace cc {

class Node;

class Action : public Ref, public Clonable {
public:
    virtual std::string description() const { return "<Action>"; }
    Action* clone() const override = 0;
    virtual Action* reverse() const = 0;
    virtual bool isDone() const { return true; }
    virtual void startWithTarget(Node* target)
    {
        _originalTarget = target;
        _target = target;
    }
    virtual void stop() { _target = nullptr; }
    virtual void step(float /*dt*/) {}
    virtual void update(float /*time*/) {}

    Node* getOriginalTarget() const { return _originalTarget; }
    CC_FIELD(Node*, _target, Target, nullptr)
    CC_FIELD(int, _tag, Tag, -1)
    CC_FIELD(unsigned int, _flags, Flags, 0)

protected:
    Node* _originalTarget = nullptr;
};

class FiniteTimeAction : public Action {
public:
    CC_FIELD(float, _duration, Duration, 0.0f)
};

// Members are added as their bindings are built.
class Speed : public Action {};
class Follow : public Action {};

} // namespace cc
