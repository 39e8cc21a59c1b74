// No frame of asynchronous texture loads wakes a thread by a condition
// variable's signal or joins one, which can wait for a thread that has no
// processor. The wakes and joins are taken over by the test program
// (WakeWatch), so the verdict does not depend on how busy the machine is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "renderer/Image.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "temp_folder.h"
#include "wake_watch.h"

#include "render_support.h"

using namespace cc;

namespace {

class TextureHandOff : public Render {};

TEST_F(TextureHandOff, AsynchronousLoadsWakeNoThreadByACondition)
{
    TempFolder folder;
    constexpr int kPictures = 8;
    std::vector<std::string> paths;
    for (int i = 0; i < kPictures; ++i) {
        const int side = 4 + i;
        std::vector<unsigned char> rgba(size_t(side) * side * 4, static_cast<unsigned char>(30 * i));
        Image image;
        ASSERT_TRUE(image.initWithRawData(rgba.data(), ssize_t(rgba.size()), side, side, 8));
        paths.push_back(folder.path() + "/picture" + std::to_string(i) + ".png");
        ASSERT_TRUE(image.saveToFile(paths.back(), false));
    }
    std::string sizes, wakes;
    {
        WakeWatch watch; // leaves out the GL driver's own hand-offs at the swap
        for (const std::string& path : paths)
            director->getTextureCache()->addImageAsync(path, [&](Texture2D* texture) {
                sizes += texture ? std::to_string(texture->getPixelsWide()) + ";" : "none;";
            });
        for (int i = 0; i < 60 && sizes.size() < size_t(kPictures) * 2; ++i)
            frame();
        wakes = watch.wakes();
    }
    EXPECT_EQ(sizes, "4;5;6;7;8;9;10;11;") << "the textures loaded, by their widths";
    EXPECT_TRUE(wakes.empty()) << "a frame woke a thread by a condition variable or joined one, which can wait for "
                               << "a thread that has no processor: " << wakes;
}

} // namespace
