// Director frames: scene changes at the next frame with enter, exit and
// cleanup, the scene stack, the autorelease drain, the per-frame events,
// pausing and ending; a second init, and the values and releases refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "2d/Director.h"
#include "2d/EventDispatcher.h"
#include "2d/Scene.h"
#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "base/EventCustom.h"
#include "base/EventListenerCustom.h"
#include "base/Scheduler.h"
#include "renderer/Image.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "temp_folder.h"

using namespace cc;

namespace {

const float kFrame = 1.0f / 60;

// A scene that reports its enter, exit, cleanup and destruction.
struct TracedScene : Scene {
    std::string name;
    // The log belongs to the fixture and must outlive the scene, because the scene's destructor
    // still writes to it.
    std::vector<std::string>* log;
    // init() is called here because the tests make these scenes with plain new, with no create()
    // to do it for them.
    TracedScene(const std::string& n, std::vector<std::string>* l) : name(n), log(l) { init(); }
    ~TracedScene() override { log->push_back("delete " + name); }
    void onEnter() override
    {
        // The base class works first and the entry is written after it, here and in the two
        // methods below, so an entry means that the step is complete.
        Scene::onEnter();
        log->push_back("enter " + name);
    }
    void onExit() override
    {
        Scene::onExit();
        log->push_back("exit " + name);
    }
    void cleanup() override
    {
        Scene::cleanup();
        log->push_back("cleanup " + name);
    }
};

struct DirectorFixture : ::testing::Test {
    // The director is one object shared by all tests in the process. Scenes, pauses and intervals
    // set in one test would reach the next, which is why the constructor and the destructor both
    // tidy up.
    Director* director = Director::getInstance();
    std::vector<std::string> log;

    // Every test starts from a running director, as a fresh program does,
    // whatever the test before it left.
    DirectorFixture()
    {
        // end() takes effect only in the next mainLoop, so a frame is run to carry it out before
        // the director is started again.
        if (director->getRunningScene()) {
            director->end();
            director->mainLoop(kFrame);
        }
        director->startAnimation();
        director->setNextDeltaTimeZero(false);
    }

    TracedScene* scene(const std::string& name)
    {
        // The reference from new is handed to the autorelease pool. A scene that nobody else
        // retains is therefore deleted at the next mainLoop, while one given to the director lives
        // on.
        auto* s = new TracedScene(name, &log);
        s->autorelease();
        return s;
    }
    // Ends whatever runs so that the next test starts without scenes.
    ~DirectorFixture() override
    {
        // A test may leave the director paused, so it is resumed before the ending frame. This
        // runs in the destructor's body, while log still exists for the entries the dying scenes
        // write.
        director->resume();
        director->end();
        director->mainLoop(kFrame);
    }
};

} // namespace

TEST_F(DirectorFixture, ReplacedSceneLeavesAndIsFreedAtTheNextFrame)
{
    director->runWithScene(scene("a"));
    // runWithScene only notes the scene; it becomes the running one in the next mainLoop, as the
    // checks after that call show.
    EXPECT_EQ(director->getRunningScene(), nullptr);
    director->mainLoop(kFrame);
    ASSERT_NE(director->getRunningScene(), nullptr);
    EXPECT_TRUE(director->getRunningScene()->isRunning());
    EXPECT_EQ(log, (std::vector<std::string>{"enter a"}));

    director->replaceScene(scene("b"));
    // The replacement waits for the frame too, so the old scene is still the running one. The cast
    // is valid because each scene run in this test is a TracedScene.
    EXPECT_EQ(static_cast<TracedScene*>(director->getRunningScene())->name, "a");
    director->mainLoop(kFrame);
    EXPECT_EQ(static_cast<TracedScene*>(director->getRunningScene())->name, "b");
    // The old scene is fully gone before the new one enters. The pool gave up its reference to a
    // in an earlier frame, so the director's was the last and its release deletes the scene.
    EXPECT_EQ(log, (std::vector<std::string>{"enter a", "exit a", "cleanup a", "delete a", "enter b"}));
}

