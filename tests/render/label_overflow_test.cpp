// A label whose text does not fit its dimensions, drawn by the director and
// read back: NONE runs past the box, CLAMP draws nothing outside it, SHRINK
// draws all of it inside at a smaller size. For rendered text and for
// letters that are images (a char map of solid cells).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "2d/Label.h"
#include "renderer/FontFreeType.h"

#include "render_support.h"

using namespace cc;

namespace {

constexpr int kOverflowViewWide = 128;
constexpr int kOverflowViewHigh = 64;
class LabelOverflow : public RenderAt<kOverflowViewWide, kOverflowViewHigh> {};

// OverflowInk pixels (any but the clear colour) inside and outside the box.
struct OverflowInk {
    int inside = 0;
    int outside = 0;
    int total() const { return inside + outside; }
};

OverflowInk overflowInk(const Rect& box)
{
    OverflowInk lit;
    for (int y = 0; y < kOverflowViewHigh; ++y)
        for (int x = 0; x < kOverflowViewWide; ++x)
            if (!(readPixel(x, y) == kBlue))
                ++(box.containsPoint(Vec2(x + 0.5f, y + 0.5f)) ? lit.inside : lit.outside);
    return lit;
}

struct Font {
    const char* name;
    std::function<Label*()> make; // with a text too long for the box
    Size box;
};

TEST_F(LabelOverflow, ClampDrawsNothingOutsideTheBoxAndShrinkFitsItSmaller)
{
    const std::vector<Font> fonts = {
        {"TrueType",
         [] {
             Label* label = Label::createWithTTF("wide words in a small box", FontFreeType::kDefaultFontFile, 12);
             if (label)
                 label->setTextColor(Color4B(255, 0, 0, 255));
             return label;
         },
         Size(64, 16)},
        // Eight solid 8 x 8 cells: two lines of four in a box one cell high.
        {"char map",
         [] {
             Label* label = Label::createWithCharMap(
                 makeTexture(std::vector<std::vector<Pixel>>(8, std::vector<Pixel>(8, kWhite))), 8, 8, 'A');
             if (label)
                 label->setString("AAAAAAAA");
             return label;
         },
         Size(32, 8)},
    };
    for (const Font& font : fonts) {
        SCOPED_TRACE(font.name);
        OverflowInk none;
        for (Label::Overflow overflow : {Label::Overflow::NONE, Label::Overflow::CLAMP, Label::Overflow::SHRINK}) {
            SCOPED_TRACE("overflow " + std::to_string(static_cast<int>(overflow)));
            scene->removeAllChildren();
            Label* label = font.make();
            ASSERT_NE(label, nullptr);
            label->setDimensions(font.box.width, font.box.height);
            label->setOverflow(overflow);
            label->setAnchorPoint(Vec2::ZERO);
            label->setPosition(8, 32);
            scene->addChild(label);
            frame();
            const Rect box(8, 32, font.box.width, font.box.height);
            const OverflowInk lit = overflowInk(box);
            EXPECT_GT(lit.inside, 0) << "the text shows in its box";
            switch (overflow) {
            case Label::Overflow::NONE:
                none = lit;
                EXPECT_GT(lit.outside, 0) << "the text is too long for the box";
                break;
            case Label::Overflow::CLAMP:
                EXPECT_EQ(lit.outside, 0) << "lit pixels outside the box; " << none.outside << " without clamping";
                break;
            default:
                EXPECT_EQ(lit.outside, 0) << "lit pixels outside the box; " << none.outside << " unshrunk";
                EXPECT_LT(lit.total(), none.total()) << "smaller letters light fewer pixels";
                break;
            }
        }
    }
}

// The size a shrunk label finds depends on its text alone: a text set in
// place of a longer or a shorter one draws as a label made with it.
TEST_F(LabelOverflow, AShrunkTextSetInPlaceDrawsAsALabelMadeWithIt)
{
    const std::string texts[] = {"a short line", "a text that is much longer than the box can hold at twelve",
                                 "a somewhat longer line of text", "a short line"};
    auto shrunk = [this](const std::string& text) {
        Label* label = Label::createWithTTF(text, FontFreeType::kDefaultFontFile, 24);
        if (!label)
            return label;
        label->setDimensions(100, 24);
        label->setOverflow(Label::Overflow::SHRINK);
        label->setAnchorPoint(Vec2::ZERO);
        label->setPosition(8, 20);
        scene->addChild(label);
        return label;
    };
    auto picture = [this] {
        frame();
        std::vector<Pixel> pixels;
        for (int y = 0; y < kOverflowViewHigh; ++y)
            for (int x = 0; x < kOverflowViewWide; ++x)
                pixels.push_back(readPixel(x, y));
        return pixels;
    };
    Label* changed = shrunk(texts[0]);
    ASSERT_NE(changed, nullptr);
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        changed->setString(text);
        changed->setVisible(true);
        const std::vector<Pixel> inPlace = picture();
        changed->setVisible(false);
        Label* made = shrunk(text);
        ASSERT_NE(made, nullptr);
        const std::vector<Pixel> fresh = picture();
        made->removeFromParent();
        int differ = 0, lit = 0;
        for (size_t i = 0; i < fresh.size(); ++i) {
            differ += fresh[i] == inPlace[i] ? 0 : 1;
            lit += fresh[i] == kBlue ? 0 : 1;
        }
        EXPECT_GT(lit, 0) << "the text shows";
        EXPECT_EQ(differ, 0) << "pixels unlike those of a label made with the text";
    }
}

} // namespace
