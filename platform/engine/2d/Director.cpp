/*
 * Drives the frame loop and owns the scheduler, event dispatcher, renderer, services and scene
 * stack it needs. Each mainLoop(dt) first carries out a pending end or restart, otherwise
 * drawScene() polls input, runs timers and physics, swaps in a requested scene, draws and shows
 * the frame. Scene calls such as pushScene just change the stack and note _nextScene, and the real
 * exit and enter happen in setNextScene() during the next frame. The stack keeps the scenes alive,
 * the running scene has one more reference, and _nextScene is a plain pointer. The matrix stacks
 * keep at least one entry each, which the methods reading their top rely on.
 */
#include "2d/Director.h"

#include <GL/glew.h>

#include <cmath>
#include <utility>

#include "2d/ActionManager.h"
#include "2d/CachePurges.h"
#include "2d/Camera.h"
#include "2d/EventDispatcher.h"
#include "2d/FrameStats.h"
#include "2d/GLView.h"
#include "2d/Scene.h"
#include "2d/SpriteFrameCache.h"
#include "base/Console.h"
#include "base/EventCustom.h"
#include "base/RefPtr.h"
#include "base/Scheduler.h"
#include "platform/FileUtils.h"
#include "renderer/Renderer.h"
#include "renderer/TextureCache.h"
#include "renderer/GLStateCache.h"

