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

    // Arms a capture of the frame after the next draw. False, with nothing
    // armed and the callback dropped, while a capture is armed, for a factor
    // below 1 and for one that leaves no pixel of the current frame.
    static bool scheduleScreenBlur(const BlurCallback& callback, int factor);
    // The capture itself, run by the renderer inside the after-draw event.
    static void captureBlurredScreen(BlurCallback callback, int factor);
    static bool isCaptureArmed();
};
