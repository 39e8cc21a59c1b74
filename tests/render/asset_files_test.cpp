// Files as the tools that make game assets write them, drawn on the real GL
// context: Tiled tile sets whose picture size is left to the picture, and
// bitmap fonts in the text, XML and binary forms and with a page without
// alpha. Frames are saved under $DORVANE_FRAMES_DIR when it is set.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "renderer/Image.h"
#include "renderer/TextureCache.h"
#include "temp_folder.h"
#include "tilemaps/ExperimentalTMX.h"
#include "tilemaps/TMXTiledMap.h"

#include "render_support.h"

using namespace cc;

namespace {

std::vector<Pixel> readFrame()
{
    // Four bytes a pixel keep every row a multiple of four long, so GL's default pack alignment
    // adds no padding between rows.
    std::vector<unsigned char> rgba(size_t(kWidth) * kHeight * 4);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::vector<Pixel> frame;
    // Drops alpha and keeps GL's order, bottom row first: the pixel at x, y is element y * kWidth
    // + x.
    for (size_t i = 0; i < rgba.size(); i += 4)
        frame.push_back({rgba[i], rgba[i + 1], rgba[i + 2]});
    return frame;
}

// The frame as a PNG file in $DORVANE_FRAMES_DIR, to be looked at.
void saveFrame(const std::string& name)
{
    const char* dir = std::getenv("DORVANE_FRAMES_DIR");
    // Without the variable nothing is written, and the tests' checks do not depend on the saved
    // pictures.
    if (!dir)
        return;
    std::vector<unsigned char> rgba(size_t(kWidth) * kHeight * 4);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::vector<unsigned char> topFirst;
    // GL returns the bottom row first while an image file starts at the top, so the rows are
    // copied in reverse.
    for (int y = kHeight - 1; y >= 0; --y)
        topFirst.insert(topFirst.end(), rgba.begin() + y * kWidth * 4, rgba.begin() + (y + 1) * kWidth * 4);
    Image image;
    if (image.initWithRawData(topFirst.data(), ssize_t(topFirst.size()), kWidth, kHeight, 8))
        image.saveToFile(std::string(dir) + "/" + name + ".png", false);
}

// Takes four bytes a pixel, top row first. It returns void because the ASSERT macros need that; a
// failed one leaves only this helper, and the calling test goes on.
void savePicture(const std::string& path, int width, int height, const std::vector<unsigned char>& rgba, bool keepAlpha)
{
    Image image;
    ASSERT_TRUE(image.initWithRawData(rgba.data(), ssize_t(rgba.size()), width, height, 8));
    // The second argument asks for the alpha channel to be dropped, hence the negation.
    ASSERT_TRUE(image.saveToFile(path, !keepAlpha));
}

class AssetFiles : public Render {
protected:
    void TearDown() override
    {
        // The textures and font configurations are held in shared caches that outlast a test, so
        // they are emptied here, before the base fixture is torn down. The temporary folder still
        // exists at this point, as members are destroyed after TearDown.
        director->getTextureCache()->removeAllTextures();
        BMFontConfiguration::purgeCache();
        Render::TearDown();
    }
    TempFolder folder;
};

// A 2 x 2 tile picture with a 1 px black margin and 2 px black spacing, each
// 8 x 8 tile of its own colour: the map draws gid k from tile k of the
// picture, in rows of two, whatever says the picture's size.
TEST_F(AssetFiles, TileSetWithoutPictureSizeDrawsEachTileFromThePicture)
{
    const Pixel tileColours[4] = {kRed, kGreen, kWhite, {255, 255, 0}};
    // Margin, tile, spacing, tile, margin: 20 pixels.
    const int side = 1 + 8 + 2 + 8 + 1;
    std::vector<unsigned char> pixels;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // Columns 1 to 8 belong to the first tile and 11 to 18 to the second; 0, 9, 10 and 19
            // give -1 and are painted black. A tile cut from the wrong place therefore shows black
            // or a neighbour's colour.
            const int column = x >= 1 && x < 9 ? 0 : x >= 11 && x < 19 ? 1 : -1;
            const int row = y >= 1 && y < 9 ? 0 : y >= 11 && y < 19 ? 1 : -1;
            const Pixel c = column < 0 || row < 0 ? Pixel{0, 0, 0} : tileColours[row * 2 + column];
            pixels.insert(pixels.end(), {(unsigned char)c.r, (unsigned char)c.g, (unsigned char)c.b, 255});
        }
    savePicture(folder.file("tiles.png"), side, side, pixels, true);
    // Shared by the inline and the external tile set. The leading space separates it from the tag
    // or attribute before it, and the image elements added later carry no width or height.
    const std::string set = R"( name="t" tilewidth="8" tileheight="8" spacing="2" margin="1")";
    folder.write("t.tsx", "<?xml version=\"1.0\"?><tileset" + set + R"(><image source="tiles.png"/></tileset>)");
    // With firstgid 1, gid 4 is tile 3 of the picture, so the map shows yellow, white, green, red
    // from left to right. The reversed order catches a loader that ignores the gids.
    const std::string layer = R"(<layer name="l" width="4" height="1"><data encoding="csv">4,3,2,1</data></layer>)";
    const auto mapWith = [&](const std::string& tileset) {
        return R"(<?xml version="1.0"?><map version="1.0" orientation="orthogonal" width="4" height="1" )"
               R"(tilewidth="8" tileheight="8">)" + tileset + layer + "</map>";
    };
    const struct {
        const char* what;
        std::string map;
        bool experimental;
    } cases[] = {
        {"inline", mapWith("<tileset firstgid=\"1\"" + set + R"(><image source="tiles.png"/></tileset>)"), false},
        {"tsx", mapWith(R"(<tileset firstgid="1" source="t.tsx"/>)"), false},
        {"tsx, experimental map", mapWith(R"(<tileset firstgid="1" source="t.tsx"/>)"), true},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The two map classes are separate types, so both branches are cast to Node*, which is all
        // the test needs. The folder's path is passed along because the XML names its files
        // relatively.
        Node* map = c.experimental ? static_cast<Node*>(experimental::TMXTiledMap::createWithXML(c.map, folder.path()))
                                   : static_cast<Node*>(TMXTiledMap::createWithXML(c.map, folder.path()));
        ASSERT_NE(map, nullptr);
        map->setScale(2); // 64 x 16
        // Rows start at y 4, 24 and 44 and are 16 high, so the three maps stay apart and all
        // appear in the saved frame.
        map->setPosition(8, 4 + 20 * row);
        scene->addChild(map);
        frame();
        for (int tile = 0; tile < 4; ++tile) {
            // Undoes the reversed gids: the leftmost tile, 0, holds gid 4 and so has colour 3.
            const Pixel want = tileColours[3 - tile];
            // Every pixel of the drawn tile is the tile's colour.
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    // Each 8-pixel tile is drawn 16 wide: tile 2 covers x 40 to 55.
                    const int px = 8 + tile * 16 + x, py = 4 + 20 * row + y;
                    if (!(readPixel(px, py) == want)) {
                        ADD_FAILURE() << "tile " << tile << " at " << px << ", " << py << ": " << readPixel(px, py)
                                      << " instead of " << want;
                        // Ends both pixel loops, so a wrong tile is reported once rather than up
                        // to 256 times.
                        y = x = 16;
                    }
                }
        }
        ++row;
    }
    saveFrame("tile-set-without-picture-size");
}

