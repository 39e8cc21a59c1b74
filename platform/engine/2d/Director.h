// The director: owns the running scene and the scene stack, the scheduler,
// the event dispatcher, the GL view and the matrix stacks, and runs one frame
// per mainLoop call. Headless: a frame updates, changes scenes, clears the GL
// surface when there is one, renders the running scene through each of its
// cameras in depth order (each drawing the nodes of its flag under its own
// view and projection), and drains the autorelease pool; nothing reaches a
// screen. The layers below the scene see it as their MainLoop.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "base/MainLoop.h"
#include "base/Ref.h"
#include "base/Types.h"
#include "base/Vector.h"
#include "math/Math.h"

namespace cc {

class ActionManager;
class Console;
class EventCustom;
class EventDispatcher;
class FrameStats;
class GLView;
class Node;
class Renderer;
class Scene;
class Scheduler;
class TextureCache;

class Director : public Ref, public MainLoop {
public:
    static const char* EVENT_PROJECTION_CHANGED;
    static const char* EVENT_AFTER_UPDATE;
    static const char* EVENT_AFTER_VISIT;
    static const char* EVENT_AFTER_DRAW;

    enum class Projection { _2D, _3D, CUSTOM, DEFAULT = _3D };

    static Director* getInstance();

    Director();
    ~Director() override;
    bool init();
    bool isValid() const { return !_invalid; }

    // Frame loop ------------------------------------------------------------
    // One frame with the given elapsed time; the argument-less form uses the
    // animation interval.
    void mainLoop(float dt);
    void mainLoop();
    void drawScene();
    float getAnimationInterval() const override { return _animationInterval; }
    // An interval that is not a finite positive number of seconds is refused.
    void setAnimationInterval(float interval);
    float getSecondsPerFrame() const { return _secondsPerFrame; }
    float getDeltaTime() const { return _deltaTime; }
    float getFrameRate() const { return _frameRate; }
    unsigned int getTotalFrames() const override { return _totalFrames; }
    bool isNextDeltaTimeZero() const { return _nextDeltaTimeZero; }
    void setNextDeltaTimeZero(bool nextDeltaTimeZero) { _nextDeltaTimeZero = nextDeltaTimeZero; }
    void startAnimation();
    void stopAnimation();
    // Frames keep coming; updates and actions are frozen.
    void pause();
    void resume();
    bool isPaused() const { return _paused; }
    // Ends the loop at the next frame: the scenes exit, the view ends.
    void end();
    // True once an end took effect; startAnimation clears it.
    bool isEnded() const { return _ended; }
    // An end or restart waits for the next frame.
    bool hasPendingEndOrRestart() const { return _purgeDirectorInNextLoop || _restartDirectorInNextLoop; }
    // Restarts the game at the next frame: the running scene ends (cleaned
    // up), the scene stack empties, the script timers go, then the restart
    // handler runs (it makes the scripts anew and starts them); without one,
    // the caches are purged and nothing starts. A restart asked while the
    // running scene ends (by its exit or cleanup handlers) is the same one.
    void restart();
    void setRestartHandler(std::function<void()> handler) { _restartHandler = std::move(handler); }
    // Shows the frame's figures in the bottom-left corner (FrameStats.h).
    void setDisplayStats(bool displayStats) { _displayStats = displayStats; }
    bool isDisplayStats() const { return _displayStats; }

    // Scenes ----------------------------------------------------------------
    // The scene given becomes the running one at the next frame.
    void runWithScene(Scene* scene);
    void pushScene(Scene* scene);
    void popScene();
    void popToRootScene();
    void popToSceneStackLevel(int level);
    void replaceScene(Scene* scene);
    Scene* getRunningScene() const { return _runningScene; }
    bool isSendCleanupToScene() const { return _sendCleanupToScene; }
    Node* getNotificationNode() const { return _notificationNode; }
    void setNotificationNode(Node* node);

    // Services --------------------------------------------------------------
    Scheduler* getScheduler() const override { return _scheduler; }
    // The action manager, texture cache and console.
    ActionManager* getActionManager() const { return _actionManager; }
    void setActionManager(ActionManager* actionManager);
    TextureCache* getTextureCache() const override { return _textureCache; }
    // Runs the commands queued while the tree is visited, before EVENT_AFTER_DRAW.
    Renderer* getRenderer() const { return _renderer; }
    Console* getConsole() const { return _console; }
    void setScheduler(Scheduler* scheduler);
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    void setEventDispatcher(EventDispatcher* dispatcher);
    GLView* getOpenGLView() { return _openGLView; }
    void setOpenGLView(GLView* openGLView);

