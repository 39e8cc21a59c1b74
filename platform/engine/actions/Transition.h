// Scene transitions. A transition is a scene that holds the outgoing scene
// (the director's running scene when it was made) and the incoming one, runs
// for its duration over frames and then hands the director the incoming
// scene. Real: the enter/exit order of both scenes, the duration measured on
// the scheduler, the draw order of the two scenes, each class's movement of
// the scenes over the duration, the action and eased action each class
// makes. The tile, split and page-turn transitions draw a scene through a
// grid of their own grid node: the grid action is stepped with the
// transition's progress, so grid and transition end together.
#pragma once

#include "2d/Layer.h"
#include "2d/NodeGrid.h"
#include "2d/RenderTexture.h"
#include "2d/Scene.h"
#include "actions/ActionInterval.h"
#include "base/RefPtr.h"
#include "base/Types.h"

namespace cc {

class TransitionScene : public Scene {
public:
    enum class Orientation { LEFT_OVER = 0, RIGHT_OVER = 1, UP_OVER = 0, DOWN_OVER = 1 };

    static TransitionScene* create(float t, Scene* scene);

    // A duration that is not finite and positive counts as zero: the
    // transition finishes at its first frame.
    virtual bool initWithDuration(float t, Scene* scene);

    // Shows the incoming scene in its resting place and asks the director,
    // at the next frame, to replace this transition with it.
    void finish();
    void hideOutShowIn();
    Scene* getInScene() const { return _inScene; }
    Scene* getOutScene() const override { return _outScene; }
    float getDuration() const { return _duration; }
    // Seconds run so far (the scheduler's scaled time).
    float getElapsed() const { return _elapsed; }
    bool isInSceneOnTop() const { return _isInSceneOnTop; }

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void onEnter() override;
    void onExit() override;
    void cleanup() override;
    std::string getDescription() const override;
    // The scenes it leaves and shows are held and visited with it.

protected:
    // Where the scenes start (called by onEnter) and where they are at
    // progress t in [0, 1] (called each frame).
    virtual void placeScenes() {}
    virtual void updateProgress(float /*t*/) {}
    virtual void sceneOrder() { _isInSceneOnTop = true; }
    // Progress of the run so far, in [0, 1].
    float progress() const;

    // The action that moves the grid over the whole run, made at each start
    // (null: the transition draws no grid action).
    virtual ActionInterval* gridAction() { return nullptr; }
    // The transition's own grid node, made on first use. It has no children
    // and never enters: the transition draws a scene through its grid.
    NodeGrid* gridNode();
    // While the grid node's grid is active, the scene drawn through it: the
    // top one, or the other while the top one is hidden.
    Scene* gridScene() const;

    float _duration = 0.0f;
    float _elapsed = 0.0f;
    bool _isInSceneOnTop = true;
    bool _finished = false;
    // Whether this transition asked the director for its incoming scene.
    bool _handedOver = false;
    RefPtr<Scene> _inScene;
    RefPtr<Scene> _outScene;
    RefPtr<NodeGrid> _gridNode;
    RefPtr<ActionInterval> _gridAction;

private:
    void step(float dt);
    void setNewScene(float dt);
    // Starts the grid action on the grid node at progress 0; stopGrid stops
    // it and switches the grid off.
    void startGrid();
    void stopGrid();
};

// Interface of the transitions that wrap their action in an ease.
class TransitionEaseScene {
public:
    virtual ~TransitionEaseScene() = default;
    virtual ActionInterval* easeActionWithAction(ActionInterval* action) = 0;
};

class TransitionSceneOriented : public TransitionScene {
public:
    static TransitionSceneOriented* create(float t, Scene* scene, Orientation orientation);
    virtual bool initWithDuration(float t, Scene* scene, Orientation orientation);
    using TransitionScene::initWithDuration;
    Orientation getOrientation() const { return _orientation; }

protected:
    // The turn a flip makes: about the vertical middle line (X), the
    // horizontal one (Y) or the diagonal from the bottom left corner (ANGULAR).
    enum class Axis { X, Y, ANGULAR };
    // The flip at progress t, zooming out to half size on the way.
    void flip(float t, Axis axis, bool zoom);

