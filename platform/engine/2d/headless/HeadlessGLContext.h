// The process's one OpenGL context, made without a display server: EGL on
// Mesa's surfaceless platform, desktop GL (GLES 2 when desktop GL is not
// offered), entry points loaded with GLEW. Each view owns a pbuffer surface
// of its frame size and makes it current; the context outlives the views.
// Only GLViewImpl uses it: code outside this folder asks GLView, and the
// renderer's GL::isDesktopGL for the kind of GL.
#pragma once

#include <string>

namespace cc {

struct GLContextAttrs;

class HeadlessGLContext {
public:
    static HeadlessGLContext* getInstance();

    // Creates the display and context on first use; false (with lastError)
    // when EGL or GLEW cannot give a context.
    bool ensureContext(const GLContextAttrs& attrs);
    // A pbuffer surface of the size, made current; null on failure.
    void* createSurface(int width, int height);
    void destroySurface(void* surface);
    bool makeCurrent(void* surface);
    void swapBuffers(void* surface);
    bool isDesktopGL() const { return _desktopGL; }
    const std::string& lastError() const { return _lastError; }

private:
    HeadlessGLContext() = default;
    bool fail(const std::string& message);

    void* _display = nullptr;
    void* _config = nullptr;
    void* _context = nullptr;
    void* _currentSurface = nullptr;
    bool _desktopGL = false;
    bool _initFailed = false;
    std::string _lastError;
};

} // namespace cc
