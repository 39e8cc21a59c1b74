// How many frames the GL driver may hold queued. A driver that rasterises on
// threads of its own (Mesa's llvmpipe) returns from a headless swap at once:
// without a bound the main thread runs ahead and the driver keeps every
// queued frame's commands, vertices and textures until its threads reach
// them (over a gigabyte for a scene of 17,000 sprites, and frames that slow
// down while the queue grows).
//
// Each swap ends a frame here: a fence is put after it, and the fence of the
// frame before is waited for, so at most two frames are ever queued (the one
// just ended, and the one the main thread builds next) while the driver's
// threads still draw one frame as the main thread builds the next. Where the
// context has no fences (GLES 2) the frame is finished instead. Reading
// pixels back waits for the frame by itself and needs nothing here.
//
// The window backend that owns the context (which outlives its surfaces, so
// a fence stays valid) calls frameEnded after each swap; everything else
// only reads, or chooses the way to wait.
#pragma once

#include <cstddef>

namespace cc {
namespace GL {

class FramesInFlight {
public:
    // Frames queued in the driver at most, counting the one just ended.
    static constexpr size_t kMostFrames = 2;

    enum class Wait {
        FENCE,  // wait for the fence of the frame before the last
        FINISH, // finish each frame before the next begins
    };

    static FramesInFlight& getInstance();

    // After a frame's swap: fences it, then waits until at most
    // kMostFrames - 1 frames stay queued (nothing when the last frame is
    // finished instead).
    void frameEnded();

    // FENCE unless set; FINISH where the context has no fences.
    void setWait(Wait wait);
    Wait getWait() const { return _wait; }

    // Frames ended and waited for, and the most frames ever queued at once
    // (read by tests and benchmarks).
    size_t getFramesEnded() const { return _framesEnded; }
    size_t getFramesWaited() const { return _framesWaited; }
    size_t getMostQueued() const { return _mostQueued; }
    size_t getQueued() const { return _queued; }

private:
    FramesInFlight() = default;
    // Blocks until the oldest fence signals, then deletes it.
    void waitOldest();

    Wait _wait = Wait::FENCE;
    void* _fences[kMostFrames] = {}; // oldest first
    size_t _queued = 0;
    size_t _framesEnded = 0;
    size_t _framesWaited = 0;
    size_t _mostQueued = 0;
};

} // namespace GL
} // namespace cc
