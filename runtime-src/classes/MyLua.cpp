/*
 * Takes a screenshot after a draw, shrinks and blurs it, and hands it to a callback as an image. A
 * request that passes its checks fills one shared render command and adds a listener for the
 * after-draw event; the listener removes itself, queues the command and renders at once, which
 * runs the capture. The listener pointer doubles as the armed state, and a separate flag keeps one
 * capture from running inside another. The shared variables have no lock, so requests and captures
 * belong on the same thread.
 */
#include "MyLua.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "2d/Director.h"
#include "2d/EventDispatcher.h"
#include "2d/GLView.h"
#include "base/Ref.h"
#include "base/Scheduler.h"
#include "MyLuaStackBlur.h"
#include "base/EventListenerCustom.h"
#include "renderer/CustomCommand.h"
#include "renderer/Image.h"
#include "renderer/Renderer.h"

namespace {

constexpr unsigned int kBlurRadius = 5;

const char kDropped[] =
    "MyLua:GaussianBlur: a capture is armed already; this request is dropped and its handler never called";
const char kRefused[] = "MyLua:GaussianBlur: factor %d is outside 1 to %d (the frame is %d x %d pixels): "
                        "nothing is captured, the handler gets false and nil";

// Kept at file level because the renderer is given its address; sharing one command works as only
// one capture can be armed.
cc::CustomCommand blurCaptureCommand;
cc::EventListenerCustom* pendingListener = nullptr;
// True from the start of a capture's work until it returns, including the time spent in its
// callback.
bool busy = false;

// The frame in pixels: frame size x zoom x retina factor; 0 x 0 without a view.
void framePixelSize(int* width, int* height)
{
    *width = *height = 0;
    cc::GLView* view = cc::Director::getInstance()->getOpenGLView();
    if (!view)
        return;
    const cc::Size frame = view->getFrameSize();
    const float scale = view->getFrameZoomFactor() * static_cast<float>(view->getRetinaFactor());
    *width = static_cast<int>(frame.width * scale);
    *height = static_cast<int>(frame.height * scale);
}

bool leavesPixels(int width, int height, int factor)
{
    // Integer division sets the limit: a frame of 800 x 600 allows factors up to 600, which leaves
    // 1 x 1, while 601 leaves a height of 0. The limit is the shorter side, as the refusal's log
    // line prints.
    return factor >= 1 && width > 0 && height > 0 && width / factor > 0 && height / factor > 0;
}

std::unique_ptr<unsigned char[]> allocate(size_t bytes)
{
    // Gives null when memory runs out instead of throwing, so that the capture can answer its
    // callback with a failure.
    return std::unique_ptr<unsigned char[]>(new (std::nothrow) unsigned char[bytes]);
}

struct BusyScope {
    BusyScope() { busy = true; }
    ~BusyScope() { busy = false; }
};

} // namespace

bool MyLua::isCaptureArmed() { return pendingListener != nullptr; }

MyLua::Request MyLua::scheduleScreenBlur(const BlurCallback& callback, int factor)
{
    if (pendingListener) {
        cc::log(kDropped);
        return Request::Dropped;
    }
    int width, height;
    framePixelSize(&width, &height);
    if (!leavesPixels(width, height, factor)) {
        cc::log(kRefused, factor, std::min(width, height), width, height);
        // The lambda keeps its own copy of the callback, as the caller's reference may be gone by
        // the time it runs.
        cc::Director::getInstance()->getScheduler()->performFunctionInMainThread(
            [callback] { callback(false, nullptr); });
        return Request::Refused;
    }

    // The largest float as global order sorts the capture behind commands of a lower order.
    blurCaptureCommand.init(std::numeric_limits<float>::max());
    blurCaptureCommand.func = [callback, factor] { captureBlurredScreen(callback, factor); };
    cc::Director* director = cc::Director::getInstance();
    pendingListener = director->getEventDispatcher()->addCustomEventListener(
        cc::Director::EVENT_AFTER_DRAW, [](cc::EventCustom*) {
            cc::Director* director = cc::Director::getInstance();
            // The listener is removed and the pointer cleared before render() runs the capture, so
            // a handler called from there can already arm the next one.
            director->getEventDispatcher()->removeEventListener(pendingListener);
            pendingListener = nullptr;
            director->getRenderer()->addCommand(&blurCaptureCommand);
            director->getRenderer()->render();
        });
    return Request::Armed;
}

// Takes the callback by value: a handler that arms the next capture replaces
// the command's function while this one runs.
void MyLua::captureBlurredScreen(BlurCallback callback, int factor)
{
    if (busy) {
        callback(false, nullptr);
        return;
    }
    BusyScope scope;

    int width, height;
    // Measured again, since the frame may have changed size between the request and the draw.
    framePixelSize(&width, &height);
    if (!leavesPixels(width, height, factor)) {
        callback(false, nullptr);
        return;
    }
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    const size_t frameBytes = rowBytes * static_cast<size_t>(height);
    const int reducedWidth = width / factor;
    const int reducedHeight = height / factor;
    // Four bytes a pixel: 800 x 600 at factor 4 gives 200 x 150 pixels, so 120000 bytes against
    // 1920000 for the full frame.
    const size_t reducedBytes = static_cast<size_t>(reducedWidth) * static_cast<size_t>(reducedHeight) * 4;

    auto frame = allocate(frameBytes);
    auto upright = allocate(frameBytes);
    auto reduced = allocate(reducedBytes);
    if (!frame || !upright || !reduced) {
        callback(false, nullptr);
        return;
    }

    // GL rows run from the bottom of the screen upward.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, frame.get());
    // Row i goes to height - 1 - i: of three rows, 0 and 2 change places and 1 stays.
    for (int i = 0; i < height; ++i)
        std::memcpy(upright.get() + static_cast<size_t>(height - 1 - i) * rowBytes,
                    frame.get() + static_cast<size_t>(i) * rowBytes, rowBytes);
    // Each full-size buffer is given back as soon as the next stage no longer reads it, which
    // keeps the peak memory down.
    frame.reset();

    mylua::shrinkNearest(upright.get(), width, height, reduced.get(), reducedWidth, reducedHeight);
    upright.reset();
    // Blurring comes after shrinking, so the radius counts reduced pixels: at factor 4, a radius
    // of 5 reaches about 20 screen pixels. It also has far fewer pixels to visit.
    mylua::stackBlur(reduced.get(), reducedWidth, reducedHeight, kBlurRadius);

    cc::Image* image = new (std::nothrow) cc::Image();
    if (!image || !image->initWithRawData(reduced.get(), static_cast<ssize_t>(reducedBytes), reducedWidth,
                                          reducedHeight, 8, false)) {
        // On failure the creation reference is still held here and has to be dropped by hand; on
        // success autorelease below takes it over.
        if (image)
            image->release();
        callback(false, nullptr);
        return;
    }
    reduced.reset();
    image->autorelease();
    // The handler must retain the image if it wants it beyond the release of the autorelease pool.
    callback(true, image);
}