namespace cc {

const char* Director::EVENT_PROJECTION_CHANGED = "director_projection_changed";
const char* Director::EVENT_AFTER_UPDATE = "director_after_update";
const char* Director::EVENT_AFTER_VISIT = "director_after_visit";
const char* Director::EVENT_AFTER_DRAW = "director_after_draw";

namespace {

// Not retained; the destructor resets it, so a later getInstance() makes a new director.
Director* s_sharedDirector = nullptr;

std::vector<std::function<void()>>& cachePurges()
{
    // Local static, made at first use: static initialisers of other files may register a purge
    // before this file's own globals are ready.
    static std::vector<std::function<void()>> purges;
    return purges;
}

// The layers below the scene reach the director as their main loop.
[[maybe_unused]] const bool s_mainLoopMaker =
    (MainLoop::setMaker([]() -> MainLoop* { return Director::getInstance(); }), true);

} // namespace

Director* Director::getInstance()
{
    if (!s_sharedDirector) {
        // Stored before init() runs, so code reached from init() that asks for the director gets
        // this one instead of starting a second.
        s_sharedDirector = new Director();
        s_sharedDirector->init();
    }
    return s_sharedDirector;
}

Director::Director() = default;

Director::~Director()
{
    _frameStats.reset();
    // Scenes leave while the scheduler, dispatcher and services still exist, because their exit
    // and cleanup handlers may use them.
    exitRunningScene(true);
    _scenesStack.clear();
    if (_notificationNode)
        _notificationNode->release();
    if (_openGLView)
        _openGLView->release();
    for (EventCustom* event : {_eventProjectionChanged, _eventAfterUpdate, _eventAfterVisit, _eventAfterDraw})
        if (event)
            event->release();
    if (_eventDispatcher)
        _eventDispatcher->release();
    // Has to come before the scheduler is released: dropping the action manager unschedules it
    // there.
    releaseServices();
    delete _renderer;
    if (_scheduler)
        _scheduler->release();
    // Cleared last, so getInstance() called during the teardown still returns this object and does
    // not create another.
    if (s_sharedDirector == this)
        s_sharedDirector = nullptr;
}

// A second init keeps the objects that are already there: the engine and
// the scripts may hold them.
bool Director::init()
{
    if (!_scheduler)
        _scheduler = new Scheduler();
    if (!_eventDispatcher)
        _eventDispatcher = new EventDispatcher();
    if (!_renderer)
        _renderer = new Renderer();
    // Needs the scheduler made above, since the action manager is scheduled on it.
    initServices();
    const std::pair<EventCustom* Director::*, const char*> events[] = {
        {&Director::_eventProjectionChanged, EVENT_PROJECTION_CHANGED},
        {&Director::_eventAfterUpdate, EVENT_AFTER_UPDATE},
        {&Director::_eventAfterVisit, EVENT_AFTER_VISIT},
        {&Director::_eventAfterDraw, EVENT_AFTER_DRAW},
    };
    // Each pair names a member and its event; just the missing ones are made. The director travels
    // as user data, so a listener can reach it from the event.
    for (const auto& [member, name] : events) {
        if (!(this->*member)) {
            this->*member = new EventCustom(name);
            (this->*member)->setUserData(this);
        }
    }
    // Unlike the objects above, the matrix stacks start afresh on every init: one projection
    // stack, all entries identity.
    initProjectionMatrixStack(1);
    resetMatrixStack();
    return true;
}

// Frame loop ---------------------------------------------------------------

void Director::mainLoop() { mainLoop(_animationInterval); }

// Runs one frame of dt seconds. End is handled before restart, and both before the _invalid check,
// so they also work while the animation is stopped.
void Director::mainLoop(float dt)
{
    if (_purgeDirectorInNextLoop) {
        _purgeDirectorInNextLoop = false;
        purgeDirector();
        return;
    }
    if (_restartDirectorInNextLoop) {
        restartDirector();
        return;
    }
    if (_invalid)
        return;
    // A frame of no time, below zero or non-finite steps nothing: the worlds
    // refuse such steps.
    _deltaTime = _nextDeltaTimeZero || !(std::isfinite(dt) && dt > 0) ? 0.0f : dt;
    // Holds for one frame: the next call uses its dt again.
    _nextDeltaTimeZero = false;
    drawScene();
    // Objects autoreleased during the frame live until here; whatever is needed longer must have
    // been retained.
    PoolManager::getInstance()->getCurrentPool()->clear();
}

void Director::drawScene()
{
    if (_openGLView)
        _openGLView->pollEvents();

    if (!_paused) {
        // Timers run first, then the after-update listeners, then physics, so the physics step
        // starts from what both have changed in this frame.
        _scheduler->update(_deltaTime);
        dispatchDirectorEvent(_eventAfterUpdate);
        if (_runningScene)
            _runningScene->stepPhysicsAndNavigation(_deltaTime);
    } else {
        // Timers stay frozen; work handed over by other threads still arrives.
        _scheduler->runFunctionsInMainThread();
    }

    // Without a ready context the frame still runs its logic and visits the scene; the clear, the
    // camera passes, the rendering and the buffer swap are left out.
    const bool glReady = _openGLView && _openGLView->isOpenGLReady();
    if (glReady) {
        glClearColor(_clearColor.r, _clearColor.g, _clearColor.b, _clearColor.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }

    // Scenes change here, between update and drawing: timer callbacks that asked for the change
    // have returned, and the new scene is drawn in this same frame.
    if (_nextScene)
        setNextScene();

    // Remembered so the stats can show this frame's share: 1200 calls here and 1250 after
    // rendering are shown as 50.
    const size_t drawCallsBefore = _renderer->getDrawCalls();
    const size_t verticesBefore = _renderer->getDrawnVertices();
    // Gives the frame its own top entry, which the pop at the end takes away again.
    pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    // What is drawn outside the scene's camera passes (the notification node)
    // is seen through the running scene's default camera.
    Camera* camera = glReady && _runningScene ? _runningScene->getDefaultCamera() : nullptr;
    // Whatever is pushed and applied here is undone by the matching block after the stats; the two
    // must use the same condition.
    if (camera) {
        pushProjectionMatrix(0);
        loadProjectionMatrix(camera->getViewProjectionMatrix(), 0);
        camera->apply();
    }
    if (_runningScene) {
        // Each camera of the scene draws its pass, in their order.
        if (glReady)
            _runningScene->render(_renderer, getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW));
        else
            _runningScene->visit(_renderer, getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW), 0);
        dispatchDirectorEvent(_eventAfterVisit);
    }
    // Visited with the identity matrix, so it does not move with the running scene.
    if (_notificationNode)
        _notificationNode->visit(_renderer, Mat4::IDENTITY, 0);
    // The queued commands draw with GL: without a context they are dropped.
    if (glReady)
        _renderer->render();
    else
        _renderer->clean();
    // The figures over the frame, counted before they are drawn.
    if (_displayStats && camera) {
        if (!_frameStats)
            _frameStats = std::make_unique<FrameStats>();
        // Drawn after the renderer has run but before the camera is restored, since the figures
        // need its projection.
        _frameStats->draw(_renderer, _deltaTime, _renderer->getDrawCalls() - drawCallsBefore,
                          _renderer->getDrawnVertices() - verticesBefore, getVisibleOrigin());
    } else if (!_displayStats) {
        _frameStats.reset();
    }
    if (camera) {
        camera->restore();
        popProjectionMatrix(0);
    }
    dispatchDirectorEvent(_eventAfterDraw);
    popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);

    // Counts every drawn frame, those of zero length too.
    ++_totalFrames;
    // A frame of zero time keeps the last figures, which also avoids a division by zero. A dt of
    // 0.02 gives a rate of 50.
    if (_deltaTime > 0.0f) {
        _secondsPerFrame = _deltaTime;
        _frameRate = 1.0f / _deltaTime;
    }
    // Swapped after the after-draw event, so listeners can still add to this frame.
    if (glReady)
        _openGLView->swapBuffers();
}

