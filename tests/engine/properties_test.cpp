// Property trees: the text forms that parse and those refused whole, and the
// values the typed getters write.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "math/Mat4.h"
#include "math/Quaternion.h"
#include "math/Vec2.h"
#include "math/Vec3.h"
#include "math/Vec4.h"
#include "platform/FileUtils.h"
#include "platform/Properties.h"
#include "temp_folder.h"

namespace {

using Tree = std::unique_ptr<cc::Properties>;

// The Tree takes ownership of the raw pointer. Refused text gives a null Tree, which the tests
// compare with nullptr.
Tree parsed(const std::string& text) { return Tree(cc::Properties::createFromText(text)); }

TEST(Properties, TextFormsThatParse)
{
    // Three layouts: braces on one line, the opening brace on its own line, and comments between
    // the words and in the body. The braces inside the comment must not count as nesting.
    Tree tree = parsed("a one { x = 1 }\n"
                       "b two\n{\n  y 2\n  flag\n}\n"
                       "c /* a comment { } */ three {\n  // z = 9\n  z = 3 }\n");
    ASSERT_NE(tree, nullptr);
    cc::Properties* one = tree->getNamespace("one");
    ASSERT_NE(one, nullptr);
    // Without an argument getNamespace gives the first word of the header, here a; with one it
    // looks a child up by the second word, here one.
    EXPECT_STREQ(one->getNamespace(), "a");
    EXPECT_EQ(one->getInt("x"), 1);
    cc::Properties* two = tree->getNamespace("two");
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->getInt("y"), 2) << "a property without =";
    EXPECT_STREQ(two->getString("flag"), "") << "a bare name is an empty property";
    cc::Properties* three = tree->getNamespace("three");
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->getInt("z"), 3) << "comments are skipped";
}

TEST(Properties, BrokenTextIsRefusedWhole)
{
    // The loops run to kMaxDepth inclusive, so this nests one level more than the limit. The
    // braces balance, which leaves depth as the only reason to refuse it.
    std::string deep;
    for (int i = 0; i <= cc::Properties::kMaxDepth; ++i)
        deep += "n {\n";
    for (int i = 0; i <= cc::Properties::kMaxDepth; ++i)
        deep += "}\n";
    // In order: a missing closing brace, one too many, an unclosed comment, three words before the
    // brace, a name after the colon that is defined nowhere, and the deep text.
    for (const std::string& text : {std::string("a {\n x = 1\n"), std::string("a { }\n}\n"), std::string("a { /* x }\n"),
                                    std::string("a b c { }\n"), std::string("a : missing { }\n"), deep}) {
        EXPECT_EQ(parsed(text), nullptr) << text.substr(0, 40);
    }
}

TEST(Properties, TypedGettersWriteTheirValues)
{
    Tree tree = parsed("v2 = 1.5, -2\nv3 = 1, 2, 3\nv4 = 1,2,3,4\n"
                       "m = 1,2,3,4, 5,6,7,8, 9,10,11,12, 13,14,15,16\n"
                       "turn = 0, 0, 2, 180\nc3 = #ff8000\nc4 = #00ff0080\nbig = 99999999999999999999\n");
    ASSERT_NE(tree, nullptr);
    cc::Vec2 v2;
    ASSERT_TRUE(tree->getVec2("v2", &v2));
    EXPECT_FLOAT_EQ(v2.y, -2);
    cc::Vec3 v3;
    ASSERT_TRUE(tree->getVec3("v3", &v3));
    EXPECT_FLOAT_EQ(v3.z, 3);
    cc::Vec4 v4;
    ASSERT_TRUE(tree->getVec4("v4", &v4));
    EXPECT_FLOAT_EQ(v4.w, 4);
    // Three numbers do not fill a Vec4. v4 still holds the 4 read above, which the next line
    // checks.
    EXPECT_FALSE(tree->getVec4("v3", &v4));
    EXPECT_FLOAT_EQ(v4.w, 4) << "a failed read leaves the value";
    cc::Mat4 m;
    ASSERT_TRUE(tree->getMat4("m", &m));
    EXPECT_FLOAT_EQ(m.m[0], 1);
    EXPECT_FLOAT_EQ(m.m[12], 13) << "the numbers fill the matrix in order";
    cc::Quaternion q;
    // The axis has length 2 and the angle is in degrees. Normalised, z is sin(90°) = 1 and w is
    // cos(90°) = 0; an axis left at its length would give z = 2.
    ASSERT_TRUE(tree->getQuaternionFromAxisAngle("turn", &q));
    EXPECT_NEAR(q.z, 1, 1e-6) << "half a turn about the normalised z axis";
    EXPECT_NEAR(q.w, 0, 1e-6);
    cc::Vec3 c3;
    ASSERT_TRUE(tree->getColor("c3", &c3));
    // The middle pair of digits, 80, is 128 in decimal, so green is 128 / 255, about 0.502.
    EXPECT_FLOAT_EQ(c3.y, 128.0f / 255.0f);
    cc::Vec4 c4;
    ASSERT_TRUE(tree->getColor("c4", &c4));
    EXPECT_FLOAT_EQ(c4.w, 128.0f / 255.0f);
    // The number of digits must suit the target: six digits fill a Vec3 but are refused for a
    // Vec4, which needs the alpha pair too.
    EXPECT_FALSE(tree->getColor("c3", &c4));
    EXPECT_EQ(tree->getInt("big"), 0) << "out of range";
    EXPECT_EQ(tree->getType("m"), cc::Properties::MATRIX);
    // Null out pointers only report whether the value parses.
    EXPECT_TRUE(tree->getMat4("m", nullptr));
    // Two numbers are there, but the trailing comma makes the text invalid.
    EXPECT_FALSE(cc::Properties::parseVec2("1, 2,", nullptr));
    EXPECT_FALSE(cc::Properties::parseVec2(nullptr, &v2));
}

