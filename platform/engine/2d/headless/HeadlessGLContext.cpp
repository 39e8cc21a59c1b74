/*
 * Creates one EGL display and context for the process, then makes, switches, swaps and destroys
 * pbuffer surfaces on them. ensureContext must succeed before createSurface or makeCurrent can do
 * anything; until then they return null or false. createSurface also makes its new surface
 * current, since GLEW can load the GL functions only with a current context. _currentSurface
 * records what was last made current, so that destroySurface knows when to detach it first.
 */
#include "2d/headless/HeadlessGLContext.h"

#include <GL/glew.h>
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>

#include "2d/GLView.h"
#include "renderer/FramesInFlight.h"
#include "renderer/GLContextKind.h"

namespace cc {

namespace {

// Failure texts of the headless context, in one place.
const char* const kNoPlatformDisplay = "EGL: eglGetPlatformDisplayEXT is not available";
const char* const kNoDisplay = "EGL: no surfaceless Mesa display";
const char* const kInitialize = "EGL: eglInitialize failed";
const char* const kNoConfig = "EGL: no pbuffer config with the requested bits";
const char* const kNoContext = "EGL: neither a desktop GL nor a GLES 2 context could be made";
// Takes the width and height as integers, so it is formatted in createSurface and not through
// errorText, which passes a string.
const char* const kNoSurface = "EGL: pbuffer surface of %dx%d could not be made";
const char* const kMakeCurrent = "EGL: eglMakeCurrent failed";
const char* const kGlew = "GLEW: %s";

// A longer text is cut to 255 characters plus the terminator.
std::string errorText(const char* format, const char* detail)
{
    char text[256];
    std::snprintf(text, sizeof text, format, detail);
    return text;
}

// The header holds the handles as void*, which keeps EGL types out of it; this turns the display
// back.
EGLDisplay display(void* d) { return static_cast<EGLDisplay>(d); }

} // namespace

HeadlessGLContext* HeadlessGLContext::getInstance()
{
    static HeadlessGLContext instance;
    return &instance;
}

// Returns false so that a caller can record the reason and leave in one statement.
bool HeadlessGLContext::fail(const std::string& message)
{
    _lastError = message;
    return false;
}

// The attributes count only while the context is being created. Once it exists, a call with other
// bit sizes returns true and changes nothing.
bool HeadlessGLContext::ensureContext(const GLContextAttrs& attrs)
{
    if (_context)
        return true;
    // A failed attempt is not repeated: later calls return false at once, with the first reason
    // still in _lastError.
    if (_initFailed)
        return false;
    _initFailed = true; // until proven otherwise

    // The function belongs to an EGL extension, so its address is asked for at run time and can be
    // null.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay)
        return fail(kNoPlatformDisplay);
    EGLDisplay eglDisplay = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (eglDisplay == EGL_NO_DISPLAY)
        return fail(kNoDisplay);
    if (!eglInitialize(eglDisplay, nullptr, nullptr))
        return fail(kInitialize);
    // Stored only once the display is initialized; destroySurface and swapBuffers take a null
    // _display to mean there is nothing to do.
    _display = eglDisplay;

    // Desktop GL first, then GLES 2.
    const struct {
        EGLenum api;
        EGLint renderableBit;
        bool desktop;
    } apis[] = {{EGL_OPENGL_API, EGL_OPENGL_BIT, true}, {EGL_OPENGL_ES_API, EGL_OPENGL_ES2_BIT, false}};
    // Tells the two final failures apart: no matching config at all, or a config from which no
    // context could be made.
    bool anyConfig = false;
    // An API that fails at one of the steps gives way to the next, and the first context made ends
    // the loop.
    for (const auto& api : apis) {
        const EGLint configAttrs[] = {
            EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
            EGL_RENDERABLE_TYPE, api.renderableBit,
            EGL_RED_SIZE, attrs.redBits,
            EGL_GREEN_SIZE, attrs.greenBits,
            EGL_BLUE_SIZE, attrs.blueBits,
            EGL_ALPHA_SIZE, attrs.alphaBits,
            EGL_DEPTH_SIZE, attrs.depthBits,
            EGL_STENCIL_SIZE, attrs.stencilBits,
            EGL_SAMPLES, attrs.multisamplingCount,
            EGL_NONE,
        };
        EGLConfig config = nullptr;
        EGLint count = 0;
        // The call can succeed and still match nothing, so the count is tested as well.
        if (!eglChooseConfig(eglDisplay, configAttrs, &config, 1, &count) || count < 1)
            continue;
        anyConfig = true;
        // eglCreateContext makes a context for the API bound at that moment, so the binding must
        // come before it.
        if (!eglBindAPI(api.api))
            continue;
        const EGLint es2Attrs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
        EGLContext context = eglCreateContext(eglDisplay, config, EGL_NO_CONTEXT, api.desktop ? nullptr : es2Attrs);
        if (context == EGL_NO_CONTEXT)
            continue;
        _config = config;
        _context = context;
        _desktopGL = api.desktop;
        break;
    }
    if (!_context)
        return fail(anyConfig ? kNoContext : kNoConfig);
    _initFailed = false;
    // The renderer learns the kind of GL here, before a surface exists and drawing can start.
    GL::setDesktopGL(_desktopGL);
    return true;
}

void* HeadlessGLContext::createSurface(int width, int height)
{
    if (!_context)
        return nullptr;
    // Sides below 1 are raised to 1, so a frame of 0 by 640 gets a surface of 1 by 640.
    const EGLint surfaceAttrs[] = {EGL_WIDTH, width > 0 ? width : 1, EGL_HEIGHT, height > 0 ? height : 1, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display(_display), static_cast<EGLConfig>(_config), surfaceAttrs);
    if (surface == EGL_NO_SURFACE) {
        char text[128];
        std::snprintf(text, sizeof text, kNoSurface, width, height);
        _lastError = text;
        return nullptr;
    }
    // On failure the surface never became current, so it is destroyed directly and _currentSurface
    // keeps its earlier value.
    if (!makeCurrent(surface)) {
        eglDestroySurface(display(_display), surface);
        return nullptr;
    }
    // GLEW loads the entry points; under EGL it reports a missing GLX
    // display after loading them, which is not a failure here.
    glewExperimental = GL_TRUE;
    const GLenum glewResult = glewInit();
    if (glewResult != GLEW_OK && glewResult != GLEW_ERROR_NO_GLX_DISPLAY) {
        _lastError = errorText(kGlew, reinterpret_cast<const char*>(glewGetErrorString(glewResult)));
        // The surface is current by now, so it goes through destroySurface, which detaches it
        // before destroying it.
        destroySurface(surface);
        return nullptr;
    }
    return surface;
}

bool HeadlessGLContext::makeCurrent(void* surface)
{
    if (!_context)
        return false;
    // A null surface leaves the context current with nothing to draw on.
    EGLSurface eglSurface = surface ? static_cast<EGLSurface>(surface) : EGL_NO_SURFACE;
    if (!eglMakeCurrent(display(_display), eglSurface, eglSurface, static_cast<EGLContext>(_context)))
        return fail(kMakeCurrent);
    // Recorded only after success, so it keeps naming the surface that is really current.
    _currentSurface = surface;
    return true;
}

void HeadlessGLContext::destroySurface(void* surface)
{
    if (!surface || !_display)
        return;
    if (surface == _currentSurface) {
        // Keep the context current without a surface (surfaceless context).
        eglMakeCurrent(display(_display), EGL_NO_SURFACE, EGL_NO_SURFACE, static_cast<EGLContext>(_context));
        _currentSurface = nullptr;
    }
    eglDestroySurface(display(_display), static_cast<EGLSurface>(surface));
}

void HeadlessGLContext::swapBuffers(void* surface)
{
    if (!surface || !_display)
        return;
    // A swap of a pbuffer does nothing, not even the flush that a window's
    // swap implies, nor does it wait for the driver: the frame is flushed
    // here, and the frames it may still hold are bounded.
    glFlush();
    eglSwapBuffers(display(_display), static_cast<EGLSurface>(surface));
    // Reported after the flush and swap, once per swap of a real surface.
    GL::FramesInFlight::getInstance().frameEnded();
}

} // namespace cc
