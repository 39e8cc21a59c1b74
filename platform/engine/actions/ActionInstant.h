// Instant actions of the engine stand-in: done in the one step that runs
// them. Show, Hide and ToggleVisibility set the target's visibility,
// RemoveSelf takes the target out of its parent, FlipX and FlipY flip a
// sprite, Place sets the position, CallFunc calls a function.
#pragma once

#include "2d/Action.h"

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
    void step(float /*dt*/) override { update(1.0f); }
    // Subclasses act after calling this.
    void update(float /*time*/) override { _done = true; }
    ActionInstant* clone() const override = 0;
    ActionInstant* reverse() const override = 0;

private:
    bool _done = false;
};

class Show : public ActionInstant {
public:
    static Show* create();
    void update(float time) override;
    Show* clone() const override { return create(); }
    ActionInstant* reverse() const override;
};

class Hide : public ActionInstant {
public:
    static Hide* create();
    void update(float time) override;
    Hide* clone() const override { return create(); }
    ActionInstant* reverse() const override;
};

class ToggleVisibility : public ActionInstant {
public:
    static ToggleVisibility* create();
    void update(float time) override;
    ToggleVisibility* clone() const override { return create(); }
    ToggleVisibility* reverse() const override { return create(); }
};

// Removes the target from its parent, with or without cleanup.
class RemoveSelf : public ActionInstant {
public:
    static RemoveSelf* create(bool isNeedCleanUp = true);
    bool init(bool isNeedCleanUp);
    void update(float time) override;
    RemoveSelf* clone() const override { return create(_isNeedCleanUp); }
    RemoveSelf* reverse() const override { return create(_isNeedCleanUp); }

protected:
    bool _isNeedCleanUp = true;
};

// Flips a sprite target horizontally; other nodes are left alone.
class FlipX : public ActionInstant {
public:
    static FlipX* create(bool x);
    bool initWithFlipX(bool x);
    void update(float time) override;
    FlipX* clone() const override { return create(_flipX); }
    FlipX* reverse() const override { return create(!_flipX); }

protected:
    bool _flipX = false;
};

// Flips a sprite target vertically; other nodes are left alone.
class FlipY : public ActionInstant {
public:
    static FlipY* create(bool y);
    bool initWithFlipY(bool y);
    void update(float time) override;
    FlipY* clone() const override { return create(_flipY); }
    FlipY* reverse() const override { return create(!_flipY); }

protected:
    bool _flipY = false;
};

class Place : public ActionInstant {
public:
    static Place* create(const Vec2& position);
    bool initWithPosition(const Vec2& position);
    void update(float time) override;
    Place* clone() const override { return create(_position); }
    Place* reverse() const override { return create(_position); }

protected:
    Vec2 _position;
};

// Calls a function when it runs. An empty function is never called.
class CallFunc : public ActionInstant {
public:
    static CallFunc* create(const std::function<void()>& function);
    bool initWithFunction(const std::function<void()>& function);

    virtual void execute();
    void update(float time) override;
    std::string description() const override { return "<CallFunc>"; }
    CallFunc* clone() const override;
    CallFunc* reverse() const override { return clone(); }

    // The object that the callback belongs to, retained.
    Ref* getTargetCallback() { return _selectorTarget.get(); }
    void setTargetCallback(Ref* target) { _selectorTarget = target; }

protected:
    std::function<void()> _function;
    RefPtr<Ref> _selectorTarget;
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

} // namespace cc