void Director::dispatchDirectorEvent(EventCustom* event)
{
    if (_eventDispatcher && event)
        _eventDispatcher->dispatchEvent(event);
}

void Director::setAnimationInterval(float interval)
{
    // Zero, negative and non-finite values are refused because mainLoop() without an argument uses
    // the interval as its frame time.
    if (!std::isfinite(interval) || interval <= 0.0f) {
        log("Director::setAnimationInterval - %g is not a finite positive interval, %g kept", double(interval),
            double(_animationInterval));
        return;
    }
    _animationInterval = interval;
}

void Director::startAnimation()
{
    _invalid = false;
    _ended = false;
    // The first frame counts no time, so the wait before the start does not reach timers or
    // physics.
    _nextDeltaTimeZero = true;
}

void Director::stopAnimation() { _invalid = true; }

void Director::pause()
{
    // A second pause must not get through: it would save the slowed interval of 1/4 second as the
    // one to return to.
    if (_paused)
        return;
    _oldAnimationInterval = _animationInterval;
    setAnimationInterval(1.0f / 4.0f);
    _paused = true;
}

void Director::resume()
{
    if (!_paused)
        return;
    setAnimationInterval(_oldAnimationInterval);
    _paused = false;
    _deltaTime = 0;
    // Time spent paused is not handed to the timers in one large step.
    _nextDeltaTimeZero = true;
}

// Sets a flag that the next mainLoop(dt) acts on, so a scene's own handler can call it without
// being torn down while it runs.
void Director::end() { _purgeDirectorInNextLoop = true; }

void Director::restart() { _restartDirectorInNextLoop = true; }

void Director::restartDirector()
{
    // The request stands while the old scripts end: a restart their exit or
    // cleanup handlers ask for is this one, not one of the new start.
    exitRunningScene(true);
    // Cleared after the exit, so a scene requested by the old scene's exit handlers is dropped as
    // well.
    _nextScene = nullptr;
    _scenesStack.clear();
    _scheduler->unscheduleScriptEntries();
    resume();
    // What the frame's pool holds goes before the scripts are made anew.
    PoolManager::getInstance()->getCurrentPool()->clear();
    // Cleared before the handler runs: a restart requested by the handler itself stays pending for
    // the next loop.
    _restartDirectorInNextLoop = false;
    // With a handler set, the caches are left to it; otherwise the unused entries are purged here.
    if (_restartHandler)
        _restartHandler();
    else
        purgeCachedData();
    _nextDeltaTimeZero = true;
}

// Ends the scenes and lets go of the view but keeps the scheduler, dispatcher and services. The
// scenes go first, so their exit handlers still find the view. As the stack is then empty,
// runWithScene() is accepted again.
void Director::purgeDirector()
{
    _frameStats.reset();
    exitRunningScene(true);
    _nextScene = nullptr;
    _scenesStack.clear();
    stopAnimation();
    if (_openGLView) {
        _openGLView->end();
        _openGLView->release();
        _openGLView = nullptr;
    }
    _ended = true;
}

