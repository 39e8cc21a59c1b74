// cc.Label:createWithTTF's two forms from Lua; the labels made are read back
// in C++ to see which form built them.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <tolua++.h>

#include "2d/Label.h"
#include "script_state.h"

namespace {

// The tests load this very file, so the font must be installed at this path; a font that is not
// found makes createWithTTF return nil.
const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Runs `code` (which leaves one value in the global `made`) and returns it
// as a label, or null.
cc::Label* labelMadeBy(const std::string& code)
{
    // The font path is set on each call because the code snippets name it as the global `font`.
    lua_State* L = lua_harness::scriptState();
    lua_pushstring(L, kFont);
    lua_setglobal(L, "font");
    EXPECT_TRUE(lua_harness::runString(L, code + "\ntest_done()", "createWithTTF"));
    lua_getglobal(L, "made");
    // A nil result is no userdata and becomes null. The cast does not check the class, so the code
    // must leave a label in `made` and nothing else. The pointer is not retained here: read it
    // before making the next label, which replaces the global.
    auto* label = lua_isuserdata(L, -1) ? static_cast<cc::Label*>(tolua_tousertype(L, -1, nullptr)) : nullptr;
    lua_pop(L, 1);
    return label;
}

// A string as first argument selects the form of text, font path and size. Left out, the alignment
// is LEFT and the width 0.
TEST(LabelExtras, StringFormWithDefaults)
{
    cc::Label* label = labelMadeBy("made = cc.Label:createWithTTF('hello', font, 24)");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "hello");
    EXPECT_EQ(label->getTTFConfig().fontFilePath, kFont);
    EXPECT_EQ(label->getTTFConfig().fontSize, 24.0f);
    EXPECT_EQ(label->getHorizontalAlignment(), cc::TextHAlignment::LEFT);
    EXPECT_EQ(label->getDimensions().width, 0.0f);

    // The optional arguments follow in the order dimensions, horizontal, vertical alignment: 2
    // becomes RIGHT and 1 becomes CENTER.
    label = labelMadeBy("made = cc.Label:createWithTTF('x', font, 10, {width = 50, height = 20}, 2, 1)");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getDimensions().width, 50.0f);
    EXPECT_EQ(label->getHorizontalAlignment(), cc::TextHAlignment::RIGHT);
    EXPECT_EQ(label->getVerticalAlignment(), cc::TextVAlignment::CENTER);
}

// A table as first argument selects the configuration form, with the text second. Its default
// alignment is CENTER, unlike the LEFT of the string form, so the two defaults must not be merged.
TEST(LabelExtras, ConfigurationFormWithDefaults)
{
    cc::Label* label = labelMadeBy("made = cc.Label:createWithTTF({fontFilePath = font, fontSize = 18}, 'text')");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "text");
    EXPECT_EQ(label->getTTFConfig().fontSize, 18.0f);
    EXPECT_EQ(label->getHorizontalAlignment(), cc::TextHAlignment::CENTER) << "alignment 1 by default";
    EXPECT_EQ(label->getMaxLineWidth(), 0);

    // Fractions are cut, not rounded: 2.7 becomes 2, which is RIGHT, and 99.9 becomes a line width
    // of 99.
    label = labelMadeBy("made = cc.Label:createWithTTF({fontFilePath = font, fontSize = 18}, 'text', 2.7, 99.9)");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getHorizontalAlignment(), cc::TextHAlignment::RIGHT);
    EXPECT_EQ(label->getMaxLineWidth(), 99);
}

// Failure has three shapes here: a missing font returns one nil, an unreadable configuration
// returns no value at all, which only select("#") can tell from nil, and arguments that fit no
// form raise the count error. Its text ends in a newline followed by a space, and scripts compare
// it exactly.
TEST(LabelExtras, RefusedFormsAndMissingFonts)
{
    lua_State* L = lua_harness::scriptState();
    lua_pushstring(L, kFont);
    lua_setglobal(L, "font");
    EXPECT_TRUE(lua_harness::runString(L, R"(
        expect_eq(cc.Label:createWithTTF("a", "/no/such/font.ttf", 12), nil, "missing font: nil")
        expect_eq(select("#", cc.Label:createWithTTF(5, "text")), 0, "unreadable configuration: nothing")
        expect_error(function() cc.Label:createWithTTF("a") end,
          "cc.Label:createWithTTF has wrong number of arguments: 1, was expecting 2\n ", "one argument")
        expect_error(function() cc.Label:createWithTTF("a", font, "big", nil, 1, 2, 3) end,
          "cc.Label:createWithTTF has wrong number of arguments: 7, was expecting 2\n ", "no form fits")
        test_done()
    )", "refused"));
}

} // namespace
