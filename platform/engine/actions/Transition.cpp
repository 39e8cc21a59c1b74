/*
 * Changes from one scene to another by means of a scene that holds both and draws them itself. On
 * entry it schedules step, which turns the elapsed time into a progress from 0 to 1 and feeds it
 * to updateProgress and to the grid action, if there is one. At 1, finish puts both scenes back to
 * their plain placement and schedules setNewScene, which hands the incoming scene to the director.
 * The effects further down supply placement, progress, a grid action or their own drawing, while
 * timing and hand-over stay in the base class.
 */
#include "actions/Transition.h"

#include <algorithm>
#include <cmath>

#include "2d/Director.h"
#include "2d/NodeAncestry.h"
#include "2d/Sprite.h"
#include "actions/ActionEase.h"
#include "actions/ActionInterval.h"
#include "actions/ActionPageTurn3D.h"
#include "actions/ActionTiledGrid.h"
#include "actions/TransitionPageTurn.h"
#include "base/Scheduler.h"
#include "math/CheckedNumbers.h"

namespace cc {

namespace {

// Separate keys, so that the per-frame step can be unscheduled while the hand-over is still to
// come.
const char* const kStepKey = "TransitionScene::step";
const char* const kNewSceneKey = "TransitionScene::setNewScene";

// The grid of the tile and page-turn transitions: 12 rows of about square
// tiles across the window.
Size tileGridSize()
{
    const Size win = Director::getInstance()->getWinSize();
    // A 960 x 640 window gives floor(12 * 1.5) = 18 columns. A window without height gets 12, and
    // the result is kept within 1 to 4096.
    const float columns = win.height > 0.0f ? std::floor(12.0f * win.width / win.height) : 12.0f;
    return Size(std::max(1.0f, std::min(columns, 4096.0f)), 12.0f);
}

} // namespace

TransitionScene* TransitionScene::create(float t, Scene* scene) { return createTransition<TransitionScene>(t, scene); }

bool TransitionScene::initWithDuration(float t, Scene* scene)
{
    // The transition holds and visits both scenes: one that holds it would
    // be visited inside its own visit.
    Scene* running = Director::getInstance()->getRunningScene();
    for (const Scene* held : {scene, running})
        if (held && holdsNode(held, this)) {
            log("TransitionScene::initWithDuration - a scene holds the transition: refused");
            return false;
        }
    if (!Scene::init())
        return false;
    // A zero, negative, infinite or NaN duration becomes 0, which progress reads as complete, so
    // the first step ends the transition.
    _duration = std::isfinite(t) && t > 0.0f ? t : 0.0f;
    _inScene = scene;
    // The outgoing scene is whatever the director is running now; with nothing running, an empty
    // scene takes its place.
    if (running)
        _outScene = running;
    else
        _outScene = Scene::create();
    holdOnly({_inScene.get(), _outScene.get()});
    sceneOrder();
    return true;
}

void TransitionScene::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    Scene::visit(renderer, parentTransform, parentFlags);
    // Drawn first means lying underneath; the second scene covers it.
    Scene* first = _isInSceneOnTop ? _outScene : _inScene;
    Scene* second = _isInSceneOnTop ? _inScene : _outScene;
    GridBase* grid = _gridNode ? _gridNode->getGrid() : nullptr;
    // At most one of the two scenes goes through the grid, and only while the grid is active.
    Scene* throughGrid = grid && grid->isActive() ? gridScene() : nullptr;
    for (Scene* scene : {first, second}) {
        if (scene && scene == throughGrid)
            _gridNode->visitThroughGrid(scene, renderer, parentTransform, parentFlags);
        else if (scene)
            scene->visit(renderer, parentTransform, parentFlags);
    }
}

NodeGrid* TransitionScene::gridNode()
{
    if (!_gridNode)
        _gridNode = NodeGrid::create();
    return _gridNode;
}

Scene* TransitionScene::gridScene() const
{
    // The top scene, unless it is hidden. An effect that swaps visibility halfway thus has the
    // grid follow whichever scene is showing.
    Scene* top = _isInSceneOnTop ? _inScene : _outScene;
    Scene* other = _isInSceneOnTop ? _outScene : _inScene;
    return top && top->isVisible() ? top : other;
}

