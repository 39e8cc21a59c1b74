// Sprite frames from frame lists of each format, sprites shaped by their
// frames, batch nodes' atlas order, and render texture pixels.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "2d/Animation.h"
#include "2d/AnimationCache.h"
#include "2d/RenderTexture.h"
#include "2d/Sprite.h"
#include "2d/SpriteBatchNode.h"
#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "renderer/Texture2D.h"

using namespace cc;

namespace {

// Builds sprite frames from property list text and from textures made in memory, then checks what
// the frame cache, sprites, batch nodes and render textures make of them. In the frame list tests,
// text goes into the cache together with a blank texture, and the frames are read back by name.
// The frame and animation caches are singletons, so what a test adds must be removed again or
// later tests would find it. Objects from the create functions and from blankTexture belong to the
// autorelease pool: callers do not release them, and must retain what has to outlive a clearing of
// the pool.
Texture2D* blankTexture(int width, int height)
{
    auto* texture = new Texture2D();
    // Four bytes for each RGBA pixel, so 16 by 16 takes 1024 bytes. The zero content does not
    // matter, since the tests look at geometry and at which texture is used, not at its pixels.
    std::vector<unsigned char> pixels(static_cast<size_t>(width * height * 4), 0);
    texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()), Texture2D::PixelFormat::RGBA8888, width,
                          height, Size(static_cast<float>(width), static_cast<float>(height)));
    // Passes the creating reference to the pool, so the caller gets a texture it does not own.
    texture->autorelease();
    return texture;
}

// The frame text is inserted as it is, so it must be well-formed pairs of keys and values. The
// format number goes into the metadata, which tells the cache which keys to look for.
std::string frameList(int format, const std::string& frame)
{
    return "<plist><dict><key>frames</key><dict><key>f.png</key><dict>" + frame +
           "</dict></dict><key>metadata</key><dict><key>format</key><integer>" + std::to_string(format) +
           "</integer></dict></dict></plist>";
}

class FrameLists : public ::testing::Test {
protected:
    // Runs even when an ASSERT ends a test early, so the frames never reach the next test through
    // the singleton.
    void TearDown() override { SpriteFrameCache::getInstance()->removeAllSpriteFrames(); }
};

TEST_F(FrameLists, EachFormatGivesRectOffsetSizeAndRotation)
{
    struct Case {
        int format;
        std::string frame;
        Rect rect;
        Vec2 offset;
        Size original;
        bool rotated;
    };
    // In the format 0 row an original width of -5 comes out as 5, while the offset of -1 keeps its
    // sign. In the format 3 row the size comes from spriteSize, 3 by 4, and not from the 9 by 9 in
    // textureRect, which supplies only the position (1, 2).
    const Case cases[] = {
        {0,
         "<key>x</key><real>1</real><key>y</key><real>2</real><key>width</key><real>3</real>"
         "<key>height</key><real>4</real><key>offsetX</key><real>0.5</real><key>offsetY</key><real>-1</real>"
         "<key>originalWidth</key><real>-5</real><key>originalHeight</key><real>6</real>",
         Rect(1, 2, 3, 4), Vec2(0.5f, -1), Size(5, 6), false},
        {1, "<key>frame</key><string>{{1,2},{3,4}}</string><key>offset</key><string>{1,1}</string>"
            "<key>sourceSize</key><string>{5,6}</string><key>rotated</key><true/>",
         Rect(1, 2, 3, 4), Vec2(1, 1), Size(5, 6), false}, // format 1 has no rotation
        {2, "<key>frame</key><string>{{1,2},{3,4}}</string><key>offset</key><string>{-1,2}</string>"
            "<key>sourceSize</key><string>{5,6}</string><key>rotated</key><true/>",
         Rect(1, 2, 3, 4), Vec2(-1, 2), Size(5, 6), true},
        {3, "<key>textureRect</key><string>{{1,2},{9,9}}</string><key>spriteSize</key><string>{3,4}</string>"
            "<key>spriteOffset</key><string>{2,0}</string><key>spriteSourceSize</key><string>{5,6}</string>"
            "<key>textureRotated</key><true/><key>aliases</key><array><string>alias.png</string></array>",
         Rect(1, 2, 3, 4), Vec2(2, 0), Size(5, 6), true},
    };
    Texture2D* texture = blankTexture(16, 16);
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE("format " + std::to_string(c.format));
        // Every row names its frame f.png, so a frame left from the row before could otherwise
        // answer for one that failed to load.
        cache->removeAllSpriteFrames();
        cache->addSpriteFramesWithFileContent(frameList(c.format, c.frame), texture);
        SpriteFrame* frame = cache->getSpriteFrameByName("f.png");
        ASSERT_NE(frame, nullptr) << c.format;
        EXPECT_EQ(frame->getRect(), c.rect) << c.format;
        EXPECT_EQ(frame->getOffset(), c.offset) << c.format;
        EXPECT_EQ(frame->getOriginalSize(), c.original) << c.format;
        EXPECT_EQ(frame->isRotated(), c.rotated) << c.format;
        EXPECT_EQ(frame->getTexture(), texture);
    }
    // Still the format 3 row, the last one, because the loop clears the cache only at the start of
    // a row. The alias must give the very same frame object, not an equal copy.
    EXPECT_EQ(cache->getSpriteFrameByName("alias.png"), cache->getSpriteFrameByName("f.png"));
    cache->removeAllSpriteFrames();
    // Uses the frame text that was accepted as format 2, so only the number 7 can be the reason it
    // is refused. The clearing above matters, or the f.png of the last row would still be found.
    cache->addSpriteFramesWithFileContent(frameList(7, cases[2].frame), texture);
    EXPECT_EQ(cache->getSpriteFrameByName("f.png"), nullptr) << "unknown format";
}