// Scenes -------------------------------------------------------------------

void Director::exitRunningScene(bool cleanup)
{
    if (!_runningScene)
        return;
    Scene* scene = _runningScene;
    // Cleared before the handlers run, so a nested call finds no running scene and cannot exit
    // this one twice. The reference is kept in the local pointer until the release below.
    _runningScene = nullptr;
    if (scene->isRunning()) {
        scene->onExitTransitionDidStart();
        scene->onExit();
    }
    // Skipped when another scene is pushed on top, as the covered scene is to be entered again
    // later.
    if (cleanup)
        scene->cleanup();
    scene->release();
}

void Director::setNextScene()
{
    Scene* next = _nextScene;
    // Cleared first, so a scene requested by the exit or enter handlers below is kept for the next
    // frame.
    _nextScene = nullptr;
    next->retain(); // the exit below may drop the stack's reference
    // A transition takes over the scene it leaves from: that scene exits
    // through the transition, which also enters the incoming scene.
    if (_runningScene && next->getOutScene() == _runningScene) {
        // Just the director's reference is dropped; no exit handler is called here.
        _runningScene->release();
        _runningScene = nullptr;
    } else {
        exitRunningScene(_sendCleanupToScene);
    }
    _runningScene = next;
    // A scene that is already running, such as one a transition has entered, must not be entered a
    // second time.
    if (!_runningScene->isRunning()) {
        _runningScene->onEnter();
        _runningScene->onEnterTransitionDidFinish();
    }
}

void Director::runWithScene(Scene* scene)
{
    if (!scene) {
        log("Director::runWithScene - the scene is null");
        return;
    }
    // Starts the first scene and no other; the stack is checked too because a pushed scene is not
    // running until the next frame.
    if (_runningScene || !_scenesStack.empty()) {
        log("Director::runWithScene - a scene is already running; use replaceScene or pushScene");
        return;
    }
    pushScene(scene);
    startAnimation();
}

void Director::pushScene(Scene* scene)
{
    if (!scene)
        return;
    // The covered scene exits without cleanup, because popScene() can bring it back.
    _sendCleanupToScene = false;
    _scenesStack.pushBack(scene);
    // The last request in a frame wins: with A running, pushing B and then C enters C, while B
    // waits in the stack and has not been entered.
    _nextScene = scene;
}

void Director::replaceScene(Scene* scene)
{
    if (!scene)
        return;
    if (!_runningScene && _scenesStack.empty()) {
        runWithScene(scene);
        return;
    }
    // Already requested: going on would clean up the very scene that is about to run.
    if (scene == _nextScene)
        return;
    if (_nextScene) {
        // A scene set for this frame that never ran: drop it.
        if (_nextScene->isRunning())
            _nextScene->onExit();
        // Done while the stack still holds the scene; the replace below may drop its last
        // reference.
        _nextScene->cleanup();
        _nextScene = nullptr;
    }
    _sendCleanupToScene = true;
    // Swaps the top and leaves the rest: [A, B] becomes [A, C]. If B is running, the director's
    // own reference keeps it alive until setNextScene().
    _scenesStack.replace(_scenesStack.size() - 1, scene);
    _nextScene = scene;
}

void Director::popScene()
{
    if (_scenesStack.empty())
        return;
    _scenesStack.popBack();
    // Popping the last scene ends the program loop; the scene then exits in purgeDirector().
    if (_scenesStack.empty()) {
        end();
        return;
    }
    _sendCleanupToScene = true;
    _nextScene = _scenesStack.back();
}

void Director::popToRootScene() { popToSceneStackLevel(1); }

