// The headless GL view: a real OpenGL context (HeadlessGLContext) with a
// pbuffer of the frame size in place of a window. Nothing is shown; input
// comes only through the view's handleTouches* calls. When no context can be
// made the view still works as geometry and isOpenGLReady is false.
#pragma once

#include "2d/GLView.h"

namespace cc {

class GLViewImpl : public GLView {
public:
    static GLViewImpl* create(const std::string& viewName);
    static GLViewImpl* create(const std::string& viewName, bool resizable);
    static GLViewImpl* createWithRect(const std::string& viewName, Rect rect, float frameZoomFactor = 1.0f,
                                      bool resizable = false);
    static GLViewImpl* createWithFullScreen(const std::string& viewName);

    bool isOpenGLReady() override;
    void end() override;
    void swapBuffers() override;
    void setIMEKeyboardState(bool open) override { _imeKeyboardOpen = open; }
    bool windowShouldClose() override { return _shouldClose; }
    void pollEvents() override {}

    // Resizes the pbuffer with the frame.
    void setFrameSize(float width, float height) override;
    void setViewPortInPoints(float x, float y, float w, float h) override;
    void setScissorInPoints(float x, float y, float w, float h) override;

    bool isResizable() const { return _resizable; }
    bool isIMEKeyboardOpen() const { return _imeKeyboardOpen; }
    // Makes this view's surface current (after another view took the context).
    bool makeCurrent();

protected:
    GLViewImpl() = default;
    ~GLViewImpl() override;
    bool initWithRect(const std::string& viewName, const Rect& rect, float frameZoomFactor, bool resizable);
    void recreateSurface();
    void releaseSurface();

    void* _surface = nullptr;
    bool _resizable = false;
    bool _shouldClose = false;
    bool _imeKeyboardOpen = false;
};

} // namespace cc
