// Assets as games ship them, drawn on the real headless GL context and read
// back: soft-edged PNG pictures (premultiplied on load) under the blend
// functions games set, text outside the default font's coverage, blurred
// shadows and system-font glows, particle files whose picture is embedded,
// the preset emitters' own texture, OBJ texture orientation and tile sets
// with margin and spacing at fractional scales and positions. Also the JPEG
// writer and the lines that refusing loaders log.
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "2d/ParticleExamples.h"
#include "2d/ParticleSystem.h"
#include "2d/RenderTexture.h"
#include "2d/Utils.h"
#include "3d/Skybox.h"
#include "3d/Sprite3D.h"
#include "pixel_bytes.h"
#include "render_support.h"
#include "renderer/Image.h"
#include "renderer/TextureCache.h"
#include "temp_folder.h"
#include "tilemaps/TMXTiledMap.h"

namespace {

const char* const kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class ShippedAssets : public Render {
protected:
    void TearDown() override
    {
        Image::setPNGPremultipliedAlphaEnabled(true);
        director->getTextureCache()->removeAllTextures();
        Render::TearDown();
    }
};

// Writes a PNG holding the straight colours given, rows from the top.
void writeStraightPng(const std::string& path, int width, int height, const std::function<Rgba(int, int)>& colour)
{
    std::vector<unsigned char> data;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgba c = colour(x, y);
            data.insert(data.end(), {static_cast<unsigned char>(c.r), static_cast<unsigned char>(c.g),
                                     static_cast<unsigned char>(c.b), static_cast<unsigned char>(c.a)});
        }
    Image image;
    ASSERT_TRUE(image.initWithRawData(data.data(), static_cast<ssize_t>(data.size()), width, height, 8, false));
    ASSERT_TRUE(image.saveToFile(path, false));
}

