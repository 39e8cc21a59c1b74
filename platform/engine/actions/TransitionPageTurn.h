// The page-turn transition: the outgoing scene, drawn through the page-turn
// grid, curls away from its bottom right corner over the incoming one (or,
// backwards, the incoming one uncurls over the outgoing one).
#pragma once

#include "actions/Transition.h"

namespace cc {

class TransitionPageTurn : public TransitionScene {
public:
    static TransitionPageTurn* create(float t, Scene* scene, bool backwards);
    bool initWithDuration(float t, Scene* scene, bool backwards);
    using TransitionScene::initWithDuration;
    // The page-turn grid action over the transition's duration.
    ActionInterval* actionWithSize(const Size& vector);
    bool isBackwards() const { return _back; }

protected:
    void sceneOrder() override { _isInSceneOnTop = _back; }
    ActionInterval* gridAction() override;

    bool _back = true;
};

} // namespace cc
