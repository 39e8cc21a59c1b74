/*
 * Runs a scene that shows the change from the running scene to a new one, then gives way to the
 * new one. onEnter starts the incoming scene and schedules step, which turns elapsed time into
 * progress from 0 to 1 for updateProgress. At 1, finish resets both scenes and schedules
 * setNewScene, which asks the director to replace the transition. onExit then completes or takes
 * back the incoming scene, depending on _handedOver. The move and slide classes place scenes
 * directly, while the split, tile and page classes create grid actions.
 */
#include "2d/Transition.h"

#include <cmath>

#include "2d/TransitionPageTurn.h"
#include "actions/ActionPageTurn3D.h"
#include "actions/ActionTiledGrid.h"
#include "base/Director.h"
#include "base/Scheduler.h"

namespace cc {

namespace {

const char* const kStepKey = "TransitionScene::step";
const char* const kNewSceneKey = "TransitionScene::setNewScene";

} // namespace

TransitionScene* TransitionScene::create(float t, Scene* scene) { return createTransition<TransitionScene>(t, scene); }

bool TransitionScene::initWithDuration(float t, Scene* scene)
{
    if (!Scene::init())
        return false;
    // A negative, infinite or undefined duration becomes 0, which makes the first step the last.
    _duration = std::isfinite(t) && t > 0.0f ? t : 0.0f;
    _inScene = scene;
    Scene* running = Director::getInstance()->getRunningScene();
    // With no scene running yet, an empty one stands in as the outgoing scene.
    if (running)
        _outScene = running;
    else
        _outScene = Scene::create();
    sceneOrder();
    return true;
}

void TransitionScene::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    Scene::visit(renderer, parentTransform, parentFlags);
    // What is visited later is drawn over what came before, so the scene meant to be on top goes
    // second.
    Scene* first = _isInSceneOnTop ? _outScene : _inScene;
    Scene* second = _isInSceneOnTop ? _inScene : _outScene;
    if (first)
        first->visit(renderer, parentTransform, parentFlags);
    if (second)
        second->visit(renderer, parentTransform, parentFlags);
}

void TransitionScene::onEnter()
{
    Scene::onEnter();
    // The state is reset here, so a transition that is entered again starts from the beginning.
    _elapsed = 0.0f;
    _finished = false;
    _handedOver = false;
    if (_outScene)
        _outScene->onExitTransitionDidStart();
    if (_inScene) {
        _inScene->onEnter();
        // Puts the scenes at their starting places before the first step; otherwise the incoming
        // scene could show for a moment at its final position.
        placeScenes();
    }
    schedule([this](float dt) { step(dt); }, kStepKey);
}

void TransitionScene::step(float dt)
{
    _elapsed += dt;
    // Zero durations skip the division, and the cap keeps a late step from overshooting: 0.5 of 2
    // seconds is 0.25, and 2.3 of 2 is 1.
    const float t = _duration > 0.0f ? std::min(1.0f, _elapsed / _duration) : 1.0f;
    if (_inScene)
        updateProgress(t);
    // Comes after updateProgress, so the effect has seen the full value 1 before the scenes are
    // reset.
    if (t >= 1.0f)
        finish();
}

void TransitionScene::onExit()
{
    Scene::onExit();
    if (_outScene)
        _outScene->onExit();
    if (!_inScene)
        return;
    // Replaced by another scene before its end, the transition takes its
    // incoming scene out with it.
    if (_handedOver) {
        _inScene->onEnterTransitionDidFinish();
    } else if (_inScene->isRunning()) {
        _inScene->onExitTransitionDidStart();
        _inScene->onExit();
    }
}

void TransitionScene::cleanup()
{
    Scene::cleanup();
    // The outgoing scene is cleaned up only when the director says that the replaced scene should
    // be.
    if (_outScene && Director::getInstance()->isSendCleanupToScene())
        _outScene->cleanup();
}

void TransitionScene::finish()
{
    unschedule(kStepKey);
    // Undoes whatever position, scale and rotation an effect left behind, so that the incoming
    // scene fills its normal place and the outgoing one can be used again.
    if (_inScene) {
        _inScene->setVisible(true);
        _inScene->setPosition(0.0f, 0.0f);
        _inScene->setScale(1.0f);
        _inScene->setRotation(0.0f);
    }
    if (_outScene) {
        _outScene->setVisible(false);
        _outScene->setPosition(0.0f, 0.0f);
        _outScene->setScale(1.0f);
        _outScene->setRotation(0.0f);
    }
    // The reset above may be repeated, but the hand-over is scheduled once per entry.
    if (_finished)
        return;
    _finished = true;
    // The replacement runs as its own scheduled call with no delay instead of inside step.
    scheduleOnce([this](float dt) { setNewScene(dt); }, 0.0f, kNewSceneKey);
}

void TransitionScene::setNewScene(float /*dt*/)
{
    unschedule(kNewSceneKey);
    // Only a transition that is still the running scene hands over.
    Director* director = Director::getInstance();
    if (_inScene && director->getRunningScene() == this) {
        // Set before replaceScene because onExit reads it to tell a hand-over from an
        // interruption.
        _handedOver = true;
        director->replaceScene(_inScene);
    }
    // finish hid the outgoing scene; it is made visible again so that it can be shown later.
    if (_outScene)
        _outScene->setVisible(true);
}

void TransitionScene::hideOutShowIn()
{
    if (_inScene)
        _inScene->setVisible(true);
    if (_outScene)
        _outScene->setVisible(false);
}