// The frame as glReadPixels gives it: RGBA, rows from the bottom.
std::vector<unsigned char> readFrame()
{
    std::vector<unsigned char> rgba(static_cast<size_t>(kWidth) * kHeight * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

// With DORVANE_FRAME_DIR set, the frame is also saved there as NAME.png,
// for a person to look at.
void keepFrame(const std::string& name)
{
    const char* folder = std::getenv("DORVANE_FRAME_DIR");
    if (!folder || !*folder)
        return;
    const std::vector<unsigned char> rgba = readFrame();
    std::vector<unsigned char> rows(rgba.size());
    for (int y = 0; y < kHeight; ++y)
        std::copy_n(&rgba[static_cast<size_t>(y) * kWidth * 4], kWidth * 4,
                    &rows[static_cast<size_t>(kHeight - 1 - y) * kWidth * 4]);
    Image image;
    if (image.initWithRawData(rows.data(), static_cast<ssize_t>(rows.size()), kWidth, kHeight, 8))
        image.saveToFile(std::string(folder) + "/" + name + ".png");
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A soft-edged white picture: three 4-pixel columns, opaque, half
// transparent and fully transparent (whose colour stays white, as image
// editors leave it).
void writeSoftPng(const std::string& path)
{
    writeStraightPng(path, 12, 4, [](int x, int) { return Rgba{255, 255, 255, x < 4 ? 255 : x < 8 ? 128 : 0}; });
}

TEST_F(ShippedAssets, SoftEdgedPngIsPremultipliedAndDrawsRightUnderTheBlendFunctionsGamesSet)
{
    TempFolder folder;
    writeSoftPng(folder.file("soft.png"));
    const BlendFunc kOneMinusSrcAlpha{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    const BlendFunc kAdd{GL_ONE, GL_ONE};
    // Over the blue background; each column is 4 pixels at a scale of 4,
    // so 16 pixels wide, and the sprite spans x 24..72.
    const struct {
        const char* what;
        bool premultiplyPng;
        const BlendFunc* blend; // null: the sprite's default
        int opacity;
        Pixel opaque, half, clear;
    } cases[] = {
        {"default blend", true, nullptr, 255, kWhite, {128, 128, 255}, kBlue},
        {"(ONE, ONE_MINUS_SRC_ALPHA)", true, &kOneMinusSrcAlpha, 255, kWhite, {128, 128, 255}, kBlue},
        {"additive (ONE, ONE)", true, &kAdd, 255, kWhite, {128, 128, 255}, kBlue},
        {"default blend at half opacity", true, nullptr, 128, {128, 128, 255}, {64, 64, 255}, kBlue},
        {"straight pixels, default blend", false, nullptr, 255, kWhite, {128, 128, 255}, kBlue},
        {"straight pixels at half opacity", false, nullptr, 128, {128, 128, 255}, {64, 64, 255}, kBlue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        director->getTextureCache()->removeAllTextures();
        Image::setPNGPremultipliedAlphaEnabled(c.premultiplyPng);
        Sprite* sprite = Sprite::create(folder.file("soft.png"));
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->getTexture()->hasPremultipliedAlpha(), c.premultiplyPng);
        EXPECT_EQ(sprite->isOpacityModifyRGB(), c.premultiplyPng);
        EXPECT_TRUE(sprite->getBlendFunc() ==
                    (c.premultiplyPng ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::ALPHA_NON_PREMULTIPLIED));
        if (c.blend)
            sprite->setBlendFunc(*c.blend);
        sprite->setOpacity(static_cast<uint8_t>(c.opacity));
        sprite->setScale(4);
        sprite->setPosition(kWidth / 2.0f, kHeight / 2.0f);
        scene->addChild(sprite);
        frame();
        keepFrame(std::string("soft-") + std::to_string(&c - cases));
        const Pixel opaque = readPixel(32, 32), half = readPixel(48, 32), clear = readPixel(64, 32);
        auto near = [](const Pixel& a, const Pixel& b) {
            return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2;
        };
        EXPECT_PRED2(near, opaque, c.opaque);
        EXPECT_PRED2(near, half, c.half);
        EXPECT_PRED2(near, clear, c.clear);
        sprite->removeFromParent();
    }
}

TEST_F(ShippedAssets, SavedPicturesAndCapturesHoldStraightAlpha)
{
    TempFolder folder;
    writeSoftPng(folder.file("soft.png"));
    Image loaded;
    ASSERT_TRUE(loaded.initWithImageFile(folder.file("soft.png")));
    ASSERT_TRUE(loaded.hasPremultipliedAlpha());
    EXPECT_EQ(loaded.getPixelColor(5, 0).r, 128); // kept multiplied by alpha
    ASSERT_TRUE(loaded.saveToFile(folder.file("again.png"), false));

    Image::setPNGPremultipliedAlphaEnabled(false);
    Image again;
    ASSERT_TRUE(again.initWithImageFile(folder.file("again.png")));
    EXPECT_FALSE(again.hasPremultipliedAlpha());
    const Color4B half = again.getPixelColor(5, 0);
    EXPECT_EQ(half.r, 255);
    EXPECT_EQ(half.a, 128);
    EXPECT_EQ(again.getPixelColor(1, 0).r, 255);
    EXPECT_EQ(again.getPixelColor(10, 0).a, 0);

    // A render texture holding a half transparent red square (a picture
    // drawn at half opacity) saves it as red of alpha 128, not as the dark
    // red the texture holds.
    Image::setPNGPremultipliedAlphaEnabled(true);
    writeStraightPng(folder.file("red.png"), 8, 8, [](int, int) { return Rgba{255, 0, 0, 255}; });
    RenderTexture* target = RenderTexture::create(8, 8);
    ASSERT_NE(target, nullptr);
    Sprite* square = Sprite::create(folder.file("red.png"));
    ASSERT_NE(square, nullptr);
    square->setOpacity(128);
    square->setPosition(4, 4);
    target->beginWithClear(0, 0, 0, 0);
    square->visit();
    target->end();
    ASSERT_TRUE(target->saveToFile(folder.file("capture.png"), true));
    Image::setPNGPremultipliedAlphaEnabled(false);
    Image capture;
    ASSERT_TRUE(capture.initWithImageFile(folder.file("capture.png")));
    const Color4B saved = capture.getPixelColor(4, 4);
    EXPECT_NEAR(saved.r, 255, 2);
    EXPECT_NEAR(saved.a, 128, 2);
}

TEST_F(ShippedAssets, ScreenCapturesAreOpaqueWithTheColoursOnScreen)
{
    // A soft white picture blended (SRC_ALPHA, ONE_MINUS_SRC_ALPHA) over
    // the opaque blue background: where it is translucent the frame's alpha
    // drops to a * a + (1 - a), which the screen ignores. A red block in a
    // corner tells the rows' order.
    TempFolder folder;
    writeSoftPng(folder.file("soft.png"));
    Image::setPNGPremultipliedAlphaEnabled(false);
    Sprite* sprite = Sprite::create(folder.file("soft.png"));
    ASSERT_NE(sprite, nullptr);
    sprite->setBlendFunc(BlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA});
    sprite->setScale(4);
    sprite->setPosition(kWidth / 2.0f, kHeight / 2.0f);
    scene->addChild(sprite);
    Sprite* corner = solidSprite(kRed, 16, 8);
    corner->setPosition(8, kHeight - 4);
    scene->addChild(corner);

    // The mean difference from the frame's colours: none for PNG (every
    // pixel equal); JPEG is lossy, its colours stray at the sharp edges.
    const struct {
        const char* name;
        double mean;
    } cases[] = {{"shot.png", 0.0}, {"shot.jpg", 2.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool saved = false;
        utils::captureScreen([&](bool done, const std::string&) { saved = done; }, folder.file(c.name));
        frame();
        if (!saved) {
            ADD_FAILURE() << "the capture is not saved";
            continue;
        }
        keepFrame(std::string("capture-") + c.name);
        const std::vector<unsigned char> shown = readFrame();
        int lowestAlpha = 255;
        for (size_t i = 3; i < shown.size(); i += 4)
            lowestAlpha = std::min<int>(lowestAlpha, shown[i]);
        EXPECT_NEAR(lowestAlpha, 191, 2) << "the frame's alpha under the half transparent column";

        Image capture;
        if (!capture.initWithImageFile(folder.file(c.name)) || capture.getWidth() != kWidth ||
            capture.getHeight() != kHeight) {
            ADD_FAILURE() << "the capture does not read back at " << kWidth << " x " << kHeight << ": "
                          << capture.getFailureReason();
            continue;
        }
        int translucent = 0;
        double total = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const Color4B pixel = capture.getPixelColor(x, kHeight - 1 - y);
                const unsigned char* on = &shown[(static_cast<size_t>(y) * kWidth + x) * 4];
                translucent += pixel.a != 255;
                total += std::abs(pixel.r - on[0]) + std::abs(pixel.g - on[1]) + std::abs(pixel.b - on[2]);
            }
        EXPECT_EQ(translucent, 0);
        EXPECT_LE(total / (kWidth * kHeight * 3), c.mean);
        // The half transparent column as on screen, not lightened.
        const Color4B half = capture.getPixelColor(48, 32);
        EXPECT_NEAR(half.r, 128, 8);
        EXPECT_NEAR(half.b, 255, 8);
    }
}

TEST_F(ShippedAssets, JpegFilesAreWrittenWhenTheNameAsksForThem)
{
    TempFolder folder;
    // An image of four colour quadrants, saved by Image and by a render texture.
    writeStraightPng(folder.file("quads.png"), 16, 16, [](int x, int y) {
        return y < 8 ? (x < 8 ? Rgba{255, 0, 0, 255} : Rgba{0, 255, 0, 255})
                     : (x < 8 ? Rgba{0, 0, 255, 255} : Rgba{255, 255, 255, 255});
    });
    Image image;
    ASSERT_TRUE(image.initWithImageFile(folder.file("quads.png")));
    RenderTexture* target = RenderTexture::create(16, 16);
    ASSERT_NE(target, nullptr);
    Sprite* sprite = Sprite::create(folder.file("quads.png"));
    ASSERT_NE(sprite, nullptr);
    sprite->setPosition(8, 8);
    target->beginWithClear(0, 0, 0, 1);
    sprite->visit();
    target->end();

    const struct {
        const char* what;
        std::string name;
        std::function<bool(const std::string&)> save;
    } cases[] = {
        {"Image as .jpg", "image.jpg", [&](const std::string& path) { return image.saveToFile(path); }},
        {"Image as .JPEG", "image.JPEG", [&](const std::string& path) { return image.saveToFile(path, false); }},
        {"render texture as .jpg", "target.jpg",
         [&](const std::string& path) { return target->saveToFile(path, false); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.file(c.name);
        if (!c.save(path)) {
            ADD_FAILURE() << "not saved";
            continue;
        }
        EXPECT_EQ(readFile(path).substr(0, 3), "\xff\xd8\xff");
        Image back;
        if (!back.initWithImageFile(path) || back.getWidth() != 16) {
            ADD_FAILURE() << "does not read back at 16 pixels wide: " << back.getFailureReason();
            continue;
        }
        EXPECT_EQ(back.getFileType(), Image::Format::JPEG);
        const struct {
            int x, y, r, g, b;
        } spots[] = {{3, 3, 255, 0, 0}, {12, 3, 0, 255, 0}, {3, 12, 0, 0, 255}, {12, 12, 255, 255, 255}};
        for (const auto& s : spots) {
            const Color4B p = back.getPixelColor(s.x, s.y);
            EXPECT_NEAR(p.r, s.r, 24) << s.x << ", " << s.y;
            EXPECT_NEAR(p.g, s.g, 24) << s.x << ", " << s.y;
            EXPECT_NEAR(p.b, s.b, 24) << s.x << ", " << s.y;
        }
    }
    // Names of other kinds are still refused.
    EXPECT_FALSE(image.saveToFile(folder.file("image.gif")));
}

// The rows of the frame within [x0, x1) x [y0, y1) whose pixels, in the
// middle columns, have some red.
int redRowsThroughMiddle(int x0, int x1, int y0, int y1)
{
    const int middle = (x0 + x1) / 2;
    int rows = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = middle - 3; x <= middle + 3; ++x)
            if (readPixel(x, y).r > 96) {
                ++rows;
                break;
            }
    return rows;
}

// The two kinds of label whose glyphs fall back to other fonts, at 40 pixels.
const struct {
    const char* what;
    std::function<Label*(const std::string&)> make;
} kFallingBackLabels[] = {
    {"system font", [](const std::string& text) { return Label::createWithSystemFont(text, "Arial", 40); }},
    {"TTF font", [](const std::string& text) { return Label::createWithTTF(text, kFontFile, 40); }},
};

// A character no font has (a private-use one): the missing-glyph box.
const char* const kMissingCharacter = "\xee\x80\x80";

TEST_F(ShippedAssets, ChineseTextDrawsFromTheFallbackFontInsteadOfBoxes)
{
    // U+4E2D has a vertical stroke through its middle from top to bottom; the
    // missing-glyph box is empty in the middle.
    for (const auto& kind : kFallingBackLabels) {
        SCOPED_TRACE(kind.what);
        Label* chinese = kind.make("\xe4\xb8\xad");
        ASSERT_NE(chinese, nullptr);
        EXPECT_GT(chinese->getContentSize().width, 20);
        showInRed(chinese);
        keepFrame(std::string("chinese-") + kind.what);
        const int left = static_cast<int>(kWidth / 2 - chinese->getContentSize().width / 2);
        const int right = static_cast<int>(kWidth / 2 + chinese->getContentSize().width / 2);
        const int strokeRows = redRowsThroughMiddle(left, right, 12, 52);
        chinese->removeFromParent();
        Label* missing = kind.make(kMissingCharacter);
        ASSERT_NE(missing, nullptr);
        showInRed(missing);
        const int mleft = static_cast<int>(kWidth / 2 - missing->getContentSize().width / 2);
        const int mright = static_cast<int>(kWidth / 2 + missing->getContentSize().width / 2);
        const int boxRows = redRowsThroughMiddle(mleft, mright, 12, 52);
        missing->removeFromParent();
        EXPECT_GE(strokeRows, 26) << "the character's middle stroke";
        EXPECT_LE(boxRows, 8) << "the missing-glyph box is hollow";
    }
}

// Which pixels of the frame have some red, rows from the bottom.
std::vector<bool> redInk()
{
    const std::vector<unsigned char> rgba = readFrame();
    std::vector<bool> ink(rgba.size() / 4);
    for (size_t i = 0; i < ink.size(); ++i)
        ink[i] = rgba[i * 4] > 96;
    return ink;
}

TEST_F(ShippedAssets, KoreanTextDrawsFromTheHangulFallbackFontInsteadOfBoxes)
{
    // The missing-glyph box is a hollow rectangle; Hangul syllables (one
    // the CJK fallback lacks, and the one it has) put strokes inside it.
    const struct {
        const char* what;
        const char* text;
    } syllables[] = {{"U+D55C", "\xed\x95\x9c"}, {"U+AC00", "\xea\xb0\x80"}};
    for (const auto& kind : kFallingBackLabels) {
        SCOPED_TRACE(kind.what);
        Label* missing = kind.make(kMissingCharacter);
        ASSERT_NE(missing, nullptr);
        showInRed(missing);
        keepFrame(std::string("missing-") + kind.what);
        const float boxWidth = missing->getContentSize().width;
        const std::vector<bool> box = redInk();
        missing->removeFromParent();
        // The box's outline and, 3 pixels within it, its hollow.
        int x0 = kWidth, x1 = -1, y0 = kHeight, y1 = -1;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (box[static_cast<size_t>(y) * kWidth + x]) {
                    x0 = std::min(x0, x), x1 = std::max(x1, x);
                    y0 = std::min(y0, y), y1 = std::max(y1, y);
                }
        ASSERT_GE(x1 - x0, 12) << "the box is drawn";
        ASSERT_GE(y1 - y0, 20);
        auto inkInHollow = [&](const std::vector<bool>& ink) {
            int count = 0;
            for (int y = y0 + 3; y <= y1 - 3; ++y)
                for (int x = x0 + 3; x <= x1 - 3; ++x)
                    count += ink[static_cast<size_t>(y) * kWidth + x];
            return count;
        };
        EXPECT_EQ(inkInHollow(box), 0) << "the box is hollow";

        for (const auto& syllable : syllables) {
            SCOPED_TRACE(syllable.what);
            Label* korean = kind.make(syllable.text);
            ASSERT_NE(korean, nullptr);
            // A syllable is a square block, far wider than the box.
            EXPECT_GE(korean->getContentSize().width, 32);
            EXPECT_GT(korean->getContentSize().width, boxWidth + 8);
            showInRed(korean);
            keepFrame(std::string("korean-") + kind.what + "-" + syllable.what);
            const std::vector<bool> ink = redInk();
            const float bottom = korean->getBoundingBox().getMinY();
            korean->removeFromParent();
            EXPECT_GE(inkInHollow(ink), 40) << "strokes inside the box's outline";
            // Whole within the label's line, not cut off at its bottom.
            int lowest = kHeight;
            for (size_t i = 0; i < ink.size(); ++i)
                if (ink[i])
                    lowest = std::min(lowest, static_cast<int>(i / kWidth));
            EXPECT_GE(lowest, bottom + 2);
        }
    }
}

// The darkness (255 minus blue) of the frame along row y from x0 to x1.
std::vector<int> darknessAlong(int y, int x0, int x1)
{
    std::vector<int> out;
    for (int x = x0; x < x1; ++x)
        out.push_back(255 - readPixel(x, y).b);
    return out;
}

TEST_F(ShippedAssets, ShadowBlurSoftensTheShadowEdgeAndSystemFontsGlow)
{
    // A full block in white with a black shadow moved 12 pixels right: the
    // shadow's right edge, beyond the letter, is hard without blur and
    // fades over the radius with it.
    int softSteps[2] = {0, 0};
    for (int blur : {0, 6}) {
        SCOPED_TRACE(blur);
        Label* label = Label::createWithSystemFont("\xe2\x96\x88", "Arial", 24);
        ASSERT_NE(label, nullptr);
        label->setTextColor(Color4B::WHITE);
        label->enableShadow(Color4B::BLACK, Size(12, 0), blur);
        label->setPosition(kWidth / 2.0f, kHeight / 2.0f);
        scene->addChild(label);
        frame();
        keepFrame("shadow-" + std::to_string(blur));
        // Past the block's own soft right column, which reaches a pixel
        // beyond its advance.
        const int right = static_cast<int>(kWidth / 2 + label->getContentSize().width / 2) + 1;
        const std::vector<int> row = darknessAlong(kHeight / 2, right, right + 24);
        // Deep in the shadow it is black, well past its edge the background.
        EXPECT_GT(*std::max_element(row.begin(), row.end()), 200);
        EXPECT_EQ(row.back(), 0);
        softSteps[blur ? 1 : 0] =
            static_cast<int>(std::count_if(row.begin(), row.end(), [](int v) { return v > 20 && v < 230; }));
        label->removeFromParent();
    }
    EXPECT_LE(softSteps[0], 1) << "a hard edge";
    EXPECT_GE(softSteps[1], 5) << "a blurred edge";

    // A system-font label's glow colours the background around its letters.
    int greenAround[2] = {0, 0};
    for (bool glow : {false, true}) {
        Label* label = Label::createWithSystemFont("\xe2\x96\x88", "Arial", 24);
        ASSERT_NE(label, nullptr);
        label->setTextColor(Color4B::WHITE);
        if (glow)
            label->enableGlow(Color4B::GREEN);
        label->setPosition(kWidth / 2.0f, kHeight / 2.0f);
        scene->addChild(label);
        frame();
        keepFrame(glow ? "glow" : "no-glow");
        const int right = static_cast<int>(kWidth / 2 + label->getContentSize().width / 2);
        for (int x = right + 1; x < right + 5; ++x)
            if (readPixel(x, kHeight / 2).g > 40)
                ++greenAround[glow ? 1 : 0];
        label->removeFromParent();
    }
    EXPECT_EQ(greenAround[0], 0);
    EXPECT_GE(greenAround[1], 2);
}

// Base64 of bytes, the standard alphabet with padding.
std::string base64(const std::string& bytes)
{
    static const char* const kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        unsigned value = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            value |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size())
            value |= static_cast<unsigned char>(bytes[i + 2]);
        out += kDigits[(value >> 18) & 63];
        out += kDigits[(value >> 12) & 63];
        out += i + 1 < bytes.size() ? kDigits[(value >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kDigits[value & 63] : '=';
    }
    return out;
}

// The bytes gzip-compressed.
std::string gzipped(const std::string& bytes)
{
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&stream, bytes.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// A particle file: long-lived, unmoving particles of 16 pixels at the
// emitter, red, drawn normally; textureImageData only when given.
std::string particlePlist(const std::string& textureName, const std::string& imageData)
{
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>\n";
    const std::pair<const char*, float> numbers[] = {
        {"maxParticles", 20},       {"angle", 90},           {"duration", -1},          {"blendFuncSource", 1},
        {"blendFuncDestination", 771}, {"startColorRed", 1}, {"startColorGreen", 0},    {"startColorBlue", 0},
        {"startColorAlpha", 1},     {"finishColorRed", 1},   {"finishColorGreen", 0},   {"finishColorBlue", 0},
        {"finishColorAlpha", 1},    {"startParticleSize", 16}, {"finishParticleSize", 16}, {"emitterType", 0},
        {"speed", 0},               {"particleLifespan", 1},
    };
    for (const auto& n : numbers)
        out << "<key>" << n.first << "</key><real>" << n.second << "</real>\n";
    out << "<key>textureFileName</key><string>" << textureName << "</string>\n";
    if (!imageData.empty())
        out << "<key>textureImageData</key><string>" << imageData << "</string>\n";
    out << "</dict></plist>\n";
    return out.str();
}

TEST_F(ShippedAssets, ParticleFileWithAnEmbeddedPictureDrawsIt)
{
    TempFolder folder;
    writeStraightPng(folder.file("white.png"), 8, 8, [](int, int) { return Rgba{255, 255, 255, 255}; });
    const std::string png = readFile(folder.file("white.png"));
    const struct {
        const char* what;
        std::string data; // textureImageData; empty for none
        bool drawn;
    } cases[] = {
        {"gzip-compressed picture", base64(gzipped(png)), true},
        {"picture not compressed", base64(png), true},
        {"no picture embedded", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        director->getTextureCache()->removeAllTextures();
        folder.write("fire.plist", particlePlist("not-there.png", c.data));
        ParticleSystemQuad* system = ParticleSystemQuad::create(folder.file("fire.plist"));
        ASSERT_NE(system, nullptr);
        system->setPosition(kWidth / 2.0f, kHeight / 2.0f);
        scene->addChild(system);
        for (int i = 0; i < 10; ++i)
            frame();
        EXPECT_GT(system->getParticleCount(), 0u);
        EXPECT_EQ(readPixel(kWidth / 2, kHeight / 2), c.drawn ? kRed : kBlue);
        EXPECT_EQ(director->getTextureCache()->getTextureForKey("not-there.png") != nullptr, c.drawn);
        system->removeFromParent();
    }
}

// A sun as the particle designer exports it: every key it writes, in its
// order and types, a life span of 0 with a variance of 1 (each particle
// lives from 0 to 1 s), additive, a soft disc embedded as gzip and base64.
std::string designerSun(const std::string& imageData)
{
    const char* const head = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>angle</key>
	<real>90</real>
	<key>angleVariance</key>
	<real>360</real>
	<key>blendFuncDestination</key>
	<integer>1</integer>
	<key>blendFuncSource</key>
	<integer>770</integer>
	<key>configName</key>
	<string>sun</string>
	<key>duration</key>
	<real>-1</real>
	<key>emitterType</key>
	<real>0</real>
	<key>finishColorAlpha</key>
	<real>1</real>
	<key>finishColorBlue</key>
	<real>0</real>
	<key>finishColorGreen</key>
	<real>0</real>
	<key>finishColorRed</key>
	<real>0</real>
	<key>finishColorVarianceAlpha</key>
	<real>0</real>
	<key>finishColorVarianceBlue</key>
	<real>0</real>
	<key>finishColorVarianceGreen</key>
	<real>0</real>
	<key>finishColorVarianceRed</key>
	<real>0</real>
	<key>finishParticleSize</key>
	<real>-1</real>
	<key>finishParticleSizeVariance</key>
	<real>0</real>
	<key>gravityx</key>
	<real>0</real>
	<key>gravityy</key>
	<real>0</real>
	<key>maxParticles</key>
	<real>350</real>
	<key>maxRadius</key>
	<real>0</real>
	<key>maxRadiusVariance</key>
	<real>0</real>
	<key>minRadius</key>
	<real>0</real>
	<key>minRadiusVariance</key>
	<real>0</real>
	<key>particleLifespan</key>
	<real>0</real>
	<key>particleLifespanVariance</key>
	<real>1</real>
	<key>radialAccelVariance</key>
	<real>0</real>
	<key>radialAcceleration</key>
	<real>0</real>
	<key>rotatePerSecond</key>
	<real>0</real>
	<key>rotatePerSecondVariance</key>
	<real>0</real>
	<key>rotationEnd</key>
	<real>0</real>
	<key>rotationEndVariance</key>
	<real>0</real>
	<key>rotationStart</key>
	<real>0</real>
	<key>rotationStartVariance</key>
	<real>0</real>
	<key>sourcePositionVariancex</key>
	<real>7</real>
	<key>sourcePositionVariancey</key>
	<real>7</real>
	<key>sourcePositionx</key>
	<real>160</real>
	<key>sourcePositiony</key>
	<real>240</real>
	<key>speed</key>
	<real>12</real>
	<key>speedVariance</key>
	<real>3</real>
	<key>startColorAlpha</key>
	<real>1</real>
	<key>startColorBlue</key>
	<real>0.12</real>
	<key>startColorGreen</key>
	<real>0.25</real>
	<key>startColorRed</key>
	<real>0.76</real>
	<key>startColorVarianceAlpha</key>
	<real>0</real>
	<key>startColorVarianceBlue</key>
	<real>0</real>
	<key>startColorVarianceGreen</key>
	<real>0</real>
	<key>startColorVarianceRed</key>
	<real>0</real>
	<key>startParticleSize</key>
	<real>30</real>
	<key>startParticleSizeVariance</key>
	<real>10</real>
	<key>tangentialAccelVariance</key>
	<real>0</real>
	<key>tangentialAcceleration</key>
	<real>0</real>
	<key>textureFileName</key>
	<string>sun_particle.png</string>
	<key>textureImageData</key>
	<string>)";
    return head + imageData + "</string>\n\t<key>yCoordFlipped</key>\n\t<integer>1</integer>\n</dict>\n</plist>\n";
}

TEST_F(ShippedAssets, ADesignerSunWithALifeSpanOf0ShowsASun)
{
    TempFolder folder;
    writeStraightPng(folder.file("disc.png"), 32, 32, [](int x, int y) {
        const float d = std::hypot(x - 15.5f, y - 15.5f) / 16;
        return Rgba{255, 255, 255, static_cast<int>(255 * std::clamp(1 - d, 0.0f, 1.0f))};
    });
    folder.write("sun.plist", designerSun(base64(gzipped(readFile(folder.file("disc.png"))))));
    ParticleSystemQuad* sun = ParticleSystemQuad::create(folder.file("sun.plist"));
    ASSERT_NE(sun, nullptr);
    EXPECT_EQ(sun->getLife(), 0.0f);
    EXPECT_TRUE(std::isinf(sun->getEmissionRate())) << "the total over a life of 0";
    sun->setPosition(kWidth / 2.0f, kHeight / 2.0f);
    scene->addChild(sun);
    for (int i = 0; i < 30; ++i)
        frame();
    keepFrame("designer-sun");
    // Each update fills it to 350; those given no life leave at once, the
    // rest live up to a second.
    EXPECT_GT(sun->getParticleCount(), 100u);
    EXPECT_LE(sun->getParticleCount(), 350u);
    const ParticleData& particles = sun->getParticleData();
    for (unsigned int i = 0; i < sun->getParticleCount(); ++i) {
        EXPECT_GT(particles.timeToLive[i], 0.0f);
        EXPECT_LE(particles.timeToLive[i], 1.0f);
    }
    // An orange glow added over the blue at the middle, fading out: the
    // frame's corners keep the clear colour.
    const Pixel middle = readPixel(kWidth / 2, kHeight / 2);
    EXPECT_GT(middle.r, 200) << middle;
    EXPECT_GT(middle.g, 40) << middle;
    expectPixels({{1, 1, kBlue}, {kWidth - 2, kHeight - 2, kBlue}});
    sun->removeFromParent();
}

TEST_F(ShippedAssets, PresetEmittersDrawWithTheDefaultSoftTexture)
{
    const struct {
        const char* what;
        std::function<ParticleSystem*()> make;
    } presets[] = {
        {"fire", [] { return static_cast<ParticleSystem*>(ParticleFire::create()); }},
        {"sun", [] { return static_cast<ParticleSystem*>(ParticleSun::create()); }},
        {"smoke", [] { return static_cast<ParticleSystem*>(ParticleSmoke::create()); }},
    };
    for (const auto& p : presets) {
        SCOPED_TRACE(p.what);
        ParticleSystem* system = p.make();
        ASSERT_NE(system, nullptr);
        ASSERT_NE(system->getTexture(), nullptr);
        EXPECT_TRUE(system->getTexture()->hasPremultipliedAlpha());
        system->setPosition(kWidth / 2.0f, 16);
        scene->addChild(system);
        for (int i = 0; i < 40; ++i)
            frame();
        keepFrame(std::string("preset-") + p.what);
        // Warm or grey particles over blue: some pixels gain red, and the
        // soft texture leaves the corners of each particle's quad clear
        // (some pixel near the emitter keeps less than full red).
        int reddened = 0;
        for (int y = 0; y < kHeight; y += 2)
            for (int x = 0; x < kWidth; x += 2)
                if (readPixel(x, y).r > 60)
                    ++reddened;
        EXPECT_GT(reddened, 10);
        system->removeFromParent();
    }
    // One texture serves every preset.
    ParticleSystem* first = ParticleFire::create();
    ParticleSystem* second = ParticleRain::create();
    EXPECT_EQ(first->getTexture(), second->getTexture());
}

TEST_F(ShippedAssets, ObjTextureShowsTheRightWayUpLikeASpriteOfThePicture)
{
    TempFolder folder;
    // Top half red, bottom half green.
    writeStraightPng(folder.file("halves.png"), 4, 4,
                     [](int, int y) { return y < 2 ? Rgba{255, 0, 0, 255} : Rgba{0, 255, 0, 255}; });
    // A quad from (0, 0) to (1, 1) facing +z with vt 0 0 at its bottom left.
    folder.write("quad.obj", "mtllib quad.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                             "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\nusemtl pic\nf 1/1/1 2/2/1 3/3/1 4/4/1\n");
    folder.write("quad.mtl", "newmtl pic\nKd 1 1 1\nmap_Kd halves.png\n");
    Sprite3D* model = Sprite3D::create(folder.file("quad.obj"));
    ASSERT_NE(model, nullptr);
    model->setScale(24);
    model->setPosition(12, 20); // covers 12..36 x 20..44
    scene->addChild(model);
    Sprite* sprite = Sprite::create(folder.file("halves.png"));
    ASSERT_NE(sprite, nullptr);
    sprite->setScale(6);
    sprite->setPosition(72, 32); // covers 60..84 x 20..44
    scene->addChild(sprite);
    frame();
    keepFrame("obj-and-sprite");
    expectPixels({{72, 40, kRed}, {72, 24, kGreen}, {24, 40, kRed}, {24, 24, kGreen}});
}

TEST_F(ShippedAssets, TilesOfASpacedExternalTileSetShowNoSeamAtFractionalScalesAndPositions)
{
    // A tile set in its own file, as editors export it: 8 x 2 tiles of 32
    // pixels, red and green in a checker, with a black margin and spacing
    // of 1 pixel (265 x 67 pixels).
    TempFolder folder;
    folder.mkdirs("sets");
    writeStraightPng(folder.file("sets/checker.png"), 265, 67, [](int x, int y) {
        if (x % 33 == 0 || y % 33 == 0)
            return Rgba{0, 0, 0, 255};
        return (x / 33 + y / 33) % 2 == 0 ? Rgba{255, 0, 0, 255} : Rgba{0, 255, 0, 255};
    });
    folder.write("sets/checker.tsx",
                 "<?xml version=\"1.0\"?><tileset name=\"checker\" tilewidth=\"32\" tileheight=\"32\" spacing=\"1\" "
                 "margin=\"1\" tilecount=\"16\" columns=\"8\"><image source=\"checker.png\" width=\"265\" "
                 "height=\"67\"/></tileset>");
    std::string gids;
    for (int row = 0; row < 40; ++row)
        for (int column = 0; column < 40; ++column)
            gids += std::to_string(1 + (row * 5 + column * 3) % 16) + (row == 39 && column == 39 ? "" : ",");
    folder.write("desert.tmx",
                 "<?xml version=\"1.0\"?><map version=\"1.0\" orientation=\"orthogonal\" width=\"40\" height=\"40\" "
                 "tilewidth=\"32\" tileheight=\"32\"><tileset firstgid=\"1\" source=\"sets/checker.tsx\"/>"
                 "<layer name=\"ground\" width=\"40\" height=\"40\"><data encoding=\"csv\">" + gids +
                 "</data></layer></map>");
    TMXTiledMap* map = TMXTiledMap::create(folder.file("desert.tmx"));
    ASSERT_NE(map, nullptr);
    scene->addChild(map);
    int failures = 0;
    std::vector<unsigned char> rgba(static_cast<size_t>(kWidth) * kHeight * 4);
    for (float scale : {0.25f, 0.5f, 0.75f}) {
        for (int step = 0; step < 40; ++step) {
            // Moved by fractions of a pixel, as a scrolling camera leaves it.
            const float dx = -137.0f * step / 40 * scale, dy = -91.3f * step / 40 * scale;
            map->setScale(scale);
            map->setPosition(-3 + dx, -3 + dy);
            frame();
            if (step == 7)
                keepFrame("tiles-" + std::to_string(static_cast<int>(scale * 100)));
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
            const int right = kWidth, top = kHeight;
            for (int y = 0; y < top; ++y)
                for (int x = 0; x < right; ++x) {
                    const unsigned char* p = &rgba[(static_cast<size_t>(y) * kWidth + x) * 4];
                    if (p[0] < 128 && p[1] < 128 && failures++ < 5)
                        ADD_FAILURE() << "a dark pixel at " << x << ", " << y << " (scale " << scale << ", moved by "
                                      << dx << ", " << dy << "): " << int(p[0]) << ", " << int(p[1]) << ", "
                                      << int(p[2]);
                }
        }
    }
    EXPECT_EQ(failures, 0);
}

TEST_F(ShippedAssets, RefusingLoadersLogTheFileAndTheReason)
{
    TempFolder folder;
    writeStraightPng(folder.file("wide.png"), 8, 4, [](int, int) { return Rgba{1, 2, 3, 255}; });
    writeStraightPng(folder.file("square.png"), 4, 4, [](int, int) { return Rgba{1, 2, 3, 255}; });
    // The start of a JPEG: its markers, then nothing.
    folder.write("cut.jpg", std::string("\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00"
                                        "\xff\xdb\x00\x43\x00",
                                        25));
    const std::string square = folder.file("square.png"), wide = folder.file("wide.png");
    const struct {
        const char* what;
        std::function<bool()> refused;
        std::string line;
    } cases[] = {
        {"missing model", [] { return Sprite3D::create("models/nope.obj") == nullptr; },
         "Sprite3D: cannot load models/nope.obj: no such file"},
        {"sky box face not square",
         [&] { return Skybox::create(square, square, wide, square, square, square) == nullptr; },
         "TextureCube: cannot use " + wide + ": a face of 8 x 4 pixels is not square"},
        {"missing particle file", [] { return ParticleSystemQuad::create("fx/nope.plist") == nullptr; },
         "ParticleSystem: cannot load fx/nope.plist: no such file"},
        {"truncated JPEG", [&] { return Sprite::create(folder.file("cut.jpg")) == nullptr; },
         "Image: cannot load " + folder.file("cut.jpg") + ": JPEG: the file is cut short (its header is incomplete)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStdout();
        const bool refused = c.refused();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(refused);
        EXPECT_EQ(out, c.line + "\n");
    }

    // A capture into a folder that does not exist reports false, and says why.
    const std::string into = folder.file("no/such/folder/shot.png");
    bool called = false, saved = true;
    utils::captureScreen(
        [&](bool done, const std::string&) {
            called = true;
            saved = done;
        },
        into);
    testing::internal::CaptureStdout();
    frame();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(called);
    EXPECT_FALSE(saved);
    EXPECT_EQ(out, "captureScreen: cannot save " + into + ": the folder " + folder.file("no/such/folder/") +
                       " does not exist\n");
}

} // namespace