TEST_F(DirectorFixture, PushedScenesCoverWithoutCleanupAndPopBack)
{
    director->runWithScene(scene("root"));
    director->mainLoop(kFrame);
    // The plain pointer stays usable because root remains at the bottom of the director's scene
    // stack for the whole test.
    Scene* root = director->getRunningScene();
    int ticks = 0;
    root->schedule([&](float) { ++ticks; }, "tick");

    director->pushScene(scene("top"));
    director->mainLoop(kFrame);
    EXPECT_TRUE(root->isScheduled("tick")); // covered, not cleaned up
    // The count is taken once root is covered and compared after one more frame, so it does not
    // matter whether the timer ran in the frame that made the switch.
    const int ticksWhileCovered = ticks;
    director->mainLoop(kFrame);
    EXPECT_EQ(ticks, ticksWhileCovered); // paused while not running

    director->popScene();
    director->mainLoop(kFrame);
    EXPECT_EQ(director->getRunningScene(), root);
    // Covering root logs only its exit, with no cleanup, so its timer survives and it can enter a
    // second time. The popped scene goes through exit, cleanup and deletion before that.
    EXPECT_EQ(log, (std::vector<std::string>{"enter root", "exit root", "enter top", "exit top", "cleanup top",
                                             "delete top", "enter root"}));

    // Two pushes without a frame between them: only y, the last one, is entered, and x goes onto
    // the stack without having been on stage.
    director->pushScene(scene("x"));
    director->pushScene(scene("y"));
    director->mainLoop(kFrame);
    log.clear();
    // Both scenes above root are dropped by the one call. The log shows the order: the waiting x
    // is cleaned up and freed, then y leaves, and root enters last.
    director->popToRootScene();
    director->mainLoop(kFrame);
    EXPECT_EQ(director->getRunningScene(), root);
    // x never ran: it is only cleaned up.
    EXPECT_EQ(log, (std::vector<std::string>{"cleanup x", "delete x", "exit y", "cleanup y", "delete y", "enter root"}));
}

TEST_F(DirectorFixture, EachFrameDrainsTheAutoreleasePool)
{
    std::vector<std::string> deleted;
    auto* kept = scene("kept");
    // The count is now 2, one reference for the pool and one for the test. The scene made next has
    // only the pool's.
    kept->retain();
    scene("dropped");
    EXPECT_EQ(kept->getReferenceCount(), 2u);
    director->startAnimation();
    director->mainLoop(kFrame);
    EXPECT_EQ(log, (std::vector<std::string>{"delete dropped"}));
    // The drain takes back the pool's single reference and no more, so the retained scene survives
    // until the test's own release, which deletes it at once without waiting for a frame.
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    kept->release();
    EXPECT_EQ(log, (std::vector<std::string>{"delete dropped", "delete kept"}));
}

TEST_F(DirectorFixture, FrameEventsFollowTheUpdateInOrder)
{
    director->runWithScene(scene("s"));
    director->mainLoop(kFrame);
    std::vector<std::string> order;
    auto* dispatcher = director->getEventDispatcher();
    std::vector<EventListener*> listeners;
    // The listeners are added in the reverse of the expected order, so the result must come from
    // the order in which the frame sends its events and not from the registration.
    for (const char* name : {Director::EVENT_AFTER_DRAW, Director::EVENT_AFTER_VISIT, Director::EVENT_AFTER_UPDATE})
        listeners.push_back(dispatcher->addCustomEventListener(name, [&order, name](EventCustom* e) {
            order.push_back(name);
            EXPECT_EQ(e->getUserData(), Director::getInstance());
        }));
    // A delay of 0 makes the callback due in the very next frame, during the scheduler's update.
    director->getRunningScene()->scheduleOnce([&](float) { order.push_back("update"); }, 0, "once");
    director->mainLoop(kFrame);
    EXPECT_EQ(order, (std::vector<std::string>{"update", Director::EVENT_AFTER_UPDATE, Director::EVENT_AFTER_VISIT,
                                               Director::EVENT_AFTER_DRAW}));
    EXPECT_EQ(std::string(Director::EVENT_AFTER_DRAW), "director_after_draw");
    // The callbacks refer to the local vector, but the dispatcher belongs to the director and
    // lives on. The fixture's destructor runs another frame, in which listeners left behind would
    // write to a vector that is gone.
    for (auto* listener : listeners)
        dispatcher->removeEventListener(listener);
}

TEST_F(DirectorFixture, PauseFreezesTimersButNotTheMainThreadQueue)
{
    director->runWithScene(scene("s"));
    director->mainLoop(kFrame);
    int ticks = 0;
    int queued = 0;
    const unsigned int frames = director->getTotalFrames();
    director->getRunningScene()->schedule([&](float) { ++ticks; }, "tick");
    director->pause();
    EXPECT_TRUE(director->isPaused());
    // Functions queued for the main thread run even while paused, so work handed over from other
    // threads does not pile up behind a pause.
    director->getScheduler()->performFunctionInMainThread([&] { ++queued; });
    director->mainLoop(kFrame);
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(queued, 1);
    // Paused frames still count as frames, although the timers stand still in them.
    EXPECT_EQ(director->getTotalFrames(), frames + 1);
    director->resume();
    director->mainLoop(kFrame);
    // One tick after one frame: the time spent paused is not made up for afterwards.
    EXPECT_EQ(ticks, 1);
}