// Leaves the given number of scenes in the stack. Level 0 ends the director; a negative level, or
// one not below the stack's size, does nothing.
void Director::popToSceneStackLevel(int level)
{
    if (level == 0) {
        end();
        return;
    }
    if (level < 0 || level >= _scenesStack.size())
        return;
    while (_scenesStack.size() > level) {
        Scene* top = _scenesStack.back();
        // The running scene is left to setNextScene(), which exits it through the director's own
        // reference. With [A, B, C], C running and level 1, B is cleaned up here, C exits in the
        // next frame, and A is entered.
        if (top != _runningScene) {
            if (top->isRunning()) {
                top->onExitTransitionDidStart();
                top->onExit();
            }
            top->cleanup();
        }
        _scenesStack.popBack();
    }
    _nextScene = _scenesStack.back();
    _sendCleanupToScene = true;
}

// The node is outside every scene, so the director calls its enter, exit and cleanup handlers
// itself and holds a reference. Null removes the current node.
void Director::setNotificationNode(Node* node)
{
    // Setting the same node again must not make it exit and enter.
    if (node == _notificationNode)
        return;
    if (_notificationNode) {
        _notificationNode->onExit();
        _notificationNode->cleanup();
        _notificationNode->release();
    }
    _notificationNode = node;
    if (node) {
        node->retain();
        node->onEnter();
        node->onEnterTransitionDidFinish();
    }
}

// Services -----------------------------------------------------------------

void Director::setScheduler(Scheduler* scheduler)
{
    // Null is refused because the frame loop uses the scheduler without a check.
    if (!scheduler || scheduler == _scheduler)
        return;
    scheduler->retain();
    _scheduler->release();
    _scheduler = scheduler;
}

void Director::setEventDispatcher(EventDispatcher* dispatcher)
{
    if (!dispatcher || dispatcher == _eventDispatcher)
        return;
    // The new one is retained before the old one is released, in case the old one held its last
    // reference.
    dispatcher->retain();
    _eventDispatcher->release();
    _eventDispatcher = dispatcher;
}

void Director::initServices()
{
    // Creates just what is missing, so a repeated init does not schedule the action manager twice.
    if (!_actionManager) {
        _actionManager = new ActionManager();
        _scheduler->scheduleUpdate(_actionManager, Scheduler::PRIORITY_SYSTEM, false);
    }
    if (!_textureCache)
        _textureCache = new TextureCache();
    if (!_console)
        _console = new Console();
}

void Director::purgeCachedData()
{
    // Frames first: a frame nobody holds still holds its texture.
    SpriteFrameCache::getInstance()->removeUnusedSpriteFrames();
    if (_textureCache)
        _textureCache->removeUnusedTextures();
    FileUtils::getInstance()->purgeCachedEntries();
    // The registered purges run last, in the order they were added.
    for (const auto& purge : cachePurges())
        purge();
}

// There is no way to remove a purge, and it runs at every purgeCachedData(), so it must not
// capture anything that can go away earlier.
void addCachePurge(std::function<void()> purge) { cachePurges().push_back(std::move(purge)); }

void Director::releaseServices()
{
    setActionManager(nullptr);
    assignRetained(_textureCache, static_cast<TextureCache*>(nullptr));
    assignRetained(_console, static_cast<Console*>(nullptr));
}

void Director::setActionManager(ActionManager* actionManager)
{
    if (actionManager == _actionManager)
        return;
    // The old manager leaves the scheduler before its reference is dropped at the end, so no
    // update reaches a released object.
    if (_actionManager)
        _scheduler->unscheduleUpdate(_actionManager);
    if (actionManager)
        _scheduler->scheduleUpdate(actionManager, Scheduler::PRIORITY_SYSTEM, false);
    assignRetained(_actionManager, actionManager);
}

void Director::setOpenGLView(GLView* openGLView)
{
    if (openGLView == _openGLView)
        return;
    if (openGLView)
        openGLView->retain();
    if (_openGLView)
        _openGLView->release();
    _openGLView = openGLView;
    // The projection depends on the view's design size and has to be computed again for a new
    // view; the GL defaults take effect just when its context is ready.
    if (_openGLView) {
        setGLDefaultValues();
        setProjection(_projection);
    }
}

// Window -------------------------------------------------------------------

const Size& Director::getWinSize() const
{
    // Refreshed on each call and returned by reference, so a caller holding the result sees it
    // change with the view. Without a view the size is zero.
    _winSizeInPoints = _openGLView ? _openGLView->getDesignResolutionSize() : Size::ZERO;
    return _winSizeInPoints;
}

