// Progress transitions: one scene drawn each frame into a texture of the
// window's size and shown through a progress timer over the other scene.
// Radial (counter-clockwise or clockwise), horizontal, vertical and out-in:
// the outgoing scene, over the incoming one, goes from 100% to 0%; in-out:
// the incoming scene, over the outgoing one, goes from 0% to 100%. The base
// class has no reveal: the outgoing scene shows until the end.
#pragma once

#include "2d/ProgressTimer.h"
#include "2d/RenderTexture.h"
#include "actions/Transition.h"

namespace cc {

class TransitionProgress : public TransitionScene {
public:
    static TransitionProgress* create(float t, Scene* scene)
    {
        return createTransition<TransitionProgress>(t, scene);
    }

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

protected:
    void sceneOrder() override { _isInSceneOnTop = false; }
    // Gives the timer its type, midpoint, rate and direction; false: the
    // class reveals nothing.
    virtual bool shapeTimer(ProgressTimer* /*timer*/) { return false; }
    // Whether the incoming scene is the one drawn through the timer.
    virtual bool timesInScene() const { return false; }

private:
    RefPtr<RenderTexture> _texture;
    RefPtr<ProgressTimer> _timer;
    bool _plain = false; // shapes no timer: drawn as a plain transition
};

class TransitionProgressRadialCCW : public TransitionProgress {
public:
    static TransitionProgressRadialCCW* create(float t, Scene* scene)
    {
        return createTransition<TransitionProgressRadialCCW>(t, scene);
    }

protected:
    bool shapeTimer(ProgressTimer* timer) override;
};

class TransitionProgressRadialCW : public TransitionProgress {
public:
    static TransitionProgressRadialCW* create(float t, Scene* scene)
    {
        return createTransition<TransitionProgressRadialCW>(t, scene);
    }

protected:
    bool shapeTimer(ProgressTimer* timer) override;
};

// The outgoing scene shrinks toward the right edge.
class TransitionProgressHorizontal : public TransitionProgress {
public:
    static TransitionProgressHorizontal* create(float t, Scene* scene)
    {
        return createTransition<TransitionProgressHorizontal>(t, scene);
    }

protected:
    bool shapeTimer(ProgressTimer* timer) override;
};

// The outgoing scene shrinks toward the bottom edge.
class TransitionProgressVertical : public TransitionProgress {
public:
    static TransitionProgressVertical* create(float t, Scene* scene)
    {
        return createTransition<TransitionProgressVertical>(t, scene);
    }

protected:
    bool shapeTimer(ProgressTimer* timer) override;
};

// The incoming scene grows from the middle.
class TransitionProgressInOut : public TransitionProgress {
public:
    static TransitionProgressInOut* create(float t, Scene* scene)
    {
        return createTransition<TransitionProgressInOut>(t, scene);
    }

protected:
    bool shapeTimer(ProgressTimer* timer) override;
    bool timesInScene() const override { return true; }
};

// The outgoing scene shrinks to the middle.
class TransitionProgressOutIn : public TransitionProgress {
public:
    static TransitionProgressOutIn* create(float t, Scene* scene)
    {
        return createTransition<TransitionProgressOutIn>(t, scene);
    }

protected:
    bool shapeTimer(ProgressTimer* timer) override;
};

} // namespace cc