// Two glyphs on an 8 x 4 page: "A" a full 4 x 4 square, "B" its frame.
bool glyphAt(int x, int y)
{
    if (x < 4)
        return true;
    // The hollow part is x 5 and 6, y 1 and 2. Both glyphs look the same upside down, so row order
    // does not matter when the pages are built.
    return x == 4 || x == 7 || y == 0 || y == 3;
}

// The glyphs touch on the page, but each advances 5 units for a width of 4, which leaves a
// one-unit gap in the drawn text.
const char* const kChars[2] = {"char id=65 x=0 y=0 width=4 height=4 xoffset=0 yoffset=0 xadvance=5 page=0 chnl=15",
                               "char id=66 x=4 y=0 width=4 height=4 xoffset=0 yoffset=0 xadvance=5 page=0 chnl=15"};

// The channels text is appended straight to the "common" line, so it must start with a space; an
// empty one leaves the channel fields out.
std::string textForm(const std::string& page, const std::string& channels)
{
    return "info face=\"Test\" size=4 bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=0 aa=1 "
           "padding=0,0,0,0 spacing=1,1 outline=0\n"
           "common lineHeight=5 base=4 scaleW=8 scaleH=4 pages=1 packed=0" + channels + "\n"
           "page id=0 file=\"" + page + "\"\nchars count=2\n" + kChars[0] + "\n" + kChars[1] + "\n"
           "kernings count=1\nkerning first=65 second=66 amount=1\n";
}

