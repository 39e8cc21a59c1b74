#include "renderer/FramesInFlight.h"

#include <GL/glew.h>

#include <algorithm>

#include "renderer/GLContextKind.h"

namespace cc {
namespace GL {

namespace {

// A wait is made of slices of this many nanoseconds, so a driver that loses
// a fence is not waited for forever: past kMostSlices the frame is finished.
constexpr GLuint64 kWaitSlice = 1000000000ull;
constexpr int kMostSlices = 30;

// Desktop GL 3.2 or its sync extension; GLES 2 has none.
bool hasFences()
{
    return isDesktopGL() && (GLEW_VERSION_3_2 || GLEW_ARB_sync) && glFenceSync && glClientWaitSync && glDeleteSync;
}

GLsync sync(void* fence) { return static_cast<GLsync>(fence); }

} // namespace

FramesInFlight& FramesInFlight::getInstance()
{
    static FramesInFlight instance;
    return instance;
}

void FramesInFlight::setWait(Wait wait)
{
    // Fences of frames ended under the other way are waited for first.
    while (_queued > 0)
        waitOldest();
    _wait = wait;
}

void FramesInFlight::frameEnded()
{
    ++_framesEnded;
    GLsync fence = _wait == Wait::FENCE && hasFences() ? glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0) : nullptr;
    if (!fence) {
        // Finished here: nothing stays queued.
        _mostQueued = std::max<size_t>(_mostQueued, _queued + 1);
        while (_queued > 0)
            waitOldest();
        glFinish();
        ++_framesWaited;
        return;
    }
    _fences[_queued++] = fence;
    _mostQueued = std::max(_mostQueued, _queued);
    while (_queued >= kMostFrames)
        waitOldest();
}

void FramesInFlight::waitOldest()
{
    if (_queued == 0)
        return;
    GLsync fence = sync(_fences[0]);
    std::copy(_fences + 1, _fences + _queued, _fences);
    _fences[--_queued] = nullptr;
    GLenum result = GL_TIMEOUT_EXPIRED;
    for (int slice = 0; slice < kMostSlices && result == GL_TIMEOUT_EXPIRED; ++slice)
        result = glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, kWaitSlice);
    if (result != GL_ALREADY_SIGNALED && result != GL_CONDITION_SATISFIED)
        glFinish();
    glDeleteSync(fence);
    ++_framesWaited;
}

} // namespace GL
} // namespace cc
