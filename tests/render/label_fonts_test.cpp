// TrueType labels and their font files, drawn on the real headless GL
// context and read back: a file written over while it is shown.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "2d/Label.h"
#include "renderer/FontFreeType.h"

#include "render_support.h"
#include "temp_folder.h"

using namespace cc;

namespace {

const std::string kDejaVuSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every pixel of a width x height frame, bottom row first.
std::vector<unsigned char> framePixels(int width, int height)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

class LabelFonts : public Render {
protected:
    // The label in red with its bottom left corner at (x, y), shown.
    Label* place(Label* label, float x, float y)
    {
        label->setTextColor(Color4B(255, 0, 0, 255));
        label->setAnchorPoint(Vec2(0, 0));
        label->setPosition(x, y);
        scene->addChild(label);
        return label;
    }
};

TEST_F(LabelFonts, AFontFileWrittenOverWhileShownDrawsNewLettersFromTheBytesFirstRead)
{
    const std::string sans = FontFreeType::kDefaultFontFile;
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {{"cut to nothing", ""}, {"another font's bytes", fileBytes(kDejaVuSerif)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string copy = folder.write("title.ttf", fileBytes(sans));
        Label* shown = place(Label::createWithTTF("Hello", copy, 16), 2, 36);
        ASSERT_NE(shown, nullptr);
        frame();
        // Written over in place, as a game saving a download over it does.
        std::ofstream(copy, std::ios::binary | std::ios::trunc) << c.bytes;
        // New letters, and a new size of the same file.
        shown->setString("QWXZ jkv");
        Label* other = place(Label::createWithTTF("Ag", copy, 26), 2, 4);
        ASSERT_NE(other, nullptr);
        frame();
        const std::vector<unsigned char> drawn = framePixels(kWidth, kHeight);
        shown->removeFromParent();
        other->removeFromParent();

        place(Label::createWithTTF("QWXZ jkv", sans, 16), 2, 36);
        place(Label::createWithTTF("Ag", sans, 26), 2, 4);
        frame();
        const std::vector<unsigned char> expected = framePixels(kWidth, kHeight);
        EXPECT_TRUE(drawn == expected) << "drawn as the font first read draws them";
        scene->removeAllChildren();
        frame(); // the labels' fonts go at the end of it
    }
}

} // namespace
