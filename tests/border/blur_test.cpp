// The blurred screenshot: StackBlur against a direct weighted sum, the 16.16
// reduction, and captures of frames drawn in the headless GL context.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "2d/Director.h"
#include "MyLua.h"
#include "MyLuaStackBlur.h"
#include "border_support.h"
#include "renderer/Image.h"

using border_test::drawFrame;
using border_test::Fill;

namespace {

// One pass of the blur as a direct weighted sum over the clamped window.
std::vector<uint8_t> directPass(const std::vector<uint8_t>& in, int width, int height, int radius, bool rows)
{
    // The weights of one window add up to (radius + 1) squared, 36 for radius 5. Multiplying by
    // mul and shifting by shr replaces the division by that sum: for a window of 255s, 255 * 36 *
    // 456 >> 14 = 255.
    const uint64_t mul = mylua::stackBlurMultiplier(radius);
    const uint32_t shr = mylua::stackBlurShift(radius);
    std::vector<uint8_t> out(in.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c) {
                uint64_t sum = 0;
                for (int d = -radius; d <= radius; ++d) {
                    // Beyond an edge the edge pixel is repeated: at x = 0 each d below 0 reads
                    // column 0. The weights therefore add up to the same sum everywhere.
                    const int sx = rows ? std::clamp(x + d, 0, width - 1) : x;
                    const int sy = rows ? y : std::clamp(y + d, 0, height - 1);
                    // The weight falls linearly from the middle: for radius 5 it is 6 at d = 0 and
                    // 1 at d = 5 or -5.
                    sum += uint64_t(radius + 1 - std::abs(d)) * in[(sy * width + sx) * 4 + c];
                }
                // The shift drops the fraction. The expected bytes are compared exactly, so
                // rounding here would make them differ.
                out[(y * width + x) * 4 + c] = uint8_t((sum * mul) >> shr);
            }
    return out;
}

// Channels are ints so that they print as numbers; as uint8_t they would print as characters. The
// comparison is what ASSERT_EQ needs.
struct Pixel {
    int r, g, b, a;
    bool operator==(const Pixel& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

std::ostream& operator<<(std::ostream& os, const Pixel& p)
{
    return os << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

// A captured image's size and pixels, copied before the frame's pool drains.
struct Capture {
    // Counts every call, while the other fields keep what the latest one brought; zero tells that
    // no answer has come.
    int calls = 0;
    bool ok = false;
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    Pixel at(int x, int y) const
    {
        // There is no range check: x and y must lie inside a capture that did receive pixels.
        const uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
};

// The callback keeps the bare pointer, so the Capture must live until the answer has come. A null
// image leaves size and pixels as they were.
MyLua::BlurCallback recordInto(Capture* capture)
{
    return [capture](bool ok, cc::Image* image) {
        ++capture->calls;
        capture->ok = ok;
        if (image) {
            capture->width = image->getWidth();
            capture->height = image->getHeight();
            capture->pixels.assign(image->getData(), image->getData() + image->getDataLen());
        }
    };
}

class ScreenBlur : public testing::Test {
protected:
    // A fill is x, y, width and height in GL pixels, then red, green and blue. This only sets up
    // what is shown; the tests request the capture first and then draw.
    void frame(int width, int height, const std::vector<Fill>& fills)
    {
        ASSERT_TRUE(border_test::useFrame(width, height)) << "no headless GL context";
        border_test::showFills(fills);
    }
};

} // namespace

TEST(StackBlur, MatchesTheWeightedSumOverClampedWindows)
{
    EXPECT_EQ(mylua::stackBlurMultiplier(5), 456u);
    EXPECT_EQ(mylua::stackBlurShift(5), 14u);
    // The fixed seed gives the same bytes in every run, so a failure can be repeated.
    std::mt19937 random(7);
    struct Size {
        int width, height, radius;
    };
    // 1 x 1 and 3 x 2 are smaller than the window of 11, so clamping happens at both ends at once;
    // the last two sizes change the radius.
    for (const Size& s : {Size{1, 1, 5}, Size{3, 2, 5}, Size{17, 9, 5}, Size{40, 33, 5}, Size{12, 30, 2},
                          Size{25, 20, 12}}) {
        SCOPED_TRACE(testing::Message() << s.width << "x" << s.height << " radius " << s.radius);
        std::vector<uint8_t> pixels(size_t(s.width) * s.height * 4);
        for (uint8_t& byte : pixels)
            byte = uint8_t(random());
        // Rows go first and columns second. Each pass drops fractions, so the other order could
        // give different bytes. stackBlur works in place, so the expectation has to be computed
        // before it.
        const std::vector<uint8_t> expected =
            directPass(directPass(pixels, s.width, s.height, s.radius, true), s.width, s.height, s.radius, false);
        mylua::stackBlur(pixels.data(), s.width, s.height, s.radius);
        EXPECT_EQ(pixels, expected);
    }
}

TEST(StackBlur, RadiusOutsideTwoTo254LeavesPixelsAlone)
{
    std::vector<uint8_t> pixels;
    // A pattern that varies from pixel to pixel, since a uniform image would look untouched even
    // after a blur.
    for (int i = 0; i < 8 * 8 * 4; ++i)
        pixels.push_back(uint8_t(i * 37));
    for (unsigned int radius : {0u, 1u, 255u}) {
        std::vector<uint8_t> copy = pixels;
        mylua::stackBlur(copy.data(), 8, 8, radius);
        EXPECT_EQ(copy, pixels) << "radius " << radius;
    }
}

TEST(StackBlur, ReductionStepsIn1616FixedPoint)
{
    // Source pixel (x, y) holds x in its first two bytes and y in the third.
    const int width = 1000, height = 7;
    // A column number above 255 needs two bytes: 996 is stored as 228 and 3, and column() joins
    // them again.
    std::vector<uint8_t> source;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            source.insert(source.end(), {uint8_t(x & 0xff), uint8_t(x >> 8), uint8_t(y), 255});
    const int dw = width / 3, dh = height / 3;
    std::vector<uint8_t> target(size_t(dw) * dh * 4);
    mylua::shrinkNearest(source.data(), width, height, target.data(), dw, dh);
    auto column = [&](int k, int j) { return target[(j * dw + k) * 4] | target[(j * dw + k) * 4 + 1] << 8; };
    auto row = [&](int k, int j) { return int(target[(j * dw + k) * 4 + 2]); };
    EXPECT_EQ(dw, 333);
    EXPECT_EQ(column(0, 0), 0);
    // The step is 1000 * 65536 / 333 + 1 = 196805 in integer arithmetic, slightly more than 3
    // source columns.
    EXPECT_EQ(column(1, 0), 3);     // 196805 >> 16
    // The extra fractions add up to just under one column, 996.998 at k = 332, so the last column
    // read is still 996 and well inside the source.
    EXPECT_EQ(column(332, 1), 996); // 332 * 196805 >> 16
    EXPECT_EQ(row(5, 0), 0);
    EXPECT_EQ(row(5, 1), 3); // 7 * 65536 / 2 + 1 = 229377 -> 3
}

TEST_F(ScreenBlur, UniformFrameStaysUniformAtTheReducedSize)
{
    frame(1000, 600, {{0, 0, 1000, 600, 200, 100, 50}});
    Capture capture;
    ASSERT_EQ(MyLua::Request::Armed, MyLua::scheduleScreenBlur(recordInto(&capture), 3));
    EXPECT_TRUE(MyLua::isCaptureArmed());
    EXPECT_EQ(capture.calls, 0) << "nothing before the next draw";
    drawFrame();
    EXPECT_FALSE(MyLua::isCaptureArmed());
    ASSERT_EQ(capture.calls, 1);
    ASSERT_TRUE(capture.ok);
    EXPECT_EQ(capture.width, 333);
    EXPECT_EQ(capture.height, 200);
    // Blurring must not darken a flat colour although each pass drops fractions: 200 * 36 * 456 >>
    // 14 is 200 again, and 100 and 50 come back the same way.
    for (int y = 0; y < capture.height; ++y)
        for (int x = 0; x < capture.width; ++x)
            ASSERT_EQ(capture.at(x, y), (Pixel{200, 100, 50, 255})) << "at " << x << ", " << y;
    // A second frame shows that the request was used up by the first.
    drawFrame();
    EXPECT_EQ(capture.calls, 1) << "one capture per request";
}

TEST_F(ScreenBlur, TopOfTheScreenIsTheFirstRow)
{
    // GL rows count from the bottom: the red band is the top of the screen.
    frame(64, 64, {{0, 48, 64, 16, 255, 0, 0}, {0, 16, 64, 32, 0, 255, 0}, {0, 0, 64, 16, 0, 0, 255}});
    Capture capture;
    ASSERT_EQ(MyLua::Request::Armed, MyLua::scheduleScreenBlur(recordInto(&capture), 2));
    drawFrame();
    ASSERT_TRUE(capture.ok);
    ASSERT_EQ(capture.height, 32);
    // At factor 2 the bands take rows 0 to 7, 8 to 23 and 24 to 31. With a radius of 5 the windows
    // of rows 0, 16 and 31 stay inside their own band, so the colours come out unmixed.
    for (int x : {0, 15, 31}) {
        EXPECT_EQ(capture.at(x, 0), (Pixel{255, 0, 0, 255}));
        EXPECT_EQ(capture.at(x, 16), (Pixel{0, 255, 0, 255}));
        EXPECT_EQ(capture.at(x, 31), (Pixel{0, 0, 255, 255}));
    }
}

TEST_F(ScreenBlur, ASpotSpreadsSymmetricallyWithinTheRadius)
{
    // One white pixel at GL (20, 20) is row 40 - 1 - 20 = 19 of the image.
    frame(40, 40, {{20, 20, 1, 1, 255, 255, 255}});
    Capture capture;
    // Factor 1 keeps all 40 x 40 pixels, so the spot's position carries over unchanged.
    ASSERT_EQ(MyLua::Request::Armed, MyLua::scheduleScreenBlur(recordInto(&capture), 1));
    drawFrame();
    ASSERT_TRUE(capture.ok);
    const int cx = 20, cy = 19, radius = 5;
    // By the sums of directPass the centre falls to 255 * 6 * 456 >> 14 = 42 in the first pass and
    // to 42 * 6 * 456 >> 14 = 7 in the second, so the values compared here are small.
    const int centre = capture.at(cx, cy).r;
    EXPECT_GT(centre, 0);
    for (int y = 0; y < capture.height; ++y)
        for (int x = 0; x < capture.width; ++x) {
            const Pixel p = capture.at(x, y);
            const int dx = x - cx, dy = y - cy;
            ASSERT_EQ(p.a, 255);
            ASSERT_TRUE(p.r == p.g && p.g == p.b) << "grey at " << x << ", " << y;
            // Two passes, each reaching 5 pixels along one axis, cover a square and not a circle.
            // Skipping the rest also keeps the mirrored reads below inside the image: for x = 0
            // the mirror would be column 40, one past the last.
            if (std::abs(dx) > radius || std::abs(dy) > radius) {
                ASSERT_EQ(p.r, 0) << "beyond the radius at " << x << ", " << y;
                continue;
            }
            ASSERT_LE(p.r, centre);
            ASSERT_EQ(p.r, capture.at(cx - dx, cy + dy).r) << "mirror in x at " << x << ", " << y;
            ASSERT_EQ(p.r, capture.at(cx + dx, cy - dy).r) << "mirror in y at " << x << ", " << y;
        }
    // Only near pixels must be above 0, as the dropped fractions can empty the outer ones: in a
    // corner of the square 255 * 456 >> 14 = 7, then 7 * 456 >> 14 = 0. Two pixels from the centre
    // the weight is still 4 of 6.
    EXPECT_GT(capture.at(cx + 2, cy).r, 0);
    EXPECT_GT(capture.at(cx, cy - 2).r, 0);
}

// A request while one is armed is dropped (its callback never called); a
// factor below 1 or past the frame is answered (false, null) in the next
// frame. Each says why in one line.
TEST_F(ScreenBlur, OneCaptureArmedAtATimeAndFactorsThatLeaveNoPixelRefused)
{
    frame(30, 20, {{0, 0, 30, 20, 10, 20, 30}});
    Capture first, second;
    ASSERT_EQ(MyLua::Request::Armed, MyLua::scheduleScreenBlur(recordInto(&first), 4));
    // Stdout is captured only after the first request, so the text compared is that of the dropped
    // one alone.
    testing::internal::CaptureStdout();
    EXPECT_EQ(MyLua::Request::Dropped, MyLua::scheduleScreenBlur(recordInto(&second), 4));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "MyLua:GaussianBlur: a capture is armed already; this request is dropped and its handler never "
              "called\n");
    drawFrame();
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 0);

    // 21 is refused although the width would still give 30 / 21 = 1 column: the height gives 20 /
    // 21 = 0 rows, so the shorter side sets the limit.
    for (int factor : {0, -2, 21}) {
        SCOPED_TRACE(factor);
        // Declared inside the loop, but the draw in the same pass delivers the answer, so the
        // pointer held by the callback is still valid then.
        Capture refused;
        testing::internal::CaptureStdout();
        EXPECT_EQ(MyLua::Request::Refused, MyLua::scheduleScreenBlur(recordInto(&refused), factor));
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "MyLua:GaussianBlur: factor " + std::to_string(factor) +
                      " is outside 1 to 20 (the frame is 30 x 20 pixels): nothing is captured, the handler gets "
                      "false and nil\n");
        EXPECT_FALSE(MyLua::isCaptureArmed());
        EXPECT_EQ(refused.calls, 0) << "answered in the next frame, not inside the request";
        drawFrame();
        EXPECT_EQ(refused.calls, 1);
        EXPECT_FALSE(refused.ok);
        EXPECT_TRUE(refused.pixels.empty());
    }
    // The largest factor allowed leaves 30 / 20 = 1 by 20 / 20 = 1 pixel. second has had no call
    // so far, so its count of 1 also shows that refusals do not block later requests.
    ASSERT_EQ(MyLua::Request::Armed, MyLua::scheduleScreenBlur(recordInto(&second), 20));
    drawFrame();
    ASSERT_EQ(second.calls, 1);
    EXPECT_EQ(second.width, 1);
    EXPECT_EQ(second.height, 1);
}