    // Window ----------------------------------------------------------------
    // The design resolution of the view (zero without a view).
    const Size& getWinSize() const;
    Size getWinSizeInPixels() const;
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    // UI points have y down from the top of the window, GL points y up.
    Vec2 convertToGL(const Vec2& point) const override;
    Vec2 convertToUI(const Vec2& point) const;
    float getZEye() const;
    void setContentScaleFactor(float scaleFactor);
    float getContentScaleFactor() const { return _contentScaleFactor; }
    void setViewport();
    Projection getProjection() const { return _projection; }
    // Sets the projection matrix and posts EVENT_PROJECTION_CHANGED.
    void setProjection(Projection projection);
    void setClearColor(const Color4F& clearColor) { _clearColor = clearColor; }
    const Color4F& getClearColor() const { return _clearColor; }
    void setAlphaBlending(bool on);
    void setDepthTest(bool on);
    void setDefaultValues();
    void setGLDefaultValues();
    // Drops the sprite frames and textures nothing else holds, and the
    // remembered full paths of files.
    void purgeCachedData();

    // Matrix stacks ---------------------------------------------------------
    void pushMatrix(MATRIX_STACK_TYPE type);
    void popMatrix(MATRIX_STACK_TYPE type);
    void loadIdentityMatrix(MATRIX_STACK_TYPE type);
    void loadMatrix(MATRIX_STACK_TYPE type, const Mat4& mat);
    void multiplyMatrix(MATRIX_STACK_TYPE type, const Mat4& mat);
    Mat4 getMatrix(MATRIX_STACK_TYPE type) const override;
    void resetMatrixStack();
    // More than kMaxProjectionMatrixStacks stacks are refused; 0 makes one.
    static constexpr size_t kMaxProjectionMatrixStacks = 256;
    void initProjectionMatrixStack(size_t stackCount);
    size_t getProjectionMatrixStackSize() const { return _projectionMatrixStackList.size(); }
    void pushProjectionMatrix(size_t index);
    void popProjectionMatrix(size_t index);
    void loadProjectionIdentityMatrix(size_t index);
    void loadProjectionMatrix(const Mat4& mat, size_t index);
    void multiplyProjectionMatrix(const Mat4& mat, size_t index);
    Mat4 getProjectionMatrix(size_t index) const override;

private:
    // Creates and releases the action manager, texture cache and console.
    void initServices();
    void releaseServices();
    void setNextScene();
    void purgeDirector();
    void restartDirector();
    void exitRunningScene(bool cleanup);
    void dispatchDirectorEvent(EventCustom* event);
    std::vector<Mat4>* stackOf(MATRIX_STACK_TYPE type);
    const std::vector<Mat4>* stackOf(MATRIX_STACK_TYPE type) const;
    std::vector<Mat4>* projectionStack(size_t index);

    Scheduler* _scheduler = nullptr;
    ActionManager* _actionManager = nullptr;
    TextureCache* _textureCache = nullptr;
    Renderer* _renderer = nullptr;
    Console* _console = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;
    GLView* _openGLView = nullptr;
    EventCustom* _eventProjectionChanged = nullptr;
    EventCustom* _eventAfterUpdate = nullptr;
    EventCustom* _eventAfterVisit = nullptr;
    EventCustom* _eventAfterDraw = nullptr;

    Scene* _runningScene = nullptr; // retained
    Scene* _nextScene = nullptr;    // held by the scene stack
    Vector<Scene*> _scenesStack;
    bool _sendCleanupToScene = false;
    Node* _notificationNode = nullptr;

    float _animationInterval = 1.0f / 60.0f;
    float _oldAnimationInterval = 1.0f / 60.0f;
    float _deltaTime = 0;
    float _secondsPerFrame = 0;
    float _frameRate = 0;
    unsigned int _totalFrames = 0;
    bool _nextDeltaTimeZero = false;
    bool _paused = false;
    bool _invalid = false;
    bool _purgeDirectorInNextLoop = false;
    bool _restartDirectorInNextLoop = false;
    std::function<void()> _restartHandler;
    bool _ended = false;
    bool _displayStats = false;
    std::unique_ptr<FrameStats> _frameStats; // while they are shown
    float _contentScaleFactor = 1.0f;
    Projection _projection = Projection::DEFAULT;
    Color4F _clearColor = Color4F(0, 0, 0, 0);
    mutable Size _winSizeInPoints;

    std::vector<Mat4> _modelViewMatrixStack;
    std::vector<Mat4> _textureMatrixStack;
    std::vector<std::vector<Mat4>> _projectionMatrixStackList;
};

} // namespace cc