TEST_F(FrameLists, FramesWithoutARectangleAreLeftOutWithOneLine)
{
    // A sheet in a form the cache does not read (x, y, w, h, oX, oY, oW, oH)
    // beside good frames, and frames whose rectangle is empty.
    const std::string uikit = "<key>x</key><integer>1</integer><key>y</key><integer>2</integer><key>w</key>"
                              "<integer>3</integer><key>h</key><integer>4</integer><key>oX</key><integer>0</integer>"
                              "<key>oY</key><integer>0</integer><key>oW</key><integer>3</integer><key>oH</key>"
                              "<integer>4</integer>";
    // Offsets and the original size are left out on purpose: a frame needs only its rectangle to
    // be added.
    const std::string good = "<key>x</key><real>1</real><key>y</key><real>2</real><key>width</key><real>3</real>"
                             "<key>height</key><real>4</real>";
    // The message names only the keys that are absent, so x and y are not listed in the first row.
    // A rectangle text without a size, "{{1,2}}", counts as empty and not as lacking. The good
    // frame of format 3 has no spriteSize, and its size then comes from textureRect, 3 by 4.
    const struct {
        int format;
        std::string bad;
        std::string good;
        const char* line;
    } cases[] = {
        {0, uikit, good, "SpriteFrameCache: the given text: 1 frame without a rectangle not added (lacking height, width)"},
        {0, "<key>x</key><real>1</real><key>y</key><real>2</real><key>width</key><real>0</real><key>height</key>"
            "<real>4</real>",
         good, "SpriteFrameCache: the given text: 1 frame without a rectangle not added (an empty rectangle)"},
        {2, "<key>offset</key><string>{0,0}</string>", "<key>frame</key><string>{{1,2},{3,4}}</string>",
         "SpriteFrameCache: the given text: 1 frame without a rectangle not added (lacking frame)"},
        {3, "<key>textureRect</key><string>{{1,2}}</string><key>aliases</key><array><string>a.png</string></array>",
         "<key>textureRect</key><string>{{1,2},{3,4}}</string>",
         "SpriteFrameCache: the given text: 1 frame without a rectangle not added (an empty rectangle)"},
    };
    Texture2D* texture = blankTexture(16, 16);
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        cache->removeAllSpriteFrames();
        // The bad frame stands before the good one in the text, so giving up at the first bad
        // entry would lose good.png and fail the row.
        const std::string list = "<plist><dict><key>frames</key><dict><key>bad.png</key><dict>" + c.bad +
                                 "</dict><key>good.png</key><dict>" + c.good +
                                 "</dict></dict><key>metadata</key><dict><key>format</key><integer>" +
                                 std::to_string(c.format) + "</integer></dict></dict></plist>";
        testing::internal::CaptureStdout();
        cache->addSpriteFramesWithFileContent(list, texture);
        const std::string out = testing::internal::GetCapturedStdout();
        // Compares the whole output, so a second line or a differently worded one fails as well.
        EXPECT_EQ(out, std::string(c.line) + "\n");
        EXPECT_EQ(cache->getSpriteFrameByName("bad.png"), nullptr);
        EXPECT_EQ(cache->getSpriteFrameByName("a.png"), nullptr) << "no alias of a frame left out";
        // Stops the test here if the frame is absent, because the next line dereferences it.
        ASSERT_NE(cache->getSpriteFrameByName("good.png"), nullptr);
        EXPECT_EQ(cache->getSpriteFrameByName("good.png")->getRect(), Rect(1, 2, 3, 4));
    }
}

