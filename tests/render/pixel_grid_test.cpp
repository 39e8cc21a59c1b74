// Drawing at scale 1 with the design size equal to the frame (960 x 640):
// the default camera maps the z = 0 plane point for point onto pixels, so
// 1-px layers at the frame's edges and inside land on their own columns and
// rows, and a nearest-filtered sprite drawn at whole coordinates shows its
// file pixel for pixel, wherever it stands in the frame.
#include "render_3d_fixture.h"

#include <cstdlib>
#include <set>
#include <string>

#include "2d/Camera.h"
#include "2d/Layer.h"
#include "temp_folder.h"

namespace {

constexpr int kFrameWidth = 960;
constexpr int kFrameHeight = 640;

class PixelGrid : public RenderAt<kFrameWidth, kFrameHeight> {
protected:
    // One frame, read back whole: rgba rows from the bottom.
    std::vector<unsigned char> drawnFrame(const char* name)
    {
        director->mainLoop(1.0f / 60);
        std::vector<unsigned char> pixels(kFrameWidth * kFrameHeight * 4);
        glReadPixels(0, 0, kFrameWidth, kFrameHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        if (const char* folder = std::getenv("DORVANE_SAVE_FRAMES")) {
            std::vector<unsigned char> rows(pixels.size());
            for (int y = 0; y < kFrameHeight; ++y)
                std::copy_n(&pixels[(kFrameHeight - 1 - y) * kFrameWidth * 4], kFrameWidth * 4,
                            &rows[y * kFrameWidth * 4]);
            Image image;
            image.initWithRawData(rows.data(), static_cast<ssize_t>(rows.size()), kFrameWidth, kFrameHeight, 8);
            image.saveToFile(std::string(folder) + "/" + name + ".png", false);
        }
        return pixels;
    }

    static Pixel at(const std::vector<unsigned char>& frame, int x, int y)
    {
        const unsigned char* p = &frame[(y * kFrameWidth + x) * 4];
        return {p[0], p[1], p[2]};
    }
};

TEST_F(PixelGrid, TheDefaultCameraStandsWhereSixtyDegreesShowTheFrameHeight)
{
    // 640 / (2 tan 30 degrees) = 554.256
    EXPECT_NEAR(director->getZEye(), 554.256f, 0.001f);
    Camera* camera = scene->getDefaultCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_NEAR(camera->getPositionZ(), 554.256f, 0.001f);
    EXPECT_FLOAT_EQ(camera->getPositionX(), 480.0f);
    EXPECT_FLOAT_EQ(camera->getPositionY(), 320.0f);
}

// Red 1-px columns at x = 0, 100, 800 and 959 and green 1-px rows at y = 0
// and 639: along sampled rows exactly those columns are red, along sampled
// columns exactly those rows are green.
TEST_F(PixelGrid, OnePixelLinesLandOnTheirColumnsAndRows)
{
    EXPECT_EQ(director->getWinSize(), Size(kFrameWidth, kFrameHeight));
    const std::set<int> columns = {0, 100, 800, 959};
    const std::set<int> rows = {0, 639};
    for (int x : columns) {
        LayerColor* line = LayerColor::create(Color4B(255, 0, 0, 255), 1, kFrameHeight);
        line->setPosition(static_cast<float>(x), 0);
        scene->addChild(line);
    }
    for (int y : rows) {
        LayerColor* line = LayerColor::create(Color4B(0, 255, 0, 255), kFrameWidth, 1);
        line->setPosition(0, static_cast<float>(y));
        scene->addChild(line);
    }
    const std::vector<unsigned char> frame = drawnFrame("grid-lines");
    for (int y : {1, 320, 638})
        for (int x = 0; x < kFrameWidth; ++x)
            ASSERT_EQ(at(frame, x, y), columns.count(x) ? kRed : kBlue) << "at " << x << ", " << y;
    for (int x : {1, 480, 958})
        for (int y = 0; y < kFrameHeight; ++y)
            ASSERT_EQ(at(frame, x, y), rows.count(y) ? kGreen : kBlue) << "at " << x << ", " << y;
}

// A 32 x 16 picture of distinct pixels, nearest-filtered, anchored at its
// lower left corner at whole coordinates near each corner of the frame and
// in its middle: every frame pixel under it is the file's pixel.
TEST_F(PixelGrid, ANearestFilteredSpriteMatchesItsFilePixelForPixel)
{
    TempFolder folder;
    const int width = 32, height = 16;
    auto colour = [](int x, int y) { return Pixel{x * 8, y * 16, (x + y) % 2 ? 255 : 40}; };
    const std::string path = folder.file("picture.png");
    ASSERT_TRUE(writePng(path, width, height, colour));
    const std::pair<int, int> places[] = {{0, 0}, {928, 624}, {0, 624}, {928, 0}, {477, 301}, {700, 500}};
    for (const auto& place : places) {
        Sprite* sprite = Sprite::create(path);
        ASSERT_NE(sprite, nullptr);
        sprite->getTexture()->setAliasTexParameters();
        sprite->setAnchorPoint(Vec2::ZERO);
        sprite->setPosition(static_cast<float>(place.first), static_cast<float>(place.second));
        scene->addChild(sprite);
    }
    const std::vector<unsigned char> frame = drawnFrame("grid-sprites");
    for (const auto& place : places) {
        SCOPED_TRACE("sprite at " + std::to_string(place.first) + ", " + std::to_string(place.second));
        int wrong = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (!(at(frame, place.first + x, place.second + height - 1 - y) == colour(x, y)) && wrong++ < 3)
                    ADD_FAILURE() << "file pixel " << x << ", " << y;
        EXPECT_EQ(wrong, 0) << "pixels unlike the file's";
        // Nothing of the sprite spills past its edges.
        if (place.first > 0) {
            EXPECT_EQ(at(frame, place.first - 1, place.second), kBlue);
        }
        if (place.first + width < kFrameWidth) {
            EXPECT_EQ(at(frame, place.first + width, place.second), kBlue);
        }
        if (place.second + height < kFrameHeight) {
            EXPECT_EQ(at(frame, place.first, place.second + height), kBlue);
        }
    }
}

} // namespace
