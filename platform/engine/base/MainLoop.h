// The frame loop as the layers below the scene see it: the main thread's
// scheduler, the matrix stacks, the frame clock, the texture cache and the
// window's point conversion. The director (scene layer) is the one
// implementation and installs itself as the maker, so the first call from any
// layer makes the director as Director::getInstance does. A program without
// the scene layer has no main loop: get() is null.
#pragma once

#include <cstddef>

#include "math/Math.h"

namespace cc {

class Scheduler;
class TextureCache;

enum class MATRIX_STACK_TYPE {
    MATRIX_STACK_MODELVIEW,
    MATRIX_STACK_PROJECTION,
    MATRIX_STACK_TEXTURE,
};

class MainLoop {
public:
    using Maker = MainLoop* (*)();

    // The main loop, made on first use; null when no maker is installed.
    static MainLoop* get();
    static void setMaker(Maker maker);

    virtual Scheduler* getScheduler() const = 0;
    virtual TextureCache* getTextureCache() const = 0;
    // Copies of the stacks' tops: a push may move the stack, so no caller
    // keeps a reference into it.
    virtual Mat4 getMatrix(MATRIX_STACK_TYPE type) const = 0;
    virtual Mat4 getProjectionMatrix(size_t index) const = 0;
    virtual unsigned int getTotalFrames() const = 0;
    virtual float getAnimationInterval() const = 0;
    // UI points (y down from the top of the window) to GL points (y up).
    virtual Vec2 convertToGL(const Vec2& point) const = 0;

    // The main loop's convertToGL; without a main loop there is no window and
    // the point stays as given.
    static Vec2 pointToGL(const Vec2& point);

protected:
    ~MainLoop() = default;
};

} // namespace cc