TEST_F(FrameLists, UnusedFramesGoAndHeldOnesStay)
{
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    Texture2D* texture = blankTexture(8, 8);
    SpriteFrame* held = SpriteFrame::createWithTexture(texture, Rect(0, 0, 2, 2));
    // The test's own reference, which makes this frame count as used once the pool lets go of it.
    held->retain();
    cache->addSpriteFrame(held, "held");
    cache->addSpriteFrame(SpriteFrame::createWithTexture(texture, Rect(0, 0, 4, 4)), "loose");
    // Until the pool is cleared it still holds the creating reference of both frames, and "loose"
    // would look used. Afterwards "loose" is held by the cache alone, while "held" also has the
    // reference taken above.
    PoolManager::getInstance()->getCurrentPool()->clear();
    cache->removeUnusedSpriteFrames();
    EXPECT_EQ(cache->getSpriteFrameByName("held"), held);
    EXPECT_EQ(cache->getSpriteFrameByName("loose"), nullptr);
    // Removal by texture does not ask who else holds a frame, so "held" goes from the cache
    // although the test still keeps it.
    cache->removeSpriteFramesFromTexture(texture);
    EXPECT_EQ(cache->getSpriteFrameByName("held"), nullptr);
    // Balances the retain above; the pointer must not be used after this.
    held->release();
}

TEST(SpriteShape, TrimmedFrameSitsAtItsOffsetAndFlipsMirrorIt)
{
    Texture2D* texture = blankTexture(16, 16);
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture, Rect(0, 0, 4, 4), false, Vec2(1, 2), Size(10, 8));
    // Set before the sprite is created, since the sprite takes its anchor from the frame at that
    // point.
    frame->setAnchorPoint(Vec2(0, 1));
    Sprite* sprite = Sprite::createWithSpriteFrame(frame);
    ASSERT_NE(sprite, nullptr);
    // The content size is the untrimmed 10 by 8, not the 4 by 4 cut from the texture.
    EXPECT_EQ(sprite->getContentSize(), Size(10, 8));
    EXPECT_EQ(sprite->getAnchorPoint(), Vec2(0, 1));
    // Centred in 10 x 8 is (3, 2); the frame's offset moves it by (1, 2).
    EXPECT_EQ(sprite->getOffsetPosition(), Vec2(4, 4));
    sprite->setFlippedX(true);
    // Flipping in x reverses only the horizontal offset: 3 - 1 gives 2, while y stays at 2 + 2 =
    // 4.
    EXPECT_EQ(sprite->getOffsetPosition(), Vec2(2, 4));
    EXPECT_TRUE(sprite->isFrameDisplayed(frame));
    EXPECT_EQ(Sprite::createWithSpriteFrame(nullptr), nullptr);
}

TEST(SpriteBatch, AtlasOrderFollowsZOrderAndCapacityGrows)
{
    Texture2D* texture = blankTexture(8, 8);
    // Room for two sprites, so the third one added below forces the atlas to grow.
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture, 2);
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(batch->getCapacity(), 2);
    Sprite* back = Sprite::createWithTexture(texture);
    Sprite* front = Sprite::createWithTexture(texture);
    Sprite* middle = Sprite::createWithTexture(texture);
    // Added in the order 5, -1, 0, so the order of adding cannot pass for the z order expected
    // below.
    batch->addChild(front, 5);
    batch->addChild(back, -1);
    batch->addChild(middle, 0);
    EXPECT_GE(batch->getCapacity(), 3);
    // Sorting normally waits until a frame is visited. No frame is drawn here, so it is asked for
    // directly before the indices are read.
    batch->sortAllChildren();
    EXPECT_EQ(back->getAtlasIndex(), 0);
    EXPECT_EQ(middle->getAtlasIndex(), 1);
    EXPECT_EQ(front->getAtlasIndex(), 2);
    // A batch draws all its sprites with one texture, so a sprite with a different one cannot join
    // and is left without a parent.
    Sprite* other = Sprite::createWithTexture(blankTexture(2, 2));
    batch->addChild(other, 0);
    EXPECT_EQ(other->getParent(), nullptr) << "another texture is refused";
    EXPECT_EQ(SpriteBatchNode::create("no such file.png"), nullptr);
    EXPECT_EQ(SpriteBatchNode::createWithTexture(texture)->getCapacity(), SpriteBatchNode::DEFAULT_CAPACITY);
}

