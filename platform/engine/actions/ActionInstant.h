// Instant actions of the engine stand-in, minimal: the call-func actions.
// A step performs the action at once. The other instant actions are shells
// so far.
#pragma once

#include "actions/Action.h"

#include <functional>

namespace cc {

class ActionInstant : public FiniteTimeAction {
public:
    bool isDone() const override { return _done; }
    void startWithTarget(Node* target) override
    {
        FiniteTimeAction::startWithTarget(target);
        _done = false;
    }
    void step(float /*dt*/) override
    {
        _done = true;
        update(1.0f);
    }

private:
    bool _done = false;
};

// Calls a function when it runs.
class CallFunc : public ActionInstant {
public:
    static CallFunc* create(const std::function<void()>& function);
    bool initWithFunction(const std::function<void()>& function);

    virtual void execute();
    void update(float /*time*/) override { execute(); }
    std::string description() const override { return "<CallFunc>"; }
    CallFunc* clone() const override;
    CallFunc* reverse() const override { return clone(); }

protected:
    std::function<void()> _function;
};

// Calls a function with the action's target.
class CallFuncN : public CallFunc {
public:
    static CallFuncN* create(const std::function<void(Node*)>& function);
    bool initWithFunction(const std::function<void(Node*)>& function);

    void execute() override;
    std::string description() const override { return "<CallFuncN>"; }
    CallFuncN* clone() const override;

protected:
    std::function<void(Node*)> _functionN;
};

// Members are added as their bindings are built.
class Show : public ActionInstant {};
class Hide : public ActionInstant {};
class ToggleVisibility : public ActionInstant {};
class RemoveSelf : public ActionInstant {};
class FlipX : public ActionInstant {};
class FlipY : public ActionInstant {};
class Place : public ActionInstant {};

} // namespace cc
