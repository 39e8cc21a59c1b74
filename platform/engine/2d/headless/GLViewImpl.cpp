/*
 * Keeps a pbuffer surface in step with the frame size of a view and passes drawing state on to
 * OpenGL. Creation runs through initWithRect, which asks for the shared context and then calls
 * setFrameSize, and that makes the surface. A null _surface means there is nothing to draw on, and
 * the GL calls here are then skipped. After end the view stays without a surface, even when it is
 * resized.
 */
#include "2d/headless/GLViewImpl.h"

#include <GL/glew.h>

#include <cmath>

#include "math/CheckedNumbers.h"
#include "2d/headless/HeadlessGLContext.h"

namespace cc {

namespace {

const float kDefaultFrameWidth = 960.0f;
const float kDefaultFrameHeight = 640.0f;

} // namespace

GLViewImpl* GLViewImpl::create(const std::string& viewName) { return create(viewName, false); }

GLViewImpl* GLViewImpl::create(const std::string& viewName, bool resizable)
{
    return createWithRect(viewName, Rect(0, 0, kDefaultFrameWidth, kDefaultFrameHeight), 1.0f, resizable);
}

GLViewImpl* GLViewImpl::createWithRect(const std::string& viewName, Rect rect, float frameZoomFactor, bool resizable)
{
    auto* view = new GLViewImpl();
    view->initWithRect(viewName, rect, frameZoomFactor, resizable);
    view->autorelease();
    return view;
}

// There is no screen to fill, so this gives the default frame of 960 by 640.
GLViewImpl* GLViewImpl::createWithFullScreen(const std::string& viewName) { return create(viewName, false); }

GLViewImpl::~GLViewImpl() { releaseSurface(); }

bool GLViewImpl::initWithRect(const std::string& viewName, const Rect& rect, float frameZoomFactor, bool resizable)
{
    setViewName(viewName);
    _frameZoomFactor = frameZoomFactor;
    _resizable = resizable;
    // A missing context is only logged: setFrameSize still runs and the result is still true, so
    // the view keeps its geometry.
    HeadlessGLContext* context = HeadlessGLContext::getInstance();
    if (!context->ensureContext(_glContextAttrs))
        log("GLViewImpl: no OpenGL context for \"%s\": %s", viewName.c_str(), context->lastError().c_str());
    setFrameSize(rect.size.width, rect.size.height);
    return true;
}

void GLViewImpl::setFrameSize(float width, float height)
{
    // The base call comes first, because recreateSurface reads the size from _screenSize.
    GLView::setFrameSize(width, height);
    recreateSurface();
}

void GLViewImpl::recreateSurface()
{
    // The old surface goes first, so a failure further down leaves _surface null and not at the
    // old size.
    releaseSurface();
    if (_shouldClose)
        return;
    HeadlessGLContext* context = HeadlessGLContext::getInstance();
    if (!context->ensureContext(_glContextAttrs))
        return;
    // Sides are rounded to whole pixels and held between 0 and kMostFrameSide: 960.4 becomes 960.
    _surface = context->createSurface(clampedInt(std::round(_screenSize.width), 0, kMostFrameSide),
                                      clampedInt(std::round(_screenSize.height), 0, kMostFrameSide));
    if (!_surface)
        log("GLViewImpl: no surface for \"%s\": %s", _viewName.c_str(), context->lastError().c_str());
}

void GLViewImpl::releaseSurface()
{
    if (_surface)
        HeadlessGLContext::getInstance()->destroySurface(_surface);
    // Cleared so that a second release, such as the destructor's after end, does nothing.
    _surface = nullptr;
}

bool GLViewImpl::isOpenGLReady() { return _surface != nullptr; }

bool GLViewImpl::makeCurrent() { return _surface && HeadlessGLContext::getInstance()->makeCurrent(_surface); }

void GLViewImpl::end()
{
    _shouldClose = true;
    releaseSurface();
}

void GLViewImpl::swapBuffers()
{
    if (_surface)
        HeadlessGLContext::getInstance()->swapBuffers(_surface);
}

void GLViewImpl::setViewPortInPoints(float x, float y, float w, float h)
{
    if (!_surface)
        return;
    // Points become pixels by the view's scale, shifted by the viewport's origin. The size is
    // rounded up so that a partly covered pixel is included: 101 points at scale 1.5 are 151.5,
    // hence 152.
    glViewport(saturatedInt(x * _scaleX + _viewPortRect.origin.x), saturatedInt(y * _scaleY + _viewPortRect.origin.y),
               saturatedInt(std::ceil(w * _scaleX)), saturatedInt(std::ceil(h * _scaleY)));
}

void GLViewImpl::setScissorInPoints(float x, float y, float w, float h)
{
    GLView::setScissorInPoints(x, y, w, h);
    if (!_surface)
        return;
    // The scissor test is switched on here and stays on after the call.
    glEnable(GL_SCISSOR_TEST);
    glScissor(saturatedInt(x * _scaleX + _viewPortRect.origin.x), saturatedInt(y * _scaleY + _viewPortRect.origin.y),
              saturatedInt(std::ceil(w * _scaleX)), saturatedInt(std::ceil(h * _scaleY)));
}

} // namespace cc