TEST(SpriteBatch, SpriteChildrenJoinAndLeaveWithTheirParent)
{
    Texture2D* texture = blankTexture(8, 8);
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    Sprite* parent = Sprite::createWithTexture(texture);
    Sprite* child = Sprite::createWithTexture(texture);
    // The child is attached before its parent joins the batch, so adding the parent has to bring
    // in everything below it, which makes two descendants.
    parent->addChild(child);
    batch->addChild(parent);
    ASSERT_EQ(batch->getDescendants().size(), 2u);
    EXPECT_EQ(child->getBatchNode(), batch);
    parent->removeChild(child, true); // the child may now die: the batch forgets it
    EXPECT_EQ(batch->getDescendants().size(), 1u);
    // The child can still be read here because its creating reference waits in the autorelease
    // pool, which this test does not clear.
    EXPECT_EQ(child->getBatchNode(), nullptr);
    batch->removeChild(parent, true);
    EXPECT_TRUE(batch->getDescendants().empty());
}

TEST(RenderTexturePixels, ClearColourAndRowOrder)
{
    RenderTexture* rt = RenderTexture::create(2, 2);
    ASSERT_NE(rt, nullptr);
    // Opaque green. In RGBA order the first pixel should then read 0 for red and 255 for both
    // green and alpha, at bytes 0, 1 and 3.
    rt->beginWithClear(0, 1, 0, 1);
    rt->end();
    Image* image = rt->newImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getWidth(), 2);
    const unsigned char* p = image->getData();
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[1], 255);
    EXPECT_EQ(p[3], 255);
    // An empty side, a side one past the limit, and a compressed format, which GL cannot draw
    // into, all give null instead of a texture.
    EXPECT_EQ(RenderTexture::create(0, 2), nullptr);
    EXPECT_EQ(RenderTexture::create(RenderTexture::kMaxSide + 1, 1), nullptr);
    EXPECT_EQ(RenderTexture::create(2, 2, Texture2D::PixelFormat::PVRTC4), nullptr);
}

} // namespace

TEST(SpriteShape, AnimationNameAndIndexPickTheFrameShown)
{
    Texture2D* texture = blankTexture(16, 16);
    Vector<SpriteFrame*> frames;
    frames.pushBack(SpriteFrame::createWithTexture(texture, Rect(0, 0, 4, 4)));
    // Differs from the first frame in both position and size, so the texture rectangle shows which
    // of the two is on display.
    frames.pushBack(SpriteFrame::createWithTexture(texture, Rect(4, 0, 6, 5)));
    AnimationCache::getInstance()->addAnimation(Animation::createWithSpriteFrames(frames, 0.1f), "walk");
    Sprite* sprite = Sprite::createWithSpriteFrame(frames.at(0));
    ASSERT_NE(sprite, nullptr);

    // Indices start at 0, so 1 picks the second frame.
    sprite->setDisplayFrameWithAnimationName("walk", 1);
    EXPECT_TRUE(sprite->isFrameDisplayed(frames.at(1)));
    EXPECT_EQ(sprite->getTextureRect(), Rect(4, 0, 6, 5));
    // Out of range, negative or unknown: the frame shown stays.
    for (auto [name, index] : {std::pair<const char*, ssize_t>{"walk", 2}, {"walk", -1}, {"run", 0}}) {
        // With two frames, 2 is the first index past the end, and "run" was not added by this
        // test. The second frame is on display beforehand, so falling back to the first one would
        // be noticed.
        sprite->setDisplayFrameWithAnimationName(name, index);
        EXPECT_TRUE(sprite->isFrameDisplayed(frames.at(1))) << name << " " << index;
    }
    // This test has no fixture to clean up after it, so it takes its animation out of the shared
    // cache itself.
    AnimationCache::getInstance()->removeAnimation("walk");
}
