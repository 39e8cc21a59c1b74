// The font definition's own defaults and the TrueType configuration.
#include <string>

#include "LuaFontConversions.h"
#include "lua_harness.h"

namespace {

using FontConversions = LuaFixture;

// A definition with every field away from its reader default.
cc::FontDefinition used_definition()
{
    // Values such as 8, 40 and "old" differ from what the reader writes for absent keys, so a test
    // can tell a field that was reset from one that was left alone.
    cc::FontDefinition font;
    font._fontName = "old";
    font._fontSize = 9;
    font._dimensions = cc::Size(40, 50);
    font._fontFillColor = cc::Color3B::RED;
    font._shadow._shadowEnabled = true;
    font._shadow._shadowOffset = cc::Size(8, 8);
    font._shadow._shadowBlur = 8;
    font._stroke._strokeEnabled = true;
    font._stroke._strokeSize = 8;
    font._stroke._strokeColor = cc::Color3B::GREEN;
    return font;
}

TEST_F(FontConversions, EmptyTableGivesDefaults)
{
    cc::FontDefinition font = used_definition();
    // Absent keys are not neutral: name, size, alignments and fill color are overwritten with
    // defaults, and both effect flags go from true to false.
    ASSERT_TRUE(read_lua_font_definition(L, push("{}"), &font));
    EXPECT_EQ(font._fontName, "Arial");
    EXPECT_EQ(font._fontSize, 32);
    EXPECT_EQ(font._alignment, cc::TextHAlignment::LEFT);
    EXPECT_EQ(font._vertAlignment, cc::TextVAlignment::TOP);
    EXPECT_EQ(font._fontFillColor, cc::Color3B::WHITE);
    EXPECT_FALSE(font._shadow._shadowEnabled);
    EXPECT_FALSE(font._stroke._strokeEnabled);
    // Dimensions are left as they were; unread shadow and stroke values too.
    EXPECT_EQ(font._dimensions.width, 40);
    EXPECT_EQ(font._shadow._shadowBlur, 8);
    EXPECT_EQ(font._stroke._strokeSize, 8);
}

TEST_F(FontConversions, FieldsAndTheirRules)
{
    // Expected state after reading the Lua text into used_definition(). An 8, or green for the
    // stroke color, means the reader did not touch that field.
    struct Case {
        const char* lua;
        const char* fontName;
        float shadowBlur;
        float shadowOffsetX;
        bool strokeEnabled;
        float strokeSize;
        cc::Color3B strokeColor;
        cc::Color3B fill;
    };
    const cc::Color3B green = cc::Color3B::GREEN, blue = cc::Color3B::BLUE, white = cc::Color3B::WHITE;
    // A fontName that is present but not text gives "", not "Arial". Shadow values depend on
    // shadowEnabled being present, stroke values on strokeEnabled being true itself, so the number
    // 1 counts as off. Once on, missing values fall back to blur 1, offset 5, stroke size 1 and
    // blue. Color parts wrap at 256, so r = 300 gives 44, and missing parts are 0.
    const Case cases[] = {
        {"{fontName = 12}", "12", 8, 8, false, 8, green, white},
        {"{fontName = true}", "", 8, 8, false, 8, green, white},
        {"{shadowEnabled = true}", "Arial", 1, 5, false, 8, green, white},
        // Present but off: the three shadow keys are read all the same.
        {"{shadowEnabled = false, shadowBlur = 3, shadowOffset = {width = 2}}", "Arial", 3, 2, false, 8, green, white},
        // Absent: none of them is read.
        {"{shadowBlur = 3, shadowOffset = {width = 2}}", "Arial", 8, 8, false, 8, green, white},
        {"{strokeEnabled = false, strokeSize = 3}", "Arial", 8, 8, false, 8, green, white},
        {"{strokeEnabled = true}", "Arial", 8, 8, true, 1, blue, white},
        {"{strokeEnabled = true, strokeSize = '3', strokeColor = {r = 300}}", "Arial", 8, 8, true, 3,
         cc::Color3B(44, 0, 0), white},
        {"{strokeEnabled = 1, strokeSize = 3}", "Arial", 8, 8, false, 8, green, white},
        {"{fontFillColor = {g = 2}}", "Arial", 8, 8, false, 8, green, cc::Color3B(0, 2, 0)},
        {"{fontFillColor = 'red'}", "Arial", 8, 8, false, 8, green, white},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lua);
        // A new definition for every case, so that untouched fields show the known start values
        // and not those of the case before.
        cc::FontDefinition font = used_definition();
        EXPECT_TRUE(read_lua_font_definition(L, push(c.lua), &font));
        EXPECT_EQ(font._fontName, c.fontName);
        EXPECT_EQ(font._shadow._shadowBlur, c.shadowBlur);
        EXPECT_EQ(font._shadow._shadowOffset.width, c.shadowOffsetX);
        EXPECT_EQ(font._stroke._strokeEnabled, c.strokeEnabled);
        EXPECT_EQ(font._stroke._strokeSize, c.strokeSize);
        EXPECT_EQ(font._stroke._strokeColor, c.strokeColor);
        EXPECT_EQ(font._fontFillColor, c.fill);
        // Only the table pushed for the case may remain; the reader has to pop each field it
        // fetched.
        EXPECT_EQ(lua_gettop(L), 1);
        lua_settop(L, 0);
    }
}