void TransitionScene::startGrid()
{
    // Ends a grid effect left from an earlier entry before a new one is made.
    stopGrid();
    if (_duration <= 0.0f)
        return;
    _gridAction = gridAction();
    if (!_gridAction)
        return;
    // The action is started and updated by hand, without an action manager, so it follows the same
    // progress as the scenes. The update at 0 sets the grid up before the first step.
    _gridAction->startWithTarget(gridNode());
    _gridAction->update(0.0f);
}

void TransitionScene::stopGrid()
{
    if (_gridAction) {
        // Moved out first, so _gridAction is already null while stop runs and a repeated stopGrid
        // finds nothing to stop.
        RefPtr<ActionInterval> stopped = std::move(_gridAction);
        stopped->stop();
    }
    if (GridBase* grid = _gridNode ? _gridNode->getGrid() : nullptr)
        grid->setActive(false);
}

float TransitionScene::progress() const
{
    // Capped at 1 when a long frame overshoots: 0.6 s elapsed of 0.5 s still gives 1.
    return _duration > 0.0f ? std::min(1.0f, _elapsed / _duration) : 1.0f;
}

void TransitionScene::onEnter()
{
    Scene::onEnter();
    // These are reset on each entry, so a transition that is entered again runs from the start.
    _elapsed = 0.0f;
    _finished = false;
    _handedOver = false;
    if (_outScene)
        _outScene->onExitTransitionDidStart();
    if (_inScene) {
        _inScene->onEnter();
        startGrid();
        placeScenes();
    }
    // Scheduled last, when both scenes are told and placed.
    schedule([this](float dt) { step(dt); }, kStepKey);
}

void TransitionScene::step(float dt)
{
    _elapsed += dt;
    const float t = progress();
    if (_inScene)
        updateProgress(t);
    if (_gridAction)
        _gridAction->update(t);
    // The effects have already been given the value 1 when finish runs.
    if (t >= 1.0f)
        finish();
}

// The outgoing scene leaves for good here, since at entry it was only told that its exit had
// begun. The incoming scene gets one of two endings: after a hand-over it stays and learns that
// its entry is complete; otherwise, if still running, it is taken out as well.
void TransitionScene::onExit()
{
    Scene::onExit();
    stopGrid();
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
    RefPtr<Node> self(this); // a running action may be the last holder
    Scene::cleanup();
    // The outgoing scene is cleaned up from here, and only if the director wants scenes cleaned
    // up.
    if (_outScene && Director::getInstance()->isSendCleanupToScene())
        _outScene->cleanup();
}

// Puts back what the effects may have changed, so neither scene keeps a shift, scale or turn. The
// outgoing scene stays hidden until setNewScene.
void TransitionScene::finish()
{
    unschedule(kStepKey);
    stopGrid();
    if (_inScene) {
        _inScene->setVisible(true);
        _inScene->setPosition(0.0f, 0.0f);
        _inScene->setScale(1.0f);
        // Both forms of rotation are cleared, because flip uses Euler angles for two of its axes
        // and a quaternion for the diagonal.
        _inScene->setRotation3D(Vec3::ZERO);
        _inScene->setRotationQuat(Quaternion::identity());
    }
    if (_outScene) {
        _outScene->setVisible(false);
        _outScene->setPosition(0.0f, 0.0f);
        _outScene->setScale(1.0f);
        _outScene->setRotation3D(Vec3::ZERO);
        _outScene->setRotationQuat(Quaternion::identity());
    }
    // The hand-over is scheduled once per entry; onEnter clears the flag.
    if (_finished)
        return;
    _finished = true;
    // The scene change gets its own scheduled call instead of happening inside step's callback.
    scheduleOnce([this](float dt) { setNewScene(dt); }, 0.0f, kNewSceneKey);
}

void TransitionScene::setNewScene(float /*dt*/)
{
    unschedule(kNewSceneKey);
    // Only a transition that is still the running scene hands over.
    Director* director = Director::getInstance();
    if (_inScene && director->getRunningScene() == this) {
        // Set before replaceScene, because onExit reads it to tell a hand-over from an early
        // replacement.
        _handedOver = true;
        director->replaceScene(_inScene);
    }
    // Undoes the hiding done by finish, so the outgoing scene can be shown again later.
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
    _orientation = orientation;
    return TransitionScene::initWithDuration(t, scene);
}

