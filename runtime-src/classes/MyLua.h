// The blurred screenshot: a capture armed for the frame after the next draw
// reads the frame buffer, turns it upright, shrinks it by an integer factor
// and blurs it (StackBlur, radius 5) into an engine image. One capture can
// be armed at a time.
#pragma once

#include <functional>

namespace cc {
class Image;
}

class MyLua {
public:
    // (true, autoreleased image) on success, (false, null) on failure.
    using BlurCallback = std::function<void(bool, cc::Image*)>;

    enum class Request {
        Armed,
        // A capture was armed already: this one is dropped, its callback never called.
        Dropped,
        // The factor is below 1 or leaves no pixel of the current frame: the
        // callback gets (false, null) in the next frame.
        Refused,
    };

    // Arms a capture of the frame after the next draw; a request that is
    // dropped or refused arms nothing and logs one line saying why.
    static Request scheduleScreenBlur(const BlurCallback& callback, int factor);
    // The capture itself, run by the renderer inside the after-draw event.
    static void captureBlurredScreen(BlurCallback callback, int factor);
    static bool isCaptureArmed();
};
