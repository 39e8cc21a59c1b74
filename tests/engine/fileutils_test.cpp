// FileUtils name resolution and file operations on a temporary directory tree.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/FileUtils.h"
#include "temp_folder.h"

using namespace cc;
namespace fs = std::filesystem;

namespace {

// Runs the FileUtils singleton against real files. The fixture puts x.txt in folders a, b and cwd
// with different contents, makes cwd the current directory and searches a, then b, so the path or
// text that comes back tells which copy was picked. The singleton and the current directory belong
// to the whole process, so SetUp saves their settings before changing them and TearDown puts them
// back. The last test needs no tree and checks how extensions are parsed.
class FileUtilsTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = folder.path();
        fu = FileUtils::getInstance();
        savedRoot = fu->getDefaultResourceRootPath();
        // Saves the paths as they were given, not the rooted ones, so relative entries are still
        // relative when TearDown sets them again.
        savedPaths = fu->getOriginalSearchPaths();
        savedOrders = fu->getSearchResolutionsOrder();
        savedCwd = fs::current_path();

        write("a/x.txt", "from a");
        write("b/x.txt", "from b");
        write("b/only_b.txt", "b");
        write("b/sub/deep.txt", "deep");
        write("cwd/x.txt", "from cwd");
        write("cwd/cwd_only.txt", "cwd");
        fs::current_path(root + "/cwd");
        fu->setDefaultResourceRootPath(root);
        fu->setSearchPaths({"a", "b"});
    }

    void TearDown() override
    {
        // Runs before the fixture's members are destroyed, so the process has left the tree by the
        // time the folder object goes.
        fs::current_path(savedCwd);
        fu->setDefaultResourceRootPath(savedRoot);
        fu->setSearchPaths(savedPaths);
        fu->setSearchResolutionsOrder(savedOrders);
        // The dictionary is emptied, not restored from a saved copy, so aliases set in one test
        // don't reach the next.
        fu->setFilenameLookupDictionary({});
    }

    void write(const std::string& relative, const std::string& content) { folder.write(relative, content); }

    // Adds no slash at the end, so an expected folder has to be written with its own, as in
    // at("a/").
    std::string at(const std::string& relative) const { return root + "/" + relative; }

    TempFolder folder;
    FileUtils* fu = nullptr;
    std::string root;
    std::string savedRoot;
    std::vector<std::string> savedPaths;
    std::vector<std::string> savedOrders;
    fs::path savedCwd;
};

} // namespace

TEST_F(FileUtilsTree, SearchPathsAreRootedAndEndInSlash)
{
    EXPECT_EQ(fu->getSearchPaths(), (std::vector<std::string>{at("a/"), at("b/")}));
    // The second argument true puts the folder at the front; without it the folder goes to the
    // back.
    fu->addSearchPath(at("cwd"), true);
    fu->addSearchPath("");
    EXPECT_EQ(fu->getSearchPaths(), (std::vector<std::string>{at("cwd/"), at("a/"), at("b/"), root + "/"}));
    // The original list keeps the name as passed, without the slash that the rooted list adds.
    EXPECT_EQ(fu->getOriginalSearchPaths().front(), at("cwd"));

    // Re-rooting moves the relative paths, not the absolute ones.
    write("other/a/x.txt", "other a");
    fu->setDefaultResourceRootPath(at("other"));
    EXPECT_EQ(fu->getSearchPaths()[0], at("cwd/"));
    EXPECT_EQ(fu->getSearchPaths()[1], at("other/a/"));
    EXPECT_EQ(fu->getDefaultResourceRootPath(), at("other/"));
}