// Move-in and slide-in ---------------------------------------------------

namespace {

// Turns an offset counted in windows into units: (-1, 0) in a 960 x 640 window gives (-960, 0).
Vec2 windowOffset(const Vec2& offset)
{
    const Size win = Director::getInstance()->getWinSize();
    return Vec2(offset.x * win.width, offset.y * win.height);
}

} // namespace

ActionInterval* TransitionMoveInL::action() { return MoveTo::create(_duration, Vec2(0.0f, 0.0f)); }

ActionInterval* TransitionMoveInL::easeActionWithAction(ActionInterval* action)
{
    return action ? EaseOut::create(action, 2.0f) : nullptr;
}

void TransitionMoveInL::placeScenes() { _inScene->setPosition(windowOffset(startOffset())); }

// The offset shrinks in step with t, from the full one set by placeScenes to zero at 1.
void TransitionMoveInL::updateProgress(float t) { _inScene->setPosition(windowOffset(startOffset()) * (1.0f - t)); }

// The opposite of the start offset, so the move ends at the origin.
ActionInterval* TransitionSlideInL::action() { return MoveBy::create(_duration, -windowOffset(startOffset())); }

ActionInterval* TransitionSlideInL::easeActionWithAction(ActionInterval* action)
{
    return action ? EaseInOut::create(action, 2.0f) : nullptr;
}

void TransitionSlideInL::placeScenes() { _inScene->setPosition(windowOffset(startOffset())); }

void TransitionSlideInL::updateProgress(float t)
{
    // Both scenes shift by the same amount and stay one offset apart. With a start of (-960, 0), t
    // = 0.25 puts the incoming scene at -720 and the outgoing one at 240.
    const Vec2 start = windowOffset(startOffset());
    _inScene->setPosition(start * (1.0f - t));
    if (_outScene)
        _outScene->setPosition(start * -t);
}

ActionInterval* TransitionShrinkGrow::easeActionWithAction(ActionInterval* action)
{
    return action ? EaseOut::create(action, 2.0f) : nullptr;
}

void TransitionShrinkGrow::placeScenes() { updateProgress(0.0f); }

void TransitionShrinkGrow::updateProgress(float t)
{
    // The two scales add up to 1: one scene grows by what the other loses.
    _inScene->setScale(t);
    if (_outScene)
        _outScene->setScale(1.0f - t);
}

// Zooms and flips ----------------------------------------------------------
// Each shows one scene at a time: the outgoing one over the first half, the
// incoming one over the second; `half` runs 0 .. 1 within each half.

namespace {

struct Halves {
    bool first;
    float half;
};

// 0.25 gives the first half at 0.5, and 0.75 the second at 0.5. Exactly 0.5 already belongs to the
// second half, at 0.
Halves halves(float t) { return t < 0.5f ? Halves{true, t * 2.0f} : Halves{false, t * 2.0f - 1.0f}; }

} // namespace

void TransitionRotoZoom::placeScenes() { updateProgress(0.0f); }

void TransitionRotoZoom::updateProgress(float t)
{
    const Halves h = halves(t);
    Scene* shown = h.first ? _outScene.get() : _inScene.get();
    Scene* hidden = h.first ? _inScene.get() : _outScene.get();
    // Falls from 1 to 0 over the first half and climbs back over the second, so the scenes are
    // swapped when the size is zero.
    const float share = h.first ? 1.0f - h.half : h.half; // of the full size
    if (hidden)
        hidden->setVisible(false);
    if (shown) {
        shown->setVisible(true);
        shown->setScale(share);
        // Two full turns spread over the shrinking: half size is at 360 degrees, full size at 0,
        // so the incoming scene ends upright.
        shown->setRotation(720.0f * (1.0f - share));
    }
}

void TransitionJumpZoom::placeScenes() { updateProgress(0.0f); }