TEST_F(DirectorFixture, EndExitsTheSceneAtTheNextFrame)
{
    director->runWithScene(scene("s"));
    director->mainLoop(kFrame);
    director->end();
    // end() is a request. The scene keeps running until the next mainLoop, which exits, cleans up
    // and frees it and only then leaves the director ended.
    EXPECT_FALSE(director->isEnded());
    director->mainLoop(kFrame);
    EXPECT_TRUE(director->isEnded());
    EXPECT_EQ(director->getRunningScene(), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"enter s", "exit s", "cleanup s", "delete s"}));
}

TEST_F(DirectorFixture, NullScenesAreIgnored)
{
    director->runWithScene(nullptr);
    director->replaceScene(nullptr);
    director->pushScene(nullptr);
    // There is no scene on the stack here, so the pop has to cope with an empty one.
    director->popScene();
    director->setNotificationNode(nullptr);
    // A frame is run because scene changes take effect only there; a null scene that had been
    // queued would show up now.
    director->mainLoop(kFrame);
    EXPECT_EQ(director->getRunningScene(), nullptr);
}

TEST_F(DirectorFixture, SecondInitKeepsWhatTheFirstMade)
{
    // The addresses of the six helper objects are compared before and after. Other code keeps such
    // pointers, which would dangle if a second init made new objects.
    const std::vector<const void*> before = {director->getScheduler(),    director->getEventDispatcher(),
                                             director->getRenderer(),     director->getActionManager(),
                                             director->getTextureCache(), director->getConsole()};
    // The count is moved away from 1 first, so that the 1 read after init shows that init did
    // reset the matrix stacks.
    director->initProjectionMatrixStack(2);
    EXPECT_TRUE(director->init());
    const std::vector<const void*> after = {director->getScheduler(),    director->getEventDispatcher(),
                                            director->getRenderer(),     director->getActionManager(),
                                            director->getTextureCache(), director->getConsole()};
    EXPECT_EQ(after, before);
    EXPECT_EQ(director->getProjectionMatrixStackSize(), 1u);

    // The frame events are the same objects: a listener still hears them.
    director->startAnimation();
    int heard = 0;
    // The comparison adds 1 only for an event that carries this director, so heard counts the
    // right events and not merely calls.
    auto* listener = director->getEventDispatcher()->addCustomEventListener(
        Director::EVENT_AFTER_DRAW, [&](EventCustom* e) { heard += e->getUserData() == director; });
    director->mainLoop(kFrame);
    EXPECT_EQ(heard, 1);
    // The callback refers to the local counter, so it has to be removed before the fixture's
    // destructor runs its last frame.
    director->getEventDispatcher()->removeEventListener(listener);
}