// A folder added again is listed once, however it is named: at the back it
// stays where it is, at the front it moves there. The folders a relative
// name is looked in list each once, a list set with a folder twice too.
TEST_F(FileUtilsTree, AFolderAddedAgainIsListedOnce)
{
    using Paths = std::vector<std::string>;
    // "a/" names the folder already listed as "a", so nothing changes and the first spelling stays
    // in the original list.
    fu->addSearchPath("a/");
    EXPECT_EQ(fu->getSearchPaths(), (Paths{at("a/"), at("b/")}));
    EXPECT_EQ(fu->getOriginalSearchPaths(), (Paths{"a", "b"}));
    // Moving to the front also replaces the spelling: the original list now holds the absolute
    // name instead of "b".
    fu->addSearchPath(at("b"), true);
    EXPECT_EQ(fu->getSearchPaths(), (Paths{at("b/"), at("a/")}));
    EXPECT_EQ(fu->getOriginalSearchPaths(), (Paths{at("b"), "a"}));
    EXPECT_EQ(fu->fullPathForFilename("x.txt"), at("b/x.txt"));

    // Setting a list keeps its repeats in the original paths, three entries here, while the
    // folders searched drop the second "a".
    fu->setSearchPaths({"a", "b", "a/"});
    EXPECT_EQ(fu->getOriginalSearchPaths().size(), 3u) << "kept as set";
    const Paths searched = fu->getSearchedFolders();
    for (const std::string& folder : searched)
        EXPECT_EQ(std::count(searched.begin(), searched.end(), folder), 1) << folder;
    // The current directory comes right after the search paths. Just the first three entries are
    // compared, so the list may go on after them.
    EXPECT_EQ(Paths(searched.begin(), searched.begin() + 3), (Paths{at("a/"), at("b/"), at("cwd/")}));
}

