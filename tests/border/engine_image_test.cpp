// The engine's images, textures, texture cache and renderer: PNG round trips
// through libpng, refused inputs, textures read back from the GL context,
// the cache's keys and the order in which render commands run.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <string>
#include <vector>

#include "border_support.h"
#include "platform/FileUtils.h"
#include "renderer/CustomCommand.h"
#include "renderer/Image.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

using namespace cc;
using border_test::TempFolder;

namespace {

// width x height RGBA pixels, every byte different from its neighbours.
std::vector<uint8_t> patternPixels(int width, int height)
{
    std::vector<uint8_t> pixels;
    // Bytes wrap modulo 256 where the product grows past it. Pixel 0 is {0, 255, 5, 40} and pixel
    // 14, the last of a 5 x 3 picture, is {98, 241, 187, 82}. Alpha stays well below 255 at these
    // sizes, so premultiplying visibly changes the colours.
    for (int i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), {uint8_t(i * 7), uint8_t(255 - i), uint8_t(i * 13 + 5), uint8_t(40 + i * 3)});
    return pixels;
}

} // namespace

// A name the search paths do not resolve says where it was looked for: every
// search path up to four, else the first four and how many more; a full
// path that is not there says only that.
TEST(Image, AMissingFileSaysTheSearchPathsItWasLookedFor)
{
    TempFolder folder;
    FileUtils* files = FileUtils::getInstance();
    // FileUtils is a process-wide singleton, so the paths are put back at the end for the tests
    // that follow.
    const std::vector<std::string> kept = files->getSearchPaths();
    // The subfolders are not created, so each lookup fails. The trailing slash matters because the
    // expected messages repeat the paths exactly as set.
    const std::string a = folder.path() + "/a/", b = folder.path() + "/b/", c = folder.path() + "/c/",
                      d = folder.path() + "/d/", e = folder.path() + "/e/", f = folder.path() + "/f/";
    // The rows cover the singular "path", the limit of four listed in full, and six paths, where
    // four are named and 6 - 4 = 2 are counted. The last row sets search paths too, but its full
    // path must leave them out of the message.
    const struct {
        std::vector<std::string> paths;
        std::string name;
        std::string said;
    } cases[] = {
        {{a}, "avatar.png", "Image: cannot load avatar.png: no such file (looked in 1 search path: " + a + ")"},
        {{a, b, c, d}, "ui/avatar.png",
         "Image: cannot load ui/avatar.png: no such file (looked in 4 search paths: " + a + ", " + b + ", " + c + ", " +
             d + ")"},
        {{a, b, c, d, e, f}, "avatar.png",
         "Image: cannot load avatar.png: no such file (looked in 6 search paths: " + a + ", " + b + ", " + c + ", " +
             d + " and 2 more)"},
        {{a, b}, folder.path() + "/avatar.png", "Image: cannot load " + folder.path() + "/avatar.png: no such file"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        files->setSearchPaths(row.paths);
        testing::internal::CaptureStdout();
        Image image;
        // The checks in this loop are EXPECTs, so a failing row still lets the function reach the
        // line that restores the search paths.
        EXPECT_FALSE(image.initWithImageFile(row.name));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), row.said + "\n");
        // The stored reason is the short form, without the file name or the search paths that the
        // printed line adds.
        EXPECT_EQ(image.getFailureReason(), "no such file");
    }
    files->setSearchPaths(kept);
}

