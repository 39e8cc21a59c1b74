// A push button whose highlighted state has a font of its own, drawn by the
// director and read back: the title takes that state's font and size while
// highlighted, and its own font again once back to normal.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "extension/ControlButton.h"
#include "renderer/FontFreeType.h"
#include "renderer/Image.h"

#include "render_support.h"
#include "temp_folder.h"

using namespace cc;
using cc::extension::Control;
using cc::extension::ControlButton;

namespace {

// Measures a button's title by the pixels it leaves in the frame, for three ways of giving the
// highlighted state its own font. The fixture writes a bitmap font into its temporary folder, and
// titleInkNow turns the last drawn frame into a width and a count. The test takes that measure
// before, during and after highlighting, so each change of state needs a frame() before the next
// reading.
constexpr int kButtonViewWide = 160;
constexpr int kButtonViewHigh = 64;

class ControlButtonFonts : public RenderAt<kButtonViewWide, kButtonViewHigh> {
protected:
    void TearDown() override
    {
        // Parsed .fnt data is dropped so that no later test finds this folder's font in the cache.
        BMFontConfiguration::purgeCache();
        RenderAt::TearDown();
    }
    // A bitmap font of solid 16 x 16 letters G and o, 18 apart.
    std::string blockFont() const
    {
        const std::vector<unsigned char> white(32 * 16 * 4, 255);
        Image page;
        // An empty path stands for failure here; the test asserts on it before making any button.
        if (!page.initWithRawData(white.data(), static_cast<ssize_t>(white.size()), 32, 16, 8) ||
            !page.saveToFile(folder.file("blocks.png"), false))
            return {};
        // Ids 71 and 111 are the character codes of G and o, the only letters the title uses.
        // Unscaled, "Go" spans 18 + 16 = 34 columns.
        return folder.write("blocks.fnt", "info size=16\ncommon lineHeight=16 base=16\npage id=0 file=\"blocks.png\"\n"
                                          "char id=71 x=0 y=0 width=16 height=16 xoffset=0 yoffset=0 xadvance=18\n"
                                          "char id=111 x=16 y=0 width=16 height=16 xoffset=0 yoffset=0 xadvance=18\n");
    }
    TempFolder folder;
};

// The columns from the leftmost lit pixel (any but the clear colour) to the
// rightmost, and the lit pixels.
struct TitleInk {
    int wide = 0;
    int pixels = 0;
};

TitleInk titleInkNow()
{
    // Starting crossed over lets the first lit pixel set both ends; if none is lit they stay
    // crossed and the width is 0.
    int left = kButtonViewWide, right = -1;
    TitleInk lit;
    for (int y = 0; y < kButtonViewHigh; ++y)
        for (int x = 0; x < kButtonViewWide; ++x)
            if (!(readPixel(x, y) == kBlue)) {
                left = std::min(left, x);
                right = std::max(right, x);
                ++lit.pixels;
            }
    // Both end columns count: 70 to 89 is 20 wide.
    lit.wide = right < left ? 0 : right - left + 1;
    return lit;
}

TEST_F(ControlButtonFonts, TheTitleTakesTheHighlightedStatesFontAndSize)
{
    const std::string blocks = blockFont();
    ASSERT_FALSE(blocks.empty());
    const std::vector<std::pair<const char*, std::function<void(ControlButton*)>>> settings = {
        {"TrueType font and size",
         [](ControlButton* button) {
             button->setTitleTTFForState(FontFreeType::kDefaultFontFile, Control::State::HIGH_LIGHTED);
             button->setTitleTTFSizeForState(28, Control::State::HIGH_LIGHTED);
         }},
        {"size alone", [](ControlButton* button) { button->setTitleTTFSizeForState(28, Control::State::HIGH_LIGHTED); }},
        {"bitmap font",
         [&blocks](ControlButton* button) { button->setTitleBMFontForState(blocks, Control::State::HIGH_LIGHTED); }},
    };
    for (const auto& [name, set] : settings) {
        SCOPED_TRACE(name);
        // The previous case's button would otherwise add its pixels to this one's.
        scene->removeAllChildren();
        ControlButton* button = ControlButton::create("Go", "", 12);
        ASSERT_NE(button, nullptr);
        button->setPosition(kButtonViewWide / 2.0f, kButtonViewHigh / 2.0f);
        scene->addChild(button);
        set(button);
        frame();
        const TitleInk normal = titleInkNow();
        // With no normal pixels, the doubled count below would be 0 and almost anything would
        // pass.
        ASSERT_GT(normal.pixels, 0) << "the title shows";

        button->setHighlighted(true);
        frame();
        const TitleInk highlighted = titleInkNow();
        EXPECT_GT(highlighted.wide, normal.wide + 4) << "columns lit while highlighted, " << normal.wide << " normal";
        // Going from size 12 to 28 scales the area by about 5.4, so twice leaves room for
        // rasterisation.
        EXPECT_GT(highlighted.pixels, normal.pixels * 2) << "pixels lit while highlighted, " << normal.pixels << " normal";

        button->setHighlighted(false);
        frame();
        const TitleInk back = titleInkNow();
        // Exact equality holds because the same text, font and position are drawn again.
        EXPECT_EQ(back.wide, normal.wide) << "the title's own font again";
        EXPECT_EQ(back.pixels, normal.pixels);
    }
}

} // namespace
