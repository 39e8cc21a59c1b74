// The page-turn transition: the outgoing page turns away (or, backwards,
// the incoming one turns back in). The turn itself is not drawn; its tile
// action is made.
#pragma once

#include "2d/Transition.h"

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

    bool _back = true;
};

} // namespace cc