void TransitionJumpZoom::updateProgress(float t)
{
    const Halves h = halves(t);
    const float width = Director::getInstance()->getWinSize().width;
    if (h.first) {
        _inScene->setVisible(false);
        if (_outScene) {
            // Shrinks over the first half of the half, then jumps away.
            _outScene->setScale(1.0f - 0.5f * std::min(1.0f, h.half * 2.0f));
            // The shift starts only when the shrinking is over: at half = 0.75 the scale is 0.5
            // and the scene is half a window to the left.
            _outScene->setPositionX(-width * std::max(0.0f, h.half * 2.0f - 1.0f));
        }
        return;
    }
    if (_outScene)
        _outScene->setVisible(false);
    _inScene->setVisible(true);
    // The mirror of the first half: it slides in from the right at half size, reaches its place at
    // half = 0.5 and then grows to full size.
    _inScene->setPositionX(width * std::max(0.0f, 1.0f - h.half * 2.0f));
    _inScene->setScale(0.5f + 0.5f * std::max(0.0f, h.half * 2.0f - 1.0f));
}

// The outgoing scene turns from facing the eye to edge-on over the first
// half, the incoming one from edge-on (its back turned) to facing the eye
// over the second: one card turned over, seen through the projection. The
// side the orientation names (left, right, up or down) comes toward the eye
// first; about the diagonal, RIGHT_OVER brings the bottom right corner.
void TransitionSceneOriented::flip(float t, Axis axis, bool zoom)
{
    const Halves h = halves(t);
    Scene* shown = h.first ? _outScene.get() : _inScene.get();
    Scene* hidden = h.first ? _inScene.get() : _outScene.get();
    if (hidden)
        hidden->setVisible(false);
    if (!shown)
        return;
    shown->setVisible(true);
    // The turn's direction: right-handed about y (x) brings the left (top)
    // edge near, so the right and bottom sides come near by turning back.
    const float towardEye = _orientation == Orientation::RIGHT_OVER ? -1.0f : 1.0f;
    // Runs from 0 to 90 over the first half and from -90 to 0 over the second, with the sign
    // flipped for RIGHT_OVER. The jump from 90 to -90 falls where the scenes are edge-on and
    // swapped.
    const float degrees = towardEye * (h.first ? 90.0f * h.half : 90.0f * (h.half - 1.0f));
    // With zoom the scale dips from 1 to 0.5 at the midpoint and comes back to 1.
    shown->setScale(zoom ? 1.0f - 0.5f * std::sin(t * 3.14159265f) : 1.0f);
    // Axis::X turns the scene about the y axis, so it narrows along x; Axis::Y does the same along
    // y.
    if (axis == Axis::X) {
        shown->setRotation3D(Vec3(0.0f, degrees, 0.0f));
    } else if (axis == Axis::Y) {
        shown->setRotation3D(Vec3(degrees, 0.0f, 0.0f));
    } else {
        // About the diagonal from the bottom left corner to the top right one.
        const Size win = Director::getInstance()->getWinSize();
        Vec3 along(win.width, win.height, 0.0f);
        // The axis of an axis-angle rotation must have length 1; the window's diagonal is far
        // longer.
        along.normalize();
        shown->setRotationQuat(Quaternion(along, degrees * 3.14159265f / 180.0f));
    }
}

ActionInterval* TransitionTurnOffTiles::easeActionWithAction(ActionInterval* action) { return action; }

ActionInterval* TransitionTurnOffTiles::gridAction()
{
    return easeActionWithAction(TurnOffTiles::create(_duration, tileGridSize()));
}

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
    _color = color;
    // Starts fully transparent; updateProgress sets the opacity from then on.
    _cover = LayerColor::create(Color4B(color.r, color.g, color.b, 0));
    return TransitionScene::initWithDuration(t, scene);
}

void TransitionFade::updateProgress(float t)
{
    const Halves h = halves(t);
    // The scenes are swapped at t = 0.5, when the cover is opaque and hides the change.
    _inScene->setVisible(!h.first);
    if (_outScene)
        _outScene->setVisible(h.first);
    // Rises to 255 at the midpoint and falls again: t = 0.25 and t = 0.75 both give 128. Adding
    // 0.5 rounds to the nearest value, since the cast cuts off the fraction.
    if (_cover)
        _cover->setOpacity(static_cast<GLubyte>(255.0f * (h.first ? h.half : 1.0f - h.half) + 0.5f));
}