Size Director::getWinSizeInPixels() const
{
    const Size& size = getWinSize();
    // With a factor of 2, 960 by 640 points become 1920 by 1280 pixels.
    return Size(size.width * _contentScaleFactor, size.height * _contentScaleFactor);
}

Size Director::getVisibleSize() const { return _openGLView ? _openGLView->getVisibleSize() : getWinSize(); }

Vec2 Director::getVisibleOrigin() const { return _openGLView ? _openGLView->getVisibleOrigin() : Vec2::ZERO; }

// Moves the origin between the top and the bottom edge: at height 640, y 100 becomes 540. The flip
// is its own inverse, so convertToUI() uses the same formula.
Vec2 Director::convertToGL(const Vec2& point) const { return Vec2(point.x, getWinSize().height - point.y); }

Vec2 Director::convertToUI(const Vec2& point) const { return Vec2(point.x, getWinSize().height - point.y); }

float Director::getZEye() const { return defaultEyeDistance(getWinSize().height); }

void Director::setContentScaleFactor(float scaleFactor)
{
    // Zero, negative and non-finite factors are ignored without a message.
    if (std::isfinite(scaleFactor) && scaleFactor > 0.0f && scaleFactor != _contentScaleFactor)
        _contentScaleFactor = scaleFactor;
}

void Director::setViewport()
{
    if (_openGLView) {
        const Size& size = getWinSize();
        _openGLView->setViewPortInPoints(0, 0, size.width, size.height);
    }
}

void Director::setProjection(Projection projection)
{
    const Size size = getWinSize();
    // Recorded even when there is no size yet; setOpenGLView() applies it once a view is there.
    _projection = projection;
    setViewport();
    // An empty size would divide by zero in the aspect ratio. A projection that is neither 2D nor
    // 3D loads no matrix, but the event below still goes out.
    if (size.width > 0.0f && size.height > 0.0f) {
        Mat4 matrix;
        if (projection == Projection::_2D) {
            // One unit is one point with the origin at the lower left; z from -1024 to 1024 is
            // visible.
            Mat4::createOrthographicOffCenter(0, size.width, 0, size.height, -1024, 1024, &matrix);
            loadProjectionMatrix(matrix, 0);
        } else if (projection == Projection::_3D) {
            const float zeye = getZEye();
            Mat4 perspective, lookAt;
            // The eye is zeye in front of the plane z = 0, so the far plane lies half the height
            // behind it: 320 for a height of 640.
            Mat4::createPerspective(60, size.width / size.height, 10, zeye + size.height / 2, &perspective);
            Mat4::createLookAt(Vec3(size.width / 2, size.height / 2, zeye), Vec3(size.width / 2, size.height / 2, 0),
                               Vec3(0, 1, 0), &lookAt);
            loadProjectionMatrix(perspective * lookAt, 0);
        }
    }
    loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    dispatchDirectorEvent(_eventProjectionChanged);
}

void Director::setAlphaBlending(bool on)
{
    if (!_openGLView || !_openGLView->isOpenGLReady())
        return;
    if (on) {
        // This blend expects colours already multiplied by their alpha: white at half alpha comes
        // in as 0.5 and is added to half of the background.
        GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        GL::setEnabled(GL_BLEND, false);
    }
}

void Director::setDepthTest(bool on)
{
    if (!_openGLView || !_openGLView->isOpenGLReady())
        return;
    if (on) {
        glClearDepth(1.0f);
        GL::setEnabled(GL_DEPTH_TEST, true);
        // Equal depth passes, so something drawn later at the same depth covers what is there.
        glDepthFunc(GL_LEQUAL);
    } else {
        GL::setEnabled(GL_DEPTH_TEST, false);
    }
}

void Director::setDefaultValues()
{
    _animationInterval = 1.0f / 60.0f;
    _displayStats = false;
    // Sets the field alone; the matrix changes with the next setProjection().
    _projection = Projection::DEFAULT;
}

void Director::setGLDefaultValues()
{
    setAlphaBlending(true);
    setDepthTest(false);
}

// Matrix stacks ------------------------------------------------------------

