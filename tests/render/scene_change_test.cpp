// A scene change that drops many objects and a large texture: the memory
// they held goes back to the system without any frame waiting for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "base/HeapPolicy.h"
#include "renderer/Texture2D.h"

#include "give_back_gate.h"
#include "heap_state.h"
#include "held_bytes.h"
#include "text_sprite.h"
#include "peak_memory.h"
#include "render_support.h"
#include "wall_time.h"

using namespace cc;

namespace {

class SceneChange : public Render {
protected:
    // A scene of `count` text sprites over a 2048 x 2048 background, shown,
    // then replaced by an empty one: the background's release (16 MiB) asks
    // for the freed heap to be given back two frames later. Returns the number of give-backs before
    // the change (giveBacksSoFar).
    int showThenReplace(int count)
    {
        keepFreedHeap(); // as the program runs
        Texture2D* dot = makeTexture(std::vector<std::vector<Pixel>>(2, std::vector<Pixel>(2, kRed)));
        const std::vector<uint8_t> pixels(2048 * 2048 * 4, 90);
        auto* background = new Texture2D();
        background->initWithData(pixels.data(), pixels.size(), Texture2D::PixelFormat::RGBA8888, 2048, 2048,
                                 Size(2048, 2048));
        Scene* full = textScene(dot, background, count, kWidth, kHeight);
        background->release();
        director->replaceScene(full);
        frame();
        frame();
        const int soFar = giveBacksSoFar();
        scene = Scene::create();
        director->replaceScene(scene);
        return soFar;
    }
};

// The frames of a scene change: the one that drops the scene and the ones
// after it until the give-back it asks for has run. The worst frame's wall
// time (less its waits for a processor) is within the frame bound; a frame
// that waits for the give-back (a walk of the whole heap under the heap's
// lock) took 88-175 ms at 5,000 objects and 0.2-1.4 s at 20,000.
TEST_F(SceneChange, NoFrameOfASceneChangeWaitsForTheMemoryToGoBack)
{
#if DORVANE_ASAN
    GTEST_SKIP() << "the instrumented build's frees alone cost a frame more than the bound at 20,000 objects; "
                    "FramesGoOnWhileTheGiveBackIsHeld judges the wait in every build";
#endif
    for (const int count : {5000, 20000}) {
        const double worst = longestOfBetterRun([&] {
            const int soFar = giveBacksSoFar();
            showThenReplace(count);
            double longest = 0;
            for (int i = 0; i < 2 + static_cast<int>(kGiveBackWithin - kGiveBackFrames) + 4; ++i)
                longest = std::max(longest, wallSeconds([&] { frame(); }));
            EXPECT_TRUE(giveBackSince(soFar)) << "no give-back after the scene of " << count << " went";
            return longest;
        });
        EXPECT_LT(worst, kFrameWallBound) << "a frame of the change of " << count << " objects took " << worst * 1e3
                                          << " ms, against " << kFrameWallBound * 1e3 << " ms";
    }
}

// The give-back held at a gate: the frames go on, and what the scene held
// is back with the system once the give-back is let through.
TEST_F(SceneChange, FramesGoOnWhileTheGiveBackIsHeld)
{
    // Warm-up: the context's and the driver's first-use memory, and a
    // give-back of their own.
    const int warm = showThenReplace(100);
    for (int i = 0; i < 2 + static_cast<int>(kGiveBackWithin - kGiveBackFrames) + 4; ++i)
        frame();
    ASSERT_TRUE(giveBackSince(warm));
    const double before = residentMiB();
    GiveBackGate gate(std::chrono::seconds(10));
    const int soFar = showThenReplace(20000);
    for (int i = 0; i < 2 + static_cast<int>(kGiveBackWithin - kGiveBackFrames) + 8; ++i)
        frame();
    const bool held = gate.waitUntilHeld();
    for (int i = 0; i < 8; ++i)
        frame();
    gate.open();
    ASSERT_FALSE(gate.openedByWatchdog()) << "a frame waited 10 s for the give-back held at the gate";
    ASSERT_TRUE(held) << "no give-back after the scene went";
    ASSERT_TRUE(giveBackSince(soFar));
#if !DORVANE_ASAN // the sanitizer's allocator hands pages back on its own schedule, not at a trim
    EXPECT_LT(residentMiB() - before, 32.0 + static_cast<double>(kQuarantineBytes >> 20))
        << "MiB kept after 20,000 objects of 10 KB (200 MB) and a texture of 16 MiB went";
#endif
}

} // namespace

// Free pages that no release asked to give back (a game's own objects let
// go) are handed back by the give-back thread's own look, every ten
// seconds, once the heap keeps more than 128 MiB of them.
TEST(KeptFreePages, OverTheBoundGoBackWithNoAsk)
{
    keepFreedHeap(); // as the program runs
    if (!heapHasBackgroundAllocator())
        GTEST_SKIP() << "the C library's allocator trims past its own threshold as it frees";
    const double before = residentMiB();
    {
        std::vector<std::string> texts(40000);
        for (size_t i = 0; i < texts.size(); ++i)
            texts[i].assign(8 * 1024, static_cast<char>('a' + i % 26));
        ASSERT_GT(residentMiB() - before, 250.0) << "the texts were not made resident";
    }
    double kept = residentMiB() - before;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    while (kept > 64.0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        kept = residentMiB() - before;
    }
    EXPECT_LT(kept, 64.0) << "MiB still resident 40 s after 312 MiB of texts went with no give-back asked";
}
