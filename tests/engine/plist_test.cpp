// Property lists read by FileUtils: value kinds, nesting, malformed and
// hostile documents.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/FileUtils.h"

using namespace cc;

namespace {

// Passes the length explicitly, so an empty string arrives as a non-null pointer with length 0. A
// refused document and an empty root dict look the same here: both give an empty map.
ValueMap mapOf(const std::string& text)
{
    return FileUtils::getInstance()->getValueMapFromData(text.data(), static_cast<int>(text.size()));
}

std::string plist(const std::string& body) { return "<?xml version=\"1.0\"?><plist version=\"1.0\">" + body + "</plist>"; }

// Opening tags first, then as many closing ones: nested(2) is two arrays, one inside the other,
// the inner one empty. Built in loops, so a depth of 100000 costs no stack on the test's side.
std::string nested(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<array>";
    for (int i = 0; i < depth; ++i)
        text += "</array>";
    return text;
}

TEST(Plist, ReadsEveryValueKind)
{
    const ValueMap map = mapOf(plist(R"(<dict>
        <key>name</key><string>hero.png</string>
        <key>count</key><integer>-12</integer>
        <key>huge</key><integer>99999999999</integer>
        <key>ratio</key><real>0.25</real>
        <key>yes</key><true/>
        <key>no</key><false/>
        <key>empty</key><string></string>
        <key>list</key><array><integer>1</integer><string>two</string><dict><key>k</key><real>3.5</real></dict></array>
        <key>dup</key><integer>1</integer><key>dup</key><integer>2</integer>
    </dict>)"));
    // Ten pairs are written at the top level, but dup appears twice and counts once; k belongs to
    // the dict inside the list.
    ASSERT_EQ(map.size(), 9u);
    EXPECT_EQ(map.at("name").asString(), "hero.png");
    EXPECT_EQ(map.at("count").getType(), Value::Type::INTEGER);
    EXPECT_EQ(map.at("count").asInt(), -12);
    // Too large for 32 bits. The result is INT32_MIN, not the low 32 bits of the number, which
    // would be 1215752191.
    EXPECT_EQ(map.at("huge").asInt(), INT32_MIN);
    EXPECT_EQ(map.at("ratio").getType(), Value::Type::DOUBLE);
    EXPECT_DOUBLE_EQ(map.at("ratio").asDouble(), 0.25);
    EXPECT_TRUE(map.at("yes").asBool());
    EXPECT_EQ(map.at("no").getType(), Value::Type::BOOLEAN);
    EXPECT_FALSE(map.at("no").asBool());
    EXPECT_EQ(map.at("empty").asString(), "");
    const ValueVector& list = map.at("list").asValueVector();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].asInt(), 1);
    EXPECT_EQ(list[1].asString(), "two");
    EXPECT_DOUBLE_EQ(list[2].asValueMap().at("k").asDouble(), 3.5);
    EXPECT_EQ(map.at("dup").asInt(), 2);
}

TEST(Plist, UnpairedKeysAndValuesAreSkipped)
{
    // The key b replaces a, which had no value yet. The integer uses b up, so the stray string has
    // no key, and last ends the dict without a value.
    const ValueMap map = mapOf(plist("<dict><key>a</key><key>b</key><integer>2</integer><string>stray</string>"
                                     "<key>last</key></dict>"));
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map.at("b").asInt(), 2);
}

TEST(Plist, RefusedDocumentsGiveEmptyContainers)
{
    const std::string cases[] = {
        "",
        "not xml at all",
        plist("<dict><key>a</key><string>x</string>"),  // unclosed
        plist("<array><integer>1</integer></array>"),   // root of the other kind
        plist(""),                                      // no root container
    };
    for (const std::string& text : cases)
        EXPECT_TRUE(mapOf(text).empty()) << text;
    // Bad arguments end like bad text, in an empty map: a null pointer despite a length of 10,
    // then a negative length.
    EXPECT_TRUE(FileUtils::getInstance()->getValueMapFromData(nullptr, 10).empty());
    EXPECT_TRUE(FileUtils::getInstance()->getValueMapFromData("<dict/>", -1).empty());
}

TEST(Plist, NestingIsCappedAtTheLimit)
{
    const int limit = FileUtils::kPlistMaxDepth;
    // The root dict is level 1: limit - 1 arrays below it still read.
    ValueMap within = mapOf(plist("<dict><key>deep</key>" + nested(limit - 1) + "</dict>"));
    ASSERT_EQ(within.size(), 1u);
    // One array more makes limit + 1 levels with the root dict. The whole document is refused, so
    // even the key is gone, not just the levels too deep.
    EXPECT_EQ(mapOf(plist("<dict><key>deep</key>" + nested(limit) + "</dict>")).size(), 0u);
    // Far beyond the limit (and beyond what a recursive reader could bear).
    EXPECT_TRUE(mapOf(plist("<dict><key>deep</key>" + nested(100000) + "</dict>")).empty());
}

TEST(Plist, FilesAreResolvedAndReadByKind)
{
    // mkdtemp overwrites the X's in place, so this must be a writable array, and the name is
    // copied only after the call.
    char pattern[] = "/tmp/plist_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is read below.
    std::ofstream(dir + "/map.plist") << plist("<dict><key>k</key><string>v</string></dict>");
    std::ofstream(dir + "/list.plist") << plist("<array><string>a</string><string>b</string></array>");
    FileUtils* files = FileUtils::getInstance();
    EXPECT_EQ(files->getValueMapFromFile(dir + "/map.plist").at("k").asString(), "v");
    EXPECT_EQ(files->getValueVectorFromFile(dir + "/list.plist").size(), 2u);
    EXPECT_TRUE(files->getValueVectorFromFile(dir + "/map.plist").empty());
    EXPECT_TRUE(files->getValueMapFromFile(dir + "/missing.plist").empty());
    // rmdir removes only an empty directory, so both files go first.
    std::remove((dir + "/map.plist").c_str());
    std::remove((dir + "/list.plist").c_str());
    rmdir(dir.c_str());
}

} // namespace
