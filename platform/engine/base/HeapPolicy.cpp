#include "base/HeapPolicy.h"

#include "base/Ref.h"

namespace cc {

namespace {

// The GL driver frees a deleted texture's storage once the frames that drew
// it are done, a frame or two later: the trim runs at the end of each of the
// next two frames.
class FrameEndTrim : public Ref {
public:
    ~FrameEndTrim() override
    {
        giveBackFreedHeap();
        if (--framesLeft() > 0)
            (new FrameEndTrim())->autorelease();
    }
    static int& framesLeft()
    {
        static int frames = 0;
        return frames;
    }
};

} // namespace

void giveBackFreedHeap()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

void giveBackFreedHeapAtFrameEnd()
{
    const bool pending = FrameEndTrim::framesLeft() > 0;
    FrameEndTrim::framesLeft() = 2;
    if (!pending)
        (new FrameEndTrim())->autorelease();
}

} // namespace cc