std::string TransitionScene::getDescription() const
{
    return "<TransitionScene | tag = " + std::to_string(_tag) + ">";
}

// Oriented ---------------------------------------------------------------

TransitionSceneOriented* TransitionSceneOriented::create(float t, Scene* scene, Orientation orientation)
{
    return createOriented<TransitionSceneOriented>(t, scene, orientation);
}

bool TransitionSceneOriented::initWithDuration(float t, Scene* scene, Orientation orientation)
{
    // Stored before the base class runs, so the orientation is already in place when sceneOrder is
    // called.
    _orientation = orientation;
    return TransitionScene::initWithDuration(t, scene);
}

// Move-in and slide-in ---------------------------------------------------

namespace {

// Turns an offset in window sizes into a distance: (-1, 0) in a window 480 by 320 is (-480, 0).
Vec2 windowOffset(const Vec2& offset)
{
    const Size win = Director::getInstance()->getWinSize();
    return Vec2(offset.x * win.width, offset.y * win.height);
}

} // namespace

// There is no action to run, since placeScenes and updateProgress do the moving.
ActionInterval* TransitionMoveInL::action() { return nullptr; }

ActionInterval* TransitionMoveInL::easeActionWithAction(ActionInterval* action) { return action; }

// _inScene needs no check here or in updateProgress, because onEnter and step call them only when
// it is set.
void TransitionMoveInL::placeScenes() { _inScene->setPosition(windowOffset(startOffset())); }

// The distance shrinks evenly: from -480, a progress of 0.25 gives -360, and 1 gives 0.
void TransitionMoveInL::updateProgress(float t) { _inScene->setPosition(windowOffset(startOffset()) * (1.0f - t)); }

ActionInterval* TransitionSlideInL::action() { return nullptr; }

ActionInterval* TransitionSlideInL::easeActionWithAction(ActionInterval* action) { return action; }

void TransitionSlideInL::placeScenes() { _inScene->setPosition(windowOffset(startOffset())); }

void TransitionSlideInL::updateProgress(float t)
{
    const Vec2 start = windowOffset(startOffset());
    _inScene->setPosition(start * (1.0f - t));
    // The outgoing scene moves the opposite way by the distance already covered. From -480 at
    // 0.25, the incoming scene is at -360 and the outgoing one at 120, so they stay 480 apart.
    if (_outScene)
        _outScene->setPosition(start * -t);
}

// The action is handed back unchanged, so it runs at an even pace.
ActionInterval* TransitionShrinkGrow::easeActionWithAction(ActionInterval* action) { return action; }

ActionInterval* TransitionTurnOffTiles::easeActionWithAction(ActionInterval* action) { return action; }

// Fade -------------------------------------------------------------------

TransitionFade* TransitionFade::create(float duration, Scene* scene)
{
    return create(duration, scene, Color3B(0, 0, 0));
}

TransitionFade* TransitionFade::create(float duration, Scene* scene, const Color3B& color)
{
    auto* transition = new TransitionFade();
    transition->initWithDuration(duration, scene, color);
    transition->autorelease();
    return transition;
}

bool TransitionFade::initWithDuration(float t, Scene* scene) { return initWithDuration(t, scene, Color3B(0, 0, 0)); }

bool TransitionFade::initWithDuration(float t, Scene* scene, const Color3B& color)
{
    // Kept before the base class is initialised, like the orientation above. The shorter overloads
    // come here with black.
    _color = color;
    return TransitionScene::initWithDuration(t, scene);
}

// Splits and tile fades --------------------------------------------------

ActionInterval* TransitionSplitCols::action() { return SplitCols::create(_duration / 2.0f, Size(3.0f, 1.0f)); }

ActionInterval* TransitionSplitCols::easeActionWithAction(ActionInterval* action) { return action; }

// One column by three rows, where the column split uses three by one. The action takes half the
// duration: 0.5 seconds of a 1 second transition.
ActionInterval* TransitionSplitRows::action() { return SplitRows::create(_duration / 2.0f, Size(1.0f, 3.0f)); }

ActionInterval* TransitionFadeTR::easeActionWithAction(ActionInterval* action) { return action; }

// The caller gives the grid size, and the action lasts the whole duration. The three variants
// below differ only in the tile action they create.
ActionInterval* TransitionFadeTR::actionWithSize(const Size& size)
{
    return FadeOutTRTiles::create(_duration, size);
}

ActionInterval* TransitionFadeBL::actionWithSize(const Size& size)
{
    return FadeOutBLTiles::create(_duration, size);
}

ActionInterval* TransitionFadeUp::actionWithSize(const Size& size)
{
    return FadeOutUpTiles::create(_duration, size);
}

ActionInterval* TransitionFadeDown::actionWithSize(const Size& size)
{
    return FadeOutDownTiles::create(_duration, size);
}

// Page turn --------------------------------------------------------------

TransitionPageTurn* TransitionPageTurn::create(float t, Scene* scene, bool backwards)
{
    auto* transition = new TransitionPageTurn();
    transition->initWithDuration(t, scene, backwards);
    // The object is autoreleased, so a caller that wants to keep it must retain it.
    transition->autorelease();
    return transition;
}

bool TransitionPageTurn::initWithDuration(float t, Scene* scene, bool backwards)
{
    _back = backwards;
    return TransitionScene::initWithDuration(t, scene);
}

// Takes the full duration; the direction in _back is not passed to the action.
ActionInterval* TransitionPageTurn::actionWithSize(const Size& vector)
{
    return PageTurn3D::create(_duration, vector);
}

} // namespace cc
