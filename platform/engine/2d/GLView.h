// The view of the game window: frame size and zoom, design resolution with
// its policy, visible area, viewport and scissor, and the touches it turns
// into touch events. Real arithmetic; the window itself is whatever the
// implementation gives (2d/headless: GLViewImpl, a headless GL surface).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/Field.h"
#include "base/Ref.h"
#include "math/Math.h"

namespace cc {

class Renderer;
class Scene;
class Touch;

// Bits of the GL context's buffers, asked of the backend that makes the
// context.
struct GLContextAttrs {
    int redBits;
    int greenBits;
    int blueBits;
    int alphaBits;
    int depthBits;
    int stencilBits;
    int multisamplingCount;
};

// A renderer for head-mounted displays; none exists on this platform.
class VRIRenderer {
public:
    virtual ~VRIRenderer() = default;
};

enum class ResolutionPolicy {
    // The whole design area fills the frame, stretched without keeping the aspect ratio.
    EXACT_FIT,
    // The frame is filled keeping the aspect ratio; the design area may be cut.
    NO_BORDER,
    // The whole design area is shown keeping the aspect ratio; borders may remain.
    SHOW_ALL,
    // The design height is kept; the design width follows the frame.
    FIXED_HEIGHT,
    // The design width is kept; the design height follows the frame.
    FIXED_WIDTH,
    UNKNOWN,
};

class GLView : public Ref {
public:
    ~GLView() override;

    virtual void end() = 0;
    virtual bool isOpenGLReady() = 0;
    virtual void swapBuffers() = 0;
    virtual void setIMEKeyboardState(bool open) = 0;
    virtual bool windowShouldClose() { return false; }
    virtual void pollEvents() {}

    static void setGLContextAttrs(GLContextAttrs& glContextAttrs);
    static GLContextAttrs getGLContextAttrs();
    static GLContextAttrs _glContextAttrs;

    virtual Size getFrameSize() const { return _screenSize; }
    virtual void setFrameSize(float width, float height);
    CC_VIRTUAL_FIELD(float, _frameZoomFactor, FrameZoomFactor, 1.0f)
    virtual void setCursorVisible(bool isVisible) { _cursorVisible = isVisible; }
    virtual int getRetinaFactor() const { return 1; }
    virtual bool setContentScaleFactor(float /*scaleFactor*/) { return false; }
    virtual float getContentScaleFactor() const { return 1.0f; }
    virtual bool isRetinaDisplay() const { return false; }

    virtual Size getVisibleSize() const;
    virtual Vec2 getVisibleOrigin() const;
    virtual Rect getVisibleRect() const;
    virtual void setDesignResolutionSize(float width, float height, ResolutionPolicy resolutionPolicy);
    virtual const Size& getDesignResolutionSize() const { return _designResolutionSize; }
    ResolutionPolicy getResolutionPolicy() const { return _resolutionPolicy; }

    // Rectangles in design points; the implementation applies them to GL.
    virtual void setViewPortInPoints(float x, float y, float w, float h);
    virtual void setScissorInPoints(float x, float y, float w, float h);
    virtual bool isScissorEnabled() { return _scissorEnabled; }
    virtual Rect getScissorRect() const { return _scissorRect; }
    const Rect& getViewPortRect() const { return _viewPortRect; }
    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }

    virtual void setViewName(const std::string& viewname) { _viewName = viewname; }
    const std::string& getViewName() const { return _viewName; }

    // Visits the scene; nothing is drawn through a null renderer.
    void renderScene(Scene* scene, Renderer* renderer);
    CC_FIELD(VRIRenderer*, _vrImpl, VR, nullptr)

    // Touches in frame coordinates, turned into design coordinates (y down)
    // and dispatched as touch events through the director's dispatcher.
    virtual void handleTouchesBegin(int num, intptr_t ids[], float xs[], float ys[]);
    virtual void handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[]);
    virtual void handleTouchesEnd(int num, intptr_t ids[], float xs[], float ys[]);
    virtual void handleTouchesCancel(int num, intptr_t ids[], float xs[], float ys[]);
    std::vector<Touch*> getAllTouches() const;

    // Keys, the mouse (frame coordinates, turned into design coordinates
    // like touches) and accelerometer readings, dispatched as events through
    // the director's dispatcher; readings only while Device's accelerometer
    // is switched on.
    void handleKey(int keyCode, bool pressed);
    void handleMouseDown(float x, float y, int button);
    void handleMouseUp(float x, float y, int button);
    void handleMouseMove(float x, float y);
    void handleMouseScroll(float x, float y, float scrollX, float scrollY);
    void handleAcceleration(double x, double y, double z, double timestamp);

protected:
    GLView() = default;
    void updateDesignResolutionSize();
    void handleTouchesOfEndOrCancel(int code, int num, intptr_t ids[], float xs[], float ys[]);
    void dispatchMouse(int type, float x, float y, int button, float scrollX, float scrollY);

    std::map<intptr_t, Touch*> _touches; // retained, by the caller's id
    Size _screenSize;
    Size _designResolutionSize;
    Rect _viewPortRect;
    Rect _scissorRect;
    bool _scissorEnabled = false;
    std::string _viewName;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    bool _cursorVisible = true;
    ResolutionPolicy _resolutionPolicy = ResolutionPolicy::UNKNOWN;
};

} // namespace cc