// The cover goes over both scenes until the transition is over.
void TransitionFade::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    TransitionScene::visit(renderer, parentTransform, parentFlags);
    if (_cover && !_finished)
        _cover->visit(renderer, parentTransform, parentFlags);
}

// Draws the incoming scene directly and lays a picture of the outgoing one over it, so the
// outgoing scene fades as a whole and its overlapping nodes do not show through each other.
void TransitionCrossFade::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // Without two scenes to blend, or once finished, the plain drawing of the base class is
    // enough.
    if (_finished || !_outScene || !_inScene) {
        TransitionScene::visit(renderer, parentTransform, parentFlags);
        return;
    }
    // Scene's own visit, not TransitionScene's, which would draw both scenes as well.
    Scene::visit(renderer, parentTransform, parentFlags);
    _inScene->visit(renderer, parentTransform, parentFlags);
    const Size win = Director::getInstance()->getWinSize();
    // Made at the first draw and kept for the following frames, with its sides limited to
    // kMostFrameSide.
    if (!_outTexture)
        _outTexture = RenderTexture::create(clampedInt(win.width, 0, kMostFrameSide),
                                            clampedInt(win.height, 0, kMostFrameSide));
    Sprite* shown = _outTexture ? _outTexture->getSprite() : nullptr;
    if (!shown)
        return;
    _outTexture->beginWithClear(0, 0, 0, 0);
    // Drawn without the parent's transform, which is applied when the sprite is visited; using it
    // here too would apply it twice.
    _outScene->visit(renderer, Mat4::IDENTITY, parentFlags);
    _outTexture->end();
    shown->setPosition(win.width / 2, win.height / 2);
    // Opaque at progress 0 and gone at 1; at 0.25 it is 191.
    shown->setOpacity(static_cast<GLubyte>(255.0f * (1.0f - _progress) + 0.5f));
    shown->visit(renderer, parentTransform, parentFlags);
}

// Splits and tile fades --------------------------------------------------

ActionInterval* TransitionSplitCols::action() { return SplitCols::create(_duration / 2.0f, Size(3.0f, 1.0f)); }

ActionInterval* TransitionSplitCols::easeActionWithAction(ActionInterval* action) { return action; }

ActionInterval* TransitionSplitRows::action() { return SplitRows::create(_duration / 2.0f, Size(1.0f, 3.0f)); }

void TransitionSplitCols::updateProgress(float t)
{
    // Swaps at the point where gridAction goes from the split to its reverse, so the outgoing
    // scene splits apart and the incoming one closes up.
    _inScene->setVisible(t >= 0.5f);
    if (_outScene)
        _outScene->setVisible(t < 0.5f);
}

// Out over the first half, the same split backwards over the second.
ActionInterval* TransitionSplitCols::gridAction()
{
    ActionInterval* half = action();
    // action lasts half the duration, so the split and its reverse together fill the whole.
    // Without a reverse there is no grid effect.
    ActionInterval* back = half ? half->reverse() : nullptr;
    return back ? easeActionWithAction(Sequence::createWithTwoActions(half, back)) : nullptr;
}

ActionInterval* TransitionFadeTR::easeActionWithAction(ActionInterval* action) { return action; }

// The direction of the fade comes from actionWithSize; the grid size and the easing step are
// settled here.
ActionInterval* TransitionFadeTR::gridAction() { return easeActionWithAction(actionWithSize(tileGridSize())); }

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
    transition->autorelease();
    return transition;
}

bool TransitionPageTurn::initWithDuration(float t, Scene* scene, bool backwards)
{
    // Stored for gridAction, which runs when the transition is entered.
    _back = backwards;
    return TransitionScene::initWithDuration(t, scene);
}

ActionInterval* TransitionPageTurn::actionWithSize(const Size& vector)
{
    return PageTurn3D::create(_duration, vector);
}

// Backwards, the incoming scene (on top) turns back in: the turn reversed.
ActionInterval* TransitionPageTurn::gridAction()
{
    ActionInterval* turn = actionWithSize(tileGridSize());
    // The reversed turn starts with the page turned over and ends with it flat.
    return turn && _back ? turn->reverse() : turn;
}

} // namespace cc