    Orientation _orientation = Orientation::LEFT_OVER;
};

// The common creator of the transitions that take a duration and a scene.
template <class T>
T* createTransition(float t, Scene* scene)
{
    auto* transition = new T();
    transition->initWithDuration(t, scene);
    transition->autorelease();
    return transition;
}

// The creators of the oriented ones, with or without an orientation.
template <class T>
T* createOriented(float t, Scene* scene, TransitionScene::Orientation orientation)
{
    auto* transition = new T();
    transition->initWithDuration(t, scene, orientation);
    transition->autorelease();
    return transition;
}

#define CC_TRANSITION_CREATE(T)                                                                                        \
    static T* create(float t, Scene* scene) { return createTransition<T>(t, scene); }

// Without an orientation: `fallback`.
#define CC_ORIENTED_CREATE(T, fallback)                                                                                \
    static T* create(float t, Scene* scene) { return createOriented<T>(t, scene, Orientation::fallback); }        \
    static T* create(float t, Scene* scene, Orientation orientation)                                                   \
    {                                                                                                                  \
        return createOriented<T>(t, scene, orientation);                                                               \
    }

// The outgoing scene shrinks to nothing spinning twice, then the incoming
// one grows spinning back.
class TransitionRotoZoom : public TransitionScene {
public:
    CC_TRANSITION_CREATE(TransitionRotoZoom)

protected:
    void placeScenes() override;
    void updateProgress(float t) override;
};
// The outgoing scene shrinks to half and jumps out to the left, then the
// incoming one jumps in from the right at half size and grows.
class TransitionJumpZoom : public TransitionScene {
public:
    CC_TRANSITION_CREATE(TransitionJumpZoom)

protected:
    void placeScenes() override;
    void updateProgress(float t) override;
};

// The incoming scene moves in from the left (the others: their side) over
// the outgoing one.
class TransitionMoveInL : public TransitionScene, public TransitionEaseScene {
public:
    CC_TRANSITION_CREATE(TransitionMoveInL)
    // The move of the incoming scene to the origin over the duration.
    virtual ActionInterval* action();
    ActionInterval* easeActionWithAction(ActionInterval* action) override;

protected:
    void placeScenes() override;
    void updateProgress(float t) override;
    // The incoming scene's starting offset, in window sizes.
    virtual Vec2 startOffset() const { return Vec2(-1.0f, 0.0f); }
};
class TransitionMoveInR : public TransitionMoveInL {
public:
    CC_TRANSITION_CREATE(TransitionMoveInR)

protected:
    Vec2 startOffset() const override { return Vec2(1.0f, 0.0f); }
};
class TransitionMoveInT : public TransitionMoveInL {
public:
    CC_TRANSITION_CREATE(TransitionMoveInT)

protected:
    Vec2 startOffset() const override { return Vec2(0.0f, 1.0f); }
};
class TransitionMoveInB : public TransitionMoveInL {
public:
    CC_TRANSITION_CREATE(TransitionMoveInB)

protected:
    Vec2 startOffset() const override { return Vec2(0.0f, -1.0f); }
};

// Both scenes slide together: the incoming one from the left (the others:
// their side), pushing the outgoing one out.
class TransitionSlideInL : public TransitionScene, public TransitionEaseScene {
public:
    CC_TRANSITION_CREATE(TransitionSlideInL)
    // The slide of both scenes: a move by one window from the incoming
    // scene's side over the duration.
    virtual ActionInterval* action();
    ActionInterval* easeActionWithAction(ActionInterval* action) override;

protected:
    void sceneOrder() override { _isInSceneOnTop = false; }
    void placeScenes() override;
    void updateProgress(float t) override;
    virtual Vec2 startOffset() const { return Vec2(-1.0f, 0.0f); }
};
class TransitionSlideInR : public TransitionSlideInL {
public:
    CC_TRANSITION_CREATE(TransitionSlideInR)

protected:
    void sceneOrder() override { _isInSceneOnTop = true; }
    Vec2 startOffset() const override { return Vec2(1.0f, 0.0f); }
};
class TransitionSlideInB : public TransitionSlideInL {
public:
    CC_TRANSITION_CREATE(TransitionSlideInB)

protected:
    void sceneOrder() override { _isInSceneOnTop = true; }
    Vec2 startOffset() const override { return Vec2(0.0f, -1.0f); }
};
class TransitionSlideInT : public TransitionSlideInL {
public:
    CC_TRANSITION_CREATE(TransitionSlideInT)

protected:
    Vec2 startOffset() const override { return Vec2(0.0f, 1.0f); }
};

// The outgoing scene shrinks while the incoming one grows over it.
class TransitionShrinkGrow : public TransitionScene, public TransitionEaseScene {
public:
    CC_TRANSITION_CREATE(TransitionShrinkGrow)
    ActionInterval* easeActionWithAction(ActionInterval* action) override;

protected:
    void placeScenes() override;
    void updateProgress(float t) override;
};

// Flips: the outgoing scene turns in 3D about its middle line (a vertical
// one for X, a horizontal one for Y, the diagonal for angular) until seen
// edge-on, then the incoming one turns on from edge-on, in perspective; the
// zoom flips also shrink to half size at the middle of the turn.
#define CC_FLIP_CLASS(T, fallback, axis, zoom)                                                                         \
    class T : public TransitionSceneOriented {                                                                         \
    public:                                                                                                            \
        CC_ORIENTED_CREATE(T, fallback)                                                                                \
                                                                                                                       \
    protected:                                                                                                         \
        void placeScenes() override { updateProgress(0); }                                                             \
        void updateProgress(float t) override { flip(t, Axis::axis, zoom); }                                           \
    };

CC_FLIP_CLASS(TransitionFlipX, RIGHT_OVER, X, false)
CC_FLIP_CLASS(TransitionFlipY, UP_OVER, Y, false)
CC_FLIP_CLASS(TransitionFlipAngular, RIGHT_OVER, ANGULAR, false)
CC_FLIP_CLASS(TransitionZoomFlipX, RIGHT_OVER, X, true)
CC_FLIP_CLASS(TransitionZoomFlipY, UP_OVER, Y, true)
CC_FLIP_CLASS(TransitionZoomFlipAngular, RIGHT_OVER, ANGULAR, true)

#undef CC_FLIP_CLASS

// Out through a colour (black unless given), then in.
class TransitionFade : public TransitionScene {
public:
    static TransitionFade* create(float duration, Scene* scene);
    static TransitionFade* create(float duration, Scene* scene, const Color3B& color);
    bool initWithDuration(float t, Scene* scene) override;
    virtual bool initWithDuration(float t, Scene* scene, const Color3B& color);
    const Color3B& getColor() const { return _color; }

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

protected:
    // The colour covers the outgoing scene more and more over the first
    // half, then uncovers the incoming one.
    void placeScenes() override { updateProgress(0); }
    void updateProgress(float t) override;