TEST(Image, PngRoundTripKeepsPixelsAndDropsAlphaOnRequest)
{
    TempFolder folder;
    const int width = 5, height = 3;
    const std::vector<uint8_t> pixels = patternPixels(width, height);
    Image source;
    ASSERT_TRUE(source.initWithRawData(pixels.data(), ssize_t(pixels.size()), width, height, 8));
    ASSERT_TRUE(source.saveToFile(folder.file("rgba.png"), false));
    // Left at its default, the second argument drops alpha; passing false, as above, keeps it.
    ASSERT_TRUE(source.saveToFile(folder.file("rgb.png")));

    Image rgba;
    ASSERT_TRUE(rgba.initWithImageFile(folder.file("rgba.png")));
    EXPECT_EQ(rgba.getFileType(), Image::Format::PNG);
    EXPECT_EQ(rgba.getWidth(), width);
    EXPECT_EQ(rgba.getHeight(), height);
    EXPECT_TRUE(rgba.hasAlpha());
    // A PNG with alpha is premultiplied on load.
    EXPECT_TRUE(rgba.hasPremultipliedAlpha());
    std::vector<uint8_t> premultiplied = pixels;
    // Adding 127 before dividing by 255 rounds to the nearest value. Pixel 0 has alpha 40, so its
    // green 255 becomes (10200 + 127) / 255 = 40 and its blue 5 becomes (200 + 127) / 255 = 1.
    // Alpha itself is left as it was.
    for (size_t i = 0; i < premultiplied.size(); i += 4)
        for (size_t c = 0; c < 3; ++c)
            premultiplied[i + c] = uint8_t((pixels[i + c] * pixels[i + 3] + 127) / 255);
    EXPECT_EQ(std::vector<uint8_t>(rgba.getData(), rgba.getData() + rgba.getDataLen()), premultiplied);

    Image rgb;
    ASSERT_TRUE(rgb.initWithImageFile(folder.file("rgb.png")));
    EXPECT_FALSE(rgb.hasAlpha());
    EXPECT_EQ(rgb.getRenderFormat(), Texture2D::PixelFormat::RGB888);
    // Rows are packed without padding: 5 * 3 * 3 = 45 bytes.
    ASSERT_EQ(rgb.getDataLen(), width * height * 3);
    // The colours are compared with the raw pattern, not the premultiplied one: dropping alpha on
    // save leaves them unscaled.
    for (int i = 0; i < width * height; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(rgb.getData()[i * 3 + c], pixels[i * 4 + c]) << "pixel " << i << " channel " << c;
}

TEST(Image, RefusesDataThatDoesNotDescribeAPicture)
{
    TempFolder folder;
    const std::vector<uint8_t> pixels = patternPixels(2, 2);
    const std::string notPng = "plain text, no picture";
    Image image;
    // A 2 x 2 RGBA picture needs 16 bytes and gets 15.
    EXPECT_FALSE(image.initWithRawData(pixels.data(), ssize_t(pixels.size()) - 1, 2, 2, 8)) << "short data";
    EXPECT_FALSE(image.initWithRawData(pixels.data(), ssize_t(pixels.size()), 0, 2, 8)) << "zero width";
    // One pixel of four 16-bit components would take 8 bytes and 16 are given, so the component
    // size is what gets refused, not the length.
    EXPECT_FALSE(image.initWithRawData(pixels.data(), ssize_t(pixels.size()), 1, 1, 16)) << "16-bit components";
    EXPECT_FALSE(image.initWithImageData(reinterpret_cast<const unsigned char*>(notPng.data()), ssize_t(notPng.size())));
    EXPECT_FALSE(image.initWithImageFile(folder.file("missing.png")));
    // The same object went through all five refusals and must still be empty, with no half-set
    // size or buffer.
    EXPECT_EQ(image.getData(), nullptr);
    EXPECT_EQ(image.getWidth(), 0);

    // The image is made valid first, so the failed save below comes from the file extension and
    // not from missing data.
    ASSERT_TRUE(image.initWithRawData(pixels.data(), ssize_t(pixels.size()), 2, 2, 8));
    EXPECT_FALSE(image.saveToFile(folder.file("picture.gif"))) << "only PNG and JPEG are written";
}

TEST(Texture2D, UploadsImagesToTheGLContextInTheFormatAsked)
{
    ASSERT_TRUE(border_test::useFrame(16, 16)) << "no headless GL context";
    const int width = 3, height = 2;
    const std::vector<uint8_t> pixels = patternPixels(width, height);
    Image image;
    ASSERT_TRUE(image.initWithRawData(pixels.data(), ssize_t(pixels.size()), width, height, 8));

    auto* rgba = new Texture2D();
    ASSERT_TRUE(rgba->initWithImage(&image));
    EXPECT_NE(rgba->getName(), 0u);
    EXPECT_EQ(rgba->getPixelFormat(), Texture2D::PixelFormat::RGBA8888);
    EXPECT_EQ(rgba->getPixelsWide(), width);
    EXPECT_EQ(rgba->getPixelsHigh(), height);
    EXPECT_EQ(rgba->getContentSize(), Size(width, height));
    std::vector<uint8_t> read(pixels.size());
    glBindTexture(GL_TEXTURE_2D, rgba->getName());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, read.data());
    // Raw data is not premultiplied, so the texture must hold the pattern byte for byte.
    EXPECT_EQ(read, pixels);
    rgba->release();

    auto* alpha = new Texture2D();
    // Converting to A8 keeps the fourth byte of each pixel, here 40, 43, 46 and so on up to 55.
    ASSERT_TRUE(alpha->initWithImage(&image, Texture2D::PixelFormat::A8));
    const std::vector<uint8_t> alphaRead = border_test::readAlphaTexture(alpha);
    for (int i = 0; i < width * height; ++i)
        EXPECT_EQ(alphaRead[i], pixels[i * 4 + 3]) << "pixel " << i;
    // Two RGBA pixels need 8 bytes, so 5 are too few. The next call passes 24 bytes, enough for
    // the size, which leaves the compressed format as the reason for its refusal.
    EXPECT_FALSE(alpha->initWithData(pixels.data(), 5, Texture2D::PixelFormat::RGBA8888, 2, 1, Size(2, 1)))
        << "data shorter than the pixels";
    EXPECT_FALSE(alpha->initWithData(pixels.data(), ssize_t(pixels.size()), Texture2D::PixelFormat::PVRTC4, 2, 1,
                                     Size(2, 1)))
        << "compressed format";
    alpha->release();
}