// Carries the same glyphs and metrics as textForm, with the channel fields that "described.fnt"
// uses.
std::string xmlForm(const std::string& page)
{
    return R"(<?xml version="1.0"?>
<font>
  <info face="Test" size="4" bold="0" italic="0" charset="" unicode="1" stretchH="100" smooth="0" aa="1" padding="0,0,0,0" spacing="1,1" outline="0"/>
  <common lineHeight="5" base="4" scaleW="8" scaleH="4" pages="1" packed="0" alphaChnl="0" redChnl="4" greenChnl="4" blueChnl="4"/>
  <pages>
    <page id="0" file=")" + page + R"(" />
  </pages>
  <chars count="2">
    <char id="65" x="0" y="0" width="4" height="4" xoffset="0" yoffset="0" xadvance="5" page="0" chnl="15" />
    <char id="66" x="4" y="0" width="4" height="4" xoffset="0" yoffset="0" xadvance="5" page="0" chnl="15" />
  </chars>
  <kernings count="1">
    <kerning first="65" second="66" amount="1" />
  </kernings>
</font>
)";
}

// The binary form, version 3: "BMF", the version, then blocks of a type
// byte and a little-endian 32-bit size.
struct Bytes {
    std::string data;
    // Each writer returns the object so that fields can be chained in file order; only the low
    // byte of the value is kept.
    Bytes& u8(unsigned v) { data.push_back(char(v)); return *this; }
    // Low byte first: 100 is written as 64 00 in hexadecimal.
    Bytes& u16(unsigned v) { return u8(v & 0xFF).u8(v >> 8 & 0xFF); }
    Bytes& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    // Strings end with a zero byte, so "Test" takes five bytes.
    Bytes& text(const std::string& s) { data += s; return u8(0); }
    // The size counts the body alone, without the five bytes of type and size before it.
    Bytes& block(unsigned type, const Bytes& body) { u8(type).u32(uint32_t(body.data.size())); data += body.data; return *this; }
};

// Only the version byte follows the parameter; the blocks keep the layout of version 3, so another
// version differs in nothing else.
std::string binaryForm(const std::string& page, int version = 3)
{
    Bytes info, common, pages, chars, kerning, file;
    // 14 bytes of fixed fields and the five of the name make 19, a length the test of cut files
    // counts on.
    info.u16(4).u8(0x02).u8(0).u16(100).u8(1).u8(0).u8(0).u8(0).u8(0).u8(1).u8(1).u8(0).text("Test");
    common.u16(5).u16(4).u16(8).u16(4).u16(1).u8(0).u8(0).u8(4).u8(4).u8(4);
    pages.text(page);
    for (unsigned id : {65u, 66u})
        chars.u32(id).u16(id == 65 ? 0 : 4).u16(0).u16(4).u16(4).u16(0).u16(0).u16(5).u8(0).u8(15);
    // This block is written last and has a 10-byte body, so a file that loses its final bytes is
    // cut inside it.
    kerning.u32(65).u32(66).u16(1);
    file.u8('B').u8('M').u8('F').u8(unsigned(version));
    file.block(1, info).block(2, common).block(3, pages).block(4, chars).block(5, kerning);
    return file.data;
}

