// The frame loop bounds the frames the GL driver holds queued: a fence the
// test puts after a frame has signalled once the loop has ended the frames
// that follow it (two while it waits for the fence of the frame before last,
// one while it finishes each frame), however much slower the driver's
// rasteriser threads are than the main thread. The scene is fill-heavy for
// that reason: a few dozen blended quads covering the whole frame.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <deque>

#include "renderer/FramesInFlight.h"

#include "render_support.h"

namespace {

using namespace cc;

constexpr int kWide = 1024;
constexpr int kHigh = 768;

class FramesInFlightTest : public Render {
protected:
    void SetUp() override
    {
        Render::SetUp();
        bigView = GLViewImpl::createWithRect("frames in flight", Rect(0, 0, kWide, kHigh), 1.0f, false);
        ASSERT_TRUE(bigView->isOpenGLReady());
        director->setOpenGLView(bigView);
        for (int i = 0; i < 24; ++i) {
            Sprite* cover = solidSprite(i % 2 ? kRed : kGreen, kWide, kHigh);
            cover->setOpacity(128);
            cover->setPosition(kWide / 2.0f, kHigh / 2.0f);
            scene->addChild(cover);
        }
        frame();
    }
    void TearDown() override
    {
        GL::FramesInFlight::getInstance().setWait(GL::FramesInFlight::Wait::FENCE);
        Render::TearDown();
    }

    GLViewImpl* bigView = nullptr;
};

bool signalled(GLsync fence)
{
    GLint status = 0;
    glGetSynciv(fence, GL_SYNC_STATUS, 1, nullptr, &status);
    return status == GL_SIGNALED;
}

TEST_F(FramesInFlightTest, AFrameIsDoneOnceTheFramesAfterItHaveEnded)
{
    ASSERT_TRUE(GLEW_VERSION_3_2 || GLEW_ARB_sync) << "the context has no fences to look with";
    struct Case {
        GL::FramesInFlight::Wait wait;
        size_t framesAfter; // ended after a frame, it is done
    };
    const Case cases[] = {
        {GL::FramesInFlight::Wait::FENCE, 2},
        {GL::FramesInFlight::Wait::FINISH, 1},
    };
    GL::FramesInFlight& frames = GL::FramesInFlight::getInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wait == GL::FramesInFlight::Wait::FENCE ? "fences" : "finish");
        frames.setWait(c.wait);
        const size_t endedBefore = frames.getFramesEnded(), waitedBefore = frames.getFramesWaited();
        std::deque<GLsync> marks; // one after each frame, oldest first
        for (int i = 0; i < 12; ++i) {
            frame();
            marks.push_back(glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0));
            glFlush();
            if (marks.size() > c.framesAfter) {
                EXPECT_TRUE(signalled(marks.front()))
                    << "wait " << int(c.wait) << ": frame " << i - static_cast<int>(c.framesAfter)
                    << " still queued after " << c.framesAfter << " more frames ended";
                glDeleteSync(marks.front());
                marks.pop_front();
            }
        }
        for (GLsync mark : marks)
            glDeleteSync(mark);
        EXPECT_EQ(frames.getFramesEnded() - endedBefore, 12u);
        // Each frame ended is waited for once: by the next (fence) or at once.
        EXPECT_GE(frames.getFramesWaited() - waitedBefore, 11u);
        EXPECT_EQ(frames.getQueued(), c.framesAfter - 1) << "frames left queued";
    }
    EXPECT_EQ(frames.getMostQueued(), 2u) << "frames queued at once, at most";
}

} // namespace