// Every spelling of one folder is that folder: added after it, or set beside
// it, it is not listed again, and the list shows the folder in one form.
TEST_F(FileUtilsTree, EverySpellingOfAFolderIsListedOnceInOneForm)
{
    using Paths = std::vector<std::string>;
    struct Row {
        const char* name;
        std::string spelling;
    };
    // Each spelling must reduce to folder a below the root: "b//..//a" loses its doubled slashes,
    // then "b/.." cancels out and leaves "a".
    const Row rows[] = {
        {"plain", "a"},
        {"dot first", "./a"},
        {"two slashes", "a//"},
        {"dot last", "a/."},
        {"dot and slash last", "a/./"},
        {"up and back", "b/../a"},
        {"slashes inside", "b//..//a"},
        {"absolute with a dot", root + "/./a"},
        {"absolute with two slashes", root + "//a"},
        {"absolute up and back", root + "/b/../a/"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts each row afresh, because the previous row ends with b in front of a.
        fu->setSearchPaths({"a", "b"});
        fu->addSearchPath(row.spelling);
        EXPECT_EQ(fu->getSearchPaths(), (Paths{at("a/"), at("b/")})) << "added at the back: " << row.spelling;
        fu->addSearchPath(row.spelling, true);
        EXPECT_EQ(fu->getSearchPaths(), (Paths{at("a/"), at("b/")})) << "added at the front: " << row.spelling;
        // Four names for two folders: the first mention sets the place, so b leads, the spelling
        // under test comes second, and "a" and "./b/" are dropped as repeats.
        fu->setSearchPaths({"b", row.spelling, "a", "./b/"});
        EXPECT_EQ(fu->getSearchPaths(), (Paths{at("b/"), at("a/")})) << "set: " << row.spelling;
        EXPECT_EQ(fu->fullPathForFilename("x.txt"), at("b/x.txt"));
        // The folders looked in below the current one, each once too.
        Paths searched;
        // Normalises the text of the path without looking at the disk, so two spellings of one
        // folder count as a repeat here.
        for (const std::string& folder : fu->getSearchedFolders())
            searched.push_back(fs::path(folder).lexically_normal().string());
        for (const std::string& folder : searched)
            EXPECT_EQ(std::count(searched.begin(), searched.end(), folder), 1) << folder;
    }
}

TEST_F(FileUtilsTree, ResolutionOrder)
{
    struct Case { const char* name; std::string expected; };
    const Case cases[] = {
        {"x.txt", at("a/x.txt")},           // first search path wins over later ones and the cwd
        {"only_b.txt", at("b/only_b.txt")}, // falls through to the second
        {"sub/deep.txt", at("b/sub/deep.txt")},
        {"cwd_only.txt", at("cwd/cwd_only.txt")}, // current directory, as an absolute path
        {"missing.txt", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fu->fullPathForFilename(c.name), c.expected) << c.name;

    // An absolute name is taken as it is, without the search paths, and gives an empty result when
    // no such file exists.
    EXPECT_EQ(fu->fullPathForFilename(at("b/x.txt")), at("b/x.txt"));
    EXPECT_EQ(fu->fullPathForFilename(at("nowhere.txt")), "");

    fu->addSearchPath("b", true);
    EXPECT_EQ(fu->fullPathForFilename("x.txt"), at("b/x.txt"));
    // Setting the list drops the earlier move of b to the front, so b is now appended behind a and
    // a's copy wins again.
    fu->setSearchPaths({"a"});
    fu->addSearchPath("b");
    EXPECT_EQ(fu->fullPathForFilename("x.txt"), at("a/x.txt"));

    // A resolved name follows the file when it goes away.
    fs::remove(at("a/x.txt"));
    // The same name resolved to a's copy just before, so a remembered result must not outlive its
    // file.
    EXPECT_EQ(fu->fullPathForFilename("x.txt"), at("b/x.txt"));
    // With no search paths left, the name is still found in the current directory.
    fu->setSearchPaths({});
    EXPECT_EQ(fu->fullPathForFilename("x.txt"), at("cwd/x.txt"));
    EXPECT_EQ(fu->getStringFromFile("x.txt"), "from cwd");
}

TEST_F(FileUtilsTree, ResolutionOrdersAliasesAndListings)
{
    write("b/hd/x.txt", "hd");
    fu->addSearchResolutionsOrder("hd");
    // The added order gets a slash and goes ahead of the empty entry, which stands for the search
    // folder itself.
    EXPECT_EQ(fu->getSearchResolutionsOrder(), (std::vector<std::string>{"hd/", ""}));
    // Each search path tries its resolution orders before the next path.
    EXPECT_EQ(fu->fullPathForFilename("x.txt"), at("a/x.txt"));
    // With b first, b/hd/x.txt is tried before b/x.txt. Before this, a/x.txt won although a has no
    // hd folder, because a's orders were used up before b was tried.
    fu->setSearchPaths({"b", "a"});
    EXPECT_EQ(fu->fullPathForFilename("x.txt"), at("b/hd/x.txt"));
    // No folder has this name, so the lookup falls back to b itself. The empty entry is added
    // although the list set here lacks it.
    fu->setSearchResolutionsOrder({"none"});
    EXPECT_EQ(fu->getSearchResolutionsOrder(), (std::vector<std::string>{"none/", ""}));
    EXPECT_EQ(fu->fullPathForFilename("x.txt"), at("b/x.txt"));

    // An alias must map to a string: the number 3 is passed over, and "bad" comes back unchanged.
    fu->setFilenameLookupDictionary({{"alias.txt", Value("only_b.txt")}, {"bad", Value(3)}});
    EXPECT_EQ(fu->fullPathForFilename("alias.txt"), at("b/only_b.txt"));
    EXPECT_EQ(fu->getNewFilename("bad"), "bad");
    // The alias is translated first, then joined to the folder of the second argument. The result
    // need not exist on disk.
    EXPECT_EQ(fu->fullPathFromRelativeFile("alias.txt", "/ui/main.csb"), "/ui/only_b.txt");

    // Listings are sorted, go one level deep and mark folders with a slash at the end.
    EXPECT_EQ(fu->listFiles(at("b")), (std::vector<std::string>{at("b/hd/"), at("b/only_b.txt"), at("b/sub/"),
                                                               at("b/x.txt")}));
    EXPECT_EQ(fu->listFiles("sub"), std::vector<std::string>{at("b/sub/deep.txt")});
    // The link points back to its own ancestor, so following it would list b again without end. It
    // is expected as a folder entry with nothing below it.
    fs::create_directory_symlink(at("b"), at("b/sub/loop"));
    std::vector<std::string> all;
    fu->listFilesRecursively(at("b"), &all);
    EXPECT_EQ(all, (std::vector<std::string>{at("b/hd/"), at("b/hd/x.txt"), at("b/only_b.txt"), at("b/sub/"),
                                             at("b/sub/deep.txt"), at("b/sub/loop/"), at("b/x.txt")}));
    EXPECT_TRUE(fu->listFiles("only_b.txt").empty());
}

TEST_F(FileUtilsTree, ReadsAndWritesWholeFilesWithZeroBytes)
{
    // The length is given because a plain C string would end at the first zero byte, after "ab".
    const std::string content("ab\0cd\0", 6);
    ASSERT_TRUE(fu->writeStringToFile(content, at("b/zero.bin")));
    EXPECT_EQ(fu->getStringFromFile("zero.bin"), content);
    Data data = fu->getDataFromFile("zero.bin");
    ASSERT_EQ(data.getSize(), 6);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.getBytes()), 6), content);
    EXPECT_EQ(fu->getFileSize("zero.bin"), 6);

    ASSERT_TRUE(fu->writeDataToFile(data, at("a/copy.bin")));
    EXPECT_EQ(fu->getStringFromFile(at("a/copy.bin")), content);
    ASSERT_TRUE(fu->writeStringToFile("", at("a/empty.txt")));
    EXPECT_TRUE(fu->isFileExist("empty.txt"));
    // Size 0 means an empty file; a missing one gives -1 below.
    EXPECT_EQ(fu->getFileSize("empty.txt"), 0);

    EXPECT_EQ(fu->getStringFromFile("missing.txt"), "");
    EXPECT_TRUE(fu->getDataFromFile("missing.txt").isNull());
    EXPECT_TRUE(fu->getDataFromFile("sub").isNull()); // a directory
    EXPECT_EQ(fu->getFileSize("missing.txt"), -1);
    // Writing doesn't create missing parent folders.
    EXPECT_FALSE(fu->writeStringToFile("x", at("no/such/dir/file")));
}

