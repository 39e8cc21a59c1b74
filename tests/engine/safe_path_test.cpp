// Relative paths from outside (archive entries, manifest assets, uploads):
// which ones are safe under each flag, and files opened, made and removed
// below a root without leaving it through a symbolic link.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/SafePath.h"
#include "temp_folder.h"

namespace {

using cc::SafePath;
namespace fs = std::filesystem;

// Judges path text alone against one table, then runs real opens and removals below a temporary
// root, with a second temporary folder holding a file that must survive. The second half needs a
// file system because a harmless-looking name can still pass through a link. Its order matters:
// the links and the fifo are planted first, the refused opens run next, and the removals come last
// because they take away entries the opens rely on.
TEST(SafePath, OneRuleForEveryRelativePath)
{
    // Dots are refused only as a whole component: "..a/b.." passes, "a/./b" does not. A length of
    // 1024 passes and 1025 fails. The row with a null byte gives its length, 8, because the string
    // would otherwise end at "nul".
    const struct {
        std::string path;
        bool slashOnly;      // manifest assets, uploads
        // The columns differ only for "a\\b", which needs the flag to count as two components.
        bool withBackslash;  // archive entries
    } cases[] = {
        {"a.txt", true, true},
        {"res/img/b.png", true, true},
        {"name with spaces.txt", true, true},
        {"..a/b..", true, true},
        {"a\\b", false, true},
        {"", false, false},
        {"/etc/passwd", false, false},
        {"\\evil.txt", false, false},
        {"../up.txt", false, false},
        {"a/../../up", false, false},
        {"..\\evil.txt", false, false},
        {"a\\..\\..\\up", false, false},
        {"a/./b", false, false},
        {"./a", false, false},
        {"a//b", false, false},
        {"dir/", false, false},
        {"..", false, false},
        {".", false, false},
        {"C:/x", false, false},
        {"c:x", false, false},
        {"a\nb", false, false},
        {std::string("nul\0byte", 8), false, false},
        {"a\x7f", false, false},
        {std::string(1024, 'a'), true, true},
        {std::string(1025, 'a'), false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SafePath::isSafe(c.path), c.slashOnly) << "'" << c.path << "'";
        EXPECT_EQ(SafePath::isSafe(c.path, SafePath::kBackslashSeparates), c.withBackslash) << "'" << c.path << "'";
    }
    EXPECT_EQ(SafePath::components("a\\b/c", SafePath::kBackslashSeparates), (std::vector<std::string>{"a", "b", "c"}));
}

// A file that cannot be opened reads as an empty string, so a lost victim fails the comparison
// with "keep".
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SafePath, OpensMakesAndRemovesOnlyBelowTheRoot)
{
    TempFolder root;
    TempFolder outside;
    const std::string victim = outside.write("victim.txt", "keep");
    fs::create_directory_symlink(outside.path(), root.file("linkdir"));
    fs::create_symlink(victim, root.file("linkfile"));
    root.mkdirs("folder");
    // A blocking open of a fifo for writing waits for a reader, and none exists here, so the
    // refusal must come back without waiting.
    ASSERT_EQ(mkfifo(root.file("fifo").c_str(), 0644), 0);

    // Writing makes the folders on the way.
    const int fd = SafePath::openConfined(root.path(), "new/deep/file.txt", O_WRONLY | O_CREAT | O_TRUNC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "ok", 2), 2);
    ::close(fd);
    EXPECT_EQ(readFile(root.file("new/deep/file.txt")), "ok");

    const struct {
        std::string path;
        int flags;
    } refused[] = {
        {"linkdir/victim.txt", O_WRONLY | O_TRUNC},
        {"linkdir/new.txt", O_WRONLY | O_CREAT},
        {"linkfile", O_WRONLY | O_CREAT | O_TRUNC},
        {"folder", O_RDONLY},
        {"fifo", O_WRONLY | O_CREAT},
        {"../escape.txt", O_WRONLY | O_CREAT},
        {"missing/file.txt", O_RDONLY},
    };
    for (const auto& c : refused) {
        // Cleared for each row, so an error left by an earlier call cannot satisfy the check
        // below.
        errno = 0;
        EXPECT_LT(SafePath::openConfined(root.path(), c.path, c.flags), 0) << c.path;
        EXPECT_NE(errno, 0) << c.path;
    }
    // O_TRUNC empties a file on opening, so this catches an open that followed a link even though
    // nothing was written.
    EXPECT_EQ(readFile(victim), "keep");
    EXPECT_FALSE(fs::exists(outside.file("new.txt")));
    EXPECT_FALSE(fs::exists(fs::path(root.path()).parent_path() / "escape.txt"));
    EXPECT_LT(SafePath::openConfinedFolder(root.path(), "linkdir", false), 0);

    // Removal takes files and links (never what a link names), not folders.
    const struct {
        // A link as the last component is itself removed, giving 0, while a link on the way there
        // gives EACCES.
        std::string path;
        int result;
    } removals[] = {
        {"new/deep/file.txt", 0}, {"linkfile", 0},           {"linkdir/victim.txt", EACCES},
        {"folder", EISDIR},       {"missing.txt", ENOENT},   {"../x", EACCES},
    };
    for (const auto& c : removals)
        EXPECT_EQ(SafePath::removeConfined(root.path(), c.path), c.result) << c.path;
    EXPECT_FALSE(fs::exists(root.file("new/deep/file.txt")));
    // Asks about the link itself; fs::exists would follow it to the victim.
    EXPECT_FALSE(fs::is_symlink(root.file("linkfile")));
    EXPECT_EQ(readFile(victim), "keep");
    EXPECT_TRUE(fs::is_directory(root.file("folder")));
}

} // namespace
