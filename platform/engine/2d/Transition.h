// Stand-in types of the engine: Scene transitions.
// Each class exists with its engine base so that registrations, type maps and
// bindings can name it; members are added as their bindings are built.
#pragma once

#include "2d/Scene.h"

namespace cc {

class TransitionScene : public Scene {};
// Interface of the transitions that run an ease action.
class TransitionEaseScene {
public:
    virtual ~TransitionEaseScene() = default;
};
class TransitionSceneOriented : public TransitionScene {};
class TransitionMoveInL : public TransitionScene, public TransitionEaseScene {};
class TransitionMoveInB : public TransitionMoveInL {};
class TransitionMoveInT : public TransitionMoveInL {};
class TransitionMoveInR : public TransitionMoveInL {};
class TransitionRotoZoom : public TransitionScene {};
class TransitionFlipX : public TransitionSceneOriented {};
class TransitionFlipAngular : public TransitionSceneOriented {};
class TransitionZoomFlipAngular : public TransitionSceneOriented {};
class TransitionFadeTR : public TransitionScene, public TransitionEaseScene {};
class TransitionFadeDown : public TransitionFadeTR {};
class TransitionSplitCols : public TransitionScene, public TransitionEaseScene {};
class TransitionShrinkGrow : public TransitionScene, public TransitionEaseScene {};
class TransitionJumpZoom : public TransitionScene {};
class TransitionFlipY : public TransitionSceneOriented {};
class TransitionFadeBL : public TransitionFadeTR {};
class TransitionSplitRows : public TransitionSplitCols {};
class TransitionZoomFlipX : public TransitionSceneOriented {};
class TransitionFade : public TransitionScene {};
class TransitionCrossFade : public TransitionScene {};
class TransitionSlideInL : public TransitionScene, public TransitionEaseScene {};
class TransitionSlideInT : public TransitionSlideInL {};
class TransitionZoomFlipY : public TransitionSceneOriented {};
class TransitionFadeUp : public TransitionFadeTR {};
class TransitionSlideInR : public TransitionSlideInL {};
class TransitionSlideInB : public TransitionSlideInL {};
class TransitionTurnOffTiles : public TransitionScene, public TransitionEaseScene {};

} // namespace cc