TEST_F(FontConversions, NotATableLeavesTheDefinition)
{
    // A value that is no table is refused before any default is written, in contrast to the empty
    // table.
    cc::FontDefinition font = used_definition();
    EXPECT_FALSE(read_lua_font_definition(L, push("'Arial'"), &font));
    EXPECT_EQ(font._fontName, "old");
    EXPECT_EQ(font._fontFillColor, cc::Color3B::RED);
}

TEST_F(FontConversions, DefinitionRoundTrip)
{
    cc::FontDefinition font;
    font._fontName = "Courier";
    font._fontSize = 20;
    font._alignment = cc::TextHAlignment::RIGHT;
    font._shadow._shadowEnabled = true;
    font._shadow._shadowOpacity = 0.5f;
    // The stroke has to be on for the round trip: the reader takes stroke size and color only when
    // strokeEnabled is true.
    font._stroke._strokeEnabled = true;
    font._stroke._strokeColor = cc::Color3B(1, 2, 3);
    font._stroke._strokeSize = 2;
    push_lua_font_definition(L, font);
    EXPECT_TRUE(holds("keys(v) == 'fontAlignmentH,fontAlignmentV,fontDimensions,fontFillColor,fontName,fontSize,"
                      "shadowBlur,shadowEnabled,shadowOffset,shadowOpacity,strokeColor,strokeEnabled,strokeSize'"));
    // Enum values cross into Lua as plain numbers, RIGHT as 2, and colors as tables with a field
    // per part.
    EXPECT_TRUE(holds("v.fontName == 'Courier' and v.fontAlignmentH == 2 and v.strokeColor.b == 3"));
    // A separate definition receives the values, so matches below can only come from the pushed
    // table at index 1.
    cc::FontDefinition back;
    ASSERT_TRUE(read_lua_font_definition(L, 1, &back));
    EXPECT_EQ(back._fontName, "Courier");
    EXPECT_EQ(back._fontSize, 20);
    EXPECT_EQ(back._alignment, cc::TextHAlignment::RIGHT);
    EXPECT_EQ(back._shadow._shadowOpacity, 0.5f);
    EXPECT_EQ(back._stroke._strokeColor, cc::Color3B(1, 2, 3));
    EXPECT_EQ(back._stroke._strokeSize, 2);
}

TEST_F(FontConversions, TTFConfig)
{
    cc::TTFConfig config;
    // bold has no key in the Lua table. It is set beforehand to show that reading leaves it alone.
    config.bold = true;
    // The path ends at its zero byte, 18.9 is cut to 18 and '2' is converted to 2.
    // distanceFieldEnabled needs a real boolean, so the number 1 reads as false.
    ASSERT_TRUE(read_lua_ttf_config(
        L, push("{fontFilePath = 'a.ttf\\0tail', fontSize = 18.9, glyphs = 3, customGlyphs = 'xyz', "
                "distanceFieldEnabled = 1, outlineSize = '2'}"),
        &config));
    EXPECT_EQ(config.fontFilePath, "a.ttf");
    EXPECT_EQ(config.fontSize, 18);
    EXPECT_EQ(config.glyphs, cc::GlyphCollection::CUSTOM);
    EXPECT_EQ(config.customGlyphs, "xyz");
    EXPECT_FALSE(config.distanceFieldEnabled);
    EXPECT_EQ(config.outlineSize, 2);
    EXPECT_TRUE(config.bold);

    // The glyphs outlive the Lua string they came from.
    lua_settop(L, 0);
    // With the stack emptied, nothing keeps the table alive and a full collection can free its
    // strings. A config that held only Lua's pointer would dangle from here on.
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(config.customGlyphs, "xyz");

    // Reuses the filled config on purpose: absent keys reset their fields, so the path and custom
    // glyphs become empty, the size 0 and the glyph set NEHE.
    ASSERT_TRUE(read_lua_ttf_config(L, push("{distanceFieldEnabled = true}"), &config));
    EXPECT_EQ(config.fontFilePath, "");
    EXPECT_EQ(config.fontSize, 0);
    EXPECT_EQ(config.glyphs, cc::GlyphCollection::NEHE);
    EXPECT_EQ(config.customGlyphs, "");
    EXPECT_TRUE(config.distanceFieldEnabled);

    lua_settop(L, 0);
    push_lua_ttf_config(L, config);
    // Six keys go out and bold is not among them. The glyph set is pushed as its number, 1 for
    // NEHE, the form the reader accepts above.
    EXPECT_TRUE(holds("keys(v) == 'customGlyphs,distanceFieldEnabled,fontFilePath,fontSize,glyphs,outlineSize'"));
    EXPECT_TRUE(holds("v.customGlyphs == '' and v.glyphs == 1 and v.distanceFieldEnabled == true"));
}

} // namespace