    Color3B _color;
    RefPtr<LayerColor> _cover;
};

// The outgoing scene, rendered into a texture, fades out over the incoming one.
class TransitionCrossFade : public TransitionScene {
public:
    CC_TRANSITION_CREATE(TransitionCrossFade)
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

protected:
    void updateProgress(float t) override { _progress = t; }

    float _progress = 0.0f;
    RefPtr<RenderTexture> _outTexture;
};

// The outgoing scene's tiles go off one by one, in an order drawn from a
// fixed seed, over the incoming scene.
class TransitionTurnOffTiles : public TransitionScene, public TransitionEaseScene {
public:
    CC_TRANSITION_CREATE(TransitionTurnOffTiles)
    ActionInterval* easeActionWithAction(ActionInterval* action) override;

protected:
    void sceneOrder() override { _isInSceneOnTop = false; }
    ActionInterval* gridAction() override;
};

// The outgoing scene split in three columns (rows) that slide out,
// alternately down and up (left and right), over the first half; the
// incoming scene's columns slide back in over the second half.
class TransitionSplitCols : public TransitionScene, public TransitionEaseScene {
public:
    CC_TRANSITION_CREATE(TransitionSplitCols)
    // The split of the class over half the transition's duration.
    virtual ActionInterval* action();
    ActionInterval* easeActionWithAction(ActionInterval* action) override;

protected:
    // Shows the outgoing scene over the first half, the incoming one after.
    void placeScenes() override { updateProgress(0); }
    void updateProgress(float t) override;
    ActionInterval* gridAction() override;
};
class TransitionSplitRows : public TransitionSplitCols {
public:
    CC_TRANSITION_CREATE(TransitionSplitRows)
    ActionInterval* action() override;
};

// The outgoing scene's tiles shrink away over the incoming scene, in a front
// that sweeps towards the top right (the others: towards their corner or
// edge).
class TransitionFadeTR : public TransitionScene, public TransitionEaseScene {
public:
    CC_TRANSITION_CREATE(TransitionFadeTR)
    ActionInterval* easeActionWithAction(ActionInterval* action) override;
    // The tile action of the class over the transition's duration.
    virtual ActionInterval* actionWithSize(const Size& size);

protected:
    void sceneOrder() override { _isInSceneOnTop = false; }
    ActionInterval* gridAction() override;
};
class TransitionFadeBL : public TransitionFadeTR {
public:
    CC_TRANSITION_CREATE(TransitionFadeBL)
    ActionInterval* actionWithSize(const Size& size) override;
};
class TransitionFadeUp : public TransitionFadeTR {
public:
    CC_TRANSITION_CREATE(TransitionFadeUp)
    ActionInterval* actionWithSize(const Size& size) override;
};
class TransitionFadeDown : public TransitionFadeTR {
public:
    CC_TRANSITION_CREATE(TransitionFadeDown)
    ActionInterval* actionWithSize(const Size& size) override;
};

#undef CC_ORIENTED_CREATE
#undef CC_TRANSITION_CREATE

} // namespace cc
