// Glyph pages that live in their textures draw what fresh pages draw: an
// outline made from a glyph already on a drawn page (read back from its
// texture), and letters placed on a page handed over from another font
// once the budget is full (its old glyphs still in the texture).
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <filesystem>
#include <string>
#include <vector>

#include "2d/Label.h"
#include "renderer/FontFreeType.h"

#include "render_support.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

class FontAtlasPages : public RenderAt<96, 64> {
protected:
    // The frame with only this label drawn, in red.
    std::vector<unsigned char> drawnAlone(Label* label)
    {
        showInRed(label);
        std::vector<unsigned char> pixels(96 * 64 * 4);
        glReadPixels(0, 0, 96, 64, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        label->removeFromParent();
        return pixels;
    }
    // A copy of the default face: a file of its own, so an atlas of its own.
    std::string fontCopy(const std::string& name)
    {
        const std::string path = folder.file(name);
        fs::copy_file(FontFreeType::kDefaultFontFile, path);
        return path;
    }
    static int litPixels(const std::vector<unsigned char>& pixels)
    {
        int lit = 0;
        for (size_t i = 0; i < pixels.size(); i += 4)
            lit += pixels[i] > 0 || pixels[i + 1] > 0;
        return lit;
    }

    TempFolder folder;
};

TEST_F(FontAtlasPages, AnOutlineOfAGlyphOnADrawnPageIsTheOutlineMadeOnAFreshOne)
{
    const std::string drawnFirst = fontCopy("drawn.ttf"), fresh = fontCopy("fresh.ttf");
    auto outlined = [](const std::string& font) {
        Label* label = Label::createWithTTF("Ag", font, 30);
        label->enableOutline(Color4B(0, 255, 0, 255), 2);
        return label;
    };
    // The plain letters drawn first: the outline is made from the texture.
    Label* plain = Label::createWithTTF("Ag", drawnFirst, 30);
    drawnAlone(plain);
    const std::vector<unsigned char> fromTexture = drawnAlone(outlined(drawnFirst));
    const std::vector<unsigned char> fromFresh = drawnAlone(outlined(fresh));
    EXPECT_GT(litPixels(fromFresh), 100);
    EXPECT_TRUE(fromTexture == fromFresh) << "the outline made from a drawn page differs";
}

TEST_F(FontAtlasPages, LettersOnAPageHandedOverFromAnotherFontDrawAsOnAFreshPage)
{
    const std::string font = fontCopy("letters.ttf");
    // Scaled so that filtering reads the texels around each glyph too.
    auto letters = [&] {
        Label* label = Label::createWithTTF("Ag 12", font, 30);
        label->setScale(1.37f);
        return label;
    };
    const std::vector<unsigned char> before = drawnAlone(letters());
    EXPECT_GT(litPixels(before), 100);
    // A CJK font fills the whole budget (32 MiB) with 3,000 ideographs of
    // 120 px, drawn and let go: its full pages are what the next font gets.
    const std::string filler = folder.file("filler.ttf");
    fs::copy_file("/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf", filler);
    Label* big = Label::createWithTTF("start", filler, 120);
    big->setScale(0.05f);
    big->retain();
    scene->addChild(big);
    for (unsigned long cp = 0x4E00; cp < 0x4E00 + 3000; cp += 30) {
        std::string text;
        for (unsigned long c = cp; c < cp + 30; ++c) {
            text += static_cast<char>(0xE0 | (c >> 12));
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
        big->setString(text);
        frame();
    }
    big->setString("");
    frame();
    // The first font went with its label: its letters come again, on a page
    // that held ideographs.
    const std::vector<unsigned char> after = drawnAlone(letters());
    big->removeFromParent();
    big->release();
    EXPECT_TRUE(after == before) << "letters on a page handed over draw otherwise";
}

} // namespace