TEST(TextureCache, KeepsOneTexturePerFileUntilRemoved)
{
    ASSERT_TRUE(border_test::useFrame(16, 16));
    TempFolder folder;
    border_test::writeMaskPng(folder.file("a.png"), 2, 2, {1, 2, 3, 4});
    border_test::writeMaskPng(folder.file("b.png"), 1, 1, {5});

    // A cache of the test's own starts empty, so the counts below do not depend on textures loaded
    // elsewhere.
    auto* cache = new TextureCache();
    Texture2D* a = cache->addImage(folder.file("a.png"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(cache->addImage(folder.file("a.png")), a);
    EXPECT_EQ(cache->getTextureForKey(folder.file("a.png")), a);
    EXPECT_EQ(cache->getTextureFilePath(a), folder.file("a.png"));
    // A failed load must leave no entry behind: the count after adding b is 2, not 3.
    EXPECT_EQ(cache->addImage(folder.file("none.png")), nullptr);
    Texture2D* b = cache->addImage(folder.file("b.png"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(cache->getTextureCount(), 2u);

    // This second reference marks b as in use. The cache's cleanup drops textures that it alone
    // still holds, so a goes and b stays. From then on the pointer a must not be used.
    b->retain();
    cache->removeUnusedTextures();
    EXPECT_EQ(cache->getTextureForKey(folder.file("a.png")), nullptr);
    EXPECT_EQ(cache->getTextureForKey(folder.file("b.png")), b);
    cache->removeTexture(b);
    EXPECT_EQ(cache->getTextureCount(), 0u);
    // Removing b gave up the cache's reference and left the one retained above, which the release
    // below ends.
    EXPECT_EQ(b->getReferenceCount(), 1u);
    b->release();
    cache->release();
}

TEST(Renderer, RunsCommandsByGlobalOrderAndEqualOrdersAsAdded)
{
    Renderer renderer;
    std::string ran;
    CustomCommand commands[5];
    // Commands a to e get these orders in turn. Sorted, they run as e (-5), b (-1), c and d (both
    // 0, in the order added), then a (1), which spells "ebcda".
    const float orders[] = {1, -1, 0, 0, -5};
    for (int i = 0; i < 5; ++i) {
        commands[i].init(orders[i]);
        commands[i].func = [&ran, i] { ran += char('a' + i); };
        // The renderer is given the command's address, so the array has to outlive render().
        renderer.addCommand(&commands[i]);
    }
    renderer.render();
    EXPECT_EQ(ran, "ebcda");
    EXPECT_EQ(renderer.getQueuedCommandCount(), 0u);
    // Rendering again with an empty queue must append nothing to the string.
    renderer.render();
    EXPECT_EQ(ran, "ebcda") << "commands run once";
}