TEST_F(DirectorFixture, AnimationIntervalIsAFinitePositiveNumber)
{
    // A known value is set first; each refused value below must leave exactly this one in place.
    director->setAnimationInterval(0.5f);
    // NaN needs its own case because every ordered comparison with it is false: a test such as
    // value <= 0 would let it through.
    for (float refused : {0.0f, -0.25f, std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        director->setAnimationInterval(refused);
        EXPECT_EQ(director->getAnimationInterval(), 0.5f) << refused;
    }
    // 2147483648 is 2 to the 31st, one more than a 32-bit int can hold, so the interval must not
    // pass through such an int. The last value, 1/60, is also what the shared director is left
    // with.
    for (float kept : {2147483648.0f, 1e30f, 1e-6f, 1.0f / 60}) {
        director->setAnimationInterval(kept);
        EXPECT_EQ(director->getAnimationInterval(), kept);
    }
}

TEST_F(DirectorFixture, ProjectionMatrixStackCountsAreCapped)
{
    director->initProjectionMatrixStack(3);
    EXPECT_EQ(director->getProjectionMatrixStackSize(), 3u);
    // One above the cap, then sizes around the 32-bit limits and the largest size_t. A refused
    // request leaves the three stacks made before untouched, so the size check must come before
    // anything is dropped.
    for (size_t refused : {Director::kMaxProjectionMatrixStacks + 1, size_t(1) << 31, size_t(4294967295u),
                           std::numeric_limits<size_t>::max()}) {
        director->initProjectionMatrixStack(refused);
        EXPECT_EQ(director->getProjectionMatrixStackSize(), 3u) << refused;
    }
    director->initProjectionMatrixStack(Director::kMaxProjectionMatrixStacks);
    EXPECT_EQ(director->getProjectionMatrixStackSize(), Director::kMaxProjectionMatrixStacks);
    // Zero is not refused but raised to 1, so there is a matrix stack to work on even then.
    director->initProjectionMatrixStack(0);
    EXPECT_EQ(director->getProjectionMatrixStackSize(), 1u);
}

// An extra release of an object that only the pool still holds is refused:
// the object lives until the drain, which frees it once.
TEST_F(DirectorFixture, ReleaseOfAPoolsReferenceIsRefused)
{
    director->startAnimation();
    auto* dropped = scene("dropped");
    dropped->release();
    EXPECT_TRUE(log.empty());
    // The refused release did not lower the count either. Had it reached 0, the pool would later
    // release an object already deleted.
    EXPECT_EQ(dropped->getReferenceCount(), 1u);

    // Autoreleased twice and retained once: two releases take the pool's two
    // references, so only the holder's own one can be given back early.
    auto* twice = scene("twice");
    twice->retain();
    twice->retain();
    twice->autorelease();
    twice->release();
    twice->release();
    twice->release();
    // Step by step: scene() gives count 1, owned by the pool. Two retains make 3, and the second
    // autorelease hands one of those to the pool. The first release brings the count to 2; the
    // other two would touch the pool's references and are refused.
    EXPECT_EQ(twice->getReferenceCount(), 2u);
    EXPECT_TRUE(log.empty());

    director->mainLoop(kFrame);
    // The pool gives back one reference for dropped and two for twice, and each object is deleted
    // once.
    EXPECT_EQ(log, (std::vector<std::string>{"delete dropped", "delete twice"}));

    // Outside any pool, a release frees the object at once.
    auto* plain = new TracedScene("plain", &log);
    plain->release();
    EXPECT_EQ(log.back(), "delete plain");
}

TEST_F(DirectorFixture, PurgeDropsOnlyWhatNothingElseHolds)
{
    TextureCache* textures = director->getTextureCache();
    ASSERT_NE(textures, nullptr);
    // A 4 by 4 picture with four bytes per pixel. Its content does not matter; the test is about
    // who holds the textures.
    const unsigned char pixels[4 * 4 * 4] = {};
    // The image is released as soon as the texture is made, so the pointer returned is kept alive
    // by the cache alone unless somebody retains it.
    auto makeTexture = [&](const std::string& key) {
        auto* image = new Image();
        EXPECT_TRUE(image->initWithRawData(pixels, sizeof pixels, 4, 4, 8));
        Texture2D* texture = textures->addImage(image, key);
        image->release();
        return texture;
    };
    Texture2D* framed = makeTexture("framed");
    Texture2D* held = makeTexture("held");
    makeTexture("loose");
    // The three textures differ in their holders: framed has a sprite frame, held has this test,
    // and loose has only the cache.
    held->retain();
    SpriteFrameCache::getInstance()->addSpriteFrame(SpriteFrame::createWithTexture(framed, Rect(0, 0, 2, 2)), "f");
    director->mainLoop(kFrame); // drains the pool, so only the caches hold them

    director->purgeCachedData();
    EXPECT_EQ(SpriteFrameCache::getInstance()->getSpriteFrameByName("f"), nullptr);
    // The frame was the only other holder of this texture, so it can go only if the purge drops
    // the sprite frames before it looks at the textures.
    EXPECT_EQ(textures->getTextureForKey("framed"), nullptr);
    EXPECT_EQ(textures->getTextureForKey("loose"), nullptr);
    EXPECT_EQ(textures->getTextureForKey("held"), held);
    // The cache outlives the test, so the entry is removed by hand. The test's own reference keeps
    // the texture valid during the call and is released after it.
    textures->removeTexture(held);
    held->release();
}

// A picture an update renames over the cached one's file is the new one:
// its texture is made again, while what holds the old texture keeps it.
TEST_F(DirectorFixture, ATextureIsTheFileAtItsPathNow)
{
    TextureCache* textures = director->getTextureCache();
    TempFolder folder;
    // Writes a square picture, side * side * 4 bytes, so 64 for side 4 and 256 for side 8. The
    // file is saved only if the image was set up, and the image is released either way.
    const auto writePicture = [&](const std::string& path, int side) {
        std::vector<unsigned char> pixels(static_cast<size_t>(side * side * 4), 200);
        auto* image = new Image();
        const bool written = image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), side, side, 8) &&
                             image->saveToFile(path, false);
        image->release();
        return written;
    };
    const std::string path = folder.file("picture.png");
    ASSERT_TRUE(writePicture(path, 4));
    Texture2D* before = textures->addImage(path);
    ASSERT_NE(before, nullptr);
    // The test needs its own reference, because the cache lets go of the old texture when it makes
    // the new one, and its width is read after that.
    before->retain();
    EXPECT_EQ(textures->addImage(path), before) << "the same file gives the cached texture";
    // The new picture has another size, so its width alone tells which file a texture came from.
    ASSERT_TRUE(writePicture(folder.file("next.png"), 8));
    ASSERT_EQ(std::rename(folder.file("next.png").c_str(), path.c_str()), 0);
    Texture2D* after = textures->addImage(path);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->getPixelsWide(), 8) << "the old picture is shown";
    // The old texture was not refilled in place: sprites that still use it keep a picture of the
    // size they were laid out for.
    EXPECT_EQ(before->getPixelsWide(), 4);
    textures->removeTexture(after);
    before->release();
}
