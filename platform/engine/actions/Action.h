// Actions of the engine stand-in, minimal: the base with its target and the
// step protocol, and finite-time actions with a duration.
#pragma once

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

    Node* getTarget() const { return _target; }
    void setTarget(Node* target) { _target = target; }
    Node* getOriginalTarget() const { return _originalTarget; }
    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }
    unsigned int getFlags() const { return _flags; }
    void setFlags(unsigned int flags) { _flags = flags; }

protected:
    Node* _originalTarget = nullptr;
    Node* _target = nullptr;
    int _tag = -1;
    unsigned int _flags = 0;
};

class FiniteTimeAction : public Action {
public:
    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }

protected:
    float _duration = 0.0f;
};

// Stand-in shells, members added as their bindings are built.
class Speed : public Action {};
class Follow : public Action {};

} // namespace cc