TEST(Properties, NullNamesMeanTheCurrentProperty)
{
    // The tree keeps a cursor that getNextProperty moves. A getter or setter given no name works
    // on the property under it, so the order of the calls below matters.
    Tree tree = parsed("first = 5\nsecond = true\n");
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->getString(nullptr, "none"), std::string("none")) << "no current property yet";
    EXPECT_FALSE(tree->setString(nullptr, "x"));
    EXPECT_STREQ(tree->getNextProperty(), "first");
    EXPECT_EQ(tree->getInt(), 5);
    // Writes to first, where the cursor stands. Reading it by name shows the change, and the next
    // call still moves on to second.
    EXPECT_TRUE(tree->setString(nullptr, "6"));
    EXPECT_EQ(tree->getInt("first"), 6);
    EXPECT_STREQ(tree->getNextProperty(), "second");
    EXPECT_TRUE(tree->getBool());
    EXPECT_EQ(tree->getNextProperty(), nullptr);
    EXPECT_FALSE(tree->getBool(nullptr, false)) << "after the last, none is current";
}

TEST(Properties, PathsAndFiles)
{
    TempFolder folder;
    // The content is no picture, yet getPath accepts it below: it finds the file without decoding
    // it.
    const std::string texture = folder.write("stone.png", "not really a picture");
    folder.write("one.txt", "thing t1 { picture = " + texture + "\n missing = " + folder.file("no.png") + " }\n");
    folder.write("two.txt", "a x { }\nb y { }\n");
    Tree one(cc::Properties::createNonRefCounted(folder.file("one.txt")));
    ASSERT_NE(one, nullptr);
    // With a single namespace in the file, the result is that namespace itself, so its id can be
    // read directly.
    EXPECT_STREQ(one->getId(), "t1");
    std::string path;
    EXPECT_TRUE(one->getPath("picture", &path));
    EXPECT_EQ(path, cc::FileUtils::getInstance()->fullPathForFilename(texture));
    EXPECT_FALSE(one->getPath("missing", &path));
    Tree two(cc::Properties::createNonRefCounted(folder.file("two.txt")));
    ASSERT_NE(two, nullptr);
    EXPECT_STREQ(two->getNamespace(), "") << "two namespaces: the unnamed whole";
    EXPECT_NE(two->getNamespace("y"), nullptr);
    // The part after # picks one namespace of the file by its id. It comes back without a parent,
    // as a root of its own.
    Tree picked(cc::Properties::createNonRefCounted(folder.file("two.txt") + "#y"));
    ASSERT_NE(picked, nullptr);
    EXPECT_STREQ(picked->getNamespace(), "b");
    EXPECT_EQ(picked->getParent(), nullptr);
}

} // namespace
