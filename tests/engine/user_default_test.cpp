// User defaults on their file: what a missing, empty or corrupt file gives,
// that a flush keeps every key and replaces the file whole, and that a
// failed write keeps the old file and the pending values.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "platform/FileUtils.h"
#include "platform/UserDefault.h"
#include "temp_folder.h"

using cc::UserDefault;

namespace {

// Each test has its own temporary folder as the writable path. Teardown destroys the instance
// before it resets the path, because destroying writes pending values and these belong in the
// temporary folder.
struct UserDefaultFixture : ::testing::Test {
    UserDefaultFixture() { useFolder(folder.path() + "/"); }
    ~UserDefaultFixture() override
    {
        UserDefault::destroyInstance();
        cc::FileUtils::getInstance()->setWritablePath("");
    }
    // Points the store at another folder; it reads that folder's file next.
    void useFolder(const std::string& path)
    {
        // The first destroy writes pending values while the old path is still set; the second
        // comes after the change, so the next use starts from the new path. Called with the
        // current folder, this is a plain reload from disk.
        UserDefault::destroyInstance();
        cc::FileUtils::getInstance()->setWritablePath(path);
        UserDefault::destroyInstance();
    }
    // Reads in binary so that comparisons are byte for byte. A missing file gives an empty string.
    std::string fileText() const
    {
        std::ifstream in(folder.file("UserDefault.xml"), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Constructed before the fixture's constructor body and destroyed after its destructor body,
    // so the folder exists for the last write in teardown.
    TempFolder folder;
};

} // namespace

TEST_F(UserDefaultFixture, UnreadableFilesGiveDefaults)
{
    // The null entry has to come first, since no round deletes the file. The third text lacks its
    // closing root tag and the last has another root name; both hold a value 1 for "a" that must
    // not come through in place of the default 9.
    const char* const files[] = {nullptr, "", "<userDefault><entry key=\"a\">1</entry>", "not xml at all",
                                 "<other><entry key=\"a\">1</entry></other>"};
    for (const char* text : files) {
        SCOPED_TRACE(text ? text : "(no file)");
        if (text)
            folder.write("UserDefault.xml", text);
        useFolder(folder.path() + "/");
        auto* store = UserDefault::getInstance();
        // Existence says nothing about content: an empty or corrupt file counts as existing.
        EXPECT_EQ(UserDefault::isXMLFileExist(), text != nullptr);
        EXPECT_EQ(store->getIntegerForKey("a", 9), 9);
        EXPECT_EQ(store->getStringForKey("a", "default"), "default");
        EXPECT_FALSE(store->getBoolForKey("a"));
    }
    // A write over a corrupt file leaves a file that reads.
    UserDefault::getInstance()->setIntegerForKey("b", 2);
    ASSERT_TRUE(UserDefault::getInstance()->flush());
    useFolder(folder.path() + "/");
    EXPECT_EQ(UserDefault::getInstance()->getIntegerForKey("b"), 2);
}

TEST_F(UserDefaultFixture, FlushKeepsEveryKeyAndReplacesTheFileWhole)
{
    auto* store = UserDefault::getInstance();
    store->setIntegerForKey("first", 1);
    store->setStringForKey("second", "two");
    ASSERT_TRUE(store->flush());
    // The second flush adds one key, changes another from integer to float and leaves "second"
    // alone, so "second" must be carried over from the first flush.
    store->setDoubleForKey("third", 0.1);
    store->setFloatForKey("first", 1.5f);
    ASSERT_TRUE(store->flush());
    EXPECT_FALSE(std::ifstream(folder.file("UserDefault.xml.tmp")).good()) << "no temporary file is left";

    useFolder(folder.path() + "/");
    store = UserDefault::getInstance();
    EXPECT_FLOAT_EQ(store->getFloatForKey("first"), 1.5f);
    EXPECT_EQ(store->getIntegerForKey("first"), 1) << "an integer getter reads a float's leading integer";
    EXPECT_EQ(store->getStringForKey("second"), "two");
    // This comparison is exact, so the stored text needs enough digits to give back the same
    // double.
    EXPECT_EQ(store->getDoubleForKey("third"), 0.1);
    EXPECT_EQ(store->getDoubleForKey("fourth", -2.5), -2.5);
}

TEST_F(UserDefaultFixture, AFailedWriteKeepsTheOldFileAndThePendingValues)
{
    auto* store = UserDefault::getInstance();
    store->setStringForKey("kept", "old");
    ASSERT_TRUE(store->flush());
    const std::string before = fileText();
    // A folder where the temporary file should go makes the write fail.
    folder.mkdirs("UserDefault.xml.tmp/blocker");
    store->setStringForKey("kept", "new");
    EXPECT_FALSE(store->flush());
    EXPECT_EQ(fileText(), before);
    EXPECT_EQ(store->getStringForKey("kept"), "new") << "the value stays pending";
}

TEST_F(UserDefaultFixture, DestroyInstanceWritesPendingValuesAndReadsAgain)
{
    auto* store = UserDefault::getInstance();
    store->setBoolForKey("flag", true);
    UserDefault::destroyInstance();
    ASSERT_TRUE(UserDefault::isXMLFileExist()) << "pending values are written";
    // Nothing is pending after the destroy above, so the next destroy does not overwrite this
    // text. The value differs from both the true set earlier and the default passed below, so
    // false can only come from the file.
    folder.write("UserDefault.xml", "<userDefault><entry key=\"flag\">false</entry></userDefault>");
    UserDefault::destroyInstance();
    EXPECT_EQ(UserDefault::getInstance(), store) << "the instance stays the same object";
    EXPECT_FALSE(store->getBoolForKey("flag", true)) << "the file is read again";
    store->deleteValueForKey("flag");
    store->flush();
    EXPECT_EQ(fileText().find("flag"), std::string::npos);
}

TEST_F(UserDefaultFixture, AwkwardTextsAndKeysRoundTrip)
{
    // The explicit length 9 keeps the text past its zero byte (4 + 1 + 4). As a key it passes
    // through c_str() and ends at that byte, so it is stored under "zero". The empty and the
    // two-space text are separate keys, so trimming keys would make 0 and 1 collide. XML parsers
    // turn "\r\n" into "\n", so the line break only survives if it is written in an escaped form.
    const std::string texts[] = {"", "  ", " padded ", "a\r\nb", std::string("zero\0byte", 9), "\x01\x1f",
                                 "\xff\xfe not utf-8", "<tag attr=\"v\">&amp;</tag>", "line\n\ttab"};
    auto* store = UserDefault::getInstance();
    for (size_t i = 0; i < std::size(texts); ++i) {
        store->setStringForKey(("text" + std::to_string(i)).c_str(), texts[i]);
        store->setIntegerForKey(texts[i].c_str(), static_cast<int>(i));
    }
    ASSERT_TRUE(store->flush());
    useFolder(folder.path() + "/");
    store = UserDefault::getInstance();
    for (size_t i = 0; i < std::size(texts); ++i) {
        SCOPED_TRACE(i);
        // The default "missing" tells a stored empty text from a lost key, as -1 does for the
        // indexes below.
        EXPECT_EQ(store->getStringForKey(("text" + std::to_string(i)).c_str(), "missing"), texts[i]);
        EXPECT_EQ(store->getIntegerForKey(texts[i].c_str(), -1), static_cast<int>(i)) << "as a key";
    }
}

TEST_F(UserDefaultFixture, TheProcessEndWritesWhatIsPending)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        UserDefault::getInstance()->setIntegerForKey("unflushed", 12);
        // std::exit runs exit handlers and static destructors, which _exit would skip, and the
        // write depends on them. It does not destroy the fixture, so the child leaves the
        // temporary folder in place for the parent.
        std::exit(0);
    }
    int status = 0;
    // Waiting first means the child's file is complete before the parent reloads and reads it.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    useFolder(folder.path() + "/");
    EXPECT_EQ(UserDefault::getInstance()->getIntegerForKey("unflushed"), 12);
}