std::vector<Mat4>* Director::stackOf(MATRIX_STACK_TYPE type)
{
    switch (type) {
    case MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW: return &_modelViewMatrixStack;
    // The projection type stands for stack 0; the other projection stacks are reached by index.
    case MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION: return projectionStack(0);
    case MATRIX_STACK_TYPE::MATRIX_STACK_TEXTURE: return &_textureMatrixStack;
    }
    return nullptr;
}

const std::vector<Mat4>* Director::stackOf(MATRIX_STACK_TYPE type) const
{
    return const_cast<Director*>(this)->stackOf(type);
}

std::vector<Mat4>* Director::projectionStack(size_t index)
{
    // An index out of range gives null, which the callers treat as nothing to do. The pointer
    // holds until initProjectionMatrixStack() rebuilds the list.
    return index < _projectionMatrixStackList.size() ? &_projectionMatrixStackList[index] : nullptr;
}

void Director::pushMatrix(MATRIX_STACK_TYPE type)
{
    if (auto* stack = stackOf(type))
        stack->push_back(stack->back());
}

// The bottom entry of a stack is never popped.
void Director::popMatrix(MATRIX_STACK_TYPE type)
{
    if (auto* stack = stackOf(type); stack && stack->size() > 1)
        stack->pop_back();
}

void Director::loadIdentityMatrix(MATRIX_STACK_TYPE type)
{
    if (auto* stack = stackOf(type))
        stack->back() = Mat4::IDENTITY;
}

void Director::loadMatrix(MATRIX_STACK_TYPE type, const Mat4& mat)
{
    if (auto* stack = stackOf(type))
        stack->back() = mat;
}

void Director::multiplyMatrix(MATRIX_STACK_TYPE type, const Mat4& mat)
{
    if (auto* stack = stackOf(type))
        stack->back() = stack->back() * mat;
}

Mat4 Director::getMatrix(MATRIX_STACK_TYPE type) const
{
    const auto* stack = stackOf(type);
    return stack ? stack->back() : Mat4::IDENTITY;
}

void Director::resetMatrixStack()
{
    _modelViewMatrixStack.assign(1, Mat4::IDENTITY);
    _textureMatrixStack.assign(1, Mat4::IDENTITY);
    // The number of projection stacks stays; each is cut back to one identity entry.
    for (auto& stack : _projectionMatrixStackList)
        stack.assign(1, Mat4::IDENTITY);
}

void Director::initProjectionMatrixStack(size_t stackCount)
{
    // Too large a count leaves the existing stacks untouched.
    if (stackCount > kMaxProjectionMatrixStacks) {
        log("Director::initProjectionMatrixStack - %zu stacks refused, at most %zu", stackCount,
            kMaxProjectionMatrixStacks);
        return;
    }
    // A count of 0 still makes one stack, since the projection type and drawScene() use index 0.
    // Earlier contents are lost.
    _projectionMatrixStackList.assign(std::max<size_t>(stackCount, 1), std::vector<Mat4>(1, Mat4::IDENTITY));
}

void Director::pushProjectionMatrix(size_t index)
{
    if (auto* stack = projectionStack(index))
        stack->push_back(stack->back());
}

void Director::popProjectionMatrix(size_t index)
{
    if (auto* stack = projectionStack(index); stack && stack->size() > 1)
        stack->pop_back();
}

void Director::loadProjectionIdentityMatrix(size_t index)
{
    if (auto* stack = projectionStack(index))
        stack->back() = Mat4::IDENTITY;
}

void Director::loadProjectionMatrix(const Mat4& mat, size_t index)
{
    if (auto* stack = projectionStack(index))
        stack->back() = mat;
}

void Director::multiplyProjectionMatrix(const Mat4& mat, size_t index)
{
    if (auto* stack = projectionStack(index))
        stack->back() = stack->back() * mat;
}

Mat4 Director::getProjectionMatrix(size_t index) const
{
    // An index out of range reads as identity.
    return index < _projectionMatrixStackList.size() ? _projectionMatrixStackList[index].back() : Mat4::IDENTITY;
}

} // namespace cc