TEST_F(AssetFiles, BitmapFontFormsAndAGreyPageDrawAsTheTextForm)
{
    // The page with its glyphs in alpha (white letters), and a grey page
    // without alpha holding them in its colour channels.
    std::vector<unsigned char> withAlpha, grey;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            const unsigned char v = glyphAt(x, y) ? 255 : 0;
            // The colour is white even where alpha is 0, so the letters exist in the alpha channel
            // alone.
            withAlpha.insert(withAlpha.end(), {255, 255, 255, v});
            grey.insert(grey.end(), {v, v, v, 255});
        }
    savePicture(folder.file("page.png"), 8, 4, withAlpha, true);
    savePicture(folder.file("grey.png"), 8, 4, grey, false);
    Image check;
    ASSERT_TRUE(check.initWithImageFile(folder.file("grey.png")));
    // If alpha were kept, the grey fonts would not test a page without it, so the test stops here.
    ASSERT_FALSE(check.hasAlpha()) << "the grey page must be written without alpha";

    folder.write("text.fnt", textForm("page.png", ""));
    folder.write("described.fnt", textForm("page.png", " alphaChnl=0 redChnl=4 greenChnl=4 blueChnl=4"));
    // Here 0 marks the channels that hold the glyph: the three colours for this font, green alone
    // for the next, alpha for the one before.
    folder.write("grey.fnt", textForm("grey.png", " alphaChnl=4 redChnl=0 greenChnl=0 blueChnl=0"));
    folder.write("green.fnt", textForm("grey.png", " alphaChnl=3 redChnl=3 greenChnl=0 blueChnl=3"));
    folder.write("xml.fnt", xmlForm("page.png"));
    folder.write("binary.fnt", binaryForm("page.png"));

    // Draws "AB" alone in the scene with the given font and returns the whole frame. It returns a
    // value, so it cannot use ASSERT and guards against a null label itself.
    const auto draw = [&](const std::string& fnt) {
        scene->removeAllChildren();
        Label* label = Label::createWithBMFont(folder.file(fnt), "AB");
        EXPECT_NE(label, nullptr) << fnt;
        if (label) {
            label->setScale(6);
            label->setAnchorPoint(Vec2(0, 0));
            label->setPosition(8, 8);
            scene->addChild(label);
            // Nearest filtering must be set before the frame is drawn: smoothed at six times the
            // size, the touching glyphs would bleed into each other and the edges would mix with
            // the background.
            if (Texture2D* page = BMFontConfiguration::load(folder.file(fnt))->pageTexture())
                page->setAliasTexParameters();
        }
        frame();
        saveFrame("font-" + fnt.substr(0, fnt.find('.')));
        return readFrame();
    };
    const std::vector<Pixel> reference = draw("text.fnt");
    // The text form itself: white letters 24 px high, "B" hollow, one
    // advance (5 units) after "A".
    const auto at = [&reference](int x, int y) { return reference[size_t(y) * kWidth + size_t(x)]; };
    // The line is 5 units of 6 pixels high and starts at y 8, so its top pixel row is 37. The
    // 4-unit glyphs hang from there down to row 14.
    const int glyphTop = 8 + 6 * 5 - 1;
    EXPECT_EQ(at(8 + 12, glyphTop - 12), kWhite) << "A is solid";
    // Row 13, the first below the glyph.
    EXPECT_EQ(at(8 + 12, glyphTop - 24), kBlue) << "A is 4 units high";
    // x 50, y 25 lies in the third column and third row of B's units, inside its hollow.
    EXPECT_EQ(at(8 + 30 + 12, glyphTop - 12), kBlue) << "the middle of B is empty";
    EXPECT_EQ(at(8 + 30 + 2, glyphTop - 2), kWhite) << "B starts 5 units in";
    // A ends before x 32 and B starts at 38; x 36 is in the gap.
    EXPECT_EQ(at(8 + 30 - 2, glyphTop - 2), kBlue) << "nothing between the letters";
    for (const char* fnt : {"described.fnt", "grey.fnt", "green.fnt", "xml.fnt", "binary.fnt"}) {
        SCOPED_TRACE(fnt);
        const std::vector<Pixel> drawn = draw(fnt);
        // Every pixel is compared, but only the first five differences are reported.
        int differences = 0;
        for (size_t i = 0; i < drawn.size(); ++i)
            if (!(drawn[i] == reference[i]) && differences++ < 5)
                ADD_FAILURE() << "at " << i % kWidth << ", " << i / kWidth << ": " << drawn[i] << " instead of "
                              << reference[i];
    }
}

TEST_F(AssetFiles, BitmapFontFilesCutShortOrOfAnotherVersionAreRefused)
{
    const std::string whole = binaryForm("page.png");
    // The cut lengths follow binaryForm: dropping 3 bytes leaves 7 of the last block's 10, and 4 +
    // 5 + 19 + 2 keeps the file header, the whole info block and two bytes of the next block's
    // header. The short common block is given an explicit length of 13 because its zero bytes
    // would otherwise end the string.
    const struct {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"version 2", binaryForm("page.png", 2), "binary version 2 is not read (only 3)"},
        {"cut in a block", whole.substr(0, whole.size() - 3), "block 5 runs past the end of the file"},
        {"cut in a block header", whole.substr(0, 4 + 5 + 19 + 2), "a block header is cut short"},
        {"common block too short", std::string("BMF\3\2\4\0\0\0\5\0\4\0", 13), "the common block is cut short"},
        {"XML of another kind", "<?xml version=\"1.0\"?><map/>", "not a font document"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has a file name of its own, so no result kept for another case's path can
        // answer for it.
        const std::string file = folder.write(std::string(c.what) + ".fnt", c.bytes);
        testing::internal::CaptureStdout();
        // EXPECT rather than ASSERT, since leaving the test here would skip the call that ends the
        // capture of stdout.
        EXPECT_EQ(BMFontConfiguration::load(file), nullptr);
        const std::string out = testing::internal::GetCapturedStdout();
        // The path and the reason are both matched, so a file refused on other grounds fails the
        // test.
        EXPECT_NE(out.find("Label: cannot load bitmap font " + file + ": " + c.reason), std::string::npos) << out;
    }
}

} // namespace