TEST_F(FileUtilsTree, FileAndDirectoryOperations)
{
    EXPECT_TRUE(fu->isFileExist("only_b.txt"));
    EXPECT_FALSE(fu->isFileExist("sub"));
    EXPECT_TRUE(fu->isDirectoryExist("sub"));
    EXPECT_FALSE(fu->isDirectoryExist("only_b.txt"));
    EXPECT_TRUE(fu->isAbsolutePath(root));
    EXPECT_FALSE(fu->isAbsolutePath("a/b"));

    // Creates the missing folders on the way too, and succeeds again when the folder already
    // exists.
    ASSERT_TRUE(fu->createDirectory(at("made/p/q")));
    EXPECT_TRUE(fu->isDirectoryExist(at("made/p/q")));
    EXPECT_TRUE(fu->createDirectory(at("made/p/q"))); // already there

    ASSERT_TRUE(fu->writeStringToFile("r", at("made/p/old.txt")));
    // This form takes a folder and two names inside it; the two-argument form below takes full
    // paths and can move a file to another folder.
    EXPECT_TRUE(fu->renameFile(at("made/p"), "old.txt", "new.txt"));
    EXPECT_FALSE(fs::exists(at("made/p/old.txt")));
    EXPECT_TRUE(fu->renameFile(at("made/p/new.txt"), at("made/final.txt")));
    EXPECT_EQ(fu->getStringFromFile(at("made/final.txt")), "r");
    EXPECT_FALSE(fu->renameFile(at("made/p/old.txt"), at("made/x.txt")));

    // The two removals don't stand in for each other: removeFile refuses a folder, and
    // removeDirectory refuses a file and leaves it in place.
    EXPECT_FALSE(fu->removeFile(at("made/p"))); // not a file
    EXPECT_TRUE(fu->removeFile(at("made/final.txt")));
    EXPECT_FALSE(fu->removeFile(at("made/final.txt")));

    ASSERT_TRUE(fu->writeStringToFile("z", at("made/p/q/leaf.txt")));
    // Removes the folder with its contents, here down to q/leaf.txt. A second call finds nothing
    // and returns false.
    EXPECT_TRUE(fu->removeDirectory(at("made")));
    EXPECT_FALSE(fs::exists(at("made")));
    EXPECT_FALSE(fu->removeDirectory(at("made")));
    EXPECT_FALSE(fu->removeDirectory(at("b/only_b.txt")));
    EXPECT_TRUE(fs::exists(at("b/only_b.txt")));
}

TEST(FileUtils, FileExtensionIsLowerCaseFromTheLastComponent)
{
    struct Case { const char* path; const char* extension; };
    // Just the last dot counts, so "x.tar.GZ" gives ".gz", and a dot in a folder name such as
    // "dir.d/file" gives no extension.
    const Case cases[] = {
        {"a/B.PNG", ".png"}, {"x.tar.GZ", ".gz"}, {"noext", ""}, {"dir.d/file", ""}, {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileUtils::getInstance()->getFileExtension(c.path), c.extension) << c.path;
}
