// The action bases of the engine stand-in: an action runs on a target node,
// stepped by the action manager once per frame; a finite-time action has a
// duration. Follow keeps a node's parent layer scrolled so that the followed
// node stays centred. Speed sits with the interval actions it runs.
#pragma once

#include "base/Field.h"
#include "base/Ref.h"
#include "base/RefPtr.h"
#include "math/Math.h"

#include <string>

namespace cc {

class Node;

class Action : public Ref, public Clonable {
public:
    static const int INVALID_TAG = -1;

    virtual std::string description() const { return "<Action>"; }
    Action* clone() const override = 0;
    // A new action that undoes this one; null where the action has none.
    virtual Action* reverse() const = 0;
    virtual bool isDone() const { return true; }
    virtual void startWithTarget(Node* target);
    virtual void stop();
    // Called once per frame with the frame's seconds.
    virtual void step(float /*dt*/) {}
    // What the action manager calls once per frame: step, then whether the
    // action is done. A class may give its own exact type a path without
    // the two further calls; the answer is the same.
    virtual bool advance(float dt);
    // Called with the progress, 0 at the start and 1 at the end.
    virtual void update(float /*time*/) {}
    // True when action is this one or one nested in it, at any depth.
    virtual bool nests(const Action* action) const { return action == this; }

    // Both targets are retained, so that an action a script keeps never
    // points at a freed node.
    Node* getOriginalTarget() const { return _originalTarget; }
    void setOriginalTarget(Node* target);
    Node* getTarget() const { return _target; }
    void setTarget(Node* target);
    CC_FIELD(int, _tag, Tag, INVALID_TAG)
    CC_FIELD(unsigned int, _flags, Flags, 0)
    // The action this one steps on its next frame, if any: the manager
    // fetches it ahead while it walks the actions before.
    const Action* getRunningInner() const { return _runningInner; }

    ~Action() override;

protected:
    // For the setters that nest an action in this one: true, with a log
    // line naming `where`, when the action would hold this one (an action
    // inside itself runs and copies without end).
    bool refusesNesting(const Action* action, const char* where) const;

    Node* _originalTarget = nullptr;
    Node* _target = nullptr;
    const Action* _runningInner = nullptr;
};

class FiniteTimeAction : public Action {
public:
    FiniteTimeAction* clone() const override = 0;
    FiniteTimeAction* reverse() const override = 0;
    CC_VIRTUAL_FIELD(float, _duration, Duration, 0.0f)
};

// Moves the target (a layer) so that the followed node stays at the centre
// of the window, optionally kept inside a world rectangle and shifted by an
// offset. Done when the followed node stops running.
class Follow : public Action {
public:
    static Follow* create(Node* followedNode, const Rect& rect = Rect::ZERO);
    ~Follow() override;
    static Follow* createWithOffset(Node* followedNode, float xOffset, float yOffset, const Rect& rect = Rect::ZERO);
    bool initWithTarget(Node* followedNode, const Rect& rect = Rect::ZERO);
    bool initWithTargetAndOffset(Node* followedNode, float xOffset, float yOffset, const Rect& rect = Rect::ZERO);

    bool isBoundarySet() const { return _boundarySet; }
    void setBoundarySet(bool value) { _boundarySet = value; }

    Follow* clone() const override;
    Follow* reverse() const override;
    void step(float dt) override;
    bool isDone() const override;
    void stop() override;

protected:
    RefPtr<Node> _followedNode;
    bool _boundarySet = false;
    bool _boundaryFullyCovered = false;
    Vec2 _halfScreenSize;
    Vec2 _fullScreenSize;
    float _leftBoundary = 0.0f;
    float _rightBoundary = 0.0f;
    float _topBoundary = 0.0f;
    float _bottomBoundary = 0.0f;
    float _offsetX = 0.0f;
    float _offsetY = 0.0f;
    Rect _worldRect;
};

} // namespace cc
